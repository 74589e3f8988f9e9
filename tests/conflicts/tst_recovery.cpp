#include <Lintra/readwritepart.h>
#include <Lintra/recoverycopy.h>

#include "../documents/testparts.h"
#include "apachefixture.h"
#include "modaldriver.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSemaphore>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <atomic>
#include <csignal>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Lintra;

// An editor that hands its text over for copies written in a worker thread.
// The gate tells when a write has begun and can hold it there.
class SnapshotEditor : public TestEditor
{
public:
    // Shared between the test in the GUI thread and the writer in the worker, hence the atomics
    // and the semaphore. Both sides hold it through a shared pointer, so it outlives a part that
    // is destroyed while its copy is being written.
    struct Gate {
        // Writes begun so far.
        std::atomic<int> started{0};
        // Starts without permits, so a held writer sleeps until the test calls release() once for
        // it.
        QSemaphore release;
        // Read once by a writer as it begins. Clearing it does not wake one that already waits;
        // that takes a permit from the semaphore.
        std::atomic<bool> hold{false};
        std::atomic<int> delayMs{0};
        std::atomic<Qt::HANDLE> thread{nullptr};
    };

    SnapshotEditor()
    {
        // The outer function captures the part and takes the snapshot. The writer it returns
        // captures the text and the gate by value and never touches the part, so it can run on in
        // the worker while the part is edited or deleted.
        setRecoverySnapshot([this]() -> RecoveryWriter {
            // What the worker gets is a copy: later edits are not in it.
            return [text = text, gate = gate](QIODevice *device) {
                // Stored before the counter goes up, so a test that has seen the count rise can
                // rely on the thread being set.
                gate->thread = QThread::currentThreadId();
                ++gate->started;
                if (gate->hold)
                    gate->release.tryAcquire(1, 60000);
                QThread::msleep(gate->delayMs);
                return device->write(text) == text.size();
            };
        });
    }

    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
};

// Crash-recovery copies of modified documents in the user's state folder.
class tst_Recovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void copyOfEdits();
    void failedCopy();
    void copyRemoved_data();
    void copyRemoved();
    void copySurvivesKill();
    void laterEditsReachCopy_data();
    void laterEditsReachCopy();
    void untitledRecovered();
    void foldersPrivateWhateverTheUmask();
    void owner_data();
    void owner();
    void recoveredRemoteDocument_data();
    void recoveredRemoteDocument();
    void recoveredLocalDocument_data();
    void recoveredLocalDocument();
    void editAndDie();
    void writtenInWorker();
    void runningWriteOvertaken_data();
    void runningWriteOvertaken();
    void exitWaitsForWrite();
    void editAndQuit();
    void writerKilledWhileWriting();
    void dieWhileWriting();
    void leftoverNewFiles_data();
    void leftoverNewFiles();

private:
    // Runs this binary's editAndDie() on document and returns the copy it left.
    QString copyOfKilledChild(const QString &document);
    // Runs this test binary's function in a child that edits m_path.
    void startChild(QProcess *child, const char *variable, const char *function) const
    {
        // The child inherits the whole environment, including the state folder, and so writes its
        // copies where this process looks for them. The function name as argument makes QtTest run
        // that function alone, though initTestCase() still runs before it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(variable), m_path);
        child->setProcessEnvironment(environment);
        child->start(QCoreApplication::applicationFilePath(), {QLatin1String(function)});
    }
    // Sorted by name, which puts "<id>.data" before "<id>.json"; the comparisons with fixed lists
    // rely on that order.
    QStringList files() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }
    // The record beside a copy: "<id>.json" for "<id>.data".
    static QString recordOf(const QString &copy) { return copy.left(copy.size() - 5) + QStringLiteral(".json"); }
    // Gives an empty string unless there is exactly one finished copy, so tests wait on it for a
    // copy to appear. "<id>.data.new" does not match the pattern and is not taken for a finished
    // copy. With two documents open the result is empty as well.
    QString copyFile() const
    {
        const QStringList data = QDir(m_folder).entryList({QStringLiteral("*.data")}, QDir::Files);
        return data.size() == 1 ? m_folder + QLatin1Char('/') + data.first() : QString();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ApacheFixture> m_apache;
    // Someone else changes the document meanwhile: the killed child's lock
    // would keep them out until it expires.
    std::unique_ptr<ApacheFixture> m_unlocking;
    // A child of owner_data() that has ended and is not reaped yet.
    qint64 m_zombie = 0;
    QString m_folder;
    QString m_path;
};

// The child of copySurvivesKill() edits the document it is given and is
// killed once its copy is there.
static const char childVariable[] = "TST_RECOVERY_CHILD_DOCUMENT";
// The child of exitWaitsForWrite() edits the document it is given and quits
// while its copy is being written.
static const char quittingChildVariable[] = "TST_RECOVERY_QUITTING_CHILD_DOCUMENT";
// The child of writerKilledWhileWriting() edits the document it is given and
// is killed while its second copy is being written.
static const char writingChildVariable[] = "TST_RECOVERY_WRITING_CHILD_DOCUMENT";

// When process pid started, as the store records it.
static qint64 startOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name in the second field is in parentheses and may itself contain spaces or
    // parentheses, so the fields are counted from the last ")". Skipping ") " leaves the third
    // field, the state, at index 0, which puts the start time, field 22, at index 19. A short or
    // missing line gives 0.
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19).toLongLong();
}

