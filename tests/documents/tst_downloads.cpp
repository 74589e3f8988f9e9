/*
 * Opens documents of two in-memory protocols in a viewer part and checks the signals, the
 * temporary file and its removal. A mem URL is downloaded at once; a mapped URL is first asked for
 * a local file and downloaded only when there is none. Both handlers are registered once and
 * shared, so a test that depends on m_mapped->localDir sets it itself. Results arrive through the
 * event loop: a test opens a URL, waits for SignalLog::finished() and then compares, clearing the
 * entries before a load that follows a finished one.
 */
#include <Lintra/readonlypart.h>
#include <LintraHost/filecopyjob.h>
#include <LintraHost/jobtracker.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/protocolinfo.h>
#include <LintraHost/statjob.h>

#include "memoryhandler.h"
#include "testparts.h"

#include <QtCore/QDir>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>


using namespace Lintra;

namespace {

// Metadata with nothing but an id, which is enough here because the id becomes the start of the
// temporary file's name.
PluginMetaData metaData(const QString &pluginId)
{
    return PluginMetaData::fromJsonObject(QJsonObject(), pluginId);
}

} // namespace

// Remote documents of protocols that need no network: downloads into
// temporary files and most-local-URL lookups.
class tst_Downloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void download();
    void temporaryFileName_data();
    void temporaryFileName();
    void progressFlags_data();
    void progressFlags();
    void mimeTypeFound_data();
    void mimeTypeFound();
    void downloadFails();
    void openFileFailsAfterDownload();
    void temporaryFileGoes_data();
    void temporaryFileGoes();
    void closeAbandonsLoad();
    void mostLocalUrl_data();
    void mostLocalUrl();

private:
    QTemporaryDir m_dir;
    // Shared with the protocol registry, so a test can change a handler's fields after it has been
    // registered.
    std::shared_ptr<MemoryHandler> m_memory;
    std::shared_ptr<MemoryHandler> m_mapped;
};

void tst_Downloads::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The class decides the route: ":internet" leads straight to a download, ":local" to a
    // most-local-URL lookup first.
    m_memory = std::make_shared<MemoryHandler>(QStringLiteral(":internet"));
    m_mapped = std::make_shared<MemoryHandler>(QStringLiteral(":local"));
    ProtocolInfo::registerHandler(QStringLiteral("mem"), m_memory);
    ProtocolInfo::registerHandler(QStringLiteral("mapped"), m_mapped);
}

void tst_Downloads::cleanupTestCase()
{
    ProtocolInfo::unregisterHandler(QStringLiteral("mem"));
    ProtocolInfo::unregisterHandler(QStringLiteral("mapped"));
}

void tst_Downloads::download()
{
    const QUrl url(QStringLiteral("mem://host/dir/notes.txt"));
    TestViewer part(nullptr, metaData(QStringLiteral("viewer")));
    // Connected before openUrl(), because the first signals are sent during that call.
    SignalLog log(&part);
    QVERIFY(part.openUrl(url));
    // Both entries are there when openUrl() returns; the caption and the end of the load come
    // later, from the event loop.
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + url.toString(), QStringLiteral("started job")}));
    // lastJob is a plain pointer, so the job is examined now, before waiting lets it run to its
    // end.
    auto *job = qobject_cast<Fetch::FileCopyJob *>(log.lastJob);
    QVERIFY(job);
    QCOMPARE(job->srcUrl(), url);
    QCOMPARE(job->destUrl(), QUrl::fromLocalFile(part.localFilePath()));
    QCOMPARE(job->permissions(), 0600);
    QVERIFY(job->isFinishedNotificationHidden());
    QCOMPARE(JobWidgets::window(job), part.widget());

    WAIT_FOR(log.finished());
    // Skips the two entries already compared above.
    QCOMPARE(log.entries.mid(2), (QStringList{QLatin1String("caption ") + url.toString(), QStringLiteral("completed")}));
    QCOMPARE(part.contents, QByteArray("remote data"));
    // Only the owner may read the downloaded document.
    QCOMPARE(modeOf(part.localFilePath()), 0600);
}

