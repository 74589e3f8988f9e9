#ifndef LINTRAHOST_HTTPAUTH_P_H
#define LINTRAHOST_HTTPAUTH_P_H

#include "lintrahost_export_p.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

// Core only, so it stays in the host library; exported for the network
// library, which reads the challenges to ask the user and to remember the
// answer (libcurl answers them).
namespace Fetch::Detail::Http {

// The challenge of a WWW-Authenticate or Proxy-Authenticate value that the
// network library answers (libcurl builds the answer); only its scheme and
// realm are needed here, to ask the user and to remember the answer.
struct Challenge {
    enum Scheme { None, Basic, Ntlm, Digest };
    Scheme scheme = None;
    QString realm;
};

// The strongest challenge of a WWW-Authenticate value (several may be
// listed, comma-separated) that can be answered: Digest (MD5 or SHA-256,
// qop "auth" or none), then NTLM, then Basic. scheme None when there is
// none; a challenge with a control character in a parameter never counts.
LINTRAHOST_PRIVATE_EXPORT Challenge pickChallenge(const QByteArray &value);

// User names and passwords that the user gave in this process, per scheme,
// host, port and realm. They live in memory only, for the life of the
// process, and are never written anywhere. Safe to use from any thread.
namespace CredentialCache {
LINTRAHOST_PRIVATE_EXPORT bool lookup(const QUrl &url, const QString &realm, QString *user, QString *password);
LINTRAHOST_PRIVATE_EXPORT void store(const QUrl &url, const QString &realm, const QString &user, const QString &password);
// Forgets the entry, but only while it still holds these credentials (they
// were refused); a newer answer stays.
LINTRAHOST_PRIVATE_EXPORT void remove(const QUrl &url, const QString &realm, const QString &user, const QString &password);
LINTRAHOST_PRIVATE_EXPORT void clear();
}

} // namespace Fetch::Detail::Http

#endif
