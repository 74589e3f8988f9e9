#ifndef LINTRA_TESTS_SCRIPTEDPUTSERVER_H
#define LINTRA_TESTS_SCRIPTEDPUTSERVER_H

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

// An HTTP server on 127.0.0.1 for what a real server cannot be made to do on
// purpose. GET serves `served`, HEAD answers without an entity tag (both
// with `lastModified` when it is set), OPTIONS with `optionsAnswer` (the
// connection is cut when it is empty) and a DAV header only when
// `optionsDav` is set, so it offers no locks; a PUT is handled as the
// behaviour says:
//
//   CommitFirstLate  the first body is committed and answered lateMsecs after
//                    it has arrived, even when the client has gone away by
//                    then (as a busy server does); later ones at once
//   CutMidBody       the connection is dropped once part of the body is in
//   Stall            the body is read, and no answer ever comes
//   AnswerAsQueued   each body is answered at once with the next status of
//                    putAnswers (204 when none is left), and committed on 2xx
class ScriptedPutServer : public QObject
{
public:
    enum Behaviour { CommitFirstLate, CutMidBody, Stall, AnswerAsQueued };

    explicit ScriptedPutServer(Behaviour behaviour)
        : m_behaviour(behaviour)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path));
    }

    QByteArray served = "as served";
    // An HTTP date, such as "Tue, 01 Dec 2026 10:00:00 GMT".
    QByteArray lastModified;
    int lateMsecs = 1500;
    QList<QByteArray> putAnswers;
    QByteArray optionsAnswer = "200 OK";
    QByteArray optionsDav;
    int optionsAsked = 0;
    // The request line and headers of each PUT whose body arrived, in lower case.
    QList<QByteArray> putHeads;

    // The last body committed; null while none was.
    QByteArray committed;
    int bodiesReceived = 0;
    int commitsPending = 0;
    // A PUT arrived while an earlier body was not committed yet.
    bool overlapped = false;

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto head = std::make_shared<QByteArray>();
        auto bodyLength = std::make_shared<qint64>(-1);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [=] {
            buffer->append(socket->readAll());
            if (*bodyLength < 0) {
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                *head = buffer->left(end).toLower();
                buffer->remove(0, end + 4);
                if (head->startsWith("get ")) {
                    answer(socket, "200 OK", served);
                    return;
                }
                if (head->startsWith("head ")) {
                    // The client asks for the validators after an upload; there is no tag.
                    socket->write("HTTP/1.1 200 OK\r\n" + dateLine() + "Content-Length: "
                                  + QByteArray::number(committed.size()) + "\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
                if (head->startsWith("options ")) {
                    ++optionsAsked;
                    if (optionsAnswer.isEmpty()) {
                        socket->abort();
                        return;
                    }
                    const QByteArray dav = optionsDav.isEmpty() ? QByteArray() : "DAV: " + optionsDav + "\r\n";
                    socket->write("HTTP/1.1 " + optionsAnswer + "\r\nAllow: OPTIONS, GET, HEAD, PUT\r\n" + dav
                                  + "Content-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
                if (commitsPending > 0)
                    overlapped = true;
                *bodyLength = 0;
                for (const QByteArray &line : head->split('\n')) {
                    if (line.startsWith("content-length:"))
                        *bodyLength = line.mid(15).trimmed().toLongLong();
                }
                if (head->contains("expect: 100-continue"))
                    socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            if (m_behaviour == CutMidBody && !buffer->isEmpty()) {
                socket->abort();
                return;
            }
            if (buffer->size() < *bodyLength)
                return;
            const QByteArray body = buffer->left(*bodyLength);
            buffer->clear();
            *bodyLength = -1;
            ++bodiesReceived;
            putHeads.append(*head);
            if (m_behaviour == Stall)
                return;
            if (m_behaviour == AnswerAsQueued) {
                const QByteArray status = putAnswers.isEmpty() ? QByteArray("204 No Content") : putAnswers.takeFirst();
                if (status.startsWith('2'))
                    committed = body;
                answer(socket, status, QByteArray());
                return;
            }
            if (bodiesReceived == 1) {
                ++commitsPending;
                QPointer<QTcpSocket> guard(socket);
                QTimer::singleShot(lateMsecs, this, [this, body, guard] {
                    --commitsPending;
                    committed = body;
                    if (guard && guard->state() == QAbstractSocket::ConnectedState)
                        answer(guard, "201 Created", QByteArray());
                });
                return;
            }
            committed = body;
            answer(socket, "204 No Content", QByteArray());
        });
    }

    QByteArray dateLine() const
    {
        return lastModified.isEmpty() ? QByteArray() : "Last-Modified: " + lastModified + "\r\n";
    }

    void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body) const
    {
        socket->write("HTTP/1.1 " + status + "\r\n" + dateLine() + "Content-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Behaviour m_behaviour;
};

#endif