void tst_Downloads::temporaryFileName_data()
{
    QTest::addColumn<QString>("pluginId");
    QTest::addColumn<QString>("url");
    // Matched against the whole file name: the plugin id, six characters chosen for uniqueness,
    // then the suffix. Patterns with [^/.] also demand that no suffix was added.
    QTest::addColumn<QString>("pattern");

    // Everything from the first dot is kept, so .tar.gz stays whole instead of shrinking to .gz.
    QTest::newRow("complete suffix") << "viewer" << "mem://h/report.tar.gz" << "viewer[^/]{6}\\.tar\\.gz";
    // A URL with a query gets no suffix, although its path ends in one.
    QTest::newRow("query") << "viewer" << "mem://h/report.tar.gz?x=1" << "viewer[^/.]{6}";
    QTest::newRow("no dot") << "viewer" << "mem://h/README" << "viewer[^/.]{6}";
    QTest::newRow("no metadata") << "" << "mem://h/a.txt" << "[^/]{6}\\.txt";
    // Slashes in the id become underscores, so ../../x/evil gives .._.._x_evil and cannot lead out
    // of the temporary directory.
    QTest::newRow("slash in plugin id") << "../../x/evil" << "mem://h/a.txt" << "\\.\\._\\.\\._x_evil[^/]{6}\\.txt";
    // %2F decodes to a slash, which a file name cannot hold; the suffix is then left out
    // altogether.
    QTest::newRow("encoded slash in name") << "viewer" << "mem://h/a.b%2F..%2F..%2Fc" << "viewer[^/.]{6}";
    QTest::newRow("encoded slash in suffix") << "viewer" << "mem://h/a.b%2F" << "viewer[^/.]{6}";
    // 300 characters exceed the 255 bytes that common file systems allow for a name, so creating
    // the file would fail with this suffix.
    QTest::newRow("overlong suffix") << "viewer" << QStringLiteral("mem://h/a.%1").arg(QString(300, QLatin1Char('s')))
                                     << "viewer[^/.]{6}";
}

void tst_Downloads::temporaryFileName()
{
    QFETCH(QString, pluginId);
    QFETCH(QString, url);
    QFETCH(QString, pattern);

    TestViewer part(nullptr, metaData(pluginId));
    SignalLog log(&part);
    QVERIFY(part.openUrl(QUrl(url)));
    const QString path = part.localFilePath();
    // The file is created when the download starts, not when it ends.
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).absolutePath(), QDir::tempPath());
    // Anchored because a plain match would accept the pattern anywhere inside a longer name.
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(QFileInfo(path).fileName()).hasMatch(),
             qPrintable(path));
    WAIT_FOR(log.finished());
    QCOMPARE(log.entries.last(), QStringLiteral("completed"));
    QCOMPARE(part.contents, QByteArray("remote data"));
}

