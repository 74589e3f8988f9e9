#ifndef LINTRATEST_SERVERPROCESS_H
#define LINTRATEST_SERVERPROCESS_H

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/prctl.h>

// What the server fixtures share: finding the program, a free port, and
// starting and stopping the server process.
namespace ServerProcess {

// The program's path on the PATH or in /usr/sbin and /sbin (where Debian
// puts the servers); empty when it is not installed.
inline QString findProgram(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

// A TCP port on 127.0.0.1 that is free at this moment; -1 when none is.
inline int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return -1;
    return probe.serverPort();
}

// Whether a server accepts connections on 127.0.0.1 at port.
inline bool accepts(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(200);
}

// Starts program; the process dies with the test, also when the test crashes.
inline std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start(program, arguments);
    return process;
}

// Waits until ready() holds for the started process. On failure, error
// says why: it did not start, it exited (with its output), or it never got ready.
inline bool waitUntilReady(std::unique_ptr<QProcess> &process, const std::function<bool()> &ready, QString *error)
{
    const QString name = QFileInfo(process->program()).fileName();
    if (!process->waitForStarted(10000)) {
        *error = name + QStringLiteral(" does not start: ") + process->errorString();
        return false;
    }
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (process->state() != QProcess::Running || process->waitForFinished(50)) {
            *error = name + QStringLiteral(" exited: ") + QString::fromLocal8Bit(process->readAll());
            process.reset();
            return false;
        }
        if (ready())
            return true;
    }
    *error = name + QStringLiteral(" does not accept connections: ");
    return false;
}

// Calls launch(ports) with count distinct free ports until it succeeds. A
// probed port may be taken before the server binds it: only that failure
// ("Address already in use" in error) is worth another try.
inline bool launchOnFreePorts(int count, const std::function<bool(const QList<int> &)> &launch, const QString &error)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        QList<int> ports;
        for (int i = 0; i < count; ++i) {
            const int port = freePort();
            if (port > 0 && !ports.contains(port))
                ports.append(port);
        }
        if (ports.size() != count)
            continue;
        if (launch(ports))
            return true;
        if (!error.contains(QLatin1String("Address already in use")))
            return false;
    }
    return false;
}

// Writes "user:HASH" to path, the hash made by openssl passwd -apr1 (the
// format Apache's and Squid's password files take). On failure, error says why.
inline bool writePasswordFile(const QString &path, const QString &user, const QString &password, QString *error)
{
    QProcess openssl;
    openssl.start(findProgram(QStringLiteral("openssl")), {QStringLiteral("passwd"), QStringLiteral("-apr1"), QStringLiteral("-stdin")});
    openssl.write(password.toUtf8() + '\n');
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl passwd failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(user.toUtf8() + ':' + openssl.readAllStandardOutput().trimmed() + '\n') < 0) {
        *error = QStringLiteral("cannot write ") + path;
        return false;
    }
    return true;
}

// Terminates the server (killing it after 10 s) and forgets the process.
inline void stop(std::unique_ptr<QProcess> &process)
{
    if (!process)
        return;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    process.reset();
}

} // namespace ServerProcess

#endif
