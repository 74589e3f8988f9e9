/*
 * Checks FileItem against a real file, a folder, links and a path that does not exist, and against
 * remote URLs, where the item has just the URL and what the caller passes in. initTestCase()
 * creates one file with known size, permissions and time; the tests share it and compare with
 * those numbers, so none may change it. The last part covers lists of items and their way through
 * QVariant and a queued signal.
 */
#include <LintraHost/fileitem.h>
#include <LintraHost/fileitemlist.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Carries file items through a queued connection, which copies them through their meta-types.
class Emitter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void items(const FileItemList &items, const FileItem &first);
};

} // namespace

class tst_FileItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void localFile();
    void localDirectoryAndLink();
    void missingLocalPath();
    void remoteUrl();
    void copiesAreIndependent();
    void listLookups();
    void metaTypes();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void tst_FileItem::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("notes.txt"));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("twelve bytes");
    file.close();
    // Set explicitly because the permissions of a newly created file depend on the umask. The time
    // is set last: writing to the file would replace it.
    QVERIFY(::chmod(QFile::encodeName(m_file).constData(), 0640) == 0);
    struct utimbuf times = {1600000000, 1600000000};
    QVERIFY(::utime(QFile::encodeName(m_file).constData(), &times) == 0);
}

void tst_FileItem::localFile()
{
    const FileItem item = FileItem::fromLocalPath(m_file);
    QVERIFY(!item.isNull());
    QVERIFY(item.exists());
    QVERIFY(item.isLocalFile());
    QCOMPARE(item.url(), QUrl::fromLocalFile(m_file));
    QCOMPARE(item.localPath(), m_file);
    QCOMPARE(item.name(), QStringLiteral("notes.txt"));
    QCOMPARE(item.mimeType(), QStringLiteral("text/plain"));
    QCOMPARE(item.size(), qint64(12));
    // mode() includes the file type bits, permissions() does not: 0100640 against 0640.
    QVERIFY(S_ISREG(item.mode()));
    QCOMPARE(item.permissions(), mode_t(0640));
    QCOMPARE(item.modificationTime(), QDateTime::fromSecsSinceEpoch(1600000000));
    QVERIFY(item.isFile());
    QVERIFY(!item.isDir());
    QVERIFY(!item.isLink());
    QCOMPARE(FileItem(QUrl::fromLocalFile(m_file)), item);
}

void tst_FileItem::localDirectoryAndLink()
{
    // The trailing slash must not lead to an empty name; for the root folder, where nothing
    // precedes the slash, the name is the slash itself.
    const FileItem dir(QUrl::fromLocalFile(m_dir.path() + QLatin1Char('/')));
    QVERIFY(dir.isDir());
    QVERIFY(!dir.isFile());
    QCOMPARE(dir.mimeType(), QStringLiteral("inode/directory"));
    QCOMPARE(dir.name(), QDir(m_dir.path()).dirName());
    QCOMPARE(FileItem::fromLocalPath(QStringLiteral("/")).name(), QStringLiteral("/"));

    const QString link = m_dir.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(m_file, link));
    const FileItem linked = FileItem::fromLocalPath(link);
    QVERIFY(linked.isLink());
    QVERIFY(linked.isFile()); // the attributes are the target's
    QCOMPARE(linked.size(), qint64(12));

    const QString dangling = m_dir.filePath(QStringLiteral("dangling"));
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("gone")), dangling));
    // exists() is true for the link itself, although nothing named gone was created; isFile()
    // would need a target.
    const FileItem broken = FileItem::fromLocalPath(dangling);
    QVERIFY(broken.exists());
    QVERIFY(broken.isLink());
    QVERIFY(!broken.isFile());
}

void tst_FileItem::missingLocalPath()
{
    // A missing path is different from a null item: it has a name and a type, and the attributes
    // take their unknown values, -1, 0 and an invalid time.
    const FileItem item = FileItem::fromLocalPath(m_dir.filePath(QStringLiteral("missing.png")));
    QVERIFY(!item.isNull());
    QVERIFY(!item.exists());
    QCOMPARE(item.name(), QStringLiteral("missing.png"));
    QCOMPARE(item.mimeType(), QStringLiteral("image/png")); // from the name alone
    QCOMPARE(item.size(), qint64(-1));
    QCOMPARE(item.mode(), mode_t(0));
    QVERIFY(!item.modificationTime().isValid());
}