void tst_Downloads::progressFlags_data()
{
    QTest::addColumn<bool>("progressInfo");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void tst_Downloads::progressFlags()
{
    QFETCH(bool, progressInfo);

    QStringList tracked;
    // The tracker outlives this test while the lambda writes to a local list, so the connection is
    // kept in order to cut it at the end.
    auto connection = connect(JobWidgets::tracker(), &Fetch::JobTracker::jobAdded, this,
                              [&tracked](Fetch::Job *job) { tracked.append(QLatin1String(job->metaObject()->className())); });

    TestViewer part;
    part.setProgressInfoEnabled(progressInfo);
    QCOMPARE(part.isProgressInfoEnabled(), progressInfo);
    SignalLog log(&part);
    QVERIFY(part.openUrl(QUrl(QStringLiteral("mem://h/a.txt"))));
    QVERIFY(log.lastJob);
    // The two values differ in the lowest bit alone, which is set when progress is hidden.
    QCOMPARE(int(log.lastJob->flags()), progressInfo ? 4 : 5);
    WAIT_FOR(log.finished());

    // The lookup of a ":local" protocol shows progress, or not, alike.
    tracked.clear();
    // With a directory set the lookup succeeds, so this load is served by the local file and needs
    // no download.
    m_mapped->localDir = m_dir.path();
    QFile file(m_dir.filePath(QStringLiteral("flags.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Otherwise finished() would still see the first load's "completed" and the wait would end at
    // once.
    log.entries.clear();
    QVERIFY(part.openUrl(QUrl(QStringLiteral("mapped:/flags.txt"))));
    WAIT_FOR(log.finished());
    disconnect(connection);
    QCOMPARE(tracked.contains(QLatin1String("Fetch::StatJob")), progressInfo);
}

void tst_Downloads::mimeTypeFound_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    QTest::newRow("reported") << QString() << "text/x-memory";
    QTest::newRow("given wins") << "text/x-given" << "text/x-given";
}

void tst_Downloads::mimeTypeFound()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);

    TestViewer part;
    OpenUrlArguments args;
    // An empty string stands for no type given, which leaves room for the one the protocol
    // reports.
    args.setMimeType(given);
    part.setArguments(args);
    SignalLog log(&part);
    // The name has no suffix, so the expected type cannot have been guessed from it.
    QVERIFY(part.openUrl(QUrl(QStringLiteral("mem://h/typed"))));
    WAIT_FOR(log.finished());
    QCOMPARE(part.arguments().mimeType(), expected);
}

void tst_Downloads::downloadFails()
{
    const QUrl url(QStringLiteral("mem://h/missing"));
    TestViewer part;
    SignalLog log(&part);
    // Opening succeeds although the document does not exist: the error is known only later and
    // arrives as canceled.
    QVERIFY(part.openUrl(url));
    WAIT_FOR(log.finished());
    QCOMPARE(log.entries, (QStringList{QLatin1String("urlChanged ") + url.toString(), QStringLiteral("started job"),
                                       QLatin1String("canceled The file ") + url.toString()
                                           + QLatin1String(" does not exist.")}));
    // A failed download must never reach openFile(), which would read an incomplete file.
    QCOMPARE(part.openCount, 0);
    QCOMPARE(part.url(), url);
    // The temporary file stays until the document is closed.
    const QString path = part.localFilePath();
    QVERIFY(QFile::exists(path));
    QVERIFY(part.closeUrl());
    QVERIFY(!QFile::exists(path));
}

void tst_Downloads::openFileFailsAfterDownload()
{
    TestViewer part;
    part.openResult = false;
    SignalLog log(&part);
    QVERIFY(part.openUrl(QUrl(QStringLiteral("mem://h/a.txt"))));
    WAIT_FOR(log.finished());
    // SignalLog writes the word, a space and the message, so the trailing space means an empty
    // message: openFile() only returns false and gives no reason.
    QCOMPARE(log.entries.last(), QStringLiteral("canceled "));
    QCOMPARE(part.openCount, 1);
}

void tst_Downloads::temporaryFileGoes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("closeUrl") << "close";
    QTest::newRow("next openUrl") << "open";
    QTest::newRow("destruction") << "destroy";
}

void tst_Downloads::temporaryFileGoes()
{
    QFETCH(QString, how);

    // On the heap, because one of the cases deletes the part in the middle of the test.
    auto *part = new TestViewer;
    SignalLog log(part);
    QVERIFY(part->openUrl(QUrl(QStringLiteral("mem://h/a.txt"))));
    WAIT_FOR(log.finished());
    const QString path = part->localFilePath();
    QVERIFY(QFile::exists(path));

    log.entries.clear();
    if (how == QLatin1String("close")) {
        QVERIFY(part->closeUrl());
        QCOMPARE(log.entries, QStringList{QStringLiteral("urlChanged ")});
        QVERIFY(part->url().isEmpty());
        // The path is still reported after closing although the file is gone, so a non-empty path
        // does not prove that a document is open.
        QCOMPARE(part->localFilePath(), path);
        // The type was reported by the download, not set by the caller, and must not carry over to
        // the next document.
        QVERIFY(part->arguments().mimeType().isEmpty());
    } else if (how == QLatin1String("open")) {
        QVERIFY(part->openUrl(QUrl(QStringLiteral("mem://h/b.txt"))));
        WAIT_FOR(log.finished());
        QVERIFY(part->localFilePath() != path);
    } else {
        delete part;
        // Makes the delete at the end do nothing in this case.
        part = nullptr;
        // Destruction removes the file without sending any of the logged signals, not even the
        // urlChanged that closeUrl() sends.
        QVERIFY(log.entries.isEmpty());
    }
    QVERIFY(!QFile::exists(path));
    delete part;
}

