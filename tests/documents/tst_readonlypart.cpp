/*
 * Exercises how a read-only part opens, closes and streams documents, and which signals and state
 * come with that. A typical test writes a small file into the shared temporary directory, opens it
 * in a viewer from testparts.h, and compares the recorded signal entries and the part's properties
 * with exact expectations. A log or spy created after the first open sees only what follows, so
 * its position in a test is part of the test. Stream tests use a viewer that records the handler
 * calls instead of reading a file.
 */
#include <Lintra/guiactivateevent.h>
#include <Lintra/readonlypart.h>

#include "logcapture.h"
#include "testparts.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

using namespace Lintra;

namespace {

// Returns the full path, or an empty string when writing fails. An existing file of the same name
// is overwritten, so tests sharing the directory use different names.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &contents)
{
    // The leading :: picks the two-argument helper from testparts.h, not this overload.
    return ::writeFile(dir.filePath(name), contents);
}

// Accepts a stream and records what came.
class StreamViewer : public TestViewer
{
    Q_OBJECT
public:
    QStringList calls;
    // Tells the load's start and end itself, as a real part does.
    bool announce = false;

protected:
    // Returning true accepts the stream. The call is recorded before started() goes out, and the
    // null job matches a load that no job carries.
    bool handleOpenStream(const QString &mimeType) override
    {
        calls.append(QLatin1String("open ") + mimeType);
        if (announce)
            Q_EMIT started(nullptr);
        return true;
    }
    bool handleWriteStream(const QByteArray &data) override
    {
        // Latin-1 turns each byte into one character, so the entry shows the data byte for byte.
        calls.append(QLatin1String("write ") + QString::fromLatin1(data));
        return true;
    }
    bool handleCloseStream() override
    {
        calls.append(QStringLiteral("close"));
        if (announce)
            Q_EMIT completed();
        return true;
    }
};

} // namespace

// Qt Test runs initTestCase() first and then the slots in the order declared; a slot ending in
// _data supplies the rows for the test of the same name.
class tst_ReadOnlyPart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void openLocal_data();
    void openLocal();
    void sameUrlAgain();
    void invalidUrl();
    void mimeType_data();
    void mimeType();
    void closeUrl();
    void defaultOpenFile();
    void captionOnGuiActivation();
    void streams();
    void setLocalFilePathDropsTemporaryFile();
    void metaObject();

private:
    // Lives as long as the test object and removes its files with it, so paths stay usable across
    // tests.
    QTemporaryDir m_dir;
};

void tst_ReadOnlyPart::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, which could not write their files.
    QVERIFY(m_dir.isValid());
}

void tst_ReadOnlyPart::openLocal_data()
{
    QTest::addColumn<bool>("openResult");
    QTest::newRow("openFile succeeds") << true;
    QTest::newRow("openFile fails") << false;
}

void tst_ReadOnlyPart::openLocal()
{
    QFETCH(bool, openResult);
    const QString path = writeFile(m_dir, QStringLiteral("notes.txt"), "hello");
    const QUrl url = QUrl::fromLocalFile(path);

    TestViewer part;
    part.openResult = openResult;
    SignalLog log(&part);
    QCOMPARE(part.openUrl(url), openResult);

    // Both outcomes share the first two entries: the URL is announced before the load starts. Only
    // the ending differs.
    QStringList expected{QLatin1String("urlChanged ") + url.toString(), QStringLiteral("started null")};
    if (openResult)
        expected << QLatin1String("caption ") + path << QStringLiteral("completed");
    else
        expected << QStringLiteral("canceled ");
    // On failure the last entry is "canceled " with a trailing space, because the message is
    // empty.
    QCOMPARE(log.entries, expected);
    QCOMPARE(part.url(), url);
    QCOMPARE(part.localFilePath(), path);
    // Holds for both rows, since TestViewer reads the file before it returns openResult.
    QCOMPARE(part.contents, QByteArray("hello"));
    QCOMPARE(part.property("url").toUrl(), url);
}

void tst_ReadOnlyPart::sameUrlAgain()
{
    // Opening the URL already shown must load the document again, not be skipped as a no-op.
    const QUrl url = QUrl::fromLocalFile(writeFile(m_dir, QStringLiteral("again.txt"), "x"));
    TestViewer part;
    QVERIFY(part.openUrl(url));
    SignalLog log(&part);
    // Closing on behalf of the open keeps the URL: no empty URL in between.
    QVERIFY(part.openUrl(url));
    // An urlChanged entry for an empty URL would come first here if the implicit close cleared it.
    QCOMPARE(log.entries.first(), QStringLiteral("started null"));
    QCOMPARE(part.openCount, 2);
}

