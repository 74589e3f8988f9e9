#include "apachefixture.h"
#include "nginxfixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>
#include <memory>

// lintra-shell killed while the user types, and started again: the edits
// come back and the next save goes where the document came from. The
// program runs as it is, on the test's X server, typed into through XTEST.
class tst_ShellCrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void killAndRecover_data();
    void killAndRecover();

private:
    // Runs xdotool; its output, or a null array when it failed.
    QByteArray xdotool(const QStringList &arguments) const;
    // The visible window of the running shell whose title matches pattern;
    // empty when none shows up within timeout.
    QString waitForWindow(const QString &pattern, int timeout = 30000) const;
    bool startShell(const QStringList &arguments);
    void killShell();
    QStringList recoveryFiles() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }
    QByteArray recoveryCopy() const;

    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<QProcess> m_shell;
    std::unique_ptr<NginxFixture> m_nginx;
    std::unique_ptr<ApacheFixture> m_apache;
};

void tst_ShellCrash::initTestCase()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs the test's X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup-deps installs it)");
    QVERIFY(m_dir.isValid());
    // run-test gives the program and this test a state folder of their own.
    m_folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/recovery");
    QVERIFY(QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME")));
    QFile rc(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/lintrarc"));
    QVERIFY(rc.open(QIODevice::WriteOnly) && rc.write("[Recovery]\nSaveDelay=0.3\n") > 0);
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("tmp"))));
    m_nginx = std::make_unique<NginxFixture>();
    QVERIFY2(m_nginx->start(), qPrintable(m_nginx->errorString()));
    // Someone else changes the document meanwhile: the killed shell's lock
    // would keep them out until it expires.
    m_apache = std::make_unique<ApacheFixture>(ApacheFixture::WithoutLocks);
    QVERIFY2(m_apache->start(), qPrintable(m_apache->errorString()));
}

void tst_ShellCrash::cleanup()
{
    if (m_shell)
        killShell();
    // The shell killed last leaves its download of a remote document behind:
    // no start follows that would remove it.
    QDir(m_dir.filePath(QStringLiteral("tmp"))).removeRecursively();
    QDir().mkpath(m_dir.filePath(QStringLiteral("tmp")));
    for (const QString &name : recoveryFiles())
        QFile::remove(m_folder + QLatin1Char('/') + name);
}

QByteArray tst_ShellCrash::xdotool(const QStringList &arguments) const
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return QByteArray();
    }
    const QByteArray output = process.readAllStandardOutput();
    return output.isNull() ? QByteArray("") : output;
}

QString tst_ShellCrash::waitForWindow(const QString &pattern, int timeout) const
{
    QString window;
    (void)QTest::qWaitFor(
        [&] {
            const QByteArray found = xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                                              QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(m_shell->processId()),
                                              QStringLiteral("--name"), pattern});
            window = QString::fromLatin1(found.trimmed()).section(QLatin1Char('\n'), 0, 0);
            return !window.isEmpty();
        },
        timeout);
    return window;
}

bool tst_ShellCrash::startShell(const QStringList &arguments)
{
    m_shell = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // What the killed program leaves in its temporary folder is not this test's.
    env.insert(QStringLiteral("TMPDIR"), m_dir.filePath(QStringLiteral("tmp")));
    m_shell->setProcessEnvironment(env);
    m_shell->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_shell->start(QStringLiteral(LINTRA_SHELL), arguments);
    return m_shell->waitForStarted();
}

void tst_ShellCrash::killShell()
{
    // A finished process has no id: kill(0) would hit this whole process group.
    const qint64 pid = m_shell->state() == QProcess::NotRunning ? 0 : m_shell->processId();
    if (pid > 0)
        ::kill(pid_t(pid), SIGKILL);
    // Reaped at once, as a parent that waits for its child does.
    m_shell->waitForFinished();
    m_shell.reset();
}

QByteArray tst_ShellCrash::recoveryCopy() const
{
    const QStringList copies = QDir(m_folder).entryList({QStringLiteral("*.data")}, QDir::Files);
    if (copies.size() != 1)
        return QByteArray();
    QFile file(m_folder + QLatin1Char('/') + copies.first());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tst_ShellCrash::killAndRecover_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("changedMeanwhile");
    QTest::newRow("local file") << QString() << false;
    QTest::newRow("remote document") << QStringLiteral("nginx") << false;
    // A server that honours If-Match refuses to let the recovered edits
    // replace what someone else uploaded while the shell was gone.
    QTest::newRow("remote document changed meanwhile") << QStringLiteral("apache") << true;
}

