// The folder view's icons: thumbnails read from and written to the shared
// thumbnail cache as desktop file managers keep it, and the icon view that
// shows them.
#include "sampleparts.h"
#include "thumbnailcache.h"
#include "thumbnailer.h"

#include <Lintra/navigationextension.h>
#include <LintraHost/actioncollection.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QImageReader>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QTreeView>

#ifdef LINTRA_HAVE_GLIB
#include <glib.h>
#endif

#include <sys/stat.h>

namespace {

// One flat colour makes any pixel of a thumbnail a fair sample. The format follows from the
// extension of path.
bool writeImage(const QString &path, const QColor &colour, const QSize &size = QSize(400, 300))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path);
}

// The file's modification time, moved by seconds.
bool touch(const QString &path, int seconds)
{
    // ReadWrite keeps the content, where WriteOnly alone would empty the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // Thumbnails are matched by whole seconds, so a file rewritten within the same second would
    // look unchanged. Moving the time by 5 makes the difference certain.
    return file.setFileTime(QFileInfo(path).lastModified().addSecs(seconds), QFileDevice::FileModificationTime);
}

qint64 mtimeOf(const QString &path)
{
    return QFileInfo(path).lastModified().toSecsSinceEpoch();
}

int modeOf(const QString &path)
{
    // The mask drops the file type, so a regular file of mode 0100600 gives 0600. A failed stat()
    // gives -1, which no expected mode equals.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool near(QRgb a, QRgb b)
{
    // JPEG compression and scaling shift colours a little. Each channel may differ by up to 11:
    // 160 against 171 passes, against 172 it does not.
    return qAbs(qRed(a) - qRed(b)) < 12 && qAbs(qGreen(a) - qGreen(b)) < 12 && qAbs(qBlue(a) - qBlue(b)) < 12;
}

} // namespace

// The cache and thumbnailer tests use m_cache, which lies in m_root, and keep their images in
// m_files; the icon view tests go through the part and the user's cache. Both temporary folders
// last for the whole run, so images stay behind from test to test and each test uses file names of
// its own, while init() empties the cache.
class FolderThumbnailsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void uriAndFileName_data();
    void uriAndFileName();
    void createdThumbnailFollowsTheSpecification();
    void staleOrForeignThumbnailsAreNotUsed();
    void largeThumbnailServesNormal();
    void failuresAreRecordedAndHonoured();
    void hugeImagesAreLeftAlone();
    void thumbnailerAsksOnceInTheBackground();

    void iconViewShowsThumbnails();
    void iconViewSharesSelectionOpensAndRenames();

private:
    // A folder view in a window, showing path.
    void showFolder(const QString &path);
    // Reads through m_part, so it may be called only once showFolder() has created the part, and
    // it follows m_part when a test replaces it.
    QAction *action(const char *name) const { return m_part->actionCollection()->action(QLatin1String(name)); }

    QTemporaryDir m_root;
    QTemporaryDir m_files;
    ThumbnailCache m_cache;
    // The test owns the part and the window: both are made without a parent and deleted in
    // cleanup(), and both are null in tests that show no folder.
    Lintra::ReadOnlyPart *m_part = nullptr;
    HostWindow *m_window = nullptr;
};

void FolderThumbnailsTest::initTestCase()
{
    isolateUserFolders();
    QVERIFY(m_root.isValid() && m_files.isValid());
    // Only the parent folder exists at this point. The cache folders are left for create() to
    // make, which is how their permissions can be checked.
    m_cache = ThumbnailCache(m_root.filePath(QStringLiteral("thumbnails")));
}

void FolderThumbnailsTest::init()
{
    // Runs before each test function and each data row, so that a thumbnail or failure record from
    // one cannot answer find() or hasFailed() in the next.
    QDir(m_cache.root()).removeRecursively();
}