void tst_FileItem::remoteUrl()
{
    const FileItem page(QUrl(QStringLiteral("https://example.org/docs/report.pdf")));
    QCOMPARE(page.name(), QStringLiteral("report.pdf"));
    QCOMPARE(page.mimeType(), QStringLiteral("application/pdf"));
    QVERIFY(!page.isLocalFile());
    QVERIFY(page.localPath().isEmpty());
    QVERIFY(!page.exists());

    QCOMPARE(FileItem(QUrl(QStringLiteral("https://example.org/"))).name(), QStringLiteral("example.org"));

    // With a mode passed in, the item counts as existing and as a folder; page above had none and
    // does not exist.
    FileItem folder(QUrl(QStringLiteral("sftp://host/srv/share/")), QStringLiteral("inode/directory"), S_IFDIR | 0755);
    QCOMPARE(folder.name(), QStringLiteral("share"));
    QVERIFY(folder.isDir());
    QVERIFY(folder.exists());
    QCOMPARE(folder.permissions(), mode_t(0755));
    folder.setSize(4096);
    QCOMPARE(folder.size(), qint64(4096));
}

void tst_FileItem::copiesAreIndependent()
{
    const FileItem original = FileItem::fromLocalPath(m_file);
    FileItem copy = original;
    QCOMPARE(copy, original);
    // The setters must detach the copy. If the two still shared data, the name and time of
    // original would change with it.
    copy.setName(QStringLiteral("renamed.txt"));
    copy.setModificationTime(QDateTime::fromSecsSinceEpoch(0));
    QCOMPARE(original.name(), QStringLiteral("notes.txt"));
    QCOMPARE(original.modificationTime(), QDateTime::fromSecsSinceEpoch(1600000000));
    QVERIFY(copy != original);
    QVERIFY(FileItem().isNull());
    QCOMPARE(FileItem(), FileItem());
}

void tst_FileItem::listLookups()
{
    // The URL of a ends in a slash and the lookup below leaves it out, so findByUrl() has to
    // ignore that difference. b and b2 share a name, where list order decides.
    const FileItem a(QUrl(QStringLiteral("https://example.org/a/")), QStringLiteral("inode/directory"), S_IFDIR);
    const FileItem b = FileItem::fromLocalPath(m_file);
    const FileItem b2(QUrl(QStringLiteral("https://example.org/notes.txt")), QStringLiteral("text/plain"), S_IFREG);
    const FileItemList list{a, b, b2};
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.findByUrl(QUrl(QStringLiteral("https://example.org/a"))), a);
    QCOMPARE(list.findByName(QStringLiteral("notes.txt")), b); // the first of two
    QVERIFY(list.findByName(QStringLiteral("none")).isNull());
    QCOMPARE(list.urlList(), (QList<QUrl>{a.url(), b.url(), b2.url()}));
}

void tst_FileItem::metaTypes()
{
    QCOMPARE(QMetaType::fromName("FileItem"), QMetaType::fromType<FileItem>());
    QCOMPARE(QMetaType::fromName("FileItemList"), QMetaType::fromType<FileItemList>());

    const FileItem item = FileItem::fromLocalPath(m_file);
    const FileItemList list{item};
    QCOMPARE(QVariant::fromValue(list).value<FileItemList>(), list);

    Emitter emitter;
    FileItemList received;
    // The lambda writes to these locals by reference, so the queued call has to arrive before they
    // go out of scope; QTRY_COMPARE runs the event loop until it does or time runs out.
    FileItem receivedFirst;
    // Queued: the arguments are copied through their meta-types.
    connect(
        &emitter, &Emitter::items, this,
        [&](const FileItemList &items, const FileItem &first) {
            received = items;
            receivedFirst = first;
        },
        Qt::QueuedConnection);
    QSignalSpy spy(&emitter, &Emitter::items);
    Q_EMIT emitter.items(list, item);
    // Still empty, since a queued slot runs only when control returns to the event loop. The spy,
    // connected directly, has its copy already.
    QVERIFY(received.isEmpty());
    QTRY_COMPARE(received, list);
    QCOMPARE(receivedFirst, item);
    QCOMPARE(spy.at(0).at(0).value<FileItemList>(), list);
}

QTEST_GUILESS_MAIN(tst_FileItem)
#include "tst_fileitem.moc"
