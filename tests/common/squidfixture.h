#ifndef LINTRA_TESTS_SQUIDFIXTURE_H
#define LINTRA_TESTS_SQUIDFIXTURE_H

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include "serverprocess.h"

#include <memory>
#include <pwd.h>
#include <unistd.h>

// A private Squid on 127.0.0.1 for tests: the machine's stock squid.conf
// with only the port and the paths (pid, logs, core dumps) moved into a
// temporary folder, removed by the destructor. As shipped it proxies for
// localhost only and tunnels CONNECT only to port 443.
//
// As root Squid runs as its own user (proxy), so the folder is given to it.
//
//     SquidFixture squid;
//     squid.setTunnelPorts({nginx.httpsPort()}); // CONNECT allowed there too
//     squid.setCredentials("alice", "pw");        // 407 until they are sent
//     QVERIFY2(squid.start(), qPrintable(squid.errorString()));
//     qputenv("http_proxy", squid.proxyUrl().toEncoded());
class SquidFixture
{
public:
    SquidFixture() = default;
    SquidFixture(const SquidFixture &) = delete;
    SquidFixture &operator=(const SquidFixture &) = delete;
    ~SquidFixture() { stop(); }

    // Ports besides 443 that CONNECT may reach: the stock configuration
    // tunnels only to 443, which a test's https server cannot listen on.
    // Set before start().
    void setTunnelPorts(const QList<int> &ports) { m_tunnelPorts = ports; }
    // Asks for these proxy credentials (Basic, through Squid's own
    // basic_ncsa_auth helper) before it serves anyone. Set before start().
    void setCredentials(const QString &user, const QString &password)
    {
        m_user = user;
        m_password = password;
    }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    // Starts Squid; false with errorString() when it cannot.
    bool start()
    {
        stop();
        m_error.clear();
        const QString squid = ServerProcess::findProgram(QStringLiteral("squid"));
        if (squid.isEmpty() || !QFileInfo::exists(stockConfig()))
            return fail(QStringLiteral("squid is not installed (scripts/setup-deps installs it)"));
        if (!m_user.isEmpty() && !QFileInfo::exists(authHelper()))
            return fail(authHelper() + QStringLiteral(" is missing (Debian's squid ships it)"));
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lintra-squid-XXXXXX"));
        if (!m_dir->isValid())
            return fail(QStringLiteral("cannot create a temporary folder: ") + m_dir->errorString());
        const QString passwords = m_dir->filePath(QStringLiteral("htpasswd"));
        if (!m_user.isEmpty() && !ServerProcess::writePasswordFile(passwords, m_user, m_password, &m_error))
            return false;
        if (!handOver())
            return false;
        return ServerProcess::launchOnFreePorts(
            1,
            [&](const QList<int> &ports) {
                m_port = ports.first();
                return writeConfig() && launch(squid);
            },
            m_error);
    }

    void stop()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            // The first SIGTERM waits for open connections for half a
            // minute (shutdown_lifetime); a second one ends that wait.
            m_process->terminate();
            m_process->waitForFinished(300);
            if (m_process->state() != QProcess::NotRunning)
                m_process->terminate();
        }
        ServerProcess::stop(m_process);
        m_dir.reset();
    }

    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    QString errorString() const { return m_error; }
    int port() const { return m_port; }
    // What a user puts into http_proxy; with the credentials in it when
    // withCredentials holds.
    QUrl proxyUrl(bool withCredentials = false) const
    {
        QUrl u;
        u.setScheme(QStringLiteral("http"));
        u.setHost(QStringLiteral("127.0.0.1"));
        u.setPort(m_port);
        if (withCredentials) {
            u.setUserName(m_user);
            u.setPassword(m_password);
        }
        return u;
    }

    // Squid's access log so far, one request a line, as
    //   TIME ELAPSED CLIENT CODE/STATUS BYTES METHOD URL USER HIERARCHY TYPE
    QString accessLog() const { return readLog(QStringLiteral("access.log")); }
    // The access-log lines of requests with this method whose URL (for
    // CONNECT: host:port) starts with target, from that offset of the log on.
    QStringList requests(const QString &method, const QString &target, qsizetype from = 0) const
    {
        QStringList found;
        const QStringList lines = accessLog().mid(from).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &line : lines) {
            const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (fields.value(5) == method && fields.value(6).startsWith(target))
                found.append(line);
        }
        return found;
    }
    QString cacheLog() const { return readLog(QStringLiteral("cache.log")); }