void FolderThumbnailsTest::cleanup()
{
    // The part's widget is the window's central widget, so deleting the window first would destroy
    // it under a living part. The pointers are cleared because cleanup() also follows tests that
    // create neither, where delete must find null.
    delete m_part;
    m_part = nullptr;
    delete m_window;
    m_window = nullptr;
}

void FolderThumbnailsTest::showFolder(const QString &path)
{
    m_part = createSamplePart(QStringLiteral("folderview"));
    // A failed check here leaves only showFolder(), so callers look at QTest::currentTestFailed()
    // before they use m_part or m_window.
    QVERIFY(m_part);
    m_window = new HostWindow;
    m_window->host(m_part);
    m_window->resize(900, 700);
    m_window->show();
    // The icon view tests check visibility and focus and grab pixels, which needs the window to be
    // on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(path)));
}

void FolderThumbnailsTest::uriAndFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("name");

    // The thumbnail specification's own example.
    QTest::newRow("spec example") << "/home/jens/photos/me.png" << "file:///home/jens/photos/me.png"
                                  << "c6ee772d9e49320e97ec29a7eb5b1697.png";
    // The umlaut is encoded as its two UTF-8 bytes, %C3%BC. An empty name means that the row
    // checks the URI alone.
    QTest::newRow("blank, hash, percent, umlaut")
        << QStringLiteral("/tmp/a b#c%ü.png") << "file:///tmp/a%20b%23c%25%C3%BC.png" << QString();
    // The cache's file name is derived from the URI, so one character escaped differently from
    // other programs would lead to another file, and thumbnails would no longer be shared.
    QTest::newRow("sub-delimiters stay") << "/tmp/x[1];(2)&y=z,!$'*+:@~.png"
                                         << "file:///tmp/x%5B1%5D%3B(2)&y=z,!$'*+:@~.png" << QString();
}

void FolderThumbnailsTest::uriAndFileName()
{
    QFETCH(QString, path);
    QFETCH(QString, uri);
    QFETCH(QString, name);
    QCOMPARE(ThumbnailCache::uriOf(path), uri);
#ifdef LINTRA_HAVE_GLIB
    // As GLib names it, which GNOME's and Xfce's file managers use.
    gchar *glibUri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
    QCOMPARE(ThumbnailCache::uriOf(path), QString::fromUtf8(glibUri));
    g_free(glibUri);
#endif
    if (!name.isEmpty())
        QCOMPARE(ThumbnailCache::fileNameOf(uri), name);
}

