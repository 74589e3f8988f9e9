/*
 * Passes the documents of a later start to the process that owns the socket, whose path both sides
 * derive in socketPath(). handOff() is the sending side: it connects, writes one length-prefixed
 * request and waits for a single byte of answer. On the receiving side listen() sets up the socket
 * and notifiers drive the rest from the event loop: accept() makes a Connection per peer, read()
 * gathers bytes until the request is whole, answers, calls drop() and emits openRequested. serve()
 * connects that signal to a window before it listens.
 */
#include "singleinstance.h"
#include "shellwindow.h"

#include <QtCore/QDataStream>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSocketNotifier>
#include <QtCore/QStandardPaths>
#include <QtGui/QGuiApplication>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Plain Unix sockets: a start that opens local files loads no network library.

namespace {

// What a request starts with, so that anything else on the socket is dropped.
constexpr quint32 requestMagic = 0x4c534831; // "LSH1"
// Far more than any command line; a larger request is not read.
constexpr quint32 maximumRequest = 4 * 1024 * 1024;

// False when the encoded path is empty or too long. Its size has to stay below that of sun_path,
// because the zero byte that ends the name comes from the memset: with 108 bytes of room, 107 is
// the longest that passes.
bool socketAddress(const QString &path, sockaddr_un *address)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address->sun_path))
        return false;
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

// Whether the process at the other end of fd runs as this user.
bool peerIsThisUser(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return false;
    return credentials.uid == ::geteuid();
}

