#ifndef LINTRAHOST_HTTPAUTH_P_H
#define LINTRAHOST_HTTPAUTH_P_H

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace Fetch::Detail::Http {

// The realm of the Basic challenge in a WWW-Authenticate value (several
// challenges may be listed, comma-separated). False when there is none.
bool basicChallenge(const QByteArray &value, QString *realm);

// The "Authorization" value of Basic credentials.
QByteArray basicAuthorization(const QString &user, const QString &password);

// User names and passwords that the user gave in this process, per scheme,
// host, port and realm. They live in memory only, for the life of the
// process, and are never written anywhere. Safe to use from any thread.
namespace CredentialCache {
bool lookup(const QUrl &url, const QString &realm, QString *user, QString *password);
void store(const QUrl &url, const QString &realm, const QString &user, const QString &password);
// Forgets the entry, but only while it still holds these credentials (they
// were refused); a newer answer stays.
void remove(const QUrl &url, const QString &realm, const QString &user, const QString &password);
void clear();
}

} // namespace Fetch::Detail::Http

#endif
