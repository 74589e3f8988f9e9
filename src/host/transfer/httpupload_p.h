#ifndef LINTRAHOST_HTTPUPLOAD_P_H
#define LINTRAHOST_HTTPUPLOAD_P_H

#include "job.h"
#include "httpresponseparser_p.h"
#include "protocoloperation.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QAbstractSocket>

class QIODevice;
class QTcpSocket;

namespace Fetch::Detail {

class HttpOperation;

// A PUT of a local file, written straight to the socket in large chunks.
//
// QNetworkAccessManager hands an upload body to its network thread 16 KiB at
// a time with a round trip between the threads for each piece, which caps
// uploads at a fraction of what the loopback or a LAN carries; so uploads
// speak HTTP/1.1 themselves. The request asks "Expect: 100-continue", so an
// authentication request, a redirect or a refusal arrives before the body is
// sent. Credentials answer a Basic challenge of the URL's own server, once;
// only 307 and 308 to the same origin are followed; without Overwrite an
// existing target is refused (a HEAD first, and "If-None-Match: *").
// Connections are kept alive and shared by the thread's uploads; a kept
// connection that the server has closed meanwhile costs one retry of the
// PUT on a fresh one, as long as nothing of an answer arrived.
class HttpUpload : public ProtocolOperation
{
    Q_OBJECT
public:
    HttpUpload(const QUrl &url, QIODevice *source, JobFlags flags);
    ~HttpUpload() override;

    void start();
    void abort() override;

private:
    void checkExistence();
    void connectToServer(bool fresh = false);
    void attachSocket(QTcpSocket *socket);
    void closeSocket();
    void releaseSocket();
    qint64 queuedBytes() const;
    void sendHead();
    void sendBody();
    void startBody();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    void onStallCheck();
    void handleResponse();
    void failWith(int error, const QString &text);
    void touch() { m_lastActivity.restart(); }

    QUrl m_url;     // as given, for messages
    QUrl m_current; // without user info
    QString m_user;
    QString m_password;
    QByteArray m_authorization;
    bool m_authorizationTried = false;
    QIODevice *m_source;
    JobFlags m_flags;
    qint64 m_size = 0;
    qint64 m_sent = 0;
    bool m_sendingBody = false;
    bool m_expectRefused = false;
    QPointer<QTcpSocket> m_socket;
    QPointer<HttpOperation> m_check;
    HttpResponseParser m_parser;
    bool m_haveAnswer = false; // the final head has arrived
    bool m_reused = false;     // the socket served an earlier request
    bool m_retried = false;
    QByteArray m_buffer;
    QString m_sslErrors;
    QTimer m_continueTimer;
    QTimer m_watchdog;
    QElapsedTimer m_lastActivity;
    int m_stallTimeout = 0;
    int m_redirects = 0;
};

} // namespace Fetch::Detail

#endif
