// Temporary files of a process that was killed (SIGKILL) are removed when the
// next program starts; those of a process that still runs, those it gave to
// the user and files it never made stay. The owners are child processes.
#include "temporaryfiles_p.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtTest/QTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

QString companionOf(const QString &path)
{
    return path + QStringLiteral(".upload");
}

// The owner's side: makes and tracks path (after a companion that stays
// tracked), gives it away when asked, and runs until its input ends.
int runOwner(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = QFile::decodeName(argv[2]);
    if (!writeFile(companionOf(path), "an upload copy\n") || !writeFile(path, "a downloaded copy\n"))
        return 1;
    TemporaryFiles::track(companionOf(path));
    TemporaryFiles::track(path);
    if (std::strcmp(argv[3], "release") == 0)
        TemporaryFiles::release(path);
    std::printf("ready\n");
    std::fflush(stdout);
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}

QString journalFolder()
{
    return qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/temporary");
}

} // namespace

class tst_TemporaryFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nextStart_data();
    void nextStart();
};

void tst_TemporaryFiles::nextStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("killed");
    QTest::addColumn<bool>("released");
    QTest::addColumn<bool>("removedAtNextStart");
    QTest::addColumn<bool>("journalUnreadable");
    QTest::newRow("owner killed") << QStringLiteral("texteditor-Ab3dEf.txt") << true << false << true << false;
    // The journal names files whatever their bytes.
    QTest::newRow("owner killed, odd name") << QStringLiteral("100%25 +\nline.txt") << true << false << true << false;
    QTest::newRow("owner running") << QStringLiteral("texteditor-Gh5jKl.txt") << false << false << false << false;
    QTest::newRow("given to the user, owner killed") << QStringLiteral("saved.txt") << true << true << false << false;
    // A journal read only up to the line that gave the file away counts for
    // nothing: the file is the user's.
    QTest::newRow("given away, journal read fails part-way") << QStringLiteral("mine.txt") << true << true << false
                                                            << true;
}

void tst_TemporaryFiles::nextStart()
{
    QFETCH(QString, name);
    QFETCH(bool, killed);
    QFETCH(bool, released);
    QFETCH(bool, removedAtNextStart);
    QFETCH(bool, journalUnreadable);
    const QString path = QDir::tempPath() + QLatin1Char('/') + name;
    // Named as ours are, but made by no process of ours.
    const QString bystander = QDir::tempPath() + QStringLiteral("/texteditor-Zz9yXw.txt");
    QVERIFY(writeFile(bystander, "someone else's\n"));

    QProcess owner;
    owner.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--owner"), path, released ? QStringLiteral("release") : QStringLiteral("keep")});
    QVERIFY(owner.waitForStarted());
    QVERIFY(owner.waitForReadyRead(30000));
    QVERIFY(QFile::exists(path));
    if (killed) {
        ::kill(pid_t(owner.processId()), SIGKILL);
        QVERIFY(owner.waitForFinished(30000));
        QVERIFY(QFile::exists(path));
    }

    // The read fails right after the line that tracked the file.
    const auto line = [](const QString &file) { return '+' + QFile::encodeName(file).toPercentEncoding("/") + '\n'; };
    const QByteArray tracked = line(companionOf(path)) + line(path);
    const auto start = [&tracked](bool faulty) {
        QProcess next;
        if (faulty) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LINTRA_FAULT_PRELOAD));
            env.insert(QStringLiteral("LINTRA_FAULT_CALL"), QStringLiteral("read"));
            env.insert(QStringLiteral("LINTRA_FAULT_PATH"), QStringLiteral("/lintra/temporary/"));
            env.insert(QStringLiteral("LINTRA_FAULT_AFTER"), QString::number(tracked.size()));
            next.setProcessEnvironment(env);
        }
        next.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start")});
        return next.waitForFinished(30000) && next.exitStatus() == QProcess::NormalExit && next.exitCode() == 0;
    };
    QVERIFY(start(journalUnreadable));
    QCOMPARE(QFile::exists(path), !removedAtNextStart);
    QCOMPARE(QFile::exists(companionOf(path)), !killed || journalUnreadable);
    QVERIFY(QFile::exists(bystander));
    if (journalUnreadable) {
        // Read whole, the journal goes; the file stays the user's.
        QVERIFY(start(false));
        QVERIFY(QFile::exists(path));
        QVERIFY(!QFile::exists(companionOf(path)));
    }

    if (!killed) {
        // A process that ends as it should removes its own files and journal.
        owner.closeWriteChannel();
        QVERIFY(owner.waitForFinished(30000));
        QCOMPARE(owner.exitCode(), 0);
        QCOMPARE(QFile::exists(path), released);
        QVERIFY(!QFile::exists(companionOf(path)));
    }
    // No journal of a process that is gone stays behind; the folder is the user's alone.
    QCOMPARE(QDir(journalFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    struct stat folder;
    QVERIFY(::stat(QFile::encodeName(journalFolder()).constData(), &folder) == 0);
    QCOMPARE(folder.st_mode & 0777, mode_t(0700));

    QFile::remove(path);
    QFile::remove(bystander);
}

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--owner") == 0)
        return runOwner(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0) {
        QCoreApplication app(argc, argv);
        return 0;
    }
    QCoreApplication app(argc, argv);
    tst_TemporaryFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_temporaryfiles.moc"