// Runs in the children too. They get no folder of their own but need m_folder, and they use the
// same settings file with its short save delay, so copies appear soon after an edit.
void tst_Recovery::initTestCase()
{
    if (!qEnvironmentVariableIsSet(childVariable) && !qEnvironmentVariableIsSet(quittingChildVariable)
        && !qEnvironmentVariableIsSet(writingChildVariable)) {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    QVERIFY2(!state.isEmpty(), "runs with a state folder of its own");
    m_folder = state + QStringLiteral("/lintra/recovery");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(QDir().mkpath(config));
    QVERIFY(!writeFile(config + QStringLiteral("/lintrarc"), "[Recovery]\nSaveDelay=0.2\n").isEmpty());
}

void tst_Recovery::init()
{
    if (!m_dir)
        return;
    m_path = m_dir->filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".txt"));
    QVERIFY(!writeFile(m_path, "original").isEmpty());
    // A copy left by an earlier test would confuse copyFile() and the lists of orphaned copies, so
    // each test has to end with an empty folder.
    QVERIFY(files().isEmpty());
}

void tst_Recovery::cleanup()
{
    // What a failed test left would fail the next ones too.
    if (m_dir && QTest::currentTestFailed()) {
        for (const QString &name : files())
            QFile::remove(m_folder + QLatin1Char('/') + name);
    }
}

void tst_Recovery::copyOfEdits()
{
    TestEditor part(nullptr, PluginMetaData::fromJsonObject(QJsonObject(), QStringLiteral("recoveryeditor")));
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    SignalLog log(&part);
    part.edit("mine");
    WAIT_FOR(!copyFile().isEmpty());
    const QString copy = copyFile();
    QCOMPARE(readFile(copy), QByteArray("mine"));
    QCOMPARE(modeOf(copy), 0600);
    QCOMPARE(modeOf(m_folder), 0700);

    const QString recordPath = recordOf(copy);
    QCOMPARE(files(), (QStringList{QFileInfo(copy).fileName(), QFileInfo(recordPath).fileName()}));
    QCOMPARE(modeOf(recordPath), 0600);
    const QJsonObject record = QJsonDocument::fromJson(readFile(recordPath)).object();
    QCOMPARE(record.value(QLatin1String("url")).toString(), QUrl::fromLocalFile(m_path).toString());
    QCOMPARE(record.value(QLatin1String("partId")).toString(), QStringLiteral("recoveryeditor"));
    QCOMPARE(record.value(QLatin1String("pid")).toInteger(), qint64(QCoreApplication::applicationPid()));
    const QDateTime time = QDateTime::fromString(record.value(QLatin1String("time")).toString(), Qt::ISODateWithMs);
    QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTimeUtc())) < 60);

    // The document itself is untouched and still unsaved.
    QCOMPARE(readFile(m_path), QByteArray("original"));
    QVERIFY(part.isModified());
    QCOMPARE(part.localFilePath(), m_path);
    QCOMPARE(log.entries, QStringList());

    // A part that tells of its first edit only still gets its later ones copied.
    part.text = "mine, typed on";
    WAIT_FOR(readFile(copy) == "mine, typed on");
    QCOMPARE(part.savedTo, (QStringList{copy + QStringLiteral(".new"), copy + QStringLiteral(".new")}));
    QCOMPARE(files().size(), 2);
}

// The part refuses to save, so the copy cannot be written. savedTo shows that the attempt was
// made; afterwards neither a half-made copy nor a record may remain, the user hears nothing, and
// the part must again point to its document instead of the file of the failed attempt.
void tst_Recovery::failedCopy()
{
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.saveMode = TestEditor::Fail;
    SignalLog log(&part);
    part.edit("mine");
    WAIT_FOR(part.savedTo.size() == 1);
    QTest::qWait(100);
    QCOMPARE(files(), QStringList());
    QCOMPARE(log.entries, QStringList());
    QVERIFY(part.isModified());
    QCOMPARE(part.localFilePath(), m_path);
}

void tst_Recovery::copyRemoved_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("saved") << QStringLiteral("save");
    QTest::newRow("marked unmodified") << QStringLiteral("unmodified");
    QTest::newRow("discarded by closing") << QStringLiteral("close");
    QTest::newRow("part destroyed") << QStringLiteral("destroy");
}

void tst_Recovery::copyRemoved()
{
    QFETCH(QString, how);
    // On the heap, since one row ends the copy by destroying the part.
    auto *part = new TestEditor;
    QVERIFY(part->openUrl(QUrl::fromLocalFile(m_path)));
    part->edit("mine");
    WAIT_FOR(!copyFile().isEmpty());

    if (how == QLatin1String("save"))
        QVERIFY(part->save());
    else if (how == QLatin1String("unmodified"))
        part->setModified(false);
    else if (how == QLatin1String("close"))
        QVERIFY(part->closeUrl(false));
    else
        delete part;
    // Checked without running the event loop first: the copy has to be gone by the time the call
    // returns. The check after the pause then makes sure that a copy still scheduled from the edit
    // is not written late.
    QCOMPARE(files(), QStringList());
    QTest::qWait(400);
    QCOMPARE(files(), QStringList());
    if (how != QLatin1String("destroy"))
        delete part;
}

// Returns an empty string if the child does not start, does not end by a signal or leaves no copy
// of its own. A failed check in the child ends it normally, not with CrashExit, so it counts as a
// failure here too.
QString tst_Recovery::copyOfKilledChild(const QString &document)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(childVariable), document);
    // The download of a remote document that the killed child leaves is gone with m_dir.
    const QString childTemp = m_dir->filePath(QStringLiteral("child-tmp"));
    QDir().mkpath(childTemp);
    environment.insert(QStringLiteral("TMPDIR"), childTemp);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("editAndDie")});
    if (!child.waitForStarted())
        return QString();
    const qint64 pid = child.processId();
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::CrashExit)
        return QString();
    const QString copy = copyFile();
    const QJsonObject record =
        QJsonDocument::fromJson(readFile(recordOf(copy))).object();
    // The process id in the record proves that the copy comes from this child and not from an
    // earlier one.
    return record.value(QLatin1String("pid")).toInteger() == pid ? copy : QString();
}

