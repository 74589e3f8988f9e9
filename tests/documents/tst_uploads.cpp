#include <Lintra/readwritepart.h>
#include <LintraHost/filecopyjob.h>
#include <LintraHost/jobtracker.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/protocolinfo.h>

#include "memoryhandler.h"
#include "modaldriver.h"
#include "testparts.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTextStream>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>


using namespace Lintra;

namespace {

// The local files that uploads started since its creation read from.
class UploadSources : public QObject
{
public:
    // Must be created before the save under test, because it learns of uploads from the tracker's
    // jobAdded signal and cannot see jobs added earlier. Passing this as context ends the
    // connection together with the object, so the global tracker is not left with a dangling
    // capture.
    UploadSources()
    {
        connect(JobWidgets::tracker(), &Fetch::JobTracker::jobAdded, this, [this](Fetch::Job *job) {
            // The cast gives null for other kinds of job, and copies that are not moves are
            // skipped too. The path is taken when the job is added, since a move removes its
            // source at the end.
            if (auto *copy = qobject_cast<Fetch::FileCopyJob *>(job); copy && copy->isMove())
                paths.append(copy->srcUrl().toLocalFile());
        });
    }
    // In the order the jobs were added, so first() belongs to the earliest upload and last() to
    // the newest.
    QStringList paths;
};

} // namespace

// Saving documents of a protocol whose uploads the test controls: the order
// of signals, what happens to the files on each path, and that nothing of
// the user's work is lost when an upload fails or outlives its document.
class tst_Uploads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void saveRemote();
    void uploadRefused();
    void saveAsRemote_data();
    void saveAsRemote();
    void saveAsLocalFromDownload_data();
    void saveAsLocalFromDownload();
    void unloadedDocumentIsNotSaved_data();
    void unloadedDocumentIsNotSaved();
    void newSaveAbandonsUpload();
    void localSaveAbandonsUpload_data();
    void localSaveAbandonsUpload();
    void waitSaveCompleteWaits();
    void uploadOutlivesDocument_data();
    void uploadOutlivesDocument();
    void uploadOutlivesPart_data();
    void uploadOutlivesPart();
    void editDuringUploadStaysModified();
    void laterEditReportedDuringUpload();
    void uploadSendsWhatWasSaved();
    void waitOutlivesClose();
    void failedSaveLeavesRunningSaveAs();
    void exitDuringUpload_data();
    void exitDuringUpload();

private:
    // A downloaded document, edited.
    bool openRemote(TestEditor *part, const QString &path);

    // Shared by all tests and removed with the test object. Tests therefore use distinct file
    // names, or rewrite a file before they rely on its content.
    QTemporaryDir m_dir;
    // Owned jointly with the protocol registry. The tests keep this pointer to hold uploads,
    // release them and look at what was stored.
    std::shared_ptr<MemoryHandler> m_memory;
};

void tst_Uploads::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_memory = std::make_shared<MemoryHandler>(QStringLiteral(":internet"));
    ProtocolInfo::registerHandler(QStringLiteral("mem"), m_memory);
}

// Afterwards "mem" URLs no longer reach the handler, although the object itself lives on until
// m_memory goes.
void tst_Uploads::cleanupTestCase()
{
    ProtocolInfo::unregisterHandler(QStringLiteral("mem"));
}

void tst_Uploads::init()
{
    while (m_memory->release(false)) {
    }
    m_memory->held.clear();
    m_memory->holdPuts = false;
    m_memory->readOnRelease = false;
    m_memory->stored.clear();
}

// Returns false if the load does not start, does not end within 60 seconds, or ends with anything
// but "completed". The log is local, so nothing of the load shows up in the log a caller creates
// later.
bool tst_Uploads::openRemote(TestEditor *part, const QString &path)
{
    // Attached before openUrl(), so that a signal emitted inside that call is not missed.
    SignalLog log(part);
    if (!part->openUrl(QUrl(QLatin1String("mem://h") + path)))
        return false;
    if (!QTest::qWaitFor([&log] { return log.finished(); }, 60000))
        return false;
    // Leaves the part modified, with "edited" in the part while the downloaded file still has the
    // server's text. Only a save writes the edit to disk.
    part->edit("edited");
    return log.entries.last() == QLatin1String("completed");
}

