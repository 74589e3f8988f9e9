/*
 * Takes documents through loading, editing, saving and closing over HTTP and checks the exact
 * sequence of signals a part sends on the way. An nginx fixture, shared by the tests, offers
 * locations that accept, refuse or fail requests; a ScriptedPutServer supplies broken connections,
 * stalls and late commits. Opening and saving remotely only start a transfer, so a test first
 * checks the call's return value and then waits for the log or for waitSaveComplete() to learn the
 * outcome. After a failure the tests look at both sides: the server keeps its copy and the part
 * keeps the edit.
 */
#include <Lintra/readwritepart.h>

#include <LintraHost/transfersettings.h>

#include "nginxfixture.h"
#include "scriptedputserver.h"
#include "testparts.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

using namespace Lintra;

// Documents on a real web server: downloads from plain locations, uploads to
// a WebDAV location, and a location that refuses uploads.
class tst_RemoteDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void openHttp_data();
    void openHttp();
    void notFound();
    void saveToWebDav();
    void saveAsToWebDav();
    void uploadRefused();
    void saveAsRefused();
    void partDestroyedBeforeUploadEnds();
    // The rows added here are the ways an upload can fail; the test of the same name runs once for
    // each.
    void failedSaveKeepsDocument_data();
    void failedSaveKeepsDocument();
    void deniedDownloadIsNotSaved();
    void slowServerEndsWithLastSave();

private:
    bool openAndEdit(TestEditor *part, const QUrl &url);

    // One server for the whole run, started in initTestCase(); the tests avoid each other by file
    // name.
    NginxFixture m_nginx;
    QTemporaryDir m_dir;
};

void tst_RemoteDocuments::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
}

// Loads the document and leaves "edited on the client" as unsaved text. It returns true only if
// the last signal was "completed"; the edit is made even after a cancelled load, so the result
// must be checked.
bool tst_RemoteDocuments::openAndEdit(TestEditor *part, const QUrl &url)
{
    SignalLog log(part);
    if (!part->openUrl(url) || !QTest::qWaitFor([&log] { return log.finished(); }, 60000))
        return false;
    part->edit("edited on the client");
    return log.entries.last() == QLatin1String("completed");
}

// The rows differ only in how the part ends, since the temporary file has to go away in both
// cases.
void tst_RemoteDocuments::openHttp_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("then closed") << false;
    QTest::newRow("then destroyed") << true;
}

void tst_RemoteDocuments::openHttp()
{
    QFETCH(bool, destroy);
    QVERIFY(m_nginx.writeFile(QStringLiteral("served.txt"), "served text"));
    const QUrl url = m_nginx.url(NginxFixture::Plain, QStringLiteral("served.txt"));

    // Allocated on the heap because the test deletes the part itself and then looks at what is
    // left. The name "remoteviewer" in the metadata returns below as the start of the temporary
    // file's name.
    auto *part = new TestViewer(nullptr, PluginMetaData::fromJsonObject(QJsonObject(), QStringLiteral("remoteviewer")));
    SignalLog log(part);
    QVERIFY(part->openUrl(url));
    // No event loop has run since openUrl(), so just the start of the job can be logged here.
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + url.toString(), QStringLiteral("started job")}));
    QVERIFY(log.lastJob);
    WAIT_FOR(log.finished());
    // Skips the two entries compared above and leaves those that came with the end of the
    // download.
    QCOMPARE(log.entries.mid(2), (QStringList{QLatin1String("caption ") + url.toString(), QStringLiteral("completed")}));
    QCOMPARE(part->contents, QByteArray("served text"));
    QCOMPARE(part->arguments().mimeType(), QStringLiteral("text/plain"));

    // Read now, because the path is needed after the part has been closed or deleted.
    const QString temporary = part->localFilePath();
    const QFileInfo info(temporary);
    QCOMPARE(info.absolutePath(), QDir::tempPath());
    QVERIFY(info.fileName().startsWith(QLatin1String("remoteviewer")));
    QVERIFY(info.fileName().endsWith(QLatin1String(".txt")));
    // 12 characters of "remoteviewer", 6 variable ones and 4 for ".txt" make 22. Keeping the
    // suffix of the address is part of the rule.
    QCOMPARE(info.fileName().size(), int(qstrlen("remoteviewer") + 6 + 4));

    log.entries.clear();
    if (destroy) {
        delete part;
        // The log outlives the part, so it would show signals sent during destruction; there must
        // be none.
        QVERIFY(log.entries.isEmpty());
    } else {
        QVERIFY(part->closeUrl());
        // Closing reports an empty address, hence the entry that ends after the space.
        QCOMPARE(log.entries, QStringList{QStringLiteral("urlChanged ")});
        delete part;
    }
    QVERIFY(!QFile::exists(temporary));
}

