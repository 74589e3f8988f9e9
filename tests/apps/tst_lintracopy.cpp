#include "nginxfixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// lintra-copy run as a program against a private nginx and local folders.
class tst_LintraCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void copies_data();
    void copies();
    void interrupted();
    void askedOnTerminal_data();
    void askedOnTerminal();
    void loadsNoWidgets();

private:
    // Starts lintra-copy without a controlling terminal, so that it cannot ask.
    void start(QProcess *process, const QStringList &args) const;
    Run run(const QStringList &args) const;
    // {http}, {https}: the nginx servers; {dir}: the test's folder.
    QString expand(QString text) const;

    NginxFixture m_nginx;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_LintraCopy::initTestCase()
{
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
    for (int i = 1; i <= 6; ++i)
        QVERIFY(m_nginx.writeFile(QStringLiteral("f%1.txt").arg(i), "file " + QByteArray::number(i)));
    QVERIFY(m_nginx.writeFile(QStringLiteral("big.bin"), QByteArray(2 * 1024 * 1024, 'x')));
}

void tst_LintraCopy::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("into")));
    QFile existing(m_dir->filePath(QStringLiteral("existing.txt")));
    QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("mine") == 4);
}

void tst_LintraCopy::start(QProcess *process, const QStringList &args) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LINTRA_CA_CERTIFICATES"), m_nginx.certificatePath());
    process->setProcessEnvironment(env);
    process->setChildProcessModifier([] { ::setsid(); });
    process->start(QStringLiteral(LINTRA_COPY), args);
}

Run tst_LintraCopy::run(const QStringList &args) const
{
    QProcess process;
    start(&process, args);
    Run result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

QString tst_LintraCopy::expand(QString text) const
{
    return text.replace(QLatin1String("{http}"), QStringLiteral("http://127.0.0.1:%1").arg(m_nginx.port()))
        .replace(QLatin1String("{https}"), QStringLiteral("https://127.0.0.1:%1").arg(m_nginx.httpsPort()))
        .replace(QLatin1String("{auth}"), QStringLiteral("http://%1:%2@127.0.0.1:%3")
                                              .arg(m_nginx.user(), QString::fromLatin1(QUrl::toPercentEncoding(m_nginx.password())),
                                                   QString::number(m_nginx.port())))
        .replace(QLatin1String("{dir}"), m_dir->path());
}

void tst_LintraCopy::copies_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");        // a part of what it writes to stderr; empty: nothing
    QTest::addColumn<QStringList>("results"); // PATH=CONTENT after the run; {served} is nginx's root

    QTest::newRow("no arguments") << QStringList() << 2 << QStringLiteral("give a source and a destination") << QStringList();
    QTest::newRow("source only") << QStringList{"{dir}/existing.txt"} << 2 << QStringLiteral("give a source and a destination") << QStringList();
    QTest::newRow("parallel not a number") << QStringList{"-j", "x", "{dir}/existing.txt", "{dir}/copy.txt"} << 2
                                           << "--parallel wants a number above 0" << QStringList();
    QTest::newRow("several sources into a file")
        << QStringList{"{http}/files/f1.txt", "{http}/files/f2.txt", "{dir}/file.txt"} << 2 << QStringLiteral("is not a folder")
        << QStringList();
    QTest::newRow("local file") << QStringList{"{dir}/existing.txt", "{dir}/copy.txt"} << 0 << QString()
                                << QStringList{"{dir}/copy.txt=mine"};
    QTest::newRow("download") << QStringList{"{http}/files/f1.txt", "{dir}/f.txt"} << 0 << QString()
                              << QStringList{"{dir}/f.txt=file 1"};
    QTest::newRow("download over https") << QStringList{"{https}/files/f2.txt", "{dir}/into"} << 0 << QString()
                                         << QStringList{"{dir}/into/f2.txt=file 2"};
    QTest::newRow("downloads into a folder, 3 at once")
        << QStringList{"-j", "3", "{http}/files/f1.txt", "{http}/files/f2.txt", "{https}/files/f3.txt", "{http}/files/f4.txt", "{dir}/into/"}
        << 0 << QString()
        << QStringList{"{dir}/into/f1.txt=file 1", "{dir}/into/f2.txt=file 2", "{dir}/into/f3.txt=file 3", "{dir}/into/f4.txt=file 4"};
    QTest::newRow("uploads into a remote folder") << QStringList{"{dir}/existing.txt", "{http}/dav/up/"} << 0 << QString()
                                                  << QStringList{"{served}/up/existing.txt=mine"};
    QTest::newRow("existing destination") << QStringList{"{http}/files/f1.txt", "{dir}/existing.txt"} << 1 << QStringLiteral("already exists")
                                          << QStringList{"{dir}/existing.txt=mine"};
    QTest::newRow("existing destination, forced") << QStringList{"--force", "{http}/files/f1.txt", "{dir}/existing.txt"} << 0
                                                  << QString() << QStringList{"{dir}/existing.txt=file 1"};
    QTest::newRow("missing source among others")
        << QStringList{"{http}/files/f5.txt", "{http}/files/none.txt", "{http}/files/f6.txt", "{dir}/into"} << 1 << QStringLiteral("none.txt")
        << QStringList{"{dir}/into/f5.txt=file 5", "{dir}/into/f6.txt=file 6"};
    QTest::newRow("password in the URL") << QStringList{"{auth}/auth/f1.txt", "{dir}/f.txt"} << 0 << QString()
                                         << QStringList{"{dir}/f.txt=file 1"};
    QTest::newRow("password wanted, batch") << QStringList{"--batch", "{http}/auth/f1.txt", "{dir}/f.txt"} << 1 << QStringLiteral("401")
                                            << QStringList();
    QTest::newRow("password wanted, no terminal") << QStringList{"{http}/auth/f1.txt", "{dir}/f.txt"} << 1 << QStringLiteral("401")
                                                  << QStringList();
}