void tst_Recovery::copySurvivesKill()
{
    const QString copy = copyOfKilledChild(m_path);
    QVERIFY(!copy.isEmpty());
    QCOMPARE(readFile(copy), QByteArray("edited in the child"));
    QCOMPARE(readFile(m_path), QByteArray("original"));
    const QString recordPath = recordOf(copy);
    const QJsonObject record = QJsonDocument::fromJson(readFile(recordPath)).object();
    QVERIFY(record.value(QLatin1String("processStart")).toInteger() > 0);
    QCOMPARE(record.value(QLatin1String("url")).toString(), QUrl::fromLocalFile(m_path).toString());

    // The dead child's copy is offered; one of this process's live parts is not.
    QTemporaryDir otherDir;
    auto *live = new TestEditor;
    // writeFile() gives back the path it has written, which is opened directly.
    QVERIFY(live->openUrl(QUrl::fromLocalFile(writeFile(otherDir.filePath(QStringLiteral("live.txt")), "live"))));
    live->edit("live edits");
    // Two files for the dead child and two for the live part. From here copyFile() finds two
    // copies and returns nothing, so the path taken before is used.
    WAIT_FOR(files().size() == 4);
    const QList<RecoveryCopy> copies = RecoveryCopy::orphaned();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first().filePath(), copy);
    QCOMPARE(copies.first().url(), QUrl::fromLocalFile(m_path));
    QVERIFY(qAbs(copies.first().time().secsTo(QDateTime::currentDateTimeUtc())) < 60);
    // Takes its copy along, so that copyFile() below sees a single copy again, the one the
    // recovering part writes.
    delete live;

    // Recovered: the child's edits, modified, under the original URL; the
    // part's own copy replaces the dead one at once.
    TestEditor part;
    SignalLog log(&part);
    QVERIFY(copies.first().recover(&part));
    QCOMPARE(part.text, QByteArray("edited in the child"));
    QVERIFY(part.isModified());
    QCOMPARE(part.url(), QUrl::fromLocalFile(m_path));
    // No event loop runs between recover() and these checks: the new copy must exist and the dead
    // one be gone on return, so the edits are on disk under one owner without a wait for the save
    // delay.
    QVERIFY(!QFileInfo::exists(copy) && !QFileInfo::exists(recordPath));
    QCOMPARE(readFile(copyFile()), QByteArray("edited in the child"));
    QVERIFY(RecoveryCopy::orphaned().isEmpty());

    // The next save goes to the original file, without a question, and the copy goes.
    QVERIFY(part.save());
    QCOMPARE(readFile(m_path), QByteArray("edited in the child"));
    QCOMPARE(part.localFilePath(), m_path);
    QVERIFY(!part.isModified());
    QCOMPARE(files(), QStringList());
}

void tst_Recovery::laterEditsReachCopy_data()
{
    QTest::addColumn<bool>("reported");
    QTest::newRow("each edit reported") << true;
    QTest::newRow("first edit only") << false;
}

// Edits that are no key presses (a paste from the menu, an undo, a replace)
// reach the copy: told by the part, or on the delay while it stays modified.
void tst_Recovery::laterEditsReachCopy()
{
    QFETCH(bool, reported);
    class ReportingEditor : public TestEditor
    {
    public:
        using TestEditor::reportEdit;
    };
    ReportingEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("first");
    WAIT_FOR(readFile(copyFile()) == "first");
    for (const QByteArray &text : {QByteArray("pasted"), QByteArray("undone")}) {
        part.text = text;
        if (reported)
            part.reportEdit();
        WAIT_FOR(readFile(copyFile()) == text);
    }
    if (reported) {
        // Nothing new, no new copy.
        const int copies = part.savedTo.size();
        QTest::qWait(1000);
        QCOMPARE(part.savedTo.size(), copies);
    }
}

// A new document that was never saved comes back as one.
void tst_Recovery::untitledRecovered()
{
    const QString copy = copyOfKilledChild(QStringLiteral("untitled"));
    QVERIFY(!copy.isEmpty());
    const QList<RecoveryCopy> copies = RecoveryCopy::orphaned();
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies.first().url().isEmpty());
    TestEditor part;
    QVERIFY(copies.first().recover(&part));
    QCOMPARE(part.text, QByteArray("edited in the child"));
    QVERIFY(part.isModified());
    QVERIFY(part.url().isEmpty());
    QVERIFY(!QFileInfo::exists(copy));
    part.closeUrl(false);
    QCOMPARE(files(), QStringList());
}

void tst_Recovery::foldersPrivateWhateverTheUmask()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    QVERIFY(QDir(state + QStringLiteral("/lintra")).removeRecursively());
    const mode_t before = ::umask(0);
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("mine");
    WAIT_FOR(!copyFile().isEmpty());
    ::umask(before);
    QCOMPARE(modeOf(state + QStringLiteral("/lintra")), 0700);
    QCOMPARE(modeOf(m_folder), 0700);
    QCOMPARE(modeOf(copyFile()), 0600);
}