void tst_RemoteDocuments::notFound()
{
    const QUrl url = m_nginx.url(NginxFixture::Plain, QStringLiteral("missing.txt"));
    TestViewer part;
    SignalLog log(&part);
    // The call succeeds although the document does not exist: it only starts the download, and the
    // 404 arrives later as "canceled".
    QVERIFY(part.openUrl(url));
    WAIT_FOR(log.finished());
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + url.toString(), QStringLiteral("started job"),
                                       QLatin1String("canceled The server answered 404 Not Found for ")
                                           + url.toString() + QLatin1Char('.')}));
    // The part must not be given the server's error page as if it were the document.
    QCOMPARE(part.openCount, 0);
    // The failed address stays with the part until it is closed.
    QCOMPARE(part.url(), url);
    const QString temporary = part.localFilePath();
    QVERIFY(part.closeUrl());
    QVERIFY(!QFile::exists(temporary));
}

void tst_RemoteDocuments::saveToWebDav()
{
    QVERIFY(m_nginx.writeFile(QStringLiteral("dav-doc.txt"), "on the server"));
    TestEditor part;
    QVERIFY(openAndEdit(&part, m_nginx.url(NginxFixture::WebDav, QStringLiteral("dav-doc.txt"))));
    QCOMPARE(part.text, QByteArray("edited on the client"));
    // Replaces the text after edit() has marked the part as modified, so the upload must carry
    // what the part holds when save() is called.
    part.text = "saved from the client";
    // Created after loading, so it records the signals of the save alone.
    SignalLog log(&part);
    QVERIFY(part.save());
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(log.entries, QStringList{QStringLiteral("completed")});
    QCOMPARE(m_nginx.readFile(QStringLiteral("dav-doc.txt")), QByteArray("saved from the client"));
    QVERIFY(!part.isModified());
}

void tst_RemoteDocuments::saveAsToWebDav()
{
    const QString original = writeFile(m_dir.filePath(QStringLiteral("local.txt")), "local text");
    // No step of this test creates the folder "new"; the upload has to succeed all the same.
    const QUrl target = m_nginx.url(NginxFixture::WebDav, QStringLiteral("new/uploaded.txt"));
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(original)));
    part.edit("uploaded text");
    SignalLog log(&part);
    QVERIFY(part.saveAs(target));
    QVERIFY(part.waitSaveComplete());
    // The part takes on the new address and caption before the save is reported as complete. The
    // refused case in saveAsRefused() depends on this order being undone.
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + target.toString(),
                                       QLatin1String("caption ") + target.toString(), QStringLiteral("completed")}));
    QCOMPARE(m_nginx.readFile(QStringLiteral("new/uploaded.txt")), QByteArray("uploaded text"));
    QCOMPARE(part.url(), target);
    // Save As must leave the document it started from as it was.
    QCOMPARE(readFile(original), QByteArray("local text"));
}

// The plain location serves the document but answers an upload with 405, so loading works and only
// saving fails.
void tst_RemoteDocuments::uploadRefused()
{
    QVERIFY(m_nginx.writeFile(QStringLiteral("readonly.txt"), "as served"));
    const QUrl url = m_nginx.url(NginxFixture::Plain, QStringLiteral("readonly.txt"));
    TestEditor part;
    QVERIFY(openAndEdit(&part, url));
    SignalLog log(&part);
    // True means that the upload was started; the refusal shows in the next line.
    QVERIFY(part.save());
    QVERIFY(!part.waitSaveComplete());
    QCOMPARE(log.entries, QStringList{QLatin1String("canceled The server answered 405 Not Allowed for ")
                                      + url.toString() + QLatin1Char('.')});
    QVERIFY(part.isModified());
    QCOMPARE(m_nginx.readFile(QStringLiteral("readonly.txt")), QByteArray("as served"));
    // The edited text is still in the part's file, ready for the next try.
    QCOMPARE(readFile(part.localFilePath()), QByteArray("edited on the client"));
}