void tst_ReadOnlyPart::invalidUrl()
{
    const QUrl url = QUrl::fromLocalFile(writeFile(m_dir, QStringLiteral("kept.txt"), "x"));
    TestViewer part;
    QVERIFY(part.openUrl(url));
    SignalLog log(&part);
    // The unclosed bracket of the IPv6 host makes this URL invalid. It must be refused before the
    // current document is closed, so no signal comes and the old URL stays.
    QVERIFY(!part.openUrl(QUrl(QStringLiteral("http://[::1"))));
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(part.url(), url);
}

void tst_ReadOnlyPart::mimeType_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected");
    // The type left in the arguments after a second file of unknown type is opened: empty after a
    // detected type, "text/x-special" after a given one.
    QTest::addColumn<QString>("nextDocument");

    QTest::newRow("detected") << QString() << "a.txt" << "text/plain" << QString();
    QTest::newRow("given wins") << "text/x-special" << "b.txt" << "text/x-special" << "text/x-special";
    QTest::newRow("unknown stays empty") << QString() << "c.zzqqunknown" << QString() << QString();
}

void tst_ReadOnlyPart::mimeType()
{
    QFETCH(QString, given);
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    QFETCH(QString, nextDocument);

    TestViewer part;
    OpenUrlArguments args;
    args.setMimeType(given);
    part.setArguments(args);
    // Binary contents, so that only the name can tell the type.
    const QByteArray binary("\x01\x02\x00\xff", 4);
    QVERIFY(part.openUrl(QUrl::fromLocalFile(writeFile(m_dir, fileName, binary))));
    QCOMPARE(part.arguments().mimeType(), expected);

    // A detected type goes with its document; a given one stays for the next.
    QVERIFY(part.openUrl(QUrl::fromLocalFile(writeFile(m_dir, QStringLiteral("d.zzqqunknown"), binary))));
    QCOMPARE(part.arguments().mimeType(), nextDocument);
}

void tst_ReadOnlyPart::closeUrl()
{
    const QString path = writeFile(m_dir, QStringLiteral("close.txt"), "x");
    TestViewer part;
    OpenUrlArguments args;
    args.setReload(true);
    part.setArguments(args);
    QVERIFY(part.openUrl(QUrl::fromLocalFile(path)));
    QVERIFY(part.arguments().reload());

    SignalLog log(&part);
    QVERIFY(part.closeUrl());
    // The single entry ends in a space because the new URL is empty.
    QCOMPARE(log.entries, QStringList{QStringLiteral("urlChanged ")});
    QVERIFY(part.url().isEmpty());
    QVERIFY(!part.arguments().reload());
    QVERIFY(part.arguments().mimeType().isEmpty());
    QCOMPARE(part.localFilePath(), path);
    // The user's file is not the part's to delete.
    QVERIFY(QFile::exists(path));

    log.entries.clear();
    // Closing with nothing open still succeeds, but announces nothing.
    QVERIFY(part.closeUrl());
    QVERIFY(log.entries.isEmpty());
}

void tst_ReadOnlyPart::defaultOpenFile()
{
    LogCapture capture;
    ReadOnlyPart part;
    QSignalSpy canceled(&part, &ReadOnlyPart::canceled);
    QVERIFY(!part.openUrl(QUrl::fromLocalFile(writeFile(m_dir, QStringLiteral("plain.txt"), "x"))));
    QCOMPARE(capture.warnings(),
             QStringList{QStringLiteral("Default implementation of ReadOnlyPart::openFile called! "
                                        "Lintra::ReadOnlyPart should reimplement either openUrl or openFile.")});
    QCOMPARE(canceled.count(), 1);
}

void tst_ReadOnlyPart::captionOnGuiActivation()
{
    TestViewer part;
    QSignalSpy captions(&part, &Part::setWindowCaption);
    GUIActivateEvent on(true);
    GUIActivateEvent off(false);
    QCoreApplication::sendEvent(&part, &on);
    QCoreApplication::sendEvent(&part, &off);
    // sendEvent() delivers before it returns, so both events have been handled: activation gave
    // one caption, empty as there is no document, and deactivation gave none.
    QCOMPARE(captions.count(), 1);
    QCOMPARE(captions.at(0).at(0).toString(), QString());

    const QString path = writeFile(m_dir, QStringLiteral("caption.txt"), "x");
    QVERIFY(part.openUrl(QUrl::fromLocalFile(path)));
    // Opening emits a caption of its own, which must not be counted with the one from activation.
    captions.clear();
    QCoreApplication::sendEvent(&part, &on);
    QCOMPARE(captions.count(), 1);
    QCOMPARE(captions.at(0).at(0).toString(), path);
}