// A copy belongs to a living process if both its id and its start time match. A start of 0 is
// unknown and counts as living, so no copy is taken from a writer that may still run. One less
// than the real start stands for an id given out again to a later process. The id 0x3fffffff is
// 1073741823, far above the highest process id Linux hands out, 4194304.
void tst_Recovery::owner_data()
{
    const qint64 self = QCoreApplication::applicationPid();
    const qint64 start = startOf(self);
    QVERIFY(start > 0);

    QTest::addColumn<qint64>("pid");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<bool>("offered");
    QTest::newRow("running writer") << self << start << false;
    QTest::newRow("writer of unknown start") << self << qint64(0) << false;
    QTest::newRow("later process with the writer's id") << self << start - 1 << true;
    QTest::newRow("no such process") << qint64(0x3fffffff) << start << true;

    // A killed writer whose parent has not reaped it yet still has an entry
    // in /proc, but owns nothing any more.
    const pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    QVERIFY(zombie > 0);
    m_zombie = zombie;
    QByteArray zombieLine;
    // The child may still be running right after the fork. The row makes sense once the state, the
    // first field after the command name, is Z.
    QVERIFY(QTest::qWaitFor([&] {
        QFile zombieStat(QStringLiteral("/proc/%1/stat").arg(zombie));
        zombieLine = zombieStat.open(QIODevice::ReadOnly) ? zombieStat.readAll() : QByteArray();
        return zombieLine.mid(zombieLine.lastIndexOf(')') + 2).startsWith('Z');
    }));
    // Id and start time both match the entry in /proc, so the state is all that shows this writer
    // to be dead.
    const qint64 zombieStart = zombieLine.mid(zombieLine.lastIndexOf(')') + 2).split(' ').at(19).toLongLong();
    QTest::newRow("writer dead, not yet reaped") << qint64(zombie) << zombieStart << true;
}

// Builds record and copy by hand in two steps. With the record alone nothing may be offered,
// whoever wrote it; once the data file is there, the row decides. An offered copy is removed
// through discard(), which must delete both files, the others directly.
void tst_Recovery::owner()
{
    QFETCH(qint64, pid);
    QFETCH(qint64, start);
    QFETCH(bool, offered);
    QVERIFY(QDir().mkpath(m_folder));
    const QString base = m_folder + QStringLiteral("/made");
    QJsonObject record{{QStringLiteral("url"), QUrl::fromLocalFile(m_path).toString()},
                       {QStringLiteral("partId"), QStringLiteral("recoveryeditor")},
                       {QStringLiteral("pid"), pid},
                       {QStringLiteral("processStart"), start}};
    QVERIFY(!writeFile(base + QStringLiteral(".json"), QJsonDocument(record).toJson()).isEmpty());
    // A record alone is a copy still being written.
    QVERIFY(RecoveryCopy::orphaned().isEmpty());
    QVERIFY(!writeFile(base + QStringLiteral(".data"), "made").isEmpty());

    const QList<RecoveryCopy> copies = RecoveryCopy::orphaned();
    QCOMPARE(copies.size(), offered ? 1 : 0);
    if (offered) {
        QCOMPARE(copies.first().partId(), QStringLiteral("recoveryeditor"));
        QVERIFY(copies.first().discard());
    } else {
        QVERIFY(QFile::remove(base + QStringLiteral(".data")) && QFile::remove(base + QStringLiteral(".json")));
    }
    QCOMPARE(files(), QStringList());
    // Reaps the child after its row. The other rows have different ids and leave m_zombie alone.
    if (pid == m_zombie) {
        ::waitpid(pid_t(m_zombie), nullptr, 0);
        m_zombie = 0;
    }
}

void tst_Recovery::recoveredRemoteDocument_data()
{
    QTest::addColumn<bool>("changedElsewhere");
    QTest::addColumn<bool>("olderRecord");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("onServer");
    const QByteArray ours("edited in the child");
    QTest::newRow("unchanged") << false << false << QByteArray("cancel") << 0 << ours;
    QTest::newRow("changed elsewhere, cancel") << true << false << QByteArray("cancel") << 1 << QByteArray("theirs");
    QTest::newRow("changed elsewhere, overwrite") << true << false << QByteArray("primaryAction") << 1 << ours;
    // Records written before they held the version recover as they always did.
    QTest::newRow("older record without a version") << true << true << QByteArray("cancel") << 0 << ours;
}

