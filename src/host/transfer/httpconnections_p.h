#ifndef LINTRAHOST_HTTPCONNECTIONS_P_H
#define LINTRAHOST_HTTPCONNECTIONS_P_H

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

class QNetworkAccessManager;
class QTcpSocket;
class QUrl;

namespace Fetch::Detail {

// What the transfers of one thread share, so that many transfers from one
// server pay for the connection and the TLS handshake once: the network
// managers of downloads and the kept-alive connections of uploads. It lives
// until its thread (or, for the main thread, the application) ends.
class HttpConnections : public QObject
{
    Q_OBJECT
public:
    static HttpConnections *forCurrentThread();
    ~HttpConnections() override;

    // One manager per set of trusted certificates, and per server and
    // credentials when url has any: a manager reuses both its connections
    // and the credentials it was once given, which must answer neither a
    // request made without them nor another server.
    QNetworkAccessManager *manager(const QUrl &url);

    // An idle connection to url's server, or null; the caller owns it then.
    QTcpSocket *takeIdle(const QUrl &url);
    // Keeps a connection whose last answer has ended completely.
    void keepIdle(const QUrl &url, QTcpSocket *socket);

    // The last TLS session ticket of url's server, so that a new connection
    // resumes the session instead of a full handshake.
    QByteArray sessionTicket(const QUrl &url) const { return m_tickets.value(serverKey(url)); }
    void setSessionTicket(const QUrl &url, const QByteArray &ticket) { m_tickets.insert(serverKey(url), ticket); }

private:
    HttpConnections() = default;
    static QByteArray serverKey(const QUrl &url);
    void drop(QTcpSocket *socket);
    void prune();

    struct Idle {
        QPointer<QTcpSocket> socket;
        QElapsedTimer since;
    };
    QHash<QByteArray, QNetworkAccessManager *> m_managers;
    QHash<QByteArray, QList<Idle>> m_idle;
    QHash<QByteArray, QByteArray> m_tickets;
    QTimer m_pruneTimer;
};

} // namespace Fetch::Detail

#endif