// The plain successful path. save() returning true means that the upload was started, not that it
// arrived; waitSaveComplete() gives the outcome.
void tst_Uploads::saveRemote()
{
    TestEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    // Taken before saving, to show below that the upload leaves the part on the same local file.
    const QString temporary = part.localFilePath();
    UploadSources sources;
    SignalLog log(&part);
    QVERIFY(part.save());
    // No outcome may be announced from inside save() itself; the "completed" entry appears once
    // the upload has ended.
    QVERIFY(log.entries.isEmpty());
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(log.entries, QStringList{QStringLiteral("completed")});
    QCOMPARE(m_memory->stored.value(QStringLiteral("/doc.txt")), QByteArray("edited"));
    QVERIFY(!part.isModified());

    // The upload moved a link; the part's own file stays, for the owner only.
    QCOMPARE(part.localFilePath(), temporary);
    QCOMPARE(readFile(temporary), QByteArray("edited"));
    QCOMPARE(modeOf(temporary), 0600);
    QCOMPARE(sources.paths.size(), 1);
    QVERIFY(sources.paths.first() != temporary);
    QVERIFY(!QFile::exists(sources.paths.first()));
}

// The handler rejects writing to "/refused" although the download from there works. save() still
// returns true, because the refusal comes from the running upload, and waitSaveComplete() then
// returns false. The document stays modified and its local file keeps the edited text, so the user
// can save again.
void tst_Uploads::uploadRefused()
{
    TestEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/refused")));
    UploadSources sources;
    SignalLog log(&part);
    QVERIFY(part.save());
    QVERIFY(!part.waitSaveComplete());
    QCOMPARE(log.entries, QStringList{QStringLiteral("canceled Writing to mem://h/refused is not allowed.")});
    QVERIFY(part.isModified());
    QCOMPARE(readFile(part.localFilePath()), QByteArray("edited"));
    QCOMPARE(sources.paths.size(), 1);
    // A failed upload must clean up its source link as a successful one does.
    QVERIFY(!QFile::exists(sources.paths.first()));
}

// Three starting points, each with an accepted and a refused target. "untitled" means that the
// part never opened a URL.
void tst_Uploads::saveAsRemote_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("local to remote") << "local" << "/copy.txt" << true;
    QTest::newRow("local to remote, refused") << "local" << "/refused" << false;
    QTest::newRow("downloaded to remote") << "remote" << "/copy.txt" << true;
    QTest::newRow("downloaded to remote, refused") << "remote" << "/refused" << false;
    QTest::newRow("untitled to remote") << "untitled" << "/copy.txt" << true;
    QTest::newRow("untitled to remote, refused") << "untitled" << "/refused" << false;
}