// A Save As that the server refuses must put the part back to the local document with the edit
// still unsaved.
void tst_RemoteDocuments::saveAsRefused()
{
    const QString original = writeFile(m_dir.filePath(QStringLiteral("mine.txt")), "my text");
    const QUrl url = QUrl::fromLocalFile(original);
    const QUrl target = m_nginx.url(NginxFixture::Plain, QStringLiteral("refused.txt"));
    TestEditor part;
    QVERIFY(part.openUrl(url));
    part.edit("my edited text");
    SignalLog log(&part);
    QVERIFY(part.saveAs(target));
    QVERIFY(!part.waitSaveComplete());
    // Both steps show in the log: first address and caption of the target, then those of the
    // original, and the error last. The caption of a local file is its path, not a file URL.
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + target.toString(),
                                       QLatin1String("caption ") + target.toString(),
                                       QLatin1String("urlChanged ") + url.toString(),
                                       QLatin1String("caption ") + original,
                                       QLatin1String("canceled The server answered 405 Not Allowed for ")
                                           + target.toString() + QLatin1Char('.')}));
    QCOMPARE(part.url(), url);
    // The part must work on the user's own file again and not on a temporary one made for the
    // upload.
    QCOMPARE(part.localFilePath(), original);
    QVERIFY(part.isModified());

    // The user's document survives closing, and saving goes back to it.
    QVERIFY(part.save());
    // Read without waiting: a save to a local file is done when save() returns.
    QCOMPARE(readFile(original), QByteArray("my edited text"));
    QVERIFY(part.closeUrl());
    // Closing removes the temporary files of remote documents, as openHttp() checks, but must not
    // remove a file that belongs to the user.
    QVERIFY(QFile::exists(original));
}

void tst_RemoteDocuments::partDestroyedBeforeUploadEnds()
{
    QVERIFY(m_nginx.writeFile(QStringLiteral("outlive.txt"), "old"));
    auto *part = new TestEditor;
    QVERIFY(openAndEdit(part, m_nginx.url(NginxFixture::WebDav, QStringLiteral("outlive.txt"))));
    QVERIFY(part->save());
    // Deleted without waiting for the save, so the upload has to go on without the part that
    // started it.
    delete part;
    // Waiting runs the event loop, which lets the transfer finish; the text arrives only if
    // destroying the part did not stop it.
    WAIT_FOR(m_nginx.readFile(QStringLiteral("outlive.txt")) == "edited on the client");
}

// Each row uses one of the two servers. A script of -1 selects nginx and the given location;
// otherwise the script selects the behaviour and the location of 0 is not used. In the text, %1 is
// replaced by the document's address.
void tst_RemoteDocuments::failedSaveKeepsDocument_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<int>("script");
    QTest::addColumn<QString>("text");

    const int nginx = -1;
    QTest::newRow("403") << int(NginxFixture::Put403) << nginx << "The server answered 403 Forbidden for %1.";
    QTest::newRow("404") << int(NginxFixture::Put404) << nginx << "The server answered 404 Not Found for %1.";
    QTest::newRow("409") << int(NginxFixture::Put409) << nginx << "The server answered 409 Conflict for %1.";
    // This status has wording of its own instead of the "server answered" sentence used for the
    // other ones.
    QTest::newRow("412") << int(NginxFixture::Put412) << nginx << "The server did not replace %1: it was changed or created by someone else in the meantime.";
    QTest::newRow("507") << int(NginxFixture::Put507) << nginx << "The server answered 507 Insufficient Storage for %1.";
    QTest::newRow("connection cut in the body") << 0 << int(ScriptedPutServer::CutMidBody)
                                                << "The server of %1 closed the connection unexpectedly.";
    // The "1 seconds" comes from the stall timeout of 1000 that the test sets.
    QTest::newRow("server stalls") << 0 << int(ScriptedPutServer::Stall)
                                   << "The server of %1 sent no data for 1 seconds; the transfer was stopped.";
}