private:
    static QString stockConfig() { return QStringLiteral("/etc/squid/squid.conf"); }
    static QString authHelper() { return QStringLiteral("/usr/lib/squid/basic_ncsa_auth"); }

    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    QString readLog(const QString &name) const
    {
        QFile f(m_dir ? m_dir->filePath(name) : QString());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    // As root: Squid drops to its own user before it opens its logs.
    bool handOver()
    {
        if (::geteuid() != 0)
            return true;
        const struct passwd *user = ::getpwnam("proxy");
        if (!user)
            return fail(QStringLiteral("there is no user proxy to run Squid as"));
        const auto give = [user](const QString &path) {
            return ::chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) == 0;
        };
        if (!give(m_dir->path()))
            return fail(QStringLiteral("cannot give %1 to proxy").arg(m_dir->path()));
        QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        while (it.hasNext()) {
            if (!give(it.next()))
                return fail(QStringLiteral("cannot give %1 to proxy").arg(it.filePath()));
        }
        for (QDir up(m_dir->path()); up.cdUp();) {
            if (!(QFileInfo(up.absolutePath()).permissions() & QFileDevice::ExeOther))
                return fail(QStringLiteral("proxy cannot enter %1 (mode without o+x)").arg(up.absolutePath()));
            if (up.isRoot())
                break;
        }
        return true;
    }

    bool writeConfig()
    {
        QFile stock(stockConfig());
        if (!stock.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + stockConfig());
        QString conf = QString::fromUtf8(stock.readAll());
        const QString d = m_dir->path();
        const auto replaceLine = [&conf](const QString &pattern, const QString &by) {
            const QRegularExpression line(QStringLiteral("^") + pattern + QStringLiteral("$"), QRegularExpression::MultilineOption);
            if (!conf.contains(line))
                return false;
            conf.replace(line, by);
            return true;
        };
        if (!replaceLine(QStringLiteral("http_port 3128"), QStringLiteral("http_port 127.0.0.1:%1").arg(m_port)))
            return fail(stockConfig() + QStringLiteral(" has no line \"http_port 3128\": not the stock configuration"));
        replaceLine(QStringLiteral("coredump_dir .*"), QStringLiteral("coredump_dir ") + d);
        if (!m_tunnelPorts.isEmpty()) {
            QString acl = QStringLiteral("acl SSL_ports port 443");
            for (int port : m_tunnelPorts)
                acl += QStringLiteral("\nacl SSL_ports port %1").arg(port);
            if (!replaceLine(QStringLiteral("acl SSL_ports port 443"), acl))
                return fail(stockConfig() + QStringLiteral(" has no line \"acl SSL_ports port 443\""));
        }
        if (!m_user.isEmpty()) {
            // Localhost, allowed as shipped, must authenticate first.
            const QString auth = QStringLiteral("auth_param basic program %1 %2/htpasswd\n"
                                                "acl authenticated proxy_auth REQUIRED\n"
                                                "http_access deny !authenticated\n"
                                                "http_access allow localhost")
                                     .arg(authHelper(), d);
            if (!replaceLine(QStringLiteral("http_access allow localhost"), auth))
                return fail(stockConfig() + QStringLiteral(" has no line \"http_access allow localhost\""));
        }
        conf += QStringLiteral("\n# Moved into the test's folder.\n"
                               "pid_filename %1/squid.pid\n"
                               "access_log stdio:%1/access.log\n"
                               "cache_log %1/cache.log\n"
                               "netdb_filename none\n")
                    .arg(d);

        QFile f(d + QStringLiteral("/squid.conf"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conf.toUtf8()) < 0)
            return fail(QStringLiteral("cannot write ") + f.fileName());
        return true;
    }

    bool launch(const QString &squid)
    {
        m_process = ServerProcess::start(squid, {QStringLiteral("-N"), QStringLiteral("-f"), m_dir->filePath(QStringLiteral("squid.conf"))});
        QString error;
        if (ServerProcess::waitUntilReady(m_process, [this] { return ServerProcess::accepts(m_port); }, &error))
            return true;
        // Squid names a taken port "Address already in use" in its cache log.
        return fail(error + cacheLog());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QList<int> m_tunnelPorts;
    QString m_user;
    QString m_password;
    QString m_error;
    int m_port = 0;
};

#endif