// saveAs() to a remote target switches URL and caption at once, before the upload has run. A
// refused upload must therefore undo the switch, and these rows check both ends for each kind of
// starting document.
void tst_Uploads::saveAsRemote()
{
    QFETCH(QString, from);
    QFETCH(QString, target);
    QFETCH(bool, succeeds);

    const QString original = writeFile(m_dir.filePath(QStringLiteral("original.txt")), "original");
    TestEditor part;
    if (from == QLatin1String("local")) {
        QVERIFY(part.openUrl(QUrl::fromLocalFile(original)));
        part.edit("edited");
    } else if (from == QLatin1String("remote")) {
        QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    } else {
        part.edit("edited");
    }
    // Both values are read before saveAs(), which changes them right away; they are what a refused
    // upload has to restore.
    const QUrl before = part.url();
    const QString pathBefore = part.localFilePath();
    const QUrl targetUrl(QLatin1String("mem://h") + target);

    SignalLog log(&part);
    QVERIFY(part.saveAs(targetUrl));
    // Exactly these two entries, in this order, and already present when saveAs() returns. The
    // checks further down skip them with mid(2).
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + targetUrl.toString(),
                                       QLatin1String("caption ") + targetUrl.toString()}));
    // The local file the part wrote for the upload. It holds the user's text, so others must not
    // be able to read it.
    const QString written = part.savedTo.last();
    QCOMPARE(modeOf(written), 0600);
    QCOMPARE(part.waitSaveComplete(), succeeds);

    if (succeeds) {
        QCOMPARE(log.entries.mid(2), QStringList{QStringLiteral("completed")});
        QCOMPARE(part.url(), targetUrl);
        QCOMPARE(m_memory->stored.value(target), QByteArray("edited"));
        QVERIFY(!part.isModified());
    } else {
        // URL and caption go back to the document before.
        QCOMPARE(log.entries.mid(2), (QStringList{QLatin1String("urlChanged ") + before.toString(),
                                                  QLatin1String("caption ")
                                                      + before.toDisplayString(QUrl::PreferLocalFile),
                                                  QLatin1String("canceled Writing to ") + targetUrl.toString()
                                                      + QLatin1String(" is not allowed.")}));
        QCOMPARE(part.url(), before);
        QCOMPARE(part.localFilePath(), pathBefore);
        QVERIFY(part.isModified());
        // The file written for the failed save-as goes unless the document
        // used it before.
        QCOMPARE(QFile::exists(written), written == pathBefore);
    }

    // Closing never takes the user's own document with it.
    const QString kept = part.localFilePath();
    // False in one case: a local document whose upload was refused. There "local" with "/refused"
    // gives false || false, the part is back on original.txt, and that file must survive closing.
    // "local" with "/copy.txt" gives true, as the part has moved to a file of its own, which
    // closing removes.
    const bool keptIsTemporary = from != QLatin1String("local") || succeeds;
    part.closeUrl(false);
    QVERIFY(QFile::exists(original));
    QCOMPARE(readFile(original), QByteArray("original"));
    // A document that was never opened may have no local file after a refused upload, and then
    // there is nothing to check.
    if (!kept.isEmpty())
        QCOMPARE(QFile::exists(kept), !keptIsTemporary);
}

void tst_Uploads::saveAsLocalFromDownload_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("saved") << true;
    QTest::newRow("write fails") << false;
}

// Ownership of the local file changes here. The download belongs to the part and is deleted by it,
// while the target of the save-as belongs to the user and must survive closing. If the write
// fails, the part must fall back to the first state completely, including the duty to delete its
// file.
void tst_Uploads::saveAsLocalFromDownload()
{
    QFETCH(bool, succeeds);

    TestEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    const QUrl remote = part.url();
    const QString downloaded = part.localFilePath();
    // The bool is formatted as 1 or 0, so the rows use local-copy-1.txt and local-copy-0.txt and
    // cannot see each other's file.
    const QString target = m_dir.filePath(QStringLiteral("local-copy-%1.txt").arg(succeeds));
    // Makes the part's own write fail. No upload is involved, so saveAs() itself returns false
    // rather than leaving the answer to waitSaveComplete().
    part.saveMode = succeeds ? TestEditor::Write : TestEditor::Fail;

    QCOMPARE(part.saveAs(QUrl::fromLocalFile(target)), succeeds);
    if (succeeds) {
        QCOMPARE(part.localFilePath(), target);
        QCOMPARE(readFile(target), QByteArray("edited"));
        // The download is no longer needed.
        QVERIFY(!QFile::exists(downloaded));
        part.closeUrl(false);
        QVERIFY(QFile::exists(target));
    } else {
        // Back to the downloaded document, which is still there and is still
        // the part's own temporary file.
        QCOMPARE(part.url(), remote);
        QCOMPARE(part.localFilePath(), downloaded);
        // Still the server's text: the edit has not been written to this file, and the failed
        // save-as must not have touched it.
        QCOMPARE(readFile(downloaded), QByteArray("remote data"));
        // A second try with writing enabled proves the fallback: save() goes to the remote URL
        // again, and closing deletes the download.
        part.saveMode = TestEditor::Write;
        QVERIFY(part.save());
        QVERIFY(part.waitSaveComplete());
        QCOMPARE(m_memory->stored.value(QStringLiteral("/doc.txt")), QByteArray("edited"));
        part.closeUrl(false);
        QVERIFY(!QFile::exists(downloaded));
    }
}