void tst_RemoteDocuments::failedSaveKeepsDocument()
{
    QFETCH(int, location);
    QFETCH(int, script);
    QFETCH(QString, text);

    // The server keeps its copy, the user is told why, and the edit is
    // neither lost nor counted as saved.
    std::unique_ptr<ScriptedPutServer> server;
    QUrl url;
    // Gives each row its own file: "server stalls" becomes "fault-server-stalls.txt".
    const QString name = QStringLiteral("fault-%1.txt").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    if (script < 0) {
        QVERIFY(m_nginx.writeFile(name, "as served"));
        url = m_nginx.url(NginxFixture::Location(location), name);
    } else {
        server = std::make_unique<ScriptedPutServer>(ScriptedPutServer::Behaviour(script));
        QVERIFY(server->listen());
        url = server->url(name);
    }
    // The timeout is a setting of the whole process, so the old value is kept for the tests that
    // follow.
    const int stallTimeout = Fetch::TransferSettings::stallTimeout();
    Fetch::TransferSettings::setStallTimeout(1000);
    // A guard is needed because a failing check returns from the function early, and the old value
    // must come back then too.
    auto restore = qScopeGuard([stallTimeout] { Fetch::TransferSettings::setStallTimeout(stallTimeout); });

    TestEditor part;
    // Loading has to work in each row; only the upload is meant to fail.
    QVERIFY(openAndEdit(&part, url));
    SignalLog log(&part);
    QVERIFY(part.save());
    QVERIFY(!part.waitSaveComplete());
    // One entry in total: the error is reported once, and no "completed" comes with it.
    QCOMPARE(log.entries, QStringList{QLatin1String("canceled ") + text.arg(url.toString())});
    QVERIFY(part.isModified());
    QCOMPARE(readFile(part.localFilePath()), QByteArray("edited on the client"));
    // The scripted server starts without a committed text, so null shows that it took no upload;
    // nginx is asked for the file itself.
    if (server)
        QVERIFY(server->committed.isNull());
    else
        QCOMPARE(m_nginx.readFile(name), QByteArray("as served"));
}

void tst_RemoteDocuments::deniedDownloadIsNotSaved()
{
    // The location would take a PUT: saving what was never loaded would
    // empty the server's copy.
    QVERIFY(m_nginx.writeFile(QStringLiteral("denied.txt"), "server copy"));
    const QUrl url = m_nginx.url(NginxFixture::GetDenied, QStringLiteral("denied.txt"));
    TestEditor part;
    SignalLog log(&part);
    QVERIFY(part.openUrl(url));
    WAIT_FOR(log.finished());
    QCOMPARE(log.entries.last(), QLatin1String("canceled The server answered 403 Forbidden for ") + url.toString()
                                     + QLatin1Char('.'));
    // Only the signals of the save attempt shall be compared next.
    log.entries.clear();
    // Unlike a refused upload, which starts and fails later, this save is turned down at once,
    // before a transfer begins.
    QVERIFY(!part.save());
    QCOMPARE(log.entries, QStringList{QLatin1String("canceled ") + url.toString()
                                      + QLatin1String(" was not loaded, so there is nothing to save.")});
    QVERIFY(!part.waitSaveComplete());
    // There is no signal to wait for when nothing should happen; the pause gives an upload sent by
    // mistake time to reach the server before its copy is read.
    QTest::qWait(100);
    QCOMPARE(m_nginx.readFile(QStringLiteral("denied.txt")), QByteArray("server copy"));
}

void tst_RemoteDocuments::slowServerEndsWithLastSave()
{
    // The server commits the first body late, also after the client gave up
    // on it: a second upload sent meanwhile would be overwritten by it.
    ScriptedPutServer server(ScriptedPutServer::CommitFirstLate);
    QVERIFY(server.listen());
    const QUrl url = server.url(QStringLiteral("slow.txt"));
    const QString original = writeFile(m_dir.filePath(QStringLiteral("slow.txt")), "local");
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(original)));
    part.edit("first save");
    SignalLog log(&part);
    QVERIFY(part.saveAs(url));
    // Waits until the server has the whole first body but may not have committed it yet, which is
    // the moment when a second save could overtake the first.
    WAIT_FOR(server.bodiesReceived == 1);
    part.edit("second save");
    QVERIFY(part.save());
    // One wait covers both saves, as the second is made while the first is still under way.
    QVERIFY(part.waitSaveComplete());
    // Both bodies must have arrived and no commit may be left, or a late one could still change
    // the text after the comparison.
    WAIT_FOR(server.commitsPending == 0 && server.bodiesReceived == 2);
    QCOMPARE(server.committed, QByteArray("second save"));
    QVERIFY(!server.overlapped);
    // Two saves give a single "completed": the end of the first is not announced, because a newer
    // text was already waiting.
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + url.toString(),
                                       QLatin1String("caption ") + url.toString(), QStringLiteral("completed")}));
    QVERIFY(!part.isModified());
}

// Provides the application object and event loop on which the transfers and waits depend.
QTEST_MAIN(tst_RemoteDocuments)
#include "tst_remotedocuments.moc"
