/*
 * Runs listing and change jobs against a FakeDavServer in the same process and checks the outcome,
 * the requests it recorded and the tree left behind. Each test builds its server before the job,
 * since the constructor puts it in place as the transport. run() turns a job into an error code
 * and text by working the event loop; listsInPieces() connects to its job directly because it also
 * has to watch the batches. The _data() methods supply the rows for the tests of the same name.
 */
#include "fakedavserver.h"

#include <LintraHost/davjob.h>
#include <LintraHost/listjob.h>

#include <QtTest/QtTest>

namespace {

// Runs a job to its result; the error code and text.
QPair<int, QString> run(Fetch::Job *job)
{
    // -1 stands for no result yet, and is what the caller gets after five seconds without one; the
    // loop relies on real codes not being negative.
    QPair<int, QString> outcome{-1, QString()};
    QObject::connect(job, &Fetch::Job::result, [&](Fetch::Job *j) { outcome = {j->error(), j->errorText()}; });
    QDeadlineTimer deadline(5000);
    while (outcome.first < 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return outcome;
}

} // namespace

class tst_DavJobs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsInPieces();
    void listingFailures_data();
    void listingFailures();
    void changes_data();
    void changes();
};

void tst_DavJobs::listsInPieces()
{
    FakeDavServer server;
    server.addFolder("/dav/sub/");
    for (int i = 0; i < 50; ++i)
        server.addFile(QStringLiteral("/dav/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x", "text/plain");
    server.addFile("/dav/a b#.pdf", "%PDF");

    // The URL lacks the final slash, has the webdav scheme and names a user; the fake server looks
    // at the path alone.
    Fetch::ListJob *job = Fetch::listFolder(QUrl("webdav://bob@127.0.0.1:1/dav"));
    FileItemList items;
    int batches = 0;
    bool resultSeen = false;
    connect(job, &Fetch::ListJob::entries, this, [&](Fetch::ListJob *, const FileItemList &batch) {
        QVERIFY(!resultSeen);
        items += batch;
        ++batches;
    });
    connect(job, &Fetch::Job::result, this, [&](Fetch::Job *j) {
        resultSeen = true;
        QCOMPARE(j->error(), 0);
        QVERIFY(static_cast<Fetch::ListJob *>(j)->folderItem().isDir());
    });
    QTRY_VERIFY(resultSeen);
    // 50 text files, the subfolder and the PDF. The folder itself is in the server's answer too
    // but must come out as folderItem(), not as an entry.
    QCOMPARE(items.size(), 52);
    // The answer comes in 97-byte pieces, so a job that held its entries back for one batch at the
    // end would fail here.
    QVERIFY2(batches > 5, "entries arrive while the answer is still coming");

    const Fetch::Detail::WebRequest &request = server.requests.first();
    QCOMPARE(request.method, QByteArray("PROPFIND"));
    QCOMPARE(request.url, QUrl("http://bob@127.0.0.1:1/dav/"));
    QCOMPARE(FakeDavServer::header(request, "Depth"), QByteArray("1"));
    for (const char *prop : {"resourcetype", "getcontentlength", "getlastmodified", "getcontenttype", "getetag",
                             "displayname", "lockdiscovery"})
        QVERIFY2(request.body.contains(QByteArray("<D:") + prop + "/>"), prop);

    const FileItem pdf = items.findByName("a b#.pdf");
    QVERIFY(!pdf.isNull());
    // The server's href holds only a path, so scheme, user, host and port must come from the URL
    // asked for.
    QCOMPARE(pdf.url(), QUrl("webdav://bob@127.0.0.1:1/dav/a%20b%23.pdf"));
    // The server gave no type for this file, so the name is left to tell it.
    QCOMPARE(pdf.mimeType(), QString("application/pdf"));
    QCOMPARE(pdf.size(), 4);
    QVERIFY(!pdf.entityTag().isEmpty());
    QVERIFY(items.findByName("sub").isDir());
    QCOMPARE(items.findByName("f07.txt").mimeType(), QString("text/plain"));
}

void tst_DavJobs::listingFailures_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("listing");
    QTest::addColumn<int>("error");
    // An empty text means that the message is not compared.
    QTest::addColumn<QString>("text");
    QTest::newRow("nginx") << "http://127.0.0.1:1/dav/" << false << int(Fetch::ErrorUnsupportedAction)
                           << "The server of http://127.0.0.1:1/dav/ does not list folders (it answered 405 Method "
                              "Not Allowed to a listing request).";
    QTest::newRow("missing") << "http://127.0.0.1:1/dav/nothing/" << true << int(Fetch::ErrorDoesNotExist)
                             << "The folder http://127.0.0.1:1/dav/nothing/ does not exist on the server.";
    QTest::newRow("file-scheme") << "file:///tmp/" << true << int(Fetch::ErrorUnsupportedProtocol) << "";
}