void tst_Recovery::recoveredRemoteDocument()
{
    QFETCH(bool, changedElsewhere);
    QFETCH(bool, olderRecord);
    QFETCH(QByteArray, button);
    QFETCH(int, questions);
    QFETCH(QByteArray, onServer);
    std::unique_ptr<ApacheFixture> &server = changedElsewhere ? m_unlocking : m_apache;
    if (!server) {
        server = std::make_unique<ApacheFixture>(changedElsewhere ? ApacheFixture::WithoutLocks : ApacheFixture::WithLocks);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
    }
    ApacheFixture *apache = server.get();
    const QString name = QString::fromLatin1(QTest::currentDataTag())
                             .replace(QRegularExpression(QStringLiteral("\\W+")), QStringLiteral("-"))
        + QStringLiteral(".txt");
    QVERIFY(apache->writeFile(name, "original"));
    const QUrl url = apache->url(name);
    const QString copy = copyOfKilledChild(url.toString());
    QVERIFY(!copy.isEmpty());
    const QString recordPath = recordOf(copy);
    QJsonObject record = QJsonDocument::fromJson(readFile(recordPath)).object();
    QVERIFY(record.contains(QLatin1String("etag")) || record.contains(QLatin1String("lastModified")));
    if (olderRecord) {
        record.remove(QStringLiteral("etag"));
        record.remove(QStringLiteral("lastModified"));
        QVERIFY(!writeFile(recordPath, QJsonDocument(record).toJson()).isEmpty());
    }
    if (changedElsewhere) {
        // Someone else's upload while the shell was gone.
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sf"), QStringLiteral("-T"), QStringLiteral("-"), url.toString()});
        curl.write("theirs");
        curl.closeWriteChannel();
        QVERIFY(curl.waitForFinished(30000) && curl.exitCode() == 0);
        QCOMPARE(apache->readFile(name), QByteArray("theirs"));
    }

    const QList<RecoveryCopy> copies = RecoveryCopy::orphaned();
    QCOMPARE(copies.size(), 1);
    TestEditor part;
    QVERIFY(copies.first().recover(&part));
    QCOMPARE(part.text, QByteArray("edited in the child"));
    QVERIFY(part.isModified());
    QCOMPARE(part.url(), url);

    // A change made meanwhile is a conflict for the user, never overwritten unasked.
    auto driver = ModalDriver::whenShown<QDialog>(
        [button](QDialog *dialog) { ModalDriver::click(dialog, button.constData()); }, true);
    QVERIFY(part.save());
    QCOMPARE(part.waitSaveComplete(), onServer == "edited in the child");
    QCOMPARE(driver->count(), questions);
    delete driver;
    QCOMPARE(apache->readFile(name), onServer);
    QCOMPARE(part.isModified(), onServer != "edited in the child");
    if (part.isModified())
        part.setModified(false);
    QCOMPARE(files(), QStringList());
}

// "elsewhere" names what happens to the file, and to its date in the row before 1970; "questions"
// is the number of dialogs the save may show. In both older-record and unchanged rows the second
// button would cancel the save, so an unexpected question also shows in the contents on disk.
void tst_Recovery::recoveredLocalDocument_data()
{
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<bool>("olderRecord");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("onDisk");
    const QByteArray ours("edited in the child");
    QTest::newRow("unchanged") << QString() << false << QByteArray("secondaryAction") << 0 << ours;
    QTest::newRow("unchanged, dated before 1970") << QStringLiteral("dated before 1970") << false
                                                  << QByteArray("secondaryAction") << 0 << ours;
    QTest::newRow("changed, cancel") << QStringLiteral("change") << false << QByteArray("secondaryAction") << 1
                                     << QByteArray("theirs");
    QTest::newRow("changed, overwrite") << QStringLiteral("change") << false << QByteArray("primaryAction") << 1 << ours;
    // Only the inode tells this one from the version the edits are based on.
    QTest::newRow("replaced, same size and time") << QStringLiteral("replace") << false
                                                  << QByteArray("secondaryAction") << 1 << QByteArray("ORIGINAL");
    QTest::newRow("deleted, save") << QStringLiteral("delete") << false << QByteArray("primaryAction") << 1 << ours;
    // Records written before they held the version recover as they always did.
    QTest::newRow("older record without a version") << QStringLiteral("change") << true
                                                    << QByteArray("secondaryAction") << 0 << ours;
}

// A local document changed by another program after the crash is not
// overwritten unasked by the first save of the recovered edits.
void tst_Recovery::recoveredLocalDocument()
{
    QFETCH(QString, elsewhere);
    QFETCH(bool, olderRecord);
    QFETCH(QByteArray, button);
    QFETCH(int, questions);
    QFETCH(QByteArray, onDisk);

    if (elsewhere == QLatin1String("dated before 1970")) {
        // Two seconds before 1970 plus half a second, so -1.5 s. As nanoseconds that is -2 *
        // 1000000000 + 500000000 = -1500000000, the value the record must hold: the seconds are
        // negative while the nanosecond part still counts forward.
        const struct timespec times[2] = {{-2, 500000000}, {-2, 500000000}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(m_path).constData(), times, 0) == 0);
    }
    struct stat loaded;
    // Taken before the child opens the document, so it describes the version its edits are based
    // on and can be compared with the record and, later, with the recovering part's own record.
    QVERIFY(::stat(QFile::encodeName(m_path).constData(), &loaded) == 0);
    const QString copy = copyOfKilledChild(m_path);
    QVERIFY(!copy.isEmpty());
    const QString recordPath = recordOf(copy);
    QJsonObject record = QJsonDocument::fromJson(readFile(recordPath)).object();
    QCOMPARE(record.value(QLatin1String("size")).toInteger(), qint64(loaded.st_size));
    QCOMPARE(record.value(QLatin1String("inode")).toInteger(), qint64(loaded.st_ino));
    QCOMPARE(record.value(QLatin1String("modifiedNs")).toInteger(),
             qint64(loaded.st_mtim.tv_sec) * 1000000000 + loaded.st_mtim.tv_nsec);
    if (olderRecord) {
        for (const char *key : {"size", "inode", "modifiedNs"})
            record.remove(QLatin1String(key));
        QVERIFY(!writeFile(recordPath, QJsonDocument(record).toJson()).isEmpty());
    }

    if (elsewhere == QLatin1String("change")) {
        QVERIFY(!writeFile(m_path, "theirs").isEmpty());
    } else if (elsewhere == QLatin1String("delete")) {
        QVERIFY(QFile::remove(m_path));
    } else if (elsewhere == QLatin1String("replace")) {
        const QString other = m_path + QStringLiteral(".other");
        // "ORIGINAL" has the same eight bytes in length as "original", and the times are copied
        // over too. Both files exist at the same moment, so their inodes differ, and the rename
        // then puts the new inode under the old name.
        QVERIFY(!writeFile(other, "ORIGINAL").isEmpty());
        const struct timespec times[2] = {loaded.st_atim, loaded.st_mtim};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0) == 0);
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(m_path).constData()) == 0);
    }

    const QList<RecoveryCopy> copies = RecoveryCopy::orphaned();
    QCOMPARE(copies.size(), 1);
    TestEditor part;
    QVERIFY(copies.first().recover(&part));
    QCOMPARE(part.text, QByteArray("edited in the child"));
    QVERIFY(part.isModified());
    // The part's own copy is based on the same version as the one it replaces.
    if (!olderRecord) {
        const QString ownCopy = copyFile();
        const QJsonObject own =
            QJsonDocument::fromJson(readFile(ownCopy.left(ownCopy.size() - 5) + QStringLiteral(".json"))).object();
        // Must be the inode the child saw, not that of the file now at the path. Had recover()
        // noted the current file, the change made in between would pass unnoticed, and so it would
        // after a second crash.
        QCOMPARE(own.value(QLatin1String("inode")).toInteger(), qint64(loaded.st_ino));
        QCOMPARE(own.value(QLatin1String("size")).toInteger(), qint64(loaded.st_size));
    }
    QTest::qWait(200);

    // Gone with a failed row too, so that it answers no later row's questions.
    const std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QDialog>(
        [button](QDialog *dialog) { ModalDriver::click(dialog, button.constData()); }, true));
    // Follows from the expected contents: our text on disk means the save went through, anything
    // else that it was refused.
    const bool saved = onDisk == "edited in the child";
    QCOMPARE(part.save(), saved);
    QCOMPARE(driver->count(), questions);
    QCOMPARE(readFile(m_path), onDisk);
    QCOMPARE(part.isModified(), !saved);
    if (part.isModified())
        part.setModified(false);
    QCOMPARE(files(), QStringList());
}

