/*
 * Listens on a loopback port picked by the system and gathers what a connection sends until the
 * blank line that ends an HTTP head. That head is then recorded in heads and handed with its
 * socket to the script, which writes and closes as it likes. The static helpers are for scripts
 * that send without end or cut the connection hard.
 */
#ifndef LINTRA_TESTS_SCRIPTEDSERVER_H
#define LINTRA_TESTS_SCRIPTEDSERVER_H

#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <functional>
#include <sys/socket.h>

// A server on 127.0.0.1 that answers each request head with a script: the
// faults no real server produces on demand.
class ScriptedServer : public QTcpServer
{
public:
    using Script = std::function<void(QTcpSocket *, const QByteArray &head)>;

    explicit ScriptedServer(Script script)
        : m_script(std::move(script))
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    QByteArray &buffer = m_pending[socket];
                    buffer += socket->readAll();
                    const qsizetype end = buffer.indexOf("\r\n\r\n");
                    // Bytes after the head, such as a body, also land here; the property keeps
                    // them from running the script a second time.
                    if (end < 0 || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    const QByteArray head = buffer.left(end + 4);
                    heads.append(head);
                    m_script(socket, head);
                });
            }
        });
    }

    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path)); }

    // Writes piece again and again until the peer goes.
    static void repeat(QTcpSocket *socket, const QByteArray &piece, int msecs)
    {
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, piece] {
            // Nothing is queued while 1 MiB waits unsent, so a slow reader does not make the
            // buffer grow without bound.
            if (socket->bytesToWrite() < 1024 * 1024)
                socket->write(piece);
        });
        timer->start(msecs);
    }

    // Ends the connection with a TCP reset instead of a close.
    static void reset(QTcpSocket *socket)
    {
        // abort() drops what Qt still buffers, so it is handed to the system first.
        socket->flush();
        const linger hard{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        socket->abort();
    }

    QList<QByteArray> heads;

private:
    Script m_script;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

#endif
