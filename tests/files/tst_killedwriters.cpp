// Writers killed (SIGKILL) part-way: saves, copies, and both written in place
// into a file with a second name. The next writer of the target removes what
// they left beside it, and the next reader finds the old content or the new,
// whole, under every name.
#include "savefaults.h"
#include "transfertest.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/filereader.h>
#include <LintraHost/safesavefile.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr qint64 bigSize = 32 * 1024 * 1024;

QByteArray oldContent()
{
    return QByteArray(bigSize, 'o');
}

QByteArray newContent()
{
    return QByteArray(bigSize, 'n');
}

// The child's side: writes newContent() to target the way mode says.
int runWriter(const QString &mode, const QString &target, const QString &source)
{
    const QByteArray data = newContent();
    std::printf("ready\n");
    std::fflush(stdout);
    if (mode.startsWith(QLatin1String("save")))
        return SafeSaveFile::writeFile(target, data) ? 0 : 1;
    const Outcome outcome = runJob(Fetch::file_copy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(target), -1,
                                                    Fetch::Overwrite | Fetch::HideProgressInfo));
    return outcome.error == 0 ? 0 : 1;
}

// What is beside the target but itself, its second name and the source.
QStringList leftovers(const QString &folder)
{
    QStringList found = SaveFaults::entries(folder);
    for (const char *name : {"target", "second-name", "source"})
        found.removeAll(QLatin1String(name));
    return found;
}

} // namespace

class tst_KilledWriters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killed_data();
    void killed();
    void killedAtAByte_data();
    void killedAtAByte();
};

void tst_KilledWriters::killed_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("save") << QStringLiteral("save") << false;
    QTest::newRow("copy") << QStringLiteral("copy") << false;
    QTest::newRow("save in place") << QStringLiteral("save") << true;
    QTest::newRow("copy in place") << QStringLiteral("copy") << true;
}

void tst_KilledWriters::killed()
{
    QFETCH(QString, mode);
    QFETCH(bool, inPlace);

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/killed-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("target"));
    const QString second = dir.filePath(QStringLiteral("second-name"));
    const QString source = dir.filePath(QStringLiteral("source"));
    if (mode == QLatin1String("copy"))
        QVERIFY(SaveFaults::writeAll(source, newContent()));

    int leftBehind = 0;
    int torn = 0;
    int trials = 0;
    // Each kill a little later than the one before, closely spaced first,
    // so that some land in every phase of the write; bounded, not timed.
    for (; trials < 28; ++trials) {
        const int delay = trials * 8;
        QFile::remove(second);
        QVERIFY(SaveFaults::writeAll(target, oldContent()));
        if (inPlace)
            QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()) == 0);

        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), mode, target, source});
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(30000));
        QTest::qSleep(delay);
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(30000));

        const QByteArray now = SaveFaults::readAll(target);
        if (now != oldContent() && now != newContent())
            ++torn;
        if (!leftovers(dir.path()).isEmpty())
            ++leftBehind;

        // The next reader finds one version whole, under every name.
        FileReader reader(target);
        QVERIFY2(reader.read(), qPrintable(reader.errorString()));
        const QByteArray read = reader.data();
        QVERIFY2(read == oldContent() || read == newContent(),
                 qPrintable(QStringLiteral("trial %1: a torn file of %2 bytes").arg(trials).arg(read.size())));
        if (inPlace)
            QVERIFY(SaveFaults::readAll(second) == read);

        // The next writer leaves nothing of the killed one's behind.
        if (mode == QLatin1String("save")) {
            QVERIFY(SafeSaveFile::writeFile(target, "after the kill\n"));
        } else {
            QVERIFY(SaveFaults::writeAll(source, "after the kill\n"));
            const Outcome outcome = runJob(Fetch::file_copy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(target), -1,
                                                            Fetch::Overwrite | Fetch::HideProgressInfo));
            QCOMPARE(outcome.error, 0);
            QVERIFY(SaveFaults::writeAll(source, newContent()));
        }
        QCOMPARE(SaveFaults::readAll(target), QByteArray("after the kill\n"));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }
    // How many kills came during a write depends on the machine's speed;
    // killedAtAByte() makes sure of each case.
    qInfo("%d kills: %d left files beside the target, %d left it torn", trials, leftBehind, torn);
}

void tst_KilledWriters::killedAtAByte_data()
{
    killed_data();
}

// The kill comes at a chosen byte (the fault shim kills the writer there):
// of the new file beside the target, which is left behind for certain, or of
// the write into the target itself, which is torn for certain. The next
// reader finds the old content whole under every name, and the next writer
// leaves nothing of the killed one's.
void tst_KilledWriters::killedAtAByte()
{
    QFETCH(QString, mode);
    QFETCH(bool, inPlace);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/torn-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("target"));
    const QString second = dir.filePath(QStringLiteral("second-name"));
    const QString source = dir.filePath(QStringLiteral("source"));
    if (mode == QLatin1String("copy"))
        QVERIFY(SaveFaults::writeAll(source, newContent()));
    QVERIFY(SaveFaults::writeAll(target, oldContent()));
    if (inPlace)
        QVERIFY(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()) == 0);

    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(LINTRA_FAULT_PRELOAD));
    env.insert(QStringLiteral("LINTRA_FAULT_CALL"), QStringLiteral("write"));
    env.insert(QStringLiteral("LINTRA_FAULT_PATH"), inPlace ? QStringLiteral("/target") : QStringLiteral("/.target."));
    env.insert(QStringLiteral("LINTRA_FAULT_AFTER"), QString::number(1024 * 1024));
    env.insert(QStringLiteral("LINTRA_FAULT_ERRNO"), QStringLiteral("kill"));
    writer.setProcessEnvironment(env);
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--writer"), mode, target, source});
    QVERIFY(writer.waitForFinished(60000));
    QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
    if (inPlace) {
        const QByteArray torn = SaveFaults::readAll(target);
        QVERIFY2(torn != oldContent() && torn != newContent(), "the kill did not come during the write in place");
    } else {
        QVERIFY2(!leftovers(dir.path()).isEmpty(), "the killed writer left nothing");
    }

    FileReader reader(target);
    QVERIFY2(reader.read(), qPrintable(reader.errorString()));
    QVERIFY(reader.data() == oldContent());
    if (inPlace)
        QVERIFY(SaveFaults::readAll(second) == oldContent());

    if (mode == QLatin1String("save")) {
        QVERIFY(SafeSaveFile::writeFile(target, "after the kill\n"));
    } else {
        QVERIFY(SaveFaults::writeAll(source, "after the kill\n"));
        const Outcome outcome = runJob(Fetch::file_copy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(target), -1,
                                                        Fetch::Overwrite | Fetch::HideProgressInfo));
        QCOMPARE(outcome.error, 0);
    }
    QCOMPARE(SaveFaults::readAll(target), QByteArray("after the kill\n"));
    QCOMPARE(leftovers(dir.path()), QStringList());
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    tst_KilledWriters test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killedwriters.moc"