// Four ways of not having a document, times three ways of saving, gives twelve rows with names
// such as "downloading, save as local".
void tst_Uploads::unloadedDocumentIsNotSaved_data()
{
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("action");

    for (const char *load : {"downloading", "download failed", "download cancelled", "local open failed"}) {
        for (const char *action : {"save", "save as remote", "save as local"})
            QTest::addRow("%s, %s", load, action) << QString::fromLatin1(load) << QString::fromLatin1(action);
    }
}

void tst_Uploads::unloadedDocumentIsNotSaved()
{
    QFETCH(QString, load);
    QFETCH(QString, action);

    // Whatever the part holds is not the document: saving it would replace
    // the document with an empty or wrong one.
    TestEditor part;
    SignalLog loadLog(&part);
    QUrl url(QStringLiteral("mem://h/doc.txt"));
    // The handler has no such document, so this download ends with an error. The "downloading" and
    // "download cancelled" rows keep the URL set above.
    if (load == QLatin1String("download failed"))
        url = QUrl(QStringLiteral("mem://h/missing"));
    // The local file exists and is readable, but the part refuses to open it. Its content "keep
    // me" is compared at the end to show that no save has overwritten it.
    if (load == QLatin1String("local open failed")) {
        url = QUrl::fromLocalFile(writeFile(m_dir.filePath(QStringLiteral("unopened.txt")), "keep me"));
        part.openFails = true;
    }
    part.openUrl(url);
    if (load == QLatin1String("download cancelled")) {
        QVERIFY(loadLog.lastJob);
        // EmitResult makes the killed job still report its end, which the wait below depends on; a
        // quiet kill would leave loadLog unfinished.
        loadLog.lastJob->kill(Fetch::Job::EmitResult);
    }
    // The "downloading" rows skip the wait, so the save is tried while the load is still under
    // way.
    if (load != QLatin1String("downloading"))
        WAIT_FOR(loadLog.finished());
    part.edit("typed while not loaded");

    const QString localTarget = m_dir.filePath(QStringLiteral("save-as-target.txt"));
    SignalLog log(&part);
    bool saved = true;
    if (action == QLatin1String("save"))
        saved = part.save();
    else if (action == QLatin1String("save as remote"))
        saved = part.saveAs(QUrl(QStringLiteral("mem://h/new.txt")));
    else
        saved = part.saveAs(QUrl::fromLocalFile(localTarget));
    // The refusal is immediate and complete: one "canceled" signal, an unchanged URL, a part that
    // is still modified, and no file written anywhere.
    QVERIFY(!saved);
    QCOMPARE(log.entries.size(), 1);
    // "canceled " has 9 characters, so a size above 12 asks for a message of at least 4 characters
    // after it.
    QVERIFY2(log.entries.first().startsWith(QLatin1String("canceled ")) && log.entries.first().size() > 12,
             qPrintable(log.entries.first()));
    QCOMPARE(part.url(), url);
    QVERIFY(part.isModified());
    QVERIFY(!part.waitSaveComplete());
    QVERIFY(part.savedTo.isEmpty());
    QVERIFY(!QFile::exists(localTarget));
    if (url.isLocalFile())
        QCOMPARE(readFile(url.toLocalFile()), QByteArray("keep me"));

    // A running download still ends as before, and nothing was uploaded.
    if (load == QLatin1String("downloading"))
        WAIT_FOR(loadLog.entries.last() == QLatin1String("completed"));
    // Gives an upload that was queued by mistake the chance to start before the store is checked.
    QCoreApplication::processEvents();
    QVERIFY(m_memory->stored.isEmpty());

    // Once loaded, the document saves as any other.
    if (load == QLatin1String("downloading")) {
        // The finished download has replaced the text typed meanwhile, hence "remote data" and not
        // "typed while not loaded".
        QVERIFY(part.save());
        QVERIFY(part.waitSaveComplete());
        QCOMPARE(m_memory->stored.value(url.path()), QByteArray("remote data"));
    }
}