void tst_DavJobs::listingFailures()
{
    QFETCH(QString, url);
    QFETCH(bool, listing);
    QFETCH(int, error);
    QFETCH(QString, text);
    FakeDavServer server;
    server.listing = listing;
    const auto outcome = run(Fetch::listFolder(QUrl(url)));
    QCOMPARE(outcome.first, error);
    if (!text.isEmpty())
        QCOMPARE(outcome.second, text);
}

void tst_DavJobs::changes_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("error");
    // Every path on the server afterwards, sorted as QMap sorts its keys. The text column is a
    // part of the message, and an empty one fits any.
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("text");
    // The tree that changes() sets up; the rows that expect an error use it to show that nothing
    // moved.
    const QStringList start{"/dav/", "/dav/a.txt", "/dav/b.txt", "/dav/sub/", "/dav/sub/c.txt"};
    QTest::newRow("mkdir") << "mkdir" << "/dav/new" << "" << 0
                           << QStringList{"/dav/", "/dav/a.txt", "/dav/b.txt", "/dav/new/", "/dav/sub/",
                                          "/dav/sub/c.txt"}
                           << "";
    QTest::newRow("mkdir-existing") << "mkdir" << "/dav/sub/" << "" << int(Fetch::ErrorAlreadyExists) << start
                                    << "already exists";
    // "/dav/x/" is absent, so the server answers 409 and creates neither folder.
    QTest::newRow("mkdir-no-parent") << "mkdir" << "/dav/x/y/" << "" << int(Fetch::ErrorHttpStatus) << start
                                     << "does not exist";
    QTest::newRow("rename") << "rename" << "/dav/a.txt" << "/dav/z.txt" << 0
                            << QStringList{"/dav/", "/dav/b.txt", "/dav/sub/", "/dav/sub/c.txt", "/dav/z.txt"} << "";
    // An existing name is an error, never a replacement.
    QTest::newRow("rename-onto-existing") << "rename" << "/dav/a.txt" << "/dav/b.txt" << int(Fetch::ErrorAlreadyExists)
                                          << start << "b.txt";
    QTest::newRow("rename-other-server") << "rename" << "/dav/a.txt" << "http://other.example/dav/a.txt"
                                         << int(Fetch::ErrorUnsupportedAction) << start << "its own server";
    // The file inside goes with its folder.
    QTest::newRow("delete-folder") << "delete" << "/dav/sub/" << "" << 0
                                   << QStringList{"/dav/", "/dav/a.txt", "/dav/b.txt"} << "";
    QTest::newRow("delete-missing") << "delete" << "/dav/gone" << "" << int(Fetch::ErrorDoesNotExist) << start
                                    << "Not Found";
    QTest::newRow("delete-locked") << "delete-locked" << "/dav/a.txt" << "" << int(Fetch::ErrorHttpStatus) << start
                                   << "locked on the server";
}

void tst_DavJobs::changes()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(QString, target);
    QFETCH(int, error);
    QFETCH(QStringList, after);
    QFETCH(QString, text);
    FakeDavServer server;
    server.addFile("/dav/a.txt", "a");
    server.addFile("/dav/b.txt", "b");
    server.addFolder("/dav/sub/");
    server.addFile("/dav/sub/c.txt", "c");
    // A path is resolved against this base, while the full URL of the other server replaces it
    // whole, so both kinds of target fit in one column.
    const QUrl base("http://127.0.0.1:1/");
    const QUrl url = base.resolved(QUrl(path));
    Fetch::Job *job = nullptr;
    if (operation == "mkdir")
        job = Fetch::mkdir(url);
    else if (operation == "rename")
        job = Fetch::rename(url, base.resolved(QUrl(target)));
    else if (operation == "delete")
        job = Fetch::del(url);
    else {
        // A lock held by someone else: a DELETE without its token gets 423. The 60 seconds outlast
        // the five that run() waits.
        server.locks.insert(path, {"opaquelocktoken:1", "Carol", QDateTime::currentDateTimeUtc().addSecs(60)});
        job = Fetch::del(url);
    }
    const auto outcome = run(job);
    QCOMPARE(outcome.first, error);
    QVERIFY2(outcome.second.contains(text), qPrintable(outcome.second));
    QCOMPARE(server.nodes.keys(), after);
    // The refused move to another server is left out, as last() needs a recorded request to look
    // at.
    if (operation == "rename" && error != int(Fetch::ErrorUnsupportedAction))
        QCOMPARE(FakeDavServer::header(server.requests.last(), "Overwrite"), QByteArray("F"));
}

QTEST_GUILESS_MAIN(tst_DavJobs)
#include "tst_davjobs.moc"