void FolderThumbnailsTest::createdThumbnailFollowsTheSpecification()
{
    const QString photo = m_files.filePath(QStringLiteral("photo one.jpg"));
    QVERIFY(writeImage(photo, QColor(0, 160, 0), QSize(400, 300)));
    const qint64 mtime = mtimeOf(photo);
    // find() only looks and never makes a thumbnail, so an empty cache gives a null image until
    // create() has run.
    QVERIFY(m_cache.find(photo, mtime, ThumbnailCache::Normal).isNull());

    const QImage made = m_cache.create(photo, mtime, ThumbnailCache::Normal);
    // 400 × 300 fits into 128 × 128 at a factor of 0.32, which gives 128 × 96.
    QCOMPARE(made.size(), QSize(128, 96));
    const QString uri = ThumbnailCache::uriOf(photo);
    const QString stored = m_cache.thumbnailPath(uri, ThumbnailCache::Normal);
    QCOMPARE(stored, m_cache.root() + QStringLiteral("/normal/") + ThumbnailCache::fileNameOf(uri));
    // Access is for the owner alone, as a thumbnail shows content that the photo's own permissions
    // may hide from others.
    QCOMPARE(modeOf(stored), 0600);
    QCOMPARE(modeOf(m_cache.root() + QStringLiteral("/normal")), 0700);
    // Nothing left beside it.
    QCOMPARE(QDir(m_cache.root() + QStringLiteral("/normal")).entryList(QDir::Files | QDir::Hidden),
             QStringList(ThumbnailCache::fileNameOf(uri)));

    // What another reader of the cache checks.
    QImageReader reader(stored);
    // The thumbnail is a PNG although the photo is a JPEG; the Mimetype text below names the
    // photo's type, not the thumbnail's.
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage read = reader.read();
    // The texts describe the original: Size is its length in bytes and Width its 400 pixels, not
    // the 128 of the thumbnail.
    QCOMPARE(read.text(QStringLiteral("Thumb::URI")), uri);
    QCOMPARE(read.text(QStringLiteral("Thumb::MTime")), QString::number(mtime));
    QCOMPARE(read.text(QStringLiteral("Thumb::Size")), QString::number(QFileInfo(photo).size()));
    QCOMPARE(read.text(QStringLiteral("Thumb::Mimetype")), QStringLiteral("image/jpeg"));
    QCOMPARE(read.text(QStringLiteral("Thumb::Image::Width")), QStringLiteral("400"));
    QVERIFY(near(read.pixel(64, 48), qRgb(0, 160, 0)));

    const QImage found = m_cache.find(photo, mtime, ThumbnailCache::Normal);
    QCOMPARE(found.size(), QSize(128, 96));

    // Small images keep their size; large thumbnails are up to 256.
    const QString small = m_files.filePath(QStringLiteral("small.png"));
    QVERIFY(writeImage(small, Qt::red, QSize(40, 30)));
    QCOMPARE(m_cache.create(small, mtimeOf(small), ThumbnailCache::Normal).size(), QSize(40, 30));
    // The photo is larger than 256 on its long side, so it is scaled by 0.64 to 256 × 192, while
    // 40 × 30 above was not enlarged to fill 128.
    QCOMPARE(m_cache.create(photo, mtime, ThumbnailCache::Large).size(), QSize(256, 192));
    QCOMPARE(modeOf(m_cache.thumbnailPath(uri, ThumbnailCache::Large)), 0600);

    // Files of the cache itself get none.
    QVERIFY(m_cache.isInside(stored));
    QVERIFY(!m_cache.isInside(photo));
}

void FolderThumbnailsTest::staleOrForeignThumbnailsAreNotUsed()
{
    const QString photo = m_files.filePath(QStringLiteral("stale.png"));
    QVERIFY(writeImage(photo, Qt::blue));
    QVERIFY(!m_cache.create(photo, mtimeOf(photo), ThumbnailCache::Normal).isNull());
    // The path depends on the URI and the size, not on the file's content or time, so it stays the
    // same when the photo changes and a new thumbnail replaces the old one there.
    const QString stored = m_cache.thumbnailPath(ThumbnailCache::uriOf(photo), ThumbnailCache::Normal);

    // The file changed since: its thumbnail is out of date, and made anew.
    QVERIFY(writeImage(photo, Qt::yellow));
    QVERIFY(touch(photo, 5));
    QVERIFY(m_cache.find(photo, mtimeOf(photo), ThumbnailCache::Normal).isNull());
    QVERIFY(near(m_cache.create(photo, mtimeOf(photo), ThumbnailCache::Normal).pixel(10, 10), qRgb(255, 255, 0)));
    // Read from the stored file, not from what create() returned, to show that the outdated
    // thumbnail was overwritten on disk.
    QCOMPARE(QImage(stored).text(QStringLiteral("Thumb::MTime")), QString::number(mtimeOf(photo)));

    // A thumbnail in its place that names another file, or none.
    QImage foreign(64, 48, QImage::Format_RGB32);
    foreign.fill(Qt::magenta);
    foreign.setText(QStringLiteral("Thumb::URI"), QStringLiteral("file:///elsewhere.png"));
    // The time is right on purpose, so the foreign URI is the one reason left for find() to refuse
    // the image.
    foreign.setText(QStringLiteral("Thumb::MTime"), QString::number(mtimeOf(photo)));
    QVERIFY(foreign.save(stored, "PNG"));
    QVERIFY(m_cache.find(photo, mtimeOf(photo), ThumbnailCache::Normal).isNull());
    foreign.setText(QStringLiteral("Thumb::URI"), QString());
    QVERIFY(foreign.save(stored, "PNG"));
    QVERIFY(m_cache.find(photo, mtimeOf(photo), ThumbnailCache::Normal).isNull());
    // And a file that is no image at all.
    QFile junk(stored);
    // Truncating leaves nothing of the former PNG behind the new text. An undecodable file must
    // count as a missing thumbnail.
    QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write("not a png");
    junk.close();
    QVERIFY(m_cache.find(photo, mtimeOf(photo), ThumbnailCache::Normal).isNull());
}