// At most one upload per document runs and at most one save waits behind it. With three saves, the
// first and the third reach the server and the second is dropped.
void tst_Uploads::newSaveAbandonsUpload()
{
    TestEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    m_memory->holdPuts = true;
    UploadSources sources;
    SignalLog log(&part);
    QVERIFY(part.save());
    WAIT_FOR(m_memory->runningPuts() == 1);
    // Two more saves while the first is on the wire: neither starts before
    // it has ended, and the newest replaces the one that waits.
    part.edit("edited twice");
    QVERIFY(part.save());
    part.edit("edited three times");
    QVERIFY(part.save());
    // Keeps the event loop running for a while, so that a second upload started too early would be
    // counted by the checks below.
    QTest::qWait(50);
    QCOMPARE(m_memory->runningPuts(), 1);
    QCOMPARE(sources.paths.size(), 1);

    // The first upload ends without a word; the newest follows it.
    QVERIFY(m_memory->release(true));
    // The running upload delivers the text of its own save, although the part has saved twice
    // since. Later saves must not change the data behind the link being uploaded.
    QCOMPARE(m_memory->stored.value(QStringLiteral("/doc.txt")), QByteArray("edited"));
    WAIT_FOR(m_memory->runningPuts() == 1);
    // The first upload succeeded, but a newer save had taken its place, so it neither reports
    // "completed" nor clears the modified state.
    QVERIFY(log.entries.isEmpty());
    QVERIFY(part.isModified());
    // Three saves, two upload jobs: the replaced one never became a job.
    QCOMPARE(sources.paths.size(), 2);
    QVERIFY(!QFile::exists(sources.paths.first()));
    QVERIFY(m_memory->release(true));
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(log.entries, QStringList{QStringLiteral("completed")});
    QCOMPARE(m_memory->stored.value(QStringLiteral("/doc.txt")), QByteArray("edited three times"));
    QVERIFY(!part.isModified());
    // Nothing is left to release, so "edited twice" is not sent late, over the newer text.
    QVERIFY(!m_memory->release(true));
}

void tst_Uploads::localSaveAbandonsUpload_data()
{
    QTest::addColumn<bool>("uploadSucceeds");
    QTest::newRow("upload succeeds later") << true;
    QTest::newRow("upload fails later") << false;
}

// A local save-as takes over while an upload is held. The upload runs on, but its end, good or
// bad, must no longer affect the document.
void tst_Uploads::localSaveAbandonsUpload()
{
    QFETCH(bool, uploadSucceeds);

    TestEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    m_memory->holdPuts = true;
    QVERIFY(part.save());
    WAIT_FOR(m_memory->runningPuts() == 1);
    const QString local = m_dir.filePath(QStringLiteral("local-%1.txt").arg(uploadSucceeds));
    QVERIFY(part.saveAs(QUrl::fromLocalFile(local)));
    // The local save's outcome, at once: the upload is no longer waited for.
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(m_memory->runningPuts(), 1);
    // Makes the part modified again. Otherwise a late success that wrongly cleared the flag would
    // go unnoticed.
    part.edit("edited after the local save");

    SignalLog log(&part);
    QVERIFY(m_memory->release(uploadSucceeds));
    QTest::qWait(50);
    QVERIFY(log.entries.isEmpty());
    QVERIFY(part.isModified());
    QCOMPARE(part.url(), QUrl::fromLocalFile(local));
    // Still the local save's result, also in the row where the abandoned upload has failed.
    QVERIFY(part.waitSaveComplete());
}

