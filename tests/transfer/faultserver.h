#ifndef LINTRA_TESTS_FAULTSERVER_H
#define LINTRA_TESTS_FAULTSERVER_H

#include <QtCore/QUrl>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

// An HTTP server on 127.0.0.1 that misbehaves in ways nginx will not on
// demand: it cuts the body short, or stops sending.
class FaultServer : public QTcpServer
{
public:
    enum Mode {
        CutBody,       // announces 100000 bytes, sends 1000, closes
        CutChunked,    // chunked: one chunk of 1000 bytes, closes before the last chunk
        CutInChunk,    // chunked: announces a chunk of 1000 bytes, sends 500, closes
        CloseDelimited, // no length at all: 1000 bytes, then the close ends the body
        StallInBody,   // announces 100000 bytes, sends 1000, then nothing
        StallAtStart,  // accepts the connection and never answers
        RefuseExpect   // answers 417 to "Expect: 100-continue", stores other PUT bodies
    };

    explicit FaultServer(Mode mode)
        : m_mode(mode)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }

    QByteArray storedBody() const { return m_body; }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path));
    }

private:
    void answer(QTcpSocket *socket)
    {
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
};

#endif