void FolderThumbnailsTest::largeThumbnailServesNormal()
{
    const QString photo = m_files.filePath(QStringLiteral("large only.png"));
    QVERIFY(writeImage(photo, Qt::cyan, QSize(800, 400)));
    QVERIFY(!m_cache.create(photo, mtimeOf(photo), ThumbnailCache::Large).isNull());
    // Only a large thumbnail of 256 × 128 is stored, so the normal one has to come from scaling
    // that down to 128 × 64.
    const QImage found = m_cache.find(photo, mtimeOf(photo), ThumbnailCache::Normal);
    QCOMPARE(found.size(), QSize(128, 64));
}

void FolderThumbnailsTest::failuresAreRecordedAndHonoured()
{
    const QString broken = m_files.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The signature marks the file as a PNG, but no valid chunk follows, so it is taken for an
    // image and then fails to decode.
    file.write("\x89PNG\r\n\x1a\n but then nothing of an image");
    file.close();
    const qint64 mtime = mtimeOf(broken);
    QVERIFY(!m_cache.hasFailed(broken, mtime));
    QVERIFY(m_cache.create(broken, mtime, ThumbnailCache::Normal).isNull());
    const QString uri = ThumbnailCache::uriOf(broken);
    const QString failed = m_cache.failPath(uri);
    // Failures are filed under a folder named for this program, so that its failure does not keep
    // another program from trying the same file.
    QCOMPARE(failed, m_cache.root() + QStringLiteral("/fail/lintra-folderview-1/") + ThumbnailCache::fileNameOf(uri));
    QCOMPARE(modeOf(failed), 0600);
    // The record is itself an image carrying the same texts as a thumbnail, which lets hasFailed()
    // tell which file it belongs to.
    QCOMPARE(QImage(failed).text(QStringLiteral("Thumb::URI")), uri);
    QVERIFY(m_cache.hasFailed(broken, mtime));
    QVERIFY(!QFileInfo::exists(m_cache.thumbnailPath(uri, ThumbnailCache::Normal)));
    // Once the file has changed, it is tried again.
    QVERIFY(writeImage(broken, Qt::green));
    // The record stays at its path, as the URI is unchanged, but it holds the old time and so no
    // longer counts.
    QVERIFY(touch(broken, 5));
    QVERIFY(!m_cache.hasFailed(broken, mtimeOf(broken)));
    QVERIFY(!m_cache.create(broken, mtimeOf(broken), ThumbnailCache::Normal).isNull());
}