// Waits until fd is ready for events, at most until deadline (a monotonic
// time in milliseconds).
bool waitFor(int fd, short events, qint64 deadline)
{
    for (;;) {
        // Worked out anew on each turn, so signals that interrupt poll() do not prolong the wait.
        // When poll() times out it gives 0, passes both tests below and the loop ends here.
        const qint64 left = deadline - QDeadlineTimer::current().deadline();
        if (left <= 0)
            return false;
        pollfd entry{fd, events, 0};
        const int n = ::poll(&entry, 1, int(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

int connectTo(const QString &path)
{
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// A peer whose request is still coming in, owned through m_connections. The buffer lasts between
// activations, since a request may arrive in pieces.
struct SingleInstance::Connection
{
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    QByteArray buffer;
};

SingleInstance::SingleInstance(QObject *parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance()
{
    for (Connection *connection : std::as_const(m_connections)) {
        delete connection->notifier;
        ::close(connection->fd);
        delete connection;
    }
    if (m_fd >= 0) {
        delete m_notifier;
        ::close(m_fd);
        // Only the socket this process made; a later one may have taken the name.
        struct stat info;
        if (::stat(QFile::encodeName(m_path).constData(), &info) == 0 && S_ISSOCK(info.st_mode))
            ::unlink(QFile::encodeName(m_path).constData());
    }
}

QString SingleInstance::socketPath()
{
    // Qt checks that the runtime folder is the user's own with mode 0700,
    // and makes one that is when it is not.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    // Two starts meet only when they get the same key. Replacing a slash also keeps a display name
    // from adding a folder to the path. Platform xcb with display :0 gives xcb-_0.
    QString key = QGuiApplication::platformName() + QLatin1Char('-') + display;
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_.-]"));
    key.replace(unsafe, QStringLiteral("_"));
    return folder + QLatin1String("/lintra-shell-") + key;
}

bool SingleInstance::handOff(const QStringList &addresses, const QString &folder, int timeoutMs)
{
    // One deadline for every wait below, so timeoutMs is not granted afresh for each piece sent.
    const qint64 deadline = QDeadlineTimer::current().deadline() + timeoutMs;
    const int fd = connectTo(socketPath());
    if (fd < 0)
        return false;
    bool taken = false;
    if (peerIsThisUser(fd)) {
        QByteArray request;
        QDataStream stream(&request, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_6_0);
        // The zero holds the place of the length, filled in below. A folder of two characters and
        // no addresses gives 4 + 4 + 8 + 4 = 20 bytes; the length does not count itself, so it is
        // 16, written as 0, 0, 0, 16 with the high byte first, as read() expects.
        stream << quint32(0) << requestMagic << folder << addresses;
        const quint32 size = quint32(request.size()) - sizeof(quint32);
        for (int i = 0; i < 4; ++i)
            request[i] = char((size >> (24 - 8 * i)) & 0xff);
        qsizetype sent = 0;
        while (sent < request.size()) {
            if (!waitFor(fd, POLLOUT, deadline))
                break;
            // MSG_NOSIGNAL makes a closed peer an error return in place of a SIGPIPE, which would
            // end the process.
            const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno != EINTR)
                break;
            if (n > 0)
                sent += n;
        }
        char answer = 0;
        // The running window answers once it has taken the documents.
        if (sent == request.size() && waitFor(fd, POLLIN, deadline) && ::recv(fd, &answer, 1, 0) == 1)
            taken = answer == '1';
    }
    ::close(fd);
    return taken;
}

bool SingleInstance::listen()
{
    if (m_fd >= 0)
        return true;
    const QString path = socketPath();
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Used twice on the same fd: bind() refuses a name that exists even when nobody listens on it,
    // so a leftover has to be unlinked before the second try.
    auto bindAndListen = [&] {
        return ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0 && ::listen(fd, 8) == 0;
    };
    if (!bindAndListen()) {
        // A socket nobody answers on is what a crashed shell left; one that
        // answers is another window's.
        const int probe = errno == EADDRINUSE ? connectTo(path) : -2;
        // A probe of -2 stands for a failure other than a name in use, -1 for no connection.
        // lstat() looks at the name itself, so a symbolic link is not taken for a socket.
        struct stat info;
        if (probe == -1 && ::lstat(address.sun_path, &info) == 0 && S_ISSOCK(info.st_mode)
            && info.st_uid == ::geteuid()) {
            ::unlink(address.sun_path);
            if (!bindAndListen()) {
                ::close(fd);
                return false;
            }
        } else {
            if (probe >= 0)
                ::close(probe);
            ::close(fd);
            return false;
        }
    }
    ::chmod(address.sun_path, 0600);
    // Set only once the socket listens, so isListening() stays false after a failure and listen()
    // can be tried again.
    m_fd = fd;
    m_path = path;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

bool SingleInstance::isListening() const
{
    return m_fd >= 0;
}

void SingleInstance::accept()
{
    for (;;) {
        // One activation may stand for several waiting peers. The socket does not block, so the
        // call fails and ends the loop once none is left.
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto *connection = new Connection;
        connection->fd = fd;
        connection->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection->notifier, &QSocketNotifier::activated, this, [this, connection] { read(connection); });
        m_connections.append(connection);
    }
}

// Returns to the event loop while the request is incomplete and goes on at the next activation. A
// peer found closed is dropped even if its request was whole, as nobody waits for the answer any
// more.
void SingleInstance::read(Connection *connection)
{
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(connection->fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            connection->buffer.append(chunk, n);
            if (quint32(connection->buffer.size()) > maximumRequest + sizeof(quint32)) {
                drop(connection);
                return;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // Closed before the request was whole, or an error.
        drop(connection);
        return;
    }
    const QByteArray &buffer = connection->buffer;
    if (buffer.size() < 4)
        return;
    quint32 size = 0;
    for (int i = 0; i < 4; ++i)
        size = (size << 8) | quint8(buffer.at(i));
    if (size > maximumRequest) {
        drop(connection);
        return;
    }
    if (quint32(buffer.size()) < sizeof(quint32) + size)
        return;
    // Takes a copy of the payload alone and ignores bytes beyond size. The name buffer refers into
    // connection, so neither may be used after the drop() below.
    QDataStream stream(buffer.mid(sizeof(quint32), size));
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    QString folder;
    QStringList addresses;
    stream >> magic >> folder >> addresses;
    const bool valid = stream.status() == QDataStream::Ok && magic == requestMagic;
    if (valid) {
        const char answer = '1';
        (void)::send(connection->fd, &answer, 1, MSG_NOSIGNAL);
    }
    // Gone before the documents open: opening one may ask a question.
    drop(connection);
    if (valid)
        Q_EMIT openRequested(addresses, folder);
}

void SingleInstance::drop(Connection *connection)
{
    m_connections.removeOne(connection);
    // read() runs inside this notifier's own signal, so deleting it at once would destroy the
    // sender in mid-call. It is disabled first so that it does not watch a closed descriptor until
    // then.
    connection->notifier->setEnabled(false);
    connection->notifier->deleteLater();
    ::close(connection->fd);
    delete connection;
}

bool SingleInstance::serve(ShellWindow *window)
{
    // Turns null if the window is destroyed while addresses are being opened, hence the test
    // before each one and again before raising.
    const QPointer<ShellWindow> guard(window);
    connect(this, &SingleInstance::openRequested, window, [guard](const QStringList &addresses, const QString &folder) {
        // Names are relative to the folder the later start ran in.
        const QString before = QDir::currentPath();
        // The current folder belongs to the whole process, so it is put back afterwards. With an
        // empty folder, or one that cannot be entered, it stays as it was.
        const bool moved = !folder.isEmpty() && QDir::setCurrent(folder);
        for (const QString &address : addresses) {
            if (!guard)
                break;
            guard->openAddress(address);
        }
        if (moved)
            QDir::setCurrent(before);
        if (!guard)
            return;
        if (guard->isMinimized())
            guard->showNormal();
        guard->raise();
        guard->activateWindow();
    });
    return listen();
}
