#ifndef LINTRA_TESTS_FAULTSERVER_H
#define LINTRA_TESTS_FAULTSERVER_H

#include <QtCore/QHash>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

// An HTTP server on 127.0.0.1 that misbehaves in ways nginx will not on
// demand: it cuts the body short, stops sending, or drops a kept connection.
class FaultServer : public QTcpServer
{
public:
    enum Mode {
        CutBody,       // announces 100000 bytes, sends 1000, closes
        CutChunked,    // chunked: one chunk of 1000 bytes, closes before the last chunk
        CutInChunk,    // chunked: announces a chunk of 1000 bytes, sends 500, closes
        CloseDelimited, // no length at all: 1000 bytes, then the close ends the body
        CutLarge,      // chunked: 6000000 bytes in chunks of 100000, closes before the last chunk
        StallInBody,   // announces 100000 bytes, sends 1000, then nothing
        StallAtStart,  // accepts the connection and never answers
        RefuseExpect,  // answers 417 to "Expect: 100-continue", stores other PUT bodies
        KeepAlive,     // answers every request and keeps the connection open
        DropSecond,    // like KeepAlive, but closes a connection at its second request, unanswered
        CutSecond      // like KeepAlive, but answers a connection's second request with half a head
    };

    explicit FaultServer(Mode mode)
        : m_mode(mode)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++m_connections;
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

    QByteArray storedBody() const { return m_body; }
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path));
    }

private:
    // HTTP/1.1 with keep-alive: one request after the other on each connection.
    void answerKept(QTcpSocket *socket)
    {
        QByteArray &buffer = m_pending[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end).toLower();
            qint64 length = 0;
            if (const qsizetype at = head.indexOf("content-length:"); at >= 0)
                length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            const int served = socket->property("served").toInt();
            if (served == 1 && m_mode == DropSecond) {
                // As a server does that closes an idle connection just when
                // a request is on its way.
                socket->disconnectFromHost();
                buffer.clear();
                return;
            }
            if (buffer.size() - end - 4 < length) {
                if (head.contains("expect: 100-continue") && !socket->property("continued").toBool()) {
                    socket->setProperty("continued", true);
                    socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
                return;
            }
            if (served == 1 && m_mode == CutSecond) {
                socket->write("HTTP/1.1 201 Created\r\nContent-Le");
                socket->disconnectFromHost();
                buffer.clear();
                return;
            }
            ++m_requests;
            socket->setProperty("served", served + 1);
            socket->setProperty("continued", false);
            if (head.startsWith("put ")) {
                m_body = buffer.mid(end + 4, length);
                socket->write("HTTP/1.1 201 Created\r\nContent-Length: 7\r\n\r\nCreated");
            } else {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello");
            }
            buffer.remove(0, end + 4 + length);
        }
    }

    void answer(QTcpSocket *socket)
    {
        if (m_mode == KeepAlive || m_mode == DropSecond || m_mode == CutSecond) {
            answerKept(socket);
            return;
        }
        m_request += socket->readAll();
        const qsizetype end = m_request.indexOf("\r\n\r\n");
        if (end < 0 || m_mode == StallAtStart)
            return;
        if (m_mode == RefuseExpect) {
            const QByteArray head = m_request.left(end).toLower();
            if (head.contains("expect: 100-continue")) {
                m_request.clear();
                socket->write("HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            const qsizetype at = head.indexOf("content-length:");
            const qint64 length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (m_request.size() - end - 4 < length)
                return;
            m_body = m_request.mid(end + 4, length);
            m_request.clear();
            socket->write("HTTP/1.1 201 Created\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        m_request.clear();
        switch (m_mode) {
        case CutChunked:
        case CutInChunk:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n");
            socket->write(m_mode == CutChunked ? QByteArray(1000, 'x') + "\r\n" : QByteArray(500, 'x'));
            socket->disconnectFromHost();
            return;
        case CutLarge:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n");
            for (int i = 0; i < 60; ++i)
                socket->write("186a0\r\n" + QByteArray(100000, char('a' + i % 26)) + "\r\n");
            socket->disconnectFromHost();
            return;
        case CloseDelimited:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
            socket->write(QByteArray(1000, 'x'));
            socket->disconnectFromHost();
            return;
        default:
            break;
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n");
        socket->write(QByteArray(1000, 'x'));
        if (m_mode == CutBody)
            socket->disconnectFromHost();
    }

    Mode m_mode;
    QByteArray m_request;
    QByteArray m_body;
    QHash<QTcpSocket *, QByteArray> m_pending;
    int m_connections = 0;
    int m_requests = 0;
};

#endif