void tst_Uploads::waitSaveCompleteWaits()
{
    TestEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    m_memory->holdPuts = true;
    QVERIFY(part.save());
    // Released from the event loop that waitSaveComplete() runs.
    QTimer release;
    // release() returns false until the upload has reached the handler, so the timer tries again
    // every millisecond and stops after the first success.
    connect(&release, &QTimer::timeout, this, [this, &release] {
        if (m_memory->release(true))
            release.stop();
    });
    release.start(1);
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(m_memory->stored.value(QStringLiteral("/doc.txt")), QByteArray("edited"));
    // Nothing left to wait for: the answer comes at once.
    QVERIFY(part.waitSaveComplete());
}

// A close while the upload runs leaves its outcome the last save's.
void tst_Uploads::waitOutlivesClose()
{
    TestEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    m_memory->holdPuts = true;
    QVERIFY(part.save());
    QTimer::singleShot(20, &part, [&part] { part.closeUrl(false); });
    QTimer release;
    connect(&release, &QTimer::timeout, this, [this, &release, &part] {
        if (part.url().isEmpty() && m_memory->release(true))
            release.stop();
    });
    release.start(100);
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(m_memory->stored.value(QStringLiteral("/doc.txt")), QByteArray("edited"));
}

// A save that fails while a save-as is still uploading is no failure of
// that save-as: its URL stays and its end is reported.
void tst_Uploads::failedSaveLeavesRunningSaveAs()
{
    TestEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    m_memory->holdPuts = true;
    const QUrl target(QStringLiteral("mem://h/other.txt"));
    QVERIFY(part.saveAs(target));
    WAIT_FOR(m_memory->runningPuts() == 1);
    part.saveMode = TestEditor::Fail;
    QVERIFY(!part.save());
    QCOMPARE(part.url(), target);
    QVERIFY(m_memory->release(true));
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(part.url(), target);
    QCOMPARE(m_memory->stored.value(QStringLiteral("/other.txt")), QByteArray("edited"));
}

// What an upload sends is what the save wrote, also when the part rewrites
// its local file in place while the upload is still on the wire.
void tst_Uploads::uploadSendsWhatWasSaved()
{
    TestEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    m_memory->holdPuts = true;
    m_memory->readOnRelease = true;
    part.edit("first version");
    QVERIFY(part.save());
    WAIT_FOR(m_memory->runningPuts() == 1);
    part.edit("second");
    QVERIFY(part.save());
    QVERIFY(m_memory->release(true));
    QCOMPARE(m_memory->stored.value(QStringLiteral("/doc.txt")), QByteArray("first version"));
    WAIT_FOR(m_memory->runningPuts() == 1);
    QVERIFY(m_memory->release(true));
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(m_memory->stored.value(QStringLiteral("/doc.txt")), QByteArray("second"));
    QVERIFY(!part.isModified());
}

void tst_Uploads::uploadOutlivesDocument_data()
{
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("upload succeeds later") << true;
    QTest::newRow("upload fails later") << false;
}