void tst_ReadOnlyPart::streams()
{
    const QUrl first = QUrl::fromLocalFile(writeFile(m_dir, QStringLiteral("first.txt"), "x"));
    const QUrl streamed(QStringLiteral("http://example.invalid/streamed.html"));

    // The base class refuses, but only after closing and taking the new URL.
    TestViewer plain;
    QVERIFY(plain.openUrl(first));
    SignalLog log(&plain);
    QVERIFY(!plain.openStream(QStringLiteral("text/html"), streamed));
    QCOMPARE(log.entries,
             (QStringList{QStringLiteral("urlChanged "), QLatin1String("urlChanged ") + streamed.toString()}));
    QCOMPARE(plain.url(), streamed);
    // After a refused open, writing and closing are refused too.
    QVERIFY(!plain.writeStream("data"));
    QVERIFY(!plain.closeStream());

    StreamViewer viewer;
    OpenUrlArguments args;
    args.setXOffset(7);
    viewer.setArguments(args);
    QVERIFY(viewer.openStream(QStringLiteral("text/html"), streamed));
    QVERIFY(viewer.writeStream("abc"));
    QVERIFY(viewer.closeStream());
    QCOMPARE(viewer.calls,
             (QStringList{QStringLiteral("open text/html"), QStringLiteral("write abc"), QStringLiteral("close")}));
    // Arguments set beforehand survive the stream, while the type passed to openStream() reaches
    // the handler without being stored in them.
    QCOMPARE(viewer.arguments().xOffset(), 7);
    QVERIFY(viewer.arguments().mimeType().isEmpty());

    // Its state is what it says: loading when it starts, loaded when it ends.
    StreamViewer announcing;
    announcing.announce = true;
    QList<ReadOnlyPart::LoadState> seen;
    // The lambdas run inside the emission, so they capture the state at that very moment rather
    // than after the call.
    connect(&announcing, &ReadOnlyPart::started, this, [&] { seen.append(announcing.loadState()); });
    connect(&announcing, &ReadOnlyPart::completed, this, [&] { seen.append(announcing.loadState()); });
    QVERIFY(announcing.openStream(QStringLiteral("text/html"), streamed));
    QVERIFY(announcing.writeStream("abc"));
    QVERIFY(announcing.closeStream());
    QCOMPARE(seen, (QList<ReadOnlyPart::LoadState>{ReadOnlyPart::LoadState::Loading, ReadOnlyPart::LoadState::Loaded}));
    QCOMPARE(announcing.loadState(), ReadOnlyPart::LoadState::Loaded);
}

void tst_ReadOnlyPart::setLocalFilePathDropsTemporaryFile()
{
    // A subclass that points the part at its own file after a download: the
    // part's temporary file goes, and the subclass's file is never deleted.
    const QString own = writeFile(m_dir, QStringLiteral("own.txt"), "mine");
    TestViewer part;
    part.openResult = false;
    part.openUrl(QUrl(QStringLiteral("http://127.0.0.1:1/remote.txt")));
    const QString temporary = part.localFilePath();
    // Nothing waits for the download: the temporary file must exist as soon as openUrl() returns.
    QVERIFY(QFile::exists(temporary));
    part.setLocalFilePath(own);
    QVERIFY(!QFile::exists(temporary));
    QVERIFY(part.closeUrl());
    QVERIFY(QFile::exists(own));
}

void tst_ReadOnlyPart::metaObject()
{
    const QMetaObject *mo = &ReadOnlyPart::staticMetaObject;
    QCOMPARE(mo->superClass(), &Part::staticMetaObject);
    // If the property were missing, the index would be -1 and the resulting invalid property would
    // fail the isReadable() check.
    const QMetaProperty url = mo->property(mo->indexOfProperty("url"));
    QVERIFY(url.isReadable());
    QVERIFY(!url.isWritable());
    QVERIFY(!url.hasNotifySignal());
    // The pointer types go by name once a part exists.
    ReadOnlyPart part;
    // These lookups need normalized signatures, so a const reference parameter is written as the
    // plain type; -1 means not found.
    QVERIFY(mo->indexOfSignal("started(Fetch::Job*)") >= 0);
    QVERIFY(mo->indexOfSignal("canceled(QString)") >= 0);
    QVERIFY(mo->indexOfSlot("openUrl(QUrl)") >= 0);
    QVERIFY(QMetaType::fromName("Fetch::Job*").isValid());
    QVERIFY(QMetaType::fromName("Lintra::ReadOnlyPart*").isValid());
}

// Creates the application object before the tests run; the viewers construct a QWidget, which
// cannot exist without one.
QTEST_MAIN(tst_ReadOnlyPart)
#include "tst_readonlypart.moc"