void tst_LintraCopy::copies()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QFETCH(QStringList, results);

    for (QString &arg : args)
        arg = expand(arg);
    const Run result = run(args);
    QCOMPARE(result.exitCode, exitCode);
    if (err.isEmpty())
        QCOMPARE(result.err, QString());
    else
        QVERIFY2(result.err.startsWith(QLatin1String("lintra-copy: ")) && result.err.contains(err), qPrintable(result.err));
    QVERIFY2(!result.err.contains(m_nginx.password()), qPrintable(result.err));
    QCOMPARE(result.out, QString());
    for (const QString &expected : std::as_const(results)) {
        QString path = expand(expected.section(u'=', 0, 0));
        path.replace(QLatin1String("{served}"), m_nginx.root());
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(file.readAll(), expected.section(u'=', 1).toUtf8());
    }
    // Nothing but what was asked for: no partial files left behind.
    QStringList expectedNames{QStringLiteral("existing.txt"), QStringLiteral("into")};
    for (const QString &expected : std::as_const(results)) {
        const QString path = expand(expected.section(u'=', 0, 0));
        if (path.startsWith(m_dir->path() + QLatin1Char('/')))
            expectedNames.append(path.mid(m_dir->path().size() + 1).section(u'/', 0, 0));
    }
    expectedNames.removeDuplicates();
    expectedNames.sort();
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expectedNames);
}

void tst_LintraCopy::interrupted()
{
    // /slow/ serves 64 KiB a second: the copy is still running at the signal.
    QProcess process;
    start(&process, {QStringLiteral("http://127.0.0.1:%1/slow/big.bin").arg(m_nginx.port()), m_dir->filePath(QStringLiteral("into"))});
    QVERIFY(process.waitForStarted());
    QTest::qWait(1000);
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(pid_t(process.processId()), SIGINT);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 130);
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("into"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// Whether a pseudo-terminal can be opened, as script(1) needs.
static bool canMakeTerminal()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        return false;
    bool ok = grantpt(master) == 0 && unlockpt(master) == 0;
    if (ok) {
        const char *name = ptsname(master);
        const int slave = name ? ::open(name, O_RDWR | O_NOCTTY) : -1;
        ok = slave >= 0;
        if (ok)
            ::close(slave);
    }
    ::close(master);
    return ok;
}