void tst_ShellCrash::killAndRecover()
{
    QFETCH(QString, server);
    QFETCH(bool, changedMeanwhile);
    const QByteArray original("on disk\n");
    const QByteArray typed("typed before the crash ");
    const QByteArray theirs("uploaded by someone else\n");
    const QString name = QStringLiteral("crash.txt");
    QString document;
    QString stored;
    if (server == QLatin1String("nginx")) {
        QVERIFY(m_nginx->writeFile(name, original));
        document = m_nginx->url(NginxFixture::WebDav, name).toString();
        stored = m_nginx->localPath(name);
    } else if (server == QLatin1String("apache")) {
        QVERIFY(m_apache->writeFile(name, original));
        document = m_apache->url(name).toString();
        stored = m_apache->localPath(name);
    } else {
        stored = m_dir.filePath(name);
        QFile file(stored);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(original) == original.size());
        document = stored;
    }
    auto storedContent = [stored] {
        QFile file(stored);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    QVERIFY(startShell({document}));
    QString window = waitForWindow(QStringLiteral("crash\\.txt"));
    QVERIFY(!window.isEmpty());
    QVERIFY(!xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}).isNull());
    // Keys typed before the document is there go nowhere: the first one is
    // typed again until the copy shows it, as a user would.
    const QString first = QString::fromLatin1(typed.left(1));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return !xdotool({QStringLiteral("type"), first}).isNull()
                && QTest::qWaitFor([&] { return recoveryCopy().endsWith(original); }, 3000);
        },
        30000));
    QVERIFY(!xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                      QString::fromLatin1(typed.mid(1))})
                 .isNull());
    // Past the delay the copy holds every key typed (a slow copy may have
    // made the first one typed twice, and that is the user's text too).
    const QByteArray rest = typed.mid(1) + original;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QByteArray copy = recoveryCopy();
            const QByteArray probed = copy.chopped(qMin(copy.size(), rest.size()));
            return copy.endsWith(rest) && !probed.isEmpty() && probed.count(typed.at(0)) == probed.size();
        },
        10000));
    const QByteArray edited = recoveryCopy();
    QVERIFY(edited.startsWith(typed));
    killShell();
    QCOMPARE(storedContent(), original);
    // The killed shell's download of a remote document is left in its
    // temporary folder, until the next start.
    const QDir temporary(m_dir.filePath(QStringLiteral("tmp")));
    const QStringList leftByKill = temporary.entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(leftByKill.isEmpty(), server.isEmpty());
    if (changedMeanwhile) {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sf"), QStringLiteral("-T"), QStringLiteral("-"), document});
        curl.write(theirs);
        curl.closeWriteChannel();
        QVERIFY(curl.waitForFinished(30000) && curl.exitCode() == 0);
        QCOMPARE(storedContent(), theirs);
    }

    // Started again as a user would, the shell asks; the default answer recovers.
    QVERIFY(startShell({}));
    const QString question = waitForWindow(QStringLiteral("^Recover Documents"));
    QVERIFY(!question.isEmpty());
    for (const QString &left : leftByKill)
        QVERIFY2(!temporary.exists(left), qPrintable(left));
    QVERIFY(!xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), question}).isNull());
    QVERIFY(!xdotool({QStringLiteral("key"), QStringLiteral("Return")}).isNull());
    window = waitForWindow(QStringLiteral("crash\\.txt"));
    QVERIFY(!window.isEmpty());
    // The recovered document is modified: the new process keeps a copy of its
    // own in place of the dead one's, and nothing is written to the document yet.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList records = QDir(m_folder).entryList({QStringLiteral("*.json")}, QDir::Files);
            if (records.size() != 1 || recoveryCopy() != edited)
                return false;
            QFile file(m_folder + QLatin1Char('/') + records.first());
            return file.open(QIODevice::ReadOnly)
                && QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("pid")).toInteger()
                == m_shell->processId();
        },
        10000));
    QCOMPARE(storedContent(), changedMeanwhile ? theirs : original);

    QVERIFY(!xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}).isNull());
    QVERIFY(!xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")}).isNull());
    if (changedMeanwhile) {
        // The user is asked, and cancels: their version stays, and so do our
        // unsaved edits with their copy.
        const QString conflict = waitForWindow(QStringLiteral("^Save Conflict"));
        QVERIFY(!conflict.isEmpty());
        QVERIFY(!xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), conflict}).isNull());
        QVERIFY(!xdotool({QStringLiteral("key"), QStringLiteral("Escape")}).isNull());
        QTRY_VERIFY(waitForWindow(QStringLiteral("^Save Conflict"), 0).isEmpty());
        // A save the user called off is no error to report.
        QTest::qWait(500);
        QVERIFY(waitForWindow(QStringLiteral("^Error"), 0).isEmpty());
        QCOMPARE(storedContent(), theirs);
        QCOMPARE(recoveryCopy(), edited);
        return;
    }
    QVERIFY(QTest::qWaitFor([&] { return storedContent() == edited; }, 10000));
    QTRY_VERIFY2_WITH_TIMEOUT(recoveryFiles().isEmpty(), qPrintable(recoveryFiles().join(QLatin1Char(' '))), 10000);

    // Saved, the document lets the shell quit without a question.
    QVERIFY(!xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}).isNull());
    QVERIFY(m_shell->waitForFinished(30000));
    QCOMPARE(m_shell->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_shell->exitCode(), 0);
    m_shell.reset();
    QCOMPARE(recoveryFiles(), QStringList());
}

QTEST_GUILESS_MAIN(tst_ShellCrash)
#include "tst_shellcrash.moc"
