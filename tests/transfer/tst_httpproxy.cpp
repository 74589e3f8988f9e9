#include "answeringdelegate.h"
#include "nginxfixture.h"
#include "serverprocess.h"
#include "squidfixture.h"
#include "transfertest.h"

#include <LintraHost/jobwidgets.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <cstdio>

using namespace Fetch;

namespace {

const char childArgument[] = "--copy-in-child";
// user:password the child's delegate answers with; unset: it declines.
const char answerVariable[] = "TST_HTTPPROXY_ANSWER";

const QStringList proxyVariables{QStringLiteral("http_proxy"),  QStringLiteral("HTTP_PROXY"), QStringLiteral("https_proxy"),
                                 QStringLiteral("HTTPS_PROXY"), QStringLiteral("all_proxy"),  QStringLiteral("ALL_PROXY"),
                                 QStringLiteral("no_proxy"),    QStringLiteral("NO_PROXY")};

// The child: copies each pair of its arguments one after the other, with
// the proxy variables it was started with, and prints what happened as JSON.
int copyInChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    const QString answer = qEnvironmentVariable(answerVariable);
    AnsweringDelegate delegate(answer.section(u':', 0, 0), answer.section(u':', 1));
    JobWidgets::setDefaultUiDelegate(&delegate);
    QJsonArray results;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        FileCopyJob *job = file_copy(QUrl(args.at(i)), QUrl(args.at(i + 1)), -1, Overwrite | HideProgressInfo);
        const Outcome outcome = runJob(job);
        results.append(QJsonObject{{QStringLiteral("error"), outcome.error}, {QStringLiteral("text"), outcome.text}});
    }
    const QJsonObject report{{QStringLiteral("results"), results},
                             {QStringLiteral("realms"), QJsonArray::fromStringList(delegate.realms)}};
    std::fputs(QJsonDocument(report).toJson(QJsonDocument::Compact).constData(), stdout);
    JobWidgets::setDefaultUiDelegate(nullptr);
    return 0;
}

} // namespace

// Transfers through a stock Squid, as the proxy variables of the
// environment name it, and past it as no_proxy says. Each case runs in a
// fresh process started with its variables, as a user starts a program.
class tst_HttpProxy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void throughProxy_data();
    void throughProxy();

private:
    NginxFixture m_nginx;
    SquidFixture m_squid;
    SquidFixture m_authSquid;
    int m_deadPort = 0;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_HttpProxy::initTestCase()
{
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
    // The stock configuration tunnels only to 443; the https server of the
    // test listens elsewhere.
    m_squid.setTunnelPorts({m_nginx.httpsPort()});
    m_authSquid.setTunnelPorts({m_nginx.httpsPort()});
    m_authSquid.setCredentials(QStringLiteral("proxyuser"), QStringLiteral("pr0xy:p@ss"));
    if (!m_squid.start()) {
        // Squid keeps its tables in /dev/shm, which a chroot without its own
        // /dev mounts lacks.
        if (m_squid.errorString().contains(QLatin1String("shm_open")))
            QSKIP("Squid cannot create its shared memory (/dev/shm) here");
        QFAIL(qPrintable(m_squid.errorString()));
    }
    QVERIFY2(m_authSquid.start(), qPrintable(m_authSquid.errorString()));
    // Nothing listens there: a request that goes to this proxy fails.
    m_deadPort = ServerProcess::freePort();
    QVERIFY(m_deadPort > 0);
}

void tst_HttpProxy::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_HttpProxy::cleanupTestCase()
{
    m_squid.stop();
    m_authSquid.stop();
}