void tst_LintraCopy::askedOnTerminal_data()
{
    QTest::addColumn<QString>("password"); // typed at the password prompt
    QTest::addColumn<int>("exitCode");
    QTest::newRow("right password") << m_nginx.password() << 0;
    QTest::newRow("wrong password") << QStringLiteral("wrong-one") << 1;
}

void tst_LintraCopy::askedOnTerminal()
{
    QFETCH(QString, password);
    QFETCH(int, exitCode);

    if (!canMakeTerminal())
        QSKIP("no pseudo-terminal can be made here (no /dev/pts)");
    // script(1) gives it a terminal; the answers are typed once the prompts show.
    const QString dest = m_dir->filePath(QStringLiteral("into"));
    const QStringList sources{QStringLiteral("http://127.0.0.1:%1/auth/f1.txt").arg(m_nginx.port()),
                              QStringLiteral("http://127.0.0.1:%1/auth/f2.txt").arg(m_nginx.port())};
    QProcess terminal;
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QStringLiteral("script"), {QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("-c"),
                                              QStringLiteral("'%1' '%2' '%3' '%4'").arg(QStringLiteral(LINTRA_COPY), sources.at(0), sources.at(1), dest),
                                              QStringLiteral("/dev/null")});
    QVERIFY(terminal.waitForStarted());
    QByteArray shown;
    const auto waitFor = [&](const QByteArray &prompt) {
        return QTest::qWaitFor([&] {
            shown += terminal.readAll();
            return shown.contains(prompt);
        }, 30000);
    };
    QVERIFY2(waitFor("User name: "), shown.constData());
    terminal.write(m_nginx.user().toUtf8() + '\n');
    QVERIFY2(waitFor("Password: "), shown.constData());
    terminal.write(password.toUtf8() + '\n');
    if (exitCode) {
        // Asked again with the name filled in; Ctrl+D declines, for both copies.
        QVERIFY2(waitFor(QStringLiteral("User name [%1]: ").arg(m_nginx.user()).toUtf8()), shown.constData());
        terminal.write("\x04");
    }
    QVERIFY(terminal.waitForFinished(30000));
    shown += terminal.readAll();
    QCOMPARE(terminal.exitCode(), exitCode);
    QVERIFY2(shown.contains(QStringLiteral("127.0.0.1:%1 asks for a password (Lintra tests).").arg(m_nginx.port()).toUtf8()),
             shown.constData());
    // Typed without echo, asked once for both copies.
    QVERIFY2(!shown.contains(password.toUtf8()), shown.constData());
    QCOMPARE(shown.count("Password: "), 1);
    if (exitCode == 0) {
        QCOMPARE(readAll(dest + QStringLiteral("/f1.txt")), QByteArray("file 1"));
        QCOMPARE(readAll(dest + QStringLiteral("/f2.txt")), QByteArray("file 2"));
    }
}

// A copy program links the host's QtCore half only: a download over https
// (network library and all) loads no GUI library.
void tst_LintraCopy::loadsNoWidgets()
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LINTRA_CA_CERTIFICATES"), m_nginx.certificatePath());
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(LINTRA_COPY), {expand(QStringLiteral("{https}/files/f1.txt")), m_dir->filePath(QStringLiteral("f.txt"))});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("f.txt"))), QByteArray("file 1"));
    const QString log = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(log.contains(QLatin1String("liblintrahostnetwork.so")), "the loader's log names no network library");
    for (const char *library : {"libQt6Gui.so", "libQt6Widgets.so", "libX11.so", "libGL", "libfontconfig.so"})
        QVERIFY2(!log.contains(QLatin1String(library)), library);
}

QTEST_GUILESS_MAIN(tst_LintraCopy)
#include "tst_lintracopy.moc"
