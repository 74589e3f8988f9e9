#ifndef LINTRAHOST_HTTPEXCHANGE_P_H
#define LINTRAHOST_HTTPEXCHANGE_P_H

#include "httpauth_p.h"
#include "httpresponseparser_p.h"
#include "protocoloperation.h"
#include "transferutil_p.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QAbstractSocket>

class QTcpSocket;

namespace Fetch::Detail {

// One request and its answer on an HTTP/1.1 connection of our own, taken
// from the thread's kept connections when there is one. A kept connection
// that the server closed meanwhile costs one retry of the request on a
// fresh one, as long as nothing of an answer arrived (only for requests
// that may be repeated: GET and PUT). A Digest or Basic challenge is answered with
// the URL's credentials (for the URL's own server only), then with those
// the user gave earlier in the process, then by asking the job's UI
// delegate, at most maxQuestions times. The stall watch ends a silent
// exchange.
class HttpExchange : public ProtocolOperation
{
    Q_OBJECT
public:
    ~HttpExchange() override;
    void abort() override;

protected:
    explicit HttpExchange(const QUrl &url);

    // Connects to m_current (over a kept connection unless fresh) and calls
    // sendRequest() once the connection takes a request.
    void openConnection(bool fresh = false);
    void closeSocket();
    // Keeps the connection for the next exchange when the answer ended
    // completely and requestSent, else closes it.
    void releaseSocket(bool requestSent);
    void failWith(int error, const QString &text);
    void succeed();
    void touch() { m_lastActivity.restart(); }

    // "GET /path?query HTTP/1.1" and the headers every request has.
    QByteArray requestHead(const char *method);
    // After a 401: true when the request goes again with credentials, at
    // once or once the user has answered (through resendRequest()); false
    // when the exchange is to fail with the 401.
    bool takeChallenge();
    // Sends the request again on a new exchange with the server.
    virtual void resendRequest() = 0;

    virtual void sendRequest() = 0;
    // New bytes of the answer are in m_parser.
    virtual void readAnswer() = 0;
    // The connection closed after an answer began; true when handled.
    virtual bool answerCut() { return false; }
    virtual void socketWritten() {}
    virtual void stopTimers() {}

    QUrl m_url;     // as given, for messages
    QUrl m_current; // the request's URL, without user info
    QString m_user;     // of the URL
    QString m_password; // of the URL
    Http::Authorization m_authorization;
    QPointer<QTcpSocket> m_socket;
    HttpResponseParser m_parser;
    int m_stallTimeout = 0;
    int m_redirects = 0;

private:
    void attachSocket(QTcpSocket *socket);
    void onConnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onStallCheck();
    void authorize(const Http::Challenge &challenge, const QString &user, const QString &password, bool remembered);
    void askForCredentials(const Http::Challenge &challenge, const QString &refusal, const LocalError &unauthorized);

    // The credentials of the Authorization header, sent to m_authorizationOrigin only.
    QUrl m_authorizationOrigin;
    bool m_sentRemembered = false; // they came from the remembered ones
    bool m_urlCredentialsTried = false;
    bool m_rememberedTried = false;
    int m_questions = 0;
    int m_staleNonces = 0;

    bool m_reused = false; // the socket served an earlier request
    bool m_retried = false;
    QString m_sslErrors;
    QTimer m_watchdog;
    QElapsedTimer m_lastActivity;
};

} // namespace Fetch::Detail

#endif
