#ifndef LINTRAHOST_HTTPAUTH_P_H
#define LINTRAHOST_HTTPAUTH_P_H

#include "lintrahost_export_p.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

// Core only, so it stays in the host library; exported for the network
// library, which answers the challenges.
namespace Fetch::Detail::Http {

// A challenge of a WWW-Authenticate value that can be answered.
struct Challenge {
    enum Scheme { None, Basic, Digest };
    Scheme scheme = None;
    QString realm;
    // Digest only:
    QByteArray nonce;
    QByteArray opaque;
    QByteArray algorithm; // "MD5", "SHA-256", or either with "-sess", as the server spelled it
    bool qopAuth = false; // the server offered qop "auth"
    bool stale = false;   // only the nonce ran out
    bool userhash = false;
};

// The strongest challenge of a WWW-Authenticate value (several may be
// listed, comma-separated) that can be answered: Digest with SHA-256, then
// Digest with MD5, then Basic. scheme None when there is none.
LINTRAHOST_PRIVATE_EXPORT Challenge pickChallenge(const QByteArray &value);

// The Authorization header values for one challenge and one user; Digest
// values count the requests made with the challenge's nonce.
class LINTRAHOST_PRIVATE_EXPORT Authorization
{
public:
    bool isSet() const { return m_challenge.scheme != Challenge::None; }
    const Challenge &challenge() const { return m_challenge; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    void set(const Challenge &challenge, const QString &user, const QString &password);
    // A new nonce for the same user.
    void renew(const Challenge &challenge);
    // The value for a request of method on target ("/path?query").
    QByteArray value(const QByteArray &method, const QByteArray &target);

private:
    Challenge m_challenge;
    QString m_user;
    QString m_password;
    quint32 m_count = 0;
};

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