// A PNG that claims 20000 × 20000 pixels in its header, with a scrap of data.
QByteArray hugePngHeader()
{
    // PNG readers check a CRC-32 for each chunk, so the header needs a correct one to be accepted.
    auto crc32 = [](const QByteArray &data) {
        quint32 crc = 0xffffffffu;
        for (const char c : data) {
            // The cast keeps a byte above 0x7f from being sign-extended into the upper bits where
            // char is signed.
            crc ^= quint8(c);
            // Handles one bit per round: 0u - (crc & 1u) is all ones when the lowest bit is set
            // and zero otherwise, so the constant is applied only for a set bit, without a branch.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // PNG stores numbers with the highest byte first: 20000 is 0x4e20 and becomes 00 00 4e 20.
    auto be32 = [](quint32 v) {
        const char bytes[] = {char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
        return QByteArray(bytes, 4);
    };
    // The length 5 is given because the literal contains zero bytes, at which a plain C string
    // would end. Two sizes of 4 bytes and these 5 make the 13 written as the chunk's length.
    const QByteArray ihdr = QByteArray("IHDR") + be32(20000) + be32(20000) + QByteArray("\x08\x02\x00\x00\x00", 5);
    const QByteArray idat = QByteArray("IDAT") + QByteArray(10, '\0');
    // A chunk is its length, type, data and checksum. The length counts the data alone, while the
    // checksum covers type and data, which is why ihdr and idat include their type.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + ihdr + be32(crc32(ihdr)) + be32(10) + idat
        + be32(crc32(idat));
}

void FolderThumbnailsTest::hugeImagesAreLeftAlone()
{
    const QString huge = m_files.filePath(QStringLiteral("huge.png"));
    QFile file(huge);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(hugePngHeader());
    file.close();
    // Proves that the header is readable; with a broken header create() would return null too, but
    // for another reason.
    QCOMPARE(QImageReader(huge).size(), QSize(20000, 20000));
    // At four bytes a pixel the decoded image would take 1.6 GB, so it has to be turned down by
    // the size in its header, before decoding.
    QVERIFY(m_cache.create(huge, mtimeOf(huge), ThumbnailCache::Normal).isNull());
    // Not tried, so not failed either.
    QVERIFY(!QFileInfo::exists(m_cache.failPath(ThumbnailCache::uriOf(huge))));
    QVERIFY(!m_cache.hasFailed(huge, mtimeOf(huge)));
}

void FolderThumbnailsTest::thumbnailerAsksOnceInTheBackground()
{
    const QString photo = m_files.filePath(QStringLiteral("dense.jpg"));
    QVERIFY(writeImage(photo, Qt::darkGreen, QSize(800, 600)));
    const QString broken = m_files.filePath(QStringLiteral("dense broken.png"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no image");
    file.close();

    // Large, as for a screen of twice the pixels.
    Thumbnailer thumbnailer(m_cache, ThumbnailCache::Large);
    QSignalSpy ready(&thumbnailer, &Thumbnailer::thumbnailReady);
    // A null pixmap means that there is no thumbnail yet; the call queues the work and
    // thumbnailReady tells when to ask again.
    QVERIFY(thumbnailer.thumbnail(photo, mtimeOf(photo)).isNull());
    QVERIFY(thumbnailer.thumbnail(broken, mtimeOf(broken)).isNull());
    // Asked again while it is being made: still one request each.
    QVERIFY(thumbnailer.thumbnail(photo, mtimeOf(photo)).isNull());
    // Three calls for two files give two signals. The broken file is reported as well, so a signal
    // means that the request is done, not that a picture exists.
    QTRY_COMPARE(ready.size(), 2);
    const QPixmap pixmap = thumbnailer.thumbnail(photo, mtimeOf(photo));
    QCOMPARE(pixmap.size(), QSize(256, 192));
    // At a ratio of 2 the 256 × 192 pixels are drawn 128 × 96 units large, the size of a normal
    // thumbnail but sharper.
    QCOMPARE(pixmap.devicePixelRatio(), 2.0);
    QVERIFY(QFileInfo::exists(m_cache.thumbnailPath(ThumbnailCache::uriOf(photo), ThumbnailCache::Large)));
    // A file without one is not tried again while it stays as it is.
    QVERIFY(thumbnailer.thumbnail(broken, mtimeOf(broken)).isNull());
    // Gives a wrongly repeated request time to deliver its signal before the count is compared
    // again.
    QTest::qWait(50);
    QCOMPARE(ready.size(), 2);
    QVERIFY(writeImage(broken, Qt::red));
    QVERIFY(touch(broken, 5));
    // The new modification time makes the earlier failure void, so this call queues a fresh
    // request, and the third signal belongs to it.
    QVERIFY(thumbnailer.thumbnail(broken, mtimeOf(broken)).isNull());
    QTRY_COMPARE(ready.size(), 3);
    QVERIFY(!thumbnailer.thumbnail(broken, mtimeOf(broken)).isNull());
}

void FolderThumbnailsTest::iconViewShowsThumbnails()
{
    // The part uses the user's cache, as any other reader of it would.
    const ThumbnailCache userCache;
    // init() empties only m_cache, so the cache that the part uses is cleared here; leftovers
    // could otherwise answer for the new images.
    QDir(userCache.root()).removeRecursively();
    QTemporaryDir folder;
    QVERIFY(writeImage(folder.filePath(QStringLiteral("green.jpg")), QColor(0, 160, 0)));
    QVERIFY(writeImage(folder.filePath(QStringLiteral("red.png")), QColor(200, 0, 0)));
    QVERIFY(writeImage(folder.filePath(QStringLiteral("cached.png")), QColor(0, 0, 200)));
    QFile text(folder.filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    // A thumbnail another program made: used as it is, not made again.
    const QString cached = folder.filePath(QStringLiteral("cached.png"));
    QImage other(120, 90, QImage::Format_RGB32);
    // The file itself is blue and this thumbnail magenta, so the colour shown later tells whether
    // the cached image was used or a new one made.
    other.fill(QColor(200, 0, 200));
    other.setText(QStringLiteral("Thumb::URI"), ThumbnailCache::uriOf(cached));
    // URI and time must both match the file, or the cache would refuse this image as foreign or
    // stale.
    other.setText(QStringLiteral("Thumb::MTime"), QString::number(mtimeOf(cached)));
    // The cache was just removed and save() creates no folders, so the folder has to be made by
    // hand.
    QVERIFY(QDir().mkpath(userCache.root() + QStringLiteral("/normal")));
    QVERIFY(other.save(userCache.thumbnailPath(ThumbnailCache::uriOf(cached), ThumbnailCache::Normal), "PNG"));

    showFolder(folder.path());
    if (QTest::currentTestFailed())
        return;
    auto *list = m_part->widget()->findChild<QTreeView *>(QStringLiteral("folderEntries"));
    auto *icons = m_part->widget()->findChild<QListView *>(QStringLiteral("folderIcons"));
    QVERIFY(list && icons);
    QVERIFY(list->isVisible() && !icons->isVisible());
    QObject *thumbnailer = m_part->widget()->findChild<QObject *>(QStringLiteral("thumbnailer"));
    QVERIFY(thumbnailer);
    // The object is found by name as a plain QObject, hence the string form of the signal. The spy
    // is set up while the list is still shown, so that no signal after the switch is missed.
    QSignalSpy ready(thumbnailer, SIGNAL(thumbnailReady(QString)));

    // By its key, from the list.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_2, Qt::ControlModifier);
    QVERIFY(action("view_icons")->isChecked());
    QVERIFY(icons->isVisible() && !list->isVisible());
    QVERIFY(icons->hasFocus());
    // One signal for each of the three images: cached.png reports too although its thumbnail is
    // only read, and notes.txt adds none.
    QTRY_COMPARE(ready.size(), 3);

    auto shownColour = [&](const QString &name) {
        const QModelIndexList found =
            icons->model()->match(icons->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        // Zero is near none of the expected colours, so an entry missing from the model fails the
        // checks.
        if (found.isEmpty())
            return QRgb(0);
        const QRect cell = icons->visualRect(found.first());
        const QImage shown = icons->viewport()->grab(cell).toImage();
        // The middle of the icon, above the name.
        return shown.pixel(shown.width() / 2, qMin(shown.height() - 1, 60 * shown.height() / cell.height()));
    };
    // The picture reaches the screen only with a later repaint, so the first colour is polled; the
    // message shows the colour found if it never matches.
    QTRY_VERIFY2(near(shownColour(QStringLiteral("green.jpg")), qRgb(0, 160, 0)),
                 qPrintable(QColor(shownColour(QStringLiteral("green.jpg"))).name()));
    QVERIFY(near(shownColour(QStringLiteral("red.png")), qRgb(200, 0, 0)));
    QVERIFY(near(shownColour(QStringLiteral("cached.png")), qRgb(200, 0, 200)));
    // The new ones are in the cache for other programs.
    for (const char *name : {"green.jpg", "red.png"}) {
        const QString path = folder.filePath(QLatin1String(name));
        QVERIFY(!userCache.find(path, mtimeOf(path), ThumbnailCache::Normal).isNull());
    }

    // Remembered for the next folder view; the menu goes back to the list.
    delete m_part;
    // The window stays and hosts the second part. m_part is replaced before action() is used
    // again, since that reads through it.
    m_part = createSamplePart(QStringLiteral("folderview"));
    m_window->host(m_part);
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(folder.path())));
    // The earlier pointers led into the first part's widget and ended with it, so both views are
    // looked up again.
    list = m_part->widget()->findChild<QTreeView *>(QStringLiteral("folderEntries"));
    icons = m_part->widget()->findChild<QListView *>(QStringLiteral("folderIcons"));
    QVERIFY(action("view_icons")->isChecked());
    QTRY_VERIFY(icons->isVisible());
    // Besides testing the way back, this leaves the list as the remembered view for the next test.
    action("view_icons")->trigger();
    QVERIFY(list->isVisible() && !icons->isVisible());
}

void FolderThumbnailsTest::iconViewSharesSelectionOpensAndRenames()
{
    QTemporaryDir folder;
    QVERIFY(writeImage(folder.filePath(QStringLiteral("a.png")), Qt::red));
    QVERIFY(writeImage(folder.filePath(QStringLiteral("b.png")), Qt::blue));
    showFolder(folder.path());
    if (QTest::currentTestFailed())
        return;
    // The chosen view is remembered between parts, so the starting state is checked first; a blind
    // trigger() could switch the icons off.
    if (!action("view_icons")->isChecked())
        action("view_icons")->trigger();
    auto *icons = m_part->widget()->findChild<QListView *>(QStringLiteral("folderIcons"));
    auto *list = m_part->widget()->findChild<QTreeView *>(QStringLiteral("folderEntries"));
    QVERIFY(icons->isVisible());

    const QModelIndexList b =
        icons->model()->match(icons->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("b.png"), 1, Qt::MatchExactly);
    QCOMPARE(b.size(), 1);
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, Qt::NoModifier, icons->visualRect(b.first()).center());
    // The whole row is selected, as the list selects it.
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list->selectionModel()->selectedRows().first().data().toString(), QStringLiteral("b.png"));

    // Set up after the click, so that the one request counted comes from the Return key.
    QSignalSpy requests(Lintra::NavigationExtension::childObject(m_part), &Lintra::NavigationExtension::openUrlRequest);
    QTest::keyClick(icons, Qt::Key_Return);
    QTRY_COMPARE(requests.size(), 1);
    QCOMPARE(requests.first().first().toUrl(), QUrl::fromLocalFile(folder.filePath(QStringLiteral("b.png"))));

    // F2 edits the name in place there, the extension kept.
    QTest::keyClick(icons, Qt::Key_F2);
    // The editor is an unnamed child of the view, so it is reached as the widget that has the
    // focus; the cast gives null if F2 opened none.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // Of "b.png" only "b" is selected, so typing "c" replaces just that and the result is "c.png".
    // The selection may be set after the editor opens, hence the polling.
    QTRY_COMPARE(editor->selectedText(), QStringLiteral("b"));
    QTest::keyClicks(editor, QStringLiteral("c"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("c.png"))));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("b.png"))));
    // Sets the remembered view back to the list.
    action("view_icons")->trigger();
}

QTEST_MAIN(FolderThumbnailsTest)
#include "tst_folderthumbnails.moc"
