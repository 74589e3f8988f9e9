#ifndef LINTRA_TESTS_APACHEFIXTURE_H
#define LINTRA_TESTS_APACHEFIXTURE_H

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include "serverprocess.h"

#include <memory>
#include <pwd.h>
#include <unistd.h>

// A private Apache httpd with mod_dav on 127.0.0.1 for tests that need a
// server which honours If-Match and If-None-Match on PUT (nginx's WebDAV
// module ignores them). Configuration, lock database, logs and the served
// folder live in one temporary folder, removed by the destructor.
//
// Apache will not serve requests as root: when the test runs as root, the
// workers run as www-data and the temporary folder is given to that user.
//
//     ApacheFixture apache;
//     QVERIFY2(apache.start(), qPrintable(apache.errorString()));
//     apache.writeFile("a.txt", "hello");
//     QUrl url = apache.url("a.txt");        // WebDAV at /dav/
//     QUrl secret = apache.secretUrl("a.txt"); // the same files behind Basic
//                                              // authentication at /secret/,
//                                              // user() in the URL
class ApacheFixture
{
public:
    ApacheFixture() = default;
    ApacheFixture(const ApacheFixture &) = delete;
    ApacheFixture &operator=(const ApacheFixture &) = delete;
    ~ApacheFixture() { stop(); }

    // Starts Apache; false with errorString() when it cannot.
    bool start()
    {
        stop();
        m_error.clear();
        const QString apache = ServerProcess::findProgram(QStringLiteral("apache2"));
        if (apache.isEmpty() || !QFileInfo::exists(modulePath(QStringLiteral("dav_fs"))))
            return fail(QStringLiteral("apache2 with mod_dav_fs is not installed (scripts/setup-deps installs it)"));
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lintra-apache-XXXXXX"));
        if (!m_dir->isValid())
            return fail(QStringLiteral("cannot create a temporary folder: ") + m_dir->errorString());
        for (const char *sub : {"www", "lock", "run"}) {
            if (!QDir(m_dir->path()).mkpath(QLatin1String(sub)))
                return fail(QStringLiteral("cannot create folders in ") + m_dir->path());
        }
        const QString passwords = m_dir->filePath(QStringLiteral("htpasswd"));
        if (!ServerProcess::writePasswordFile(passwords, user(), password(), &m_error) || !handOver())
            return false;
        return ServerProcess::launchOnFreePorts(
            1,
            [&](const QList<int> &ports) {
                m_port = ports.first();
                return writeConfig() && launch(apache);
            },
            m_error);
    }

