#ifndef LINTRATEST_NGINXFIXTURE_H
#define LINTRATEST_NGINXFIXTURE_H

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrl>

#include "serverprocess.h"

#include <memory>
#include <unistd.h>

// A private nginx on 127.0.0.1 for tests and benchmarks: an http and an https
// server on free ports, every file under one temporary folder, stopped by the
// destructor. All locations serve the same document root (root()):
//
//   /files/   plain static files
//   /dav/     WebDAV: PUT DELETE MKCOL COPY MOVE, create_full_put_path, no body limit
//   /auth/    WebDAV behind Basic authentication (user(), password())
//   /slow/    static files at 64 KiB/s
//   /gzip/    static files, gzip-compressed when the client accepts it
//   /r301/ /r302/ /r303/ /r307/ /r308/   redirect to /dav/ with that status
//   /loop/    redirects to itself
//   /tohttps/ 307 to the same path under /dav/ on the https server
//   /tohttpsauth/ 307 to the same path under /auth/ on the https server
//   /tohttp/  301 to the same path under /files/ on the http server
//   /getdenied/  GET answers 403, PUT stores the file
//   /put403/ /put404/ /put409/ /put412/ /put507/   GET serves the file, PUT
//             answers with that status and changes nothing (403 through
//             the access rules, the others as a plain answer)
//
// The https server uses a self-signed certificate for IP 127.0.0.1 only
// (certificatePath()), so "localhost" does not match it, and offers HTTP/2.
// accessLog() has a line per request: the request line, the status, the
// connection's number and whether its TLS session was resumed ("r").
//
//     NginxFixture nginx;
//     QVERIFY2(nginx.start(), qPrintable(nginx.errorString()));
//     nginx.writeFile("a.txt", "hello");
//     QUrl url = nginx.url(NginxFixture::WebDav, "a.txt");
class NginxFixture
{
public:
    // The served locations; see the list above.
    enum Location {
        Plain, WebDav, Auth, RateLimited, Compressed,
        Redirect301, Redirect302, Redirect303, Redirect307, Redirect308,
        RedirectLoop, RedirectToHttps, RedirectToHttpsAuth, RedirectToHttp,
        GetDenied, Put403, Put404, Put409, Put412, Put507
    };

    NginxFixture() = default;
    NginxFixture(const NginxFixture &) = delete;
    NginxFixture &operator=(const NginxFixture &) = delete;
    ~NginxFixture() { stop(); }

