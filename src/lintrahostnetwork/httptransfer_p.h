#ifndef LINTRAHOST_HTTPTRANSFER_P_H
#define LINTRAHOST_HTTPTRANSFER_P_H

#include "protocoloperation.h"
#include "requestconditions.h"
#include "transferutil_p.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace Fetch::Detail {

class HttpRequest;

// One HTTP operation of a job, whatever its method: an HttpRequest sent
// through redirects, password questions and the stall watch, its failure
// told in the user's words. Every method of the handler (and of WebDAV)
// goes through here, so every request of a job asks and remembers the same
// way:
//
// - credentials: those of the URL (for the URL's own server only), then
//   those the user gave for the server and realm earlier in the process,
//   then the job's UI delegate, asked once per realm (at most three times
//   when answers are refused), with the URL's user name filled in; a proxy's
//   407 likewise, for the proxy. Answers are remembered in memory for the
//   process (CredentialCache) and sent at once to that server's later
//   requests below the same folder.
// - redirects (at most 10, to http and https only, never from https to
//   http): followed for requests that change nothing (GET, HEAD, PROPFIND,
//   OPTIONS); others repeat only on a 307 or 308 to the same origin, and any
//   other redirect fails with ErrorRedirect. Credentials never go to another
//   origin.
// - a download into a file that breaks off (a reset, a close before its
//   end) after some bytes continues where it stopped, with Range under
//   If-Range of its strong entity tag or date (at most three times, and only
//   from a server that takes ranges and sent the bytes as stored); a server
//   whose document changed meanwhile sends it whole, which replaces the start.
// - the stall watch: no byte either way for TransferSettings::stallTimeout()
//   fails with ErrorTimeout, as does a trickle below Http::minimumSpeed over
//   that time and a request that outlasts TransferSettings::requestTimeout().
//
// Configure request() (headers, body, where the answer goes) before start().
// By default a final 2xx status finishes the operation and any other fails
// it with the status's error; with setAnyStatusFinishes(true) every final
// answer finishes it and the caller reads status() (WebDAV's 207).
class HttpTransfer : public ProtocolOperation
{
    Q_OBJECT
public:
    HttpTransfer(const QByteArray &method, const QUrl &url, QObject *parent = nullptr);
    ~HttpTransfer() override;

    HttpRequest *request() const;
    // The URL as given (credentials included), for messages and credentials.
    QUrl url() const;
    // The URL of the last request, after redirects, without user info.
    QUrl currentUrl() const;

    // Adds If-Match, If-None-Match: * and If-Unmodified-Since. False (and
    // start() fails) when an entity tag cannot be sent in a header.
    bool setConditions(const RequestConditions &conditions);
    void setAnyStatusFinishes(bool any);
    // Whether redirects of any status are followed; by default those of
    // GET, HEAD, PROPFIND and OPTIONS.
    void setFollowRedirects(bool follow);

    void start();
    void abort() override;

    // The final answer, after finished().
    int status() const;
    QByteArray header(const QByteArray &name) const;
    QByteArray body() const;

protected:
    // The final answer (no redirect or challenge left to take). The default
    // finishes on 2xx (or any status, see above) and fails otherwise.
    virtual void answered();
    // A failure of the request itself (no answer, or one cut short), told
    // in the user's words; after it the operation has failed.
    virtual void requestFailed();
    // The error code and text for the current answer's status.
    LocalError statusFailure() const;
    void failWith(int error, const QString &text);
    void succeed();

private:
    void send();
    void onHead();
    void onProgress(qint64 received, qint64 sent);
    void onFinished();
    void onStallCheck();
    // libcurl's message for the user, without any password in it.
    QString curlDetail() const;
    bool takeRedirect();
    bool takeResume();
    bool takeChallenge(bool proxy);
    void askForCredentials(bool proxy, const QUrl &space, const QString &realm, unsigned long schemes,
                           const QString &refusal, const LocalError &unauthorized);
    void useCredentials(bool proxy, const QUrl &space, const QString &realm, unsigned long schemes,
                        const QString &user, const QString &password, bool remembered);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Fetch::Detail

#endif
