/*
 * Keeps network access managers and idle sockets for reuse, one set per thread, so nothing here
 * needs a lock. A caller asks takeIdle() for a connection to a server and hands it back through
 * keepIdle() when it can serve again; a timer removes those that wait too long. Both managers and
 * TLS sockets are filed under a key that includes the additional CA certificates, so a change of
 * these leads to new connections.
 */
#include "httpconnections_p.h"

#include "transfersettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslSocket>

namespace Fetch::Detail {

namespace {
// Servers close idle connections after a few seconds (Apache: 5, nginx: 75);
// one that is closed while we reuse it costs a retry.
constexpr int idleMsecs = 15000;
constexpr int maxIdlePerServer = 4;

// A plain pointer, which the end of a thread does not free; forCurrentThread() arranges the
// deletion.
thread_local HttpConnections *current = nullptr;

void dropMainThreadConnections()
{
    delete current;
    current = nullptr;
}

// The certificates trusted beyond the system's decide whether a connection
// made earlier may serve a transfer now.
QByteArray trustKey()
{
    // The hash is taken afresh on each call, so a changed certificate list takes effect with the
    // next lookup.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QList<QSslCertificate> extra = TransferSettings::additionalCaCertificates();
    for (const QSslCertificate &certificate : extra)
        hash.addData(certificate.toDer());
    return hash.result().toHex();
}
} // namespace

HttpConnections *HttpConnections::forCurrentThread()
{
    if (current)
        return current;
    current = new HttpConnections;
    QThread *thread = QThread::currentThread();
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && thread == app->thread()) {
        // Runs while the application object is being destroyed, so the sockets go before it does.
        qAddPostRoutine(dropMainThreadConnections);
    } else {
        // Emitted in the thread itself, just before it ends.
        connect(thread, &QThread::finished, current, [] {
            // The direct connection matters: run in another thread, this would see that thread's
            // pointer.
            delete current;
            current = nullptr;
        }, Qt::DirectConnection);
    }
    // Checking every 5 seconds drops a connection roughly 15 to 20 seconds after it became idle.
    current->m_pruneTimer.setInterval(idleMsecs / 3);
    connect(&current->m_pruneTimer, &QTimer::timeout, current, &HttpConnections::prune);
    return current;
}

HttpConnections::~HttpConnections()
{
    for (const QList<Idle> &list : std::as_const(m_idle)) {
        for (const Idle &idle : list) {
            // Aborting may call drop() through the disconnected signal; drop() leaves the lists
            // alone, so the loop stays valid.
            if (idle.socket)
                idle.socket->abort();
        }
    }
}

QNetworkAccessManager *HttpConnections::manager(const QUrl &url)
{
    // URLs without credentials share one manager. Those with a user or password get their own per
    // server and login, because a manager remembers logins and would mix them.
    QByteArray key = trustKey();
    const QString user = url.userName(QUrl::FullyDecoded);
    const QString password = url.password(QUrl::FullyDecoded);
    if (!user.isEmpty() || !password.isEmpty()) {
        // A digest, so that no password lies around in a key.
        key += ' ' + serverKey(url) + ' '
            + QCryptographicHash::hash((user + QChar(0) + password).toUtf8(), QCryptographicHash::Sha256).toHex();
    }
    // A reference into the table: a new key starts as null and is filled in place.
    QNetworkAccessManager *&manager = m_managers[key];
    if (!manager) {
        manager = new QNetworkAccessManager(this);
        // Whoever starts a request must delete its reply.
        manager->setAutoDeleteReplies(false);
    }
    return manager;
}

QByteArray HttpConnections::serverKey(const QUrl &url)
{
    const bool tls = url.scheme() == QLatin1String("https");
    QByteArray key = url.scheme().toLatin1() + "://" + url.host().toLower().toUtf8() + ':'
        + QByteArray::number(url.port(tls ? 443 : 80));
    if (tls)
        key += '/' + trustKey();
    return key;
}

QTcpSocket *HttpConnections::takeIdle(const QUrl &url)
{
    auto it = m_idle.find(serverKey(url));
    if (it == m_idle.end())
        return nullptr;
    while (!it->isEmpty()) {
        // Newest first, as the server is least likely to have closed that one.
        const Idle idle = it->takeLast();
        QTcpSocket *socket = idle.socket;
        if (!socket)
            continue;
        // Must come before abort(), whose signals would otherwise reach drop(); it also hands the
        // socket over without our handlers.
        socket->disconnect(this);
        // Bytes waiting on an idle connection belong to no request, so the next answer could not
        // be told apart from them.
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0
            || idle.since.hasExpired(idleMsecs)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // From here on the caller owns the socket.
        socket->setParent(nullptr);
        return socket;
    }
    m_idle.erase(it);
    return nullptr;
}

// Takes ownership of the socket, which is closed at once when the server already has its full
// number of entries.
void HttpConnections::keepIdle(const QUrl &url, QTcpSocket *socket)
{
    QList<Idle> &list = m_idle[serverKey(url)];
    if (list.size() >= maxIdlePerServer) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->setParent(this);
    // Anything that happens on an idle connection makes it useless.
    connect(socket, &QAbstractSocket::readyRead, this, [this, socket] { drop(socket); });
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket] { drop(socket); });
    Idle idle;
    idle.socket = socket;
    idle.since.start();
    list.append(idle);
    if (!m_pruneTimer.isActive())
        m_pruneTimer.start();
}

void HttpConnections::drop(QTcpSocket *socket)
{
    // abort() can emit disconnected, which would call this again. Deletion is deferred because the
    // call may come from one of the socket's own signals.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    // The list entry goes with the pointer.
}

void HttpConnections::prune()
{
    for (auto it = m_idle.begin(); it != m_idle.end();) {
        QList<Idle> &list = *it;
        // Backwards, so that removing an entry does not shift those still to be visited.
        for (qsizetype i = list.size() - 1; i >= 0; --i) {
            const Idle &idle = list.at(i);
            if (!idle.socket) {
                list.removeAt(i);
            } else if (idle.since.hasExpired(idleMsecs)) {
                drop(idle.socket);
                list.removeAt(i);
            }
        }
        it = list.isEmpty() ? m_idle.erase(it) : std::next(it);
    }
    // keepIdle() starts the timer again with the next socket.
    if (m_idle.isEmpty())
        m_pruneTimer.stop();
}

} // namespace Fetch::Detail

#include "moc_httpconnections_p.cpp"