void tst_Uploads::uploadOutlivesDocument()
{
    QFETCH(bool, succeeds);

    // A save-as is still uploading when the document is closed and another
    // one opened; its end must not touch the new document.
    const QString original = writeFile(m_dir.filePath(QStringLiteral("first.txt")), "first");
    const QString next = writeFile(m_dir.filePath(QStringLiteral("next.txt")), "next");
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(original)));
    part.edit("edited");
    m_memory->holdPuts = true;
    QVERIFY(part.saveAs(QUrl(QStringLiteral("mem://h/copy.txt"))));
    WAIT_FOR(m_memory->runningPuts() == 1);
    // Still modified until the upload has succeeded: the user discards.
    auto driver = ModalDriver::whenShown<QDialog>([](QDialog *dialog) { ModalDriver::click(dialog, "secondaryAction"); });
    // The question to the user is modal and runs inside openUrl(), so the driver that answers it
    // has to exist before this call. A count of 1 shows that the user was asked once.
    QVERIFY(part.openUrl(QUrl::fromLocalFile(next)));
    QCOMPARE(driver->count(), 1);
    delete driver;
    // With the new document modified, a late success of the old upload would show if it cleared
    // the flag.
    part.edit("next, edited");

    SignalLog log(&part);
    QVERIFY(m_memory->release(succeeds));
    WAIT_FOR(log.finished());
    QCOMPARE(part.url(), QUrl::fromLocalFile(next));
    QCOMPARE(part.localFilePath(), next);
    QVERIFY(part.isModified());
    // A failed save-as normally goes back to the URL before it, as saveAsRemote() shows. Here that
    // would bring first.txt back over the document opened since.
    QVERIFY(!log.entries.contains(QLatin1String("urlChanged ") + QUrl::fromLocalFile(original).toString()));

    // Saving the new document writes the new document's file.
    QVERIFY(part.save());
    QCOMPARE(readFile(next), QByteArray("next, edited"));
    QCOMPARE(readFile(original), QByteArray("first"));
}

void tst_Uploads::uploadOutlivesPart_data()
{
    QTest::addColumn<bool>("whileWaiting");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("part destroyed") << false << false << true;
    QTest::newRow("part destroyed inside waitSaveComplete") << true << false << true;
    QTest::newRow("part destroyed, upload fails") << false << false << false;
    QTest::newRow("part destroyed with a save waiting") << false << true << true;
}

// The part is allocated with new so that it can be deleted while its upload is held. From then on
// the uploads have to finish and clean up without it.
void tst_Uploads::uploadOutlivesPart()
{
    QFETCH(bool, whileWaiting);
    QFETCH(bool, queued);
    QFETCH(bool, succeeds);

    UploadSources sources;
    auto *part = new TestEditor;
    QVERIFY(openRemote(part, QStringLiteral("/doc.txt")));
    const QString temporary = part->localFilePath();
    m_memory->holdPuts = true;
    QVERIFY(part->save());
    WAIT_FOR(m_memory->runningPuts() == 1);
    if (queued) {
        part->edit("edited again");
        QVERIFY(part->save());
    }
    if (whileWaiting) {
        QPointer<TestEditor> guard(part);
        // Fires in the event loop that waitSaveComplete() runs, so the part is destroyed while one
        // of its own methods is still active. That method must then return false without using its
        // members, and the guard confirms that the deletion happened during the wait.
        QTimer::singleShot(0, this, [part] { delete part; });
        QVERIFY(!part->waitSaveComplete());
        QVERIFY(!guard);
    } else {
        delete part;
    }
    // The part takes its own temporary file with it at once; the upload reads from a separate link
    // and is not disturbed.
    QVERIFY(!QFile::exists(temporary));

    // The uploads go on without the part, one after the other, and the last
    // saved text arrives; nothing is left in the temporary folder.
    QVERIFY(m_memory->release(succeeds));
    if (queued) {
        WAIT_FOR(m_memory->runningPuts() == 1);
        QCOMPARE(m_memory->stored.value(QStringLiteral("/doc.txt")), QByteArray("edited"));
        QVERIFY(m_memory->release(true));
    }
    // A waiting save decides the final content: the queued row ends with "edited again", the other
    // successful rows with "edited".
    const QByteArray expected = queued ? "edited again" : succeeds ? "edited" : "";
    WAIT_FOR(m_memory->stored.value(QStringLiteral("/doc.txt")) == expected);
    // The store may be filled before the job has removed its source, so the newest link is waited
    // for; earlier ones must be gone by then.
    WAIT_FOR(!QFile::exists(sources.paths.last()));
    for (const QString &link : std::as_const(sources.paths))
        QVERIFY(!QFile::exists(link));
}