void tst_HttpProxy::throughProxy_data()
{
    QTest::addColumn<bool>("curl"); // curl in our place: what a well-known client gets from the same proxies
    // VAR=value, with {squid}, {asking} (the proxy that wants a password),
    // {asking+password} (its URL with the credentials), {asking-bare} (its
    // host and port alone) and {dead}.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("https");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("answer");    // the delegate gives the proxy's credentials, else declines
    QTest::addColumn<int>("questions");  // for both copies together
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("logged"); // "squid", "asking" or empty for neither

    const QString squid = QStringLiteral("squid");
    const QString asking = QStringLiteral("asking");
    const QString direct;
    for (const bool curl : {false, true}) {
        const auto row = [curl](const char *name, const QStringList &environment) -> QTestData & {
            return QTest::newRow((curl ? QByteArray("curl: ") : QByteArray()) + name) << curl << environment;
        };
        // https       upload  answer  questions  fails  logged
        row("http download, http_proxy", {"http_proxy={squid}"}) << false << false << false << 0 << false << squid;
        row("http upload, http_proxy", {"http_proxy={squid}"}) << false << true << false << 0 << false << squid;
        row("http download, all_proxy", {"all_proxy={squid}"}) << false << false << false << 0 << false << squid;
        row("http upload, ALL_PROXY", {"ALL_PROXY={squid}"}) << false << true << false << 0 << false << squid;
        row("https download, https_proxy", {"https_proxy={squid}"}) << true << false << false << 0 << false << squid;
        row("https upload, HTTPS_PROXY", {"HTTPS_PROXY={squid}"}) << true << true << false << 0 << false << squid;

        // 407: asked once, the answer serves the second copy too.
        row("http download, proxy asks", {"http_proxy={asking}"}) << false << false << true << 1 << false << asking;
        row("http upload, proxy asks", {"http_proxy={asking}"}) << false << true << true << 1 << false << asking;
        row("https download, proxy asks", {"https_proxy={asking}"}) << true << false << true << 1 << false << asking;
        // Each copy asks once; declined, it fails.
        row("http download, proxy without scheme asks", {"http_proxy={asking-bare}"}) << false << false << true << 1 << false << asking;
        row("http download, proxy asks, declined", {"http_proxy={asking}"}) << false << false << false << 2 << true << direct;
        row("http download, password in http_proxy", {"http_proxy={asking+password}"})
            << false << false << false << 0 << false << asking;

        // Past the proxy: one that would fail every request it got.
        row("http download, proxy unreachable", {"http_proxy={dead}"}) << false << false << false << 0 << true << direct;
        row("http download, no_proxy", {"http_proxy={dead}", "no_proxy=127.0.0.1"}) << false << false << false << 0 << false << direct;
        row("http upload, NO_PROXY", {"http_proxy={dead}", "NO_PROXY=127.0.0.1"}) << false << true << false << 0 << false << direct;
        row("https download, no_proxy list", {"https_proxy={dead}", "no_proxy=example.org,127.0.0.1"})
            << true << false << false << 0 << false << direct;
        row("http download, no_proxy *", {"all_proxy={dead}", "no_proxy=*"}) << false << false << false << 0 << false << direct;
    }
}