    // Starts nginx; false with errorString() when it cannot.
    bool start()
    {
        stop();
        m_error.clear();
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lintra-nginx-XXXXXX"));
        if (!m_dir->isValid())
            return fail(QStringLiteral("cannot create a temporary folder: ") + m_dir->errorString());
        const QString nginx = ServerProcess::findProgram(QStringLiteral("nginx"));
        const QString openssl = ServerProcess::findProgram(QStringLiteral("openssl"));
        if (nginx.isEmpty() || openssl.isEmpty())
            return fail(QStringLiteral("nginx or openssl is not installed (scripts/setup-deps installs them)"));
        for (const char *sub : {"www", "body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
            if (!QDir(m_dir->path()).mkpath(QLatin1String(sub)))
                return fail(QStringLiteral("cannot create folders in ") + m_dir->path());
        }
        if (!makeCertificate(openssl) || !makePasswordFile(openssl))
            return false;
        return ServerProcess::launchOnFreePorts(
            2,
            [&](const QList<int> &ports) {
                m_port = ports.at(0);
                m_httpsPort = ports.at(1);
                return writeConfig() && launch(nginx);
            },
            m_error);
    }

    // Stops nginx and removes its folder with every file served.
    void stop()
    {
        // SIGTERM lets the server stop its workers before it exits.
        ServerProcess::stop(m_process);
        m_dir.reset();
    }

    // Whether nginx runs.
    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    // Why start() failed.
    QString errorString() const { return m_error; }

    // The port of the http server.
    int port() const { return m_port; }
    // The port of the https server.
    int httpsPort() const { return m_httpsPort; }
    // The folder that every location serves.
    QString root() const { return m_dir ? m_dir->filePath(QStringLiteral("www")) : QString(); }
    // The https server's self-signed certificate (PEM).
    QString certificatePath() const { return m_dir ? m_dir->filePath(QStringLiteral("cert.pem")) : QString(); }
    // The user name of the /auth/ location.
    QString user() const { return QStringLiteral("lintra"); }
    // The password of the /auth/ location.
    QString password() const { return QStringLiteral("s3cret:p@ss/word"); }
    // The requests nginx logged so far, one a line (see above).
    QString accessLog() const
    {
        QFile f(m_dir ? m_dir->filePath(QStringLiteral("access.log")) : QString());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // What nginx wrote to its error log so far.
    QString errorLog() const
    {
        QFile f(m_dir ? m_dir->filePath(QStringLiteral("error.log")) : QString());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    // The URL of path (relative to the root) in a location.
    QUrl url(Location location, const QString &path = QString(), bool https = false) const
    {
        QUrl u;
        u.setScheme(https ? QStringLiteral("https") : QStringLiteral("http"));
        u.setHost(QStringLiteral("127.0.0.1"));
        u.setPort(https ? m_httpsPort : m_port);
        u.setPath(QLatin1Char('/') + QLatin1String(prefix(location)) + QLatin1Char('/') + path);
        return u;
    }
    // url() with the user and password in its user info.
    QUrl authUrl(const QString &path = QString(), bool https = false) const
    {
        QUrl u = url(Auth, path, https);
        u.setUserName(user());
        u.setPassword(password());
        return u;
    }

    // The file below root() that path (relative to the root) names.
    QString localPath(const QString &path) const { return root() + QLatin1Char('/') + path; }
    // Writes data to path below the root, making its folders; false on failure.
    bool writeFile(const QString &path, const QByteArray &data) const
    {
        const QString full = localPath(path);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
    }
    // The content of path below the root; empty when it cannot be read.
    QByteArray readFile(const QString &path) const
    {
        QFile f(localPath(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    static const char *prefix(Location location)
    {
        switch (location) {
        case Plain: return "files";
        case WebDav: return "dav";
        case Auth: return "auth";
        case RateLimited: return "slow";
        case Compressed: return "gzip";
        case Redirect301: return "r301";
        case Redirect302: return "r302";
        case Redirect303: return "r303";
        case Redirect307: return "r307";
        case Redirect308: return "r308";
        case RedirectLoop: return "loop";
        case RedirectToHttps: return "tohttps";
        case RedirectToHttpsAuth: return "tohttpsauth";
        case RedirectToHttp: return "tohttp";
        case GetDenied: return "getdenied";
        case Put403: return "put403";
        case Put404: return "put404";
        case Put409: return "put409";
        case Put412: return "put412";
        case Put507: return "put507";
        }
        return "files";
    }

    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    bool run(const QString &program, const QStringList &arguments, const QByteArray &input, QByteArray *output)
    {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForStarted(10000))
            return fail(program + QStringLiteral(" does not start: ") + p.errorString());
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed: ")
                        + QString::fromLocal8Bit(p.readAllStandardError()));
        if (output)
            *output = p.readAllStandardOutput();
        return true;
    }

    bool makeCertificate(const QString &openssl)
    {
        return run(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                             QStringLiteral("-keyout"), m_dir->filePath(QStringLiteral("key.pem")),
                             QStringLiteral("-out"), m_dir->filePath(QStringLiteral("cert.pem")),
                             QStringLiteral("-days"), QStringLiteral("3"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                             QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")},
                   QByteArray(), nullptr);
    }

    bool makePasswordFile(const QString &openssl)
    {
        QByteArray hash;
        if (!run(openssl, {QStringLiteral("passwd"), QStringLiteral("-apr1"), QStringLiteral("-stdin")},
                 password().toUtf8() + '\n', &hash))
            return false;
        QFile f(m_dir->filePath(QStringLiteral("htpasswd")));
        if (!f.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write ") + f.fileName());
        f.write(user().toUtf8() + ':' + hash.trimmed() + '\n');
        return true;
    }

    bool writeConfig()
    {
        const QString d = m_dir->path();
        const QString www = d + QStringLiteral("/www/");
        const QString http = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
        const QString https = QStringLiteral("https://127.0.0.1:%1").arg(m_httpsPort);
        QString locations;
        locations += QStringLiteral("location /files/ { alias %1; }\n").arg(www);
        locations += QStringLiteral("location /dav/ { alias %1; dav_methods PUT DELETE MKCOL COPY MOVE; "
                                    "create_full_put_path on; dav_access user:rw group:r all:r; }\n").arg(www);
        locations += QStringLiteral("location /auth/ { alias %1; auth_basic \"Lintra tests\"; auth_basic_user_file %2/htpasswd; "
                                    "dav_methods PUT DELETE MKCOL COPY MOVE; create_full_put_path on; }\n").arg(www, d);
        locations += QStringLiteral("location /slow/ { alias %1; limit_rate 64k; }\n").arg(www);
        locations += QStringLiteral("location /gzip/ { alias %1; gzip on; gzip_min_length 0; gzip_types *; }\n").arg(www);
        for (int status : {301, 302, 303, 307, 308})
            locations += QStringLiteral("location ~ ^/r%1/(.*)$ { return %1 /dav/$1$is_args$args; }\n").arg(status);
        locations += QStringLiteral("location /loop/ { return 302 /loop/; }\n");
        locations += QStringLiteral("location ~ ^/tohttps/(.*)$ { return 307 %1/dav/$1; }\n").arg(https);
        locations += QStringLiteral("location ~ ^/tohttpsauth/(.*)$ { return 307 %1/auth/$1; }\n").arg(https);
        locations += QStringLiteral("location ~ ^/tohttp/(.*)$ { return 301 %1/files/$1; }\n").arg(http);
        locations += QStringLiteral("location /getdenied/ { alias %1; dav_methods PUT; create_full_put_path on; "
                                    "limit_except PUT { deny all; } }\n").arg(www);
        locations += QStringLiteral("location /put403/ { alias %1; dav_methods PUT; limit_except GET { deny all; } }\n").arg(www);
        for (int status : {404, 409, 412, 507})
            locations += QStringLiteral("location /put%1/ { alias %2; if ($request_method = PUT) { return %1; } }\n")
                             .arg(status).arg(www);

        QString conf;
        // As root nginx would hand requests to an unprivileged user that
        // cannot write our folder.
        if (::geteuid() == 0)
            conf += QStringLiteral("user root root;\n");
        conf += QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\n");
        conf += QStringLiteral("pid %1/nginx.pid;\nerror_log %1/error.log warn;\n").arg(d);
        conf += QStringLiteral("events { worker_connections 256; }\n");
        conf += QStringLiteral("http {\n");
        conf += QStringLiteral("log_format lintra '\"$request\" $status connection=$connection reused=$ssl_session_reused';\n");
        conf += QStringLiteral("access_log %1/access.log lintra;\n").arg(d);
        for (const char *temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
            const QString name = QString::fromLatin1(temp);
            conf += QStringLiteral("%1_temp_path %2/%3;\n").arg(name, d, name == QLatin1String("client_body") ? QStringLiteral("body") : name);
        }
        conf += QStringLiteral("types { text/plain txt; text/html html; application/pdf pdf; image/png png; }\n"
                               "default_type application/octet-stream;\n"
                               "client_max_body_size 0;\nsendfile on;\ntcp_nopush on;\nkeepalive_timeout 30;\n");
        conf += QStringLiteral("server { listen 127.0.0.1:%1; server_name localhost;\n%2}\n").arg(m_port).arg(locations);
        conf += QStringLiteral("server { listen 127.0.0.1:%1 ssl http2; server_name localhost;\n"
                               "ssl_certificate %2/cert.pem; ssl_certificate_key %2/key.pem;\n"
                               "ssl_protocols TLSv1.2 TLSv1.3; ssl_session_cache shared:lintra:1m;\n%3}\n")
                    .arg(m_httpsPort).arg(d, locations);
        conf += QStringLiteral("}\n");

        QFile f(d + QStringLiteral("/nginx.conf"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conf.toUtf8()) < 0)
            return fail(QStringLiteral("cannot write ") + f.fileName());
        return true;
    }

    bool launch(const QString &nginx)
    {
        const QString d = m_dir->path();
        m_process = ServerProcess::start(nginx, {QStringLiteral("-p"), d + QLatin1Char('/'), QStringLiteral("-c"), d + QStringLiteral("/nginx.conf"),
                                                 QStringLiteral("-e"), d + QStringLiteral("/error.log")});
        QString error;
        if (ServerProcess::waitUntilReady(m_process, [this] { return ServerProcess::accepts(m_port) && ServerProcess::accepts(m_httpsPort); }, &error))
            return true;
        return fail(error + errorLog());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
    int m_port = 0;
    int m_httpsPort = 0;
};

#endif