void tst_Downloads::closeAbandonsLoad()
{
    TestViewer part;
    SignalLog log(&part);
    QVERIFY(part.openUrl(QUrl(QStringLiteral("mem://h/first.txt"))));
    // Closed before the event loop has run, so the first download has started but its result has
    // not been delivered.
    QVERIFY(part.closeUrl());
    QVERIFY(part.openUrl(QUrl(QStringLiteral("mem://h/second.txt"))));
    WAIT_FOR(log.finished());
    // Give a stray result of the first download every chance to arrive.
    QTest::qWait(50);
    // Two downloads were started, but only the second may reach openFile() and report completion.
    QCOMPARE(part.openCount, 1);
    QCOMPARE(log.entries.filter(QStringLiteral("completed")).size(), 1);
    QCOMPARE(part.url(), QUrl(QStringLiteral("mem://h/second.txt")));
}

void tst_Downloads::mostLocalUrl_data()
{
    QTest::addColumn<bool>("hasLocalFile");
    QTest::newRow("maps to a local file") << true;
    QTest::newRow("no local form: download") << false;
}

void tst_Downloads::mostLocalUrl()
{
    QFETCH(bool, hasLocalFile);

    const QString path = m_dir.filePath(QStringLiteral("mapped.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("local data");
    file.close();
    // An empty localDir makes the handler fail the lookup, which leads to a download and not to an
    // error.
    m_mapped->localDir = hasLocalFile ? m_dir.path() : QString();

    // The handler joins localDir and the URL's path /mapped.txt, which gives exactly the file
    // written above.
    const QUrl url(QStringLiteral("mapped:/mapped.txt"));
    TestViewer part;
    SignalLog log(&part);
    QVERIFY(part.openUrl(url));
    // Nothing but the URL until the lookup has answered.
    QCOMPARE(log.entries, QStringList{QLatin1String("urlChanged ") + url.toString()});
    WAIT_FOR(log.finished());
    if (hasLocalFile) {
        // A local file needs no job, so started carries null, but the signals keep the same order
        // as for a download.
        QCOMPARE(log.entries.mid(1), (QStringList{QStringLiteral("started null"),
                                                  QLatin1String("caption ") + url.toString(),
                                                  QStringLiteral("completed")}));
        QCOMPARE(part.localFilePath(), path);
        QCOMPARE(part.contents, QByteArray("local data"));
        // The mapped file is the user's, not a temporary one.
        QVERIFY(part.closeUrl());
        QVERIFY(QFile::exists(path));
    } else {
        // Takes the second entry alone: once the lookup has failed, a real job is announced.
        QCOMPARE(log.entries.mid(1, 1), QStringList{QStringLiteral("started job")});
        QCOMPARE(log.entries.last(), QStringLiteral("completed"));
        QCOMPARE(part.contents, QByteArray("remote data"));
        const QString temporary = part.localFilePath();
        QVERIFY(part.closeUrl());
        // Unlike the mapped file, the downloaded copy belongs to the part and goes when the
        // document is closed.
        QVERIFY(!QFile::exists(temporary));
    }
}

// TestViewer creates a QWidget, which needs a QApplication; this macro sets one up when the
// program is built with Qt Widgets.
QTEST_MAIN(tst_Downloads)
#include "tst_downloads.moc"