void tst_Recovery::editAndDie()
{
    const QString document = qEnvironmentVariable(childVariable);
    if (document.isEmpty())
        QSKIP("the child of copySurvivesKill");
    auto *part = new TestEditor;
    SignalLog log(part);
    if (document != QLatin1String("untitled")) {
        QVERIFY(part->openUrl(document.contains(QLatin1String("://")) ? QUrl(document) : QUrl::fromLocalFile(document)));
        QTRY_VERIFY_WITH_TIMEOUT(log.finished(), 30000);
    }
    part->edit("edited in the child");
    QTRY_VERIFY_WITH_TIMEOUT(!copyFile().isEmpty(), 30000);
    ::kill(::getpid(), SIGKILL);
}

void tst_Recovery::writtenInWorker()
{
    SnapshotEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    SignalLog log(&part);
    // Set before the edit, since the writer reads it as soon as it begins.
    part.gate->hold = true;
    part.edit("mine");
    QTRY_COMPARE_WITH_TIMEOUT(part.gate->started.load(), 1, 60000);
    // Held in the worker while the GUI thread goes on; the edit made now
    // waits for the next copy.
    part.edit("mine, typed on");
    // Cleared before the permit is given. In the other order the next writer could begin while it
    // is still set and would wait for a second permit.
    part.gate->hold = false;
    part.gate->release.release();
    WAIT_FOR(!copyFile().isEmpty());
    const QString copy = copyFile();
    QCOMPARE(readFile(copy), QByteArray("mine"));
    // The writer ran outside the GUI thread, which is the point of handing over a snapshot. The
    // copy and record must otherwise look the same as those a part writes itself.
    QVERIFY(part.gate->thread != QThread::currentThreadId());
    QCOMPARE(modeOf(copy), 0600);
    const QString recordPath = recordOf(copy);
    QCOMPARE(modeOf(recordPath), 0600);
    const QJsonObject record = QJsonDocument::fromJson(readFile(recordPath)).object();
    QCOMPARE(record.value(QLatin1String("url")).toString(), QUrl::fromLocalFile(m_path).toString());
    QCOMPARE(record.value(QLatin1String("pid")).toInteger(), qint64(QCoreApplication::applicationPid()));
    QCOMPARE(files(), (QStringList{QFileInfo(copy).fileName(), QFileInfo(recordPath).fileName()}));

    QTest::keyClick(part.widget(), Qt::Key_A);
    WAIT_FOR(readFile(copy) == "mine, typed on");
    // The record follows its copy into place a moment later.
    WAIT_FOR(files().size() == 2);
    // The part's own save is not used for copies, and nothing was reported.
    QCOMPARE(part.savedTo, QStringList());
    QCOMPARE(log.entries, QStringList());
    QVERIFY(part.isModified());
    QCOMPARE(readFile(m_path), QByteArray("original"));
}

void tst_Recovery::runningWriteOvertaken_data()
{
    // Takes over the column and its four rows; the row added here makes a newer edit overtake the
    // write.
    copyRemoved_data();
    QTest::newRow("edited again") << QStringLiteral("edit");
}