    void stop()
    {
        // SIGTERM lets the server stop its workers before it exits.
        ServerProcess::stop(m_process);
        // As root the folder can be removed whoever wrote into it; otherwise
        // every file in it belongs to us.
        if (m_dir && !m_dir->remove())
            qWarning("ApacheFixture: cannot remove %s", qPrintable(m_dir->path()));
        m_dir.reset();
    }

    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    QString errorString() const { return m_error; }
    int port() const { return m_port; }
    QString root() const { return m_dir ? m_dir->filePath(QStringLiteral("www")) : QString(); }
    QString errorLog() const
    {
        QFile f(m_dir ? m_dir->filePath(QStringLiteral("error.log")) : QString());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    // The WebDAV URL of path (relative to the root).
    QUrl url(const QString &path = QString()) const
    {
        QUrl u;
        u.setScheme(QStringLiteral("http"));
        u.setHost(QStringLiteral("127.0.0.1"));
        u.setPort(m_port);
        u.setPath(QStringLiteral("/dav/") + path);
        return u;
    }

    // The user and password of /secret/.
    QString user() const { return QStringLiteral("alice"); }
    QString password() const { return QStringLiteral("w0nder:l@nd/pw"); }
    // The URL of path under /secret/, with user() but no password, as a
    // recovered document's record keeps it.
    QUrl secretUrl(const QString &path = QString()) const
    {
        QUrl u = url();
        u.setUserName(user());
        u.setPath(QStringLiteral("/secret/") + path);
        return u;
    }

    QString localPath(const QString &path) const { return root() + QLatin1Char('/') + path; }
    // Writes a served file; it is given to the server's user so that PUT,
    // DELETE and MOVE may replace it.
    bool writeFile(const QString &path, const QByteArray &data) const
    {
        const QString full = localPath(path);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
            return false;
        f.close();
        return giveToServer(full);
    }
    QByteArray readFile(const QString &path) const
    {
        QFile f(localPath(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    static QString modulePath(const QString &name)
    {
        return QStringLiteral("/usr/lib/apache2/modules/mod_%1.so").arg(name);
    }

    bool giveToServer(const QString &path) const
    {
        if (m_uid < 0)
            return true;
        return ::chown(QFile::encodeName(path).constData(), uid_t(m_uid), gid_t(m_gid)) == 0;
    }

    // As root: the folder and everything in it go to www-data, and every
    // folder above it must let that user pass.
    bool handOver()
    {
        m_uid = m_gid = -1;
        if (::geteuid() != 0)
            return true;
        const struct passwd *user = ::getpwnam("www-data");
        if (!user)
            return fail(QStringLiteral("there is no user www-data to run Apache as"));
        m_uid = int(user->pw_uid);
        m_gid = int(user->pw_gid);
        if (!giveToServer(m_dir->path()))
            return fail(QStringLiteral("cannot give %1 to www-data").arg(m_dir->path()));
        QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            if (!giveToServer(it.next()))
                return fail(QStringLiteral("cannot give %1 to www-data").arg(it.filePath()));
        }
        for (QDir up(m_dir->path()); up.cdUp();) {
            const QFileInfo info(up.absolutePath());
            if (!(info.permissions() & QFileDevice::ExeOther))
                return fail(QStringLiteral("www-data cannot enter %1 (mode without o+x)").arg(info.absoluteFilePath()));
            if (up.isRoot())
                break;
        }
        return true;
    }

    bool writeConfig()
    {
        const QString d = m_dir->path();
        QString conf;
        conf += QStringLiteral("ServerRoot %1\nPidFile %1/run/httpd.pid\nMutex file:%1/run default\n").arg(d);
        conf += QStringLiteral("Listen 127.0.0.1:%1\nServerName 127.0.0.1\n").arg(m_port);
        for (const char *module : {"mpm_event", "authz_core", "authn_core", "authn_file", "authz_user", "auth_basic", "alias",
                                   "mime", "dav", "dav_fs"})
            conf += QStringLiteral("LoadModule %1_module %2\n").arg(QLatin1String(module), modulePath(QLatin1String(module)));
        if (m_uid >= 0)
            conf += QStringLiteral("User www-data\nGroup www-data\n");
        conf += QStringLiteral("StartServers 1\nServerLimit 1\nThreadsPerChild 16\nMaxRequestWorkers 16\n");
        conf += QStringLiteral("ErrorLog %1/error.log\nLogLevel warn\nTypesConfig /etc/mime.types\n").arg(d);
        conf += QStringLiteral("DavLockDB %1/lock/davlock\n").arg(d);
        conf += QStringLiteral("KeepAliveTimeout 30\n");
        conf += QStringLiteral("Alias /dav/ %1/www/\n<Directory %1/www>\n  Dav On\n  Require all granted\n"
                               "  Options None\n  AllowOverride None\n</Directory>\n").arg(d);
        conf += QStringLiteral("Alias /secret/ %1/www/\n<Location /secret/>\n  AuthType Basic\n  AuthName \"Lintra secret\"\n"
                               "  AuthBasicProvider file\n  AuthUserFile %1/htpasswd\n  Require valid-user\n</Location>\n").arg(d);

        QFile f(d + QStringLiteral("/httpd.conf"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conf.toUtf8()) < 0)
            return fail(QStringLiteral("cannot write ") + f.fileName());
        return true;
    }

    bool launch(const QString &apache)
    {
        const QString d = m_dir->path();
        m_process = ServerProcess::start(apache, {QStringLiteral("-f"), d + QStringLiteral("/httpd.conf"), QStringLiteral("-DFOREGROUND")});
        QString error;
        if (ServerProcess::waitUntilReady(m_process, [this] { return ServerProcess::accepts(m_port); }, &error))
            return true;
        return fail(error + errorLog());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
    int m_port = 0;
    int m_uid = -1;
    int m_gid = -1;
};

#endif