void tst_HttpProxy::throughProxy()
{
    QFETCH(bool, curl);
    QFETCH(QStringList, environment);
    QFETCH(bool, https);
    QFETCH(bool, upload);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(bool, fails);
    QFETCH(QString, logged);

    const QString stem = QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"));
    QStringList names, arguments, curlArguments;
    for (const char *suffix : {"-1.txt", "-2.txt"}) {
        const QString name = stem + QLatin1String(suffix);
        names.append(name);
        const QByteArray content = "through the proxy: " + name.toUtf8();
        const QString local = m_dir->filePath(name);
        if (upload) {
            QVERIFY(writeFile(local, content));
            const QString remote = m_nginx.url(NginxFixture::WebDav, QStringLiteral("up/") + name, https).toString();
            arguments << QUrl::fromLocalFile(local).toString() << remote;
            curlArguments << QStringLiteral("-T") << local << remote;
        } else {
            QVERIFY(m_nginx.writeFile(name, content));
            const QString remote = m_nginx.url(NginxFixture::Plain, name, https).toString();
            arguments << remote << QUrl::fromLocalFile(local).toString();
            curlArguments << QStringLiteral("-o") << local << remote;
        }
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : proxyVariables)
        env.remove(name);
    for (QString setting : std::as_const(environment)) {
        setting.replace(QLatin1String("{squid}"), m_squid.proxyUrl().toString())
            .replace(QLatin1String("{asking+password}"), m_authSquid.proxyUrl(true).toString())
            .replace(QLatin1String("{asking}"), m_authSquid.proxyUrl().toString())
            .replace(QLatin1String("{asking-bare}"), m_authSquid.proxyUrl().authority())
            .replace(QLatin1String("{dead}"), QStringLiteral("http://127.0.0.1:%1").arg(m_deadPort));
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    }
    const QString credentials = m_authSquid.user() + u':' + m_authSquid.password();
    env.insert(QStringLiteral("LINTRA_CA_CERTIFICATES"), m_nginx.certificatePath());
    if (answer)
        env.insert(QLatin1String(answerVariable), credentials);
    const qsizetype seenBefore[] = {m_squid.accessLog().size(), m_authSquid.accessLog().size()};
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (curl) {
        QStringList options{QStringLiteral("-sS"), QStringLiteral("-f"), QStringLiteral("--cacert"), m_nginx.certificatePath()};
        if (answer)
            options << QStringLiteral("--proxy-user") << credentials;
        child.start(QStringLiteral("curl"), options + curlArguments);
    } else {
        child.start(QCoreApplication::applicationFilePath(), QStringList{QLatin1String(childArgument)} + arguments);
    }
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QList<QPair<int, QString>> results; // error and text of each copy
    if (curl) {
        for (int i = 0; i < 2; ++i)
            results.append({child.exitCode(), QStringLiteral("curl's exit code")});
    } else {
        QCOMPARE(child.exitCode(), 0);
        const QJsonObject report = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
        for (const QJsonValue &result : report.value(QLatin1String("results")).toArray())
            results.append({result[QLatin1String("error")].toInt(), result[QLatin1String("text")].toString()});
        const QStringList realms = report.value(QLatin1String("realms")).toVariant().toStringList();
        QCOMPARE(realms.size(), questions);
        for (const QString &realm : realms)
            QCOMPARE(realm, QStringLiteral("Squid proxy-caching web server"));
    }
    QCOMPARE(results.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto &[error, text] = results.at(i);
        QVERIFY2(fails ? error != 0 : error == 0, qPrintable(QStringLiteral("%1: %2").arg(error).arg(text)));
        QVERIFY2(!text.contains(m_authSquid.password()), qPrintable(text));
        const QByteArray content = "through the proxy: " + names.at(i).toUtf8();
        if (fails)
            continue;
        if (upload)
            QCOMPARE(m_nginx.readFile(QStringLiteral("up/") + names.at(i)), content);
        else
            QCOMPARE(readFile(m_dir->filePath(names.at(i))), content);
    }

    // What each proxy saw: plain http in absolute form, https tunnelled.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(https ? m_nginx.httpsPort() : m_nginx.port());
    for (SquidFixture *proxy : {&m_squid, &m_authSquid}) {
        const qsizetype from = seenBefore[proxy == &m_squid ? 0 : 1];
        const bool expected = logged == (proxy == &m_squid ? QLatin1String("squid") : QLatin1String("asking"));
        const auto served = [&](const QString &name) {
            const QString path = upload ? QStringLiteral("/dav/up/") + name : QStringLiteral("/files/") + name;
            const QStringList lines = https ? proxy->requests(QStringLiteral("CONNECT"), host, from)
                                            : proxy->requests(upload ? QStringLiteral("PUT") : QStringLiteral("GET"),
                                                              QStringLiteral("http://") + host + path, from);
            return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
                const QString status = line.split(u' ', Qt::SkipEmptyParts).value(3).section(u'/', 1);
                return status == QLatin1String("200") || status == QLatin1String("201") || status == QLatin1String("204");
            });
        };
        // A tunnel is logged when it closes, a moment after the client ended.
        if (expected)
            (void)QTest::qWaitFor([&] { return std::all_of(names.cbegin(), names.cend(), served); }, 5000);
        for (const QString &name : std::as_const(names))
            QVERIFY2(served(name) == expected, qPrintable(QStringLiteral("in the log: ") + proxy->accessLog().mid(from)));
        // Never a tunnel for plain http: the stock proxy refuses it.
        if (!https)
            QVERIFY2(proxy->requests(QStringLiteral("CONNECT"), host, from).isEmpty(), qPrintable(proxy->accessLog().mid(from)));
    }
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], childArgument) == 0)
        return copyInChild(argc, argv);
    QCoreApplication app(argc, argv);
    tst_HttpProxy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_httpproxy.moc"