// A save, discard or edit while a copy is being written: the copy of
// before and the one being written never outlive the edits they hold.
void tst_Recovery::runningWriteOvertaken()
{
    QFETCH(QString, how);
    auto *part = new SnapshotEditor;
    // Kept apart from the part, because in the "destroy" row the part is gone while its writer
    // still waits for the release.
    const std::shared_ptr<SnapshotEditor::Gate> gate = part->gate;
    QVERIFY(part->openUrl(QUrl::fromLocalFile(m_path)));
    part->edit("first");
    WAIT_FOR(!copyFile().isEmpty() && readFile(copyFile()) == "first");

    gate->hold = true;
    part->edit("second");
    // The first copy was write number one, so a count of two means that the write of "second" has
    // begun and is now held.
    QTRY_COMPARE_WITH_TIMEOUT(gate->started.load(), 2, 60000);
    // Both paths are noted while the first copy exists; afterwards copyFile() has nothing to find.
    const QString copy = copyFile();
    const QString recordPath = recordOf(copy);
    if (how == QLatin1String("save"))
        QVERIFY(part->save());
    else if (how == QLatin1String("unmodified"))
        part->setModified(false);
    else if (how == QLatin1String("close"))
        QVERIFY(part->closeUrl(false));
    else if (how == QLatin1String("destroy"))
        delete part;
    else
        part->edit("third");

    if (how == QLatin1String("edit")) {
        // The held write finishes with "second", and the edit made meanwhile must lead to another
        // copy. That one is not held, as the flag is cleared first, and the copy settles on
        // "third".
        gate->hold = false;
        gate->release.release();
        WAIT_FOR(readFile(copy) == "third");
        // The record follows its copy into place a moment later.
        WAIT_FOR(files() == (QStringList{QFileInfo(copy).fileName(), QFileInfo(recordPath).fileName()}));
        QVERIFY(part->isModified());
        delete part;
        QCOMPARE(files(), QStringList());
        return;
    }
    // Gone at once, although the write still runs.
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(!QFileInfo::exists(recordPath));
    // Just the one held writer needs a permit; the flag stays set because no further write may
    // begin. Its new file can disappear once it has finished, which is why the folder is waited on
    // here, while the finished copy had to be gone at once.
    gate->release.release();
    WAIT_FOR(files().isEmpty());
    QTest::qWait(400);
    QCOMPARE(files(), QStringList());
    if (how != QLatin1String("destroy")) {
        // The modified state is checked for saving and marking unmodified; after closing it is
        // left open.
        QVERIFY(!part->isModified() || how == QLatin1String("close"));
        delete part;
    }
}

// A process that quits while a copy is being written waits for it: the copy
// is whole, and nothing half-written is left beside it.
void tst_Recovery::exitWaitsForWrite()
{
    QProcess child;
    startChild(&child, quittingChildVariable, "editAndQuit");
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(60000));
    // QtTest's exit code is the number of failures, so 0 also means that the checks in the child
    // passed. Otherwise its output becomes the failure message.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());

    const QString copy = copyFile();
    QVERIFY2(!copy.isEmpty(), qPrintable(files().join(QLatin1Char(' '))));
    QCOMPARE(readFile(copy), QByteArray("edited before quitting"));
    const QString recordPath = recordOf(copy);
    QCOMPARE(files(), (QStringList{QFileInfo(copy).fileName(), QFileInfo(recordPath).fileName()}));
    const QList<RecoveryCopy> copies = RecoveryCopy::orphaned();
    // The child quit normally but left its part modified, so the edits were neither saved nor
    // discarded. With its process gone the copy is offered like one left by a crash.
    QCOMPARE(copies.size(), 1);
    QVERIFY(copies.first().discard());
}

void tst_Recovery::editAndQuit()
{
    const QString path = qEnvironmentVariable(quittingChildVariable);
    if (path.isEmpty())
        QSKIP("the child of exitWaitsForWrite");
    // Left alive, as a shell may leave a part when it quits.
    auto *part = new SnapshotEditor;
    QVERIFY(part->openUrl(QUrl::fromLocalFile(path)));
    // Set before the edit. The function returns once the write has begun, so the process is on its
    // way out while the writer still sleeps for half a second and has written nothing yet.
    part->gate->delayMs = 500;
    part->edit("edited before quitting");
    QTRY_COMPARE_WITH_TIMEOUT(part->gate->started.load(), 1, 30000);
}

// A writer killed in the middle of its next copy leaves the new file beside
// the last copy: it goes when the copies are listed, and the last one is offered.
void tst_Recovery::writerKilledWhileWriting()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startChild(&child, writingChildVariable, "dieWhileWriting");
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QString copy = copyFile();
    QVERIFY(!copy.isEmpty());
    // Must come before orphaned(), which clears such leftovers away. It proves that the child
    // really died during a write and that the later check has something to show.
    QVERIFY2(files().contains(QFileInfo(copy).fileName() + QStringLiteral(".new")), qPrintable(files().join(u' ')));

    const QList<RecoveryCopy> copies = RecoveryCopy::orphaned();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies.first().filePath(), copy);
    QCOMPARE(readFile(copy), QByteArray("first"));
    const QString recordPath = recordOf(copy);
    QCOMPARE(files(), (QStringList{QFileInfo(copy).fileName(), QFileInfo(recordPath).fileName()}));
    QVERIFY(copies.first().discard());
}

void tst_Recovery::dieWhileWriting()
{
    const QString path = qEnvironmentVariable(writingChildVariable);
    if (path.isEmpty())
        QSKIP("the child of writerKilledWhileWriting");
    auto *part = new SnapshotEditor;
    QVERIFY(part->openUrl(QUrl::fromLocalFile(path)));
    part->edit("first");
    // The first copy has to be in place before the gate closes, otherwise "first" itself would be
    // held and there would be no finished copy to fall back on.
    QTRY_VERIFY_WITH_TIMEOUT(!copyFile().isEmpty(), 30000);
    part->gate->hold = true;
    part->edit("second");
    // The second writer has begun and waits at the gate, so its ".data.new" exists without its
    // text when the kill comes.
    QTRY_COMPARE_WITH_TIMEOUT(part->gate->started.load(), 2, 30000);
    ::kill(::getpid(), SIGKILL);
}