// A part that marks only its first edit modified and reports the later
// ones: one made during the upload keeps the document modified.
void tst_Uploads::laterEditReportedDuringUpload()
{
    class FirstEditEditor : public TestEditor
    {
    public:
        void type(const QByteArray &newText)
        {
            text = newText;
            if (isModified())
                reportEdit();
            else
                setModified(true);
        }
    };
    FirstEditEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    m_memory->holdPuts = true;
    QVERIFY(part.save());
    WAIT_FOR(m_memory->runningPuts() == 1);
    part.type("typed while uploading");
    QVERIFY(m_memory->release(true));
    QVERIFY(part.waitSaveComplete());
    QVERIFY(part.isModified());
}

void tst_Uploads::editDuringUploadStaysModified()
{
    TestEditor part;
    QVERIFY(openRemote(&part, QStringLiteral("/doc.txt")));
    m_memory->holdPuts = true;
    QVERIFY(part.save());
    WAIT_FOR(m_memory->runningPuts() == 1);
    part.edit("typed while uploading");
    SignalLog log(&part);
    QVERIFY(m_memory->release(true));
    QVERIFY(part.waitSaveComplete());
    // The save succeeded, but what was typed meanwhile is not on the server.
    QCOMPARE(log.entries, QStringList{QStringLiteral("completed")});
    QCOMPARE(m_memory->stored.value(QStringLiteral("/doc.txt")), QByteArray("edited"));
    // The upload carried "edited", while the part now holds "typed while uploading". Clearing the
    // flag on completion would let that text be discarded without a question.
    QVERIFY(part.isModified());
}

void tst_Uploads::exitDuringUpload_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("part kept") << "keep";
    QTest::newRow("part destroyed") << "destroy";
}

// Runs this program again as a child, because what has to be checked is the state after a process
// has ended.
void tst_Uploads::exitDuringUpload()
{
    QFETCH(QString, mode);

    // A program that ends while an upload runs and another waits leaves
    // none of the user's data in its temporary folder.
    QTemporaryDir childTemp;
    QVERIFY(childTemp.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the child's temporary files to a folder of its own, where anything left behind can be
    // listed.
    env.insert(QStringLiteral("TMPDIR"), childTemp.path());
    // The jobs that never end are not leaks worth reporting here.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--exit-during-upload"), mode});
    QVERIFY(child.waitForFinished(60000));
    // The child prints this word once its upload is running. Without the check, a child that gave
    // up early would leave an empty folder and pass.
    QVERIFY2(child.readAllStandardOutput().contains("uploading"), child.readAllStandardError().constData());
    // Hidden entries are included, so a leftover whose name begins with a dot is found as well.
    QCOMPARE(QDir(childTemp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

namespace {

// The child of exitDuringUpload: saves twice to a server that never answers
// and ends the program.
int exitDuringUpload(const QString &mode)
{
    auto memory = std::make_shared<MemoryHandler>(QStringLiteral(":internet"));
    memory->holdPuts = true;
    ProtocolInfo::registerHandler(QStringLiteral("mem"), memory);
    // In the "keep" mode this is never deleted, so cleaning up cannot depend on the part's
    // destructor.
    auto *part = new TestEditor;
    SignalLog log(part);
    part->openUrl(QUrl(QStringLiteral("mem://h/doc.txt")));
    if (!QTest::qWaitFor([&log] { return log.finished(); }, 60000))
        return 1;
    part->edit("first");
    part->save();
    part->edit("second");
    part->save();
    // Ensures that the first save is really uploading and the second one waiting when the program
    // ends.
    if (!QTest::qWaitFor([&memory] { return memory->runningPuts() == 1; }, 60000))
        return 1;
    if (mode == QLatin1String("destroy"))
        delete part;
    // Qt::endl flushes, so the parent can read the word after the exit.
    QTextStream(stdout) << "uploading" << Qt::endl;
    return 0;
}

} // namespace

// Written by hand instead of using a Qt Test macro, because the child switch has to be handled
// before Qt Test sees the arguments. Returning normally from the child branch still destroys the
// application object and runs the exit handlers.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--exit-during-upload") == 0)
        return exitDuringUpload(QString::fromLocal8Bit(argv[2]));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_Uploads test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploads.moc"