void tst_Recovery::leftoverNewFiles_data()
{
    const qint64 self = QCoreApplication::applicationPid();
    // The id starts with the writer's process id and start time, so a ".new" file without a
    // readable record can still be traced to its writer. "live" carries those of this process,
    // "dead" an id no process has, and "later" this process's id with a start one lower, as if the
    // id had been given out again.
    const QString live = QStringLiteral("%1-%2-0f3c2a1e-5b6d-4c7e-8f90-a1b2c3d4e5f6").arg(self).arg(startOf(self));
    const QString dead = QStringLiteral("%1-%2-0f3c2a1e-5b6d-4c7e-8f90-a1b2c3d4e5f6").arg(0x3fffffff).arg(1234);
    const QString later = QStringLiteral("%1-%2-0f3c2a1e-5b6d-4c7e-8f90-a1b2c3d4e5f6").arg(self).arg(startOf(self) - 1);
    // Older stores named their files by a bare id; only the record tells their writer.
    const QString bare = QStringLiteral("0f3c2a1e-5b6d-4c7e-8f90-a1b2c3d4e5f6");
    const QStringList newCopy{QStringLiteral(".data.new"), QStringLiteral(".json.new")};

    // Files made, and what is left of them; "+live" and "+dead" are records
    // of a running and of a gone writer, "+torn" is half a record.
    QTest::addColumn<QString>("id");
    // Suffixes appended to the id. What is listed under "left" must remain after orphaned() has
    // run. A living writer's files stay untouched, a dead one's new files go, and where the writer
    // of a bare id cannot be told, its file stays too.
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("offered");
    QTest::newRow("live writer's new copy") << live << newCopy << newCopy << 0;
    QTest::newRow("live writer's next copy") << live << QStringList{".data", ".json+live", ".data.new", ".json.new+live"}
                                             << QStringList{".data", ".json", ".data.new", ".json.new"} << 0;
    QTest::newRow("gone writer's first copy") << dead << QStringList{".data.new", ".json.new+torn"} << QStringList() << 0;
    QTest::newRow("gone writer's part saving through a temporary file")
        << dead << QStringList{".data.new.Ab12Cd"} << QStringList() << 0;
    // The finished pair is offered and the new pair dropped, even though it looks complete.
    QTest::newRow("gone writer's next copy, both new files whole")
        << dead << QStringList{".data", ".json+dead", ".data.new", ".json.new+dead"}
        << QStringList{".data", ".json"} << 1;
    QTest::newRow("later process with the writer's id") << later << newCopy << QStringList() << 0;
    // Killed between the renames of the copy and of its record.
    QTest::newRow("gone writer's copy in place, its record not yet")
        << dead << QStringList{".data", ".json.new+dead"} << QStringList{".data", ".json"} << 1;
    QTest::newRow("bare id, record of a gone writer") << bare << QStringList{".data", ".json+dead", ".data.new"}
                                                      << QStringList{".data", ".json"} << 1;
    QTest::newRow("bare id, record of a live writer") << bare << QStringList{".data.new", ".json.new+live"}
                                                      << QStringList{".data.new", ".json.new"} << 0;
    QTest::newRow("bare id, writer unknown") << bare << QStringList{".data.new"} << QStringList{".data.new"} << 0;
}

void tst_Recovery::leftoverNewFiles()
{
    QFETCH(QString, id);
    QFETCH(QStringList, made);
    QFETCH(QStringList, left);
    QFETCH(int, offered);
    QVERIFY(QDir().mkpath(m_folder));
    const qint64 self = QCoreApplication::applicationPid();
    for (const QString &entry : made) {
        // The part before "+" is the file suffix and the part after it the kind of record:
        // ".json.new+dead" gives ".json.new" and "dead". Without "+" the writer is empty and the
        // file gets plain contents.
        const QString suffix = entry.section(u'+', 0, 0);
        const QString writer = entry.section(u'+', 1);
        QByteArray contents = "copy";
        if (!writer.isEmpty()) {
            // Anything but "live" gets the id and start time of the gone writer, which match those
            // in the "dead" id. "torn" is made the same way and then cut in half, so it is no
            // longer valid JSON.
            const QJsonObject record{{QStringLiteral("url"), QUrl::fromLocalFile(m_path).toString()},
                                     {QStringLiteral("pid"), writer == QLatin1String("live") ? self : 0x3fffffff},
                                     {QStringLiteral("processStart"), writer == QLatin1String("live") ? startOf(self) : 1234}};
            contents = QJsonDocument(record).toJson();
            if (writer == QLatin1String("torn"))
                contents.truncate(contents.size() / 2);
        }
        QVERIFY(!writeFile(m_folder + u'/' + id + suffix, contents).isEmpty());
    }

    // Listing the copies is also what tidies the folder, so the files are compared after this
    // call.
    const QList<RecoveryCopy> copies = RecoveryCopy::orphaned();
    QCOMPARE(copies.size(), offered);
    QStringList expected;
    for (const QString &suffix : left)
        expected.append(id + suffix);
    // The rows list their suffixes in a readable order, while files() returns names sorted.
    expected.sort();
    QCOMPARE(files(), expected);
    for (const RecoveryCopy &copy : copies)
        QVERIFY(copy.discard());
    // Removes what rightly stayed behind, such as a living writer's files, since the next row must
    // start with an empty folder.
    for (const QString &name : files())
        QVERIFY(QFile::remove(m_folder + u'/' + name));
}

QTEST_MAIN(tst_Recovery)
#include "tst_recovery.moc"
