/*
 * Runs an image viewer part inside a real host window and checks what a user would see: the size
 * of the canvas, the text of the status bar label, the state of actions and the pixels painted.
 * init() builds a fresh part and window before each test and each data row, and cleanup() deletes
 * them, so zoom, rotation and signal connections don't carry over. The tests share m_part,
 * m_window and the sample image, and reach the part through its named actions, its scroll area and
 * its navigation extension. Test images are mostly generated into temporary folders, so the
 * expected sizes and colours are known exactly.
 */
#include "sampleparts.h"

#include <Lintra/navigationextension.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QBuffer>
#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStatusBar>

class ImageViewerPartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void showsImageWithSizeInStatusBar();
    void zoomActions();
    void fullScreenAndSlideshow();
    void propertiesWithDateAndCamera();
    void zoomKeepsThePointUnderTheCursor_data();
    void zoomKeepsThePointUnderTheCursor();
    void copiesImage();
    void unreadableImageIsReported_data();
    void unreadableImageIsReported();
    void opensImagesAboveQtsDefaultLimit();
    void rotates();
    void animationPlays();
    void nextAndPreviousImageOfTheFolder();
    void opensOtherFormats_data();
    void opensOtherFormats();

private:
    // Looked up afresh on each call and not cached. The cast has to succeed, which init() checks
    // before a test body runs.
    QWidget *canvas() const { return qobject_cast<QScrollArea *>(m_part->widget())->widget(); }
    QAction *action(const char *name) const { return m_part->actionCollection()->action(QLatin1String(name)); }

    Lintra::ReadOnlyPart *m_part = nullptr;
    HostWindow *m_window = nullptr;
    // The macro is a string literal joined to the path at compile time, so the source tree must
    // still be there at run time. Several tests rely on this image being 480 × 320.
    const QString m_sample = QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples/sunset.png");
};

// Qt Test calls this once, before the first init(), so the folders are isolated before a part
// exists.
void ImageViewerPartTest::initTestCase()
{
    isolateUserFolders();
}

// The window must be exposed before a test starts: fitting depends on the real viewport size, and
// isVisible() on the label needs a shown window.
void ImageViewerPartTest::init()
{
    m_part = createSamplePart(QStringLiteral("imageviewer"));
    QVERIFY(m_part);
    QVERIFY(qobject_cast<QScrollArea *>(m_part->widget()));
    m_window = new HostWindow;
    m_window->host(m_part);
    m_window->resize(900, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// The part goes first and its window second, the reverse of the order in init(). The pointers are
// reset so that nothing stale is left between tests.
void ImageViewerPartTest::cleanup()
{
    delete m_part;
    m_part = nullptr;
    delete m_window;
    m_window = nullptr;
}

void ImageViewerPartTest::showsImageWithSizeInStatusBar()
{
    // The spy has to exist before openUrl(). The count is read with no event loop in between, so
    // completed must be emitted exactly once before openUrl() returns.
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_sample)));
    QCOMPARE(completed.count(), 1);
    auto *label = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("imageSize"));
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("480 × 320 pixels, 100%"));
    QCOMPARE(canvas()->size(), QSize(480, 320));
}

void ImageViewerPartTest::zoomActions()
{
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_sample)));
    // One step is a factor of 1.25: 480 × 320 becomes 600 × 400. Two steps out give 480 × 320
    // again and then 384 × 256, which shows that a step out undoes a step in.
    action("view_zoom_in")->trigger();
    QCOMPARE(canvas()->size(), QSize(600, 400));
    action("view_zoom_out")->trigger();
    action("view_zoom_out")->trigger();
    QCOMPARE(canvas()->size(), QSize(384, 256));
    action("view_actual_size")->trigger();
    QCOMPARE(canvas()->size(), QSize(480, 320));

    // An image larger than the view is fitted into it when it opens, and
    // again by the fit action after a zoom.
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    QImage image(3000, 2000, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(big));
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(big)));
    // The size the viewport has without scroll bars. The plain viewport size would shrink once the
    // bars appear at actual size, and the second fitted() check would then compare with the wrong
    // room.
    const QSize room = qobject_cast<QScrollArea *>(m_part->widget())->maximumViewportSize();
    // Fitted means that neither side sticks out and at least one side fills the room to within a
    // rounding pixel. In a room of 900 × 650, a 3:2 image would be 900 × 600: the width touches
    // and the height has space left.
    auto fitted = [&] {
        return canvas()->width() <= room.width() && canvas()->height() <= room.height()
            && (qAbs(canvas()->width() - room.width()) <= 1 || qAbs(canvas()->height() - room.height()) <= 1);
    };
    QVERIFY2(fitted(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4")
                            .arg(canvas()->width())
                            .arg(canvas()->height())
                            .arg(room.width())
                            .arg(room.height())));
    action("view_actual_size")->trigger();
    QCOMPARE(canvas()->size(), QSize(3000, 2000));
    action("view_zoom_fit")->trigger();
    QVERIFY(fitted());
    auto *label = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("imageSize"));
    QVERIFY2(label->text().startsWith(QStringLiteral("3000 × 2000 pixels, ")), qPrintable(label->text()));
    // The image is larger than the window, so a fitted view can't be at 100%. This catches a label
    // that keeps the percentage from the actual size step.
    QVERIFY2(!label->text().endsWith(QLatin1String(" 100%")), qPrintable(label->text()));
}

void ImageViewerPartTest::fullScreenAndSlideshow()
{
    QAction *fullScreen = action("view_full_screen");
    QVERIFY(fullScreen && fullScreen->isCheckable());
    QCOMPARE(fullScreen->shortcut(), QKeySequence(Qt::Key_F11));
    // The action is a toggle, so the same trigger enters and leaves full screen. The window state
    // is read at once, without waiting for the window system.
    fullScreen->trigger();
    QVERIFY(m_window->windowState() & Qt::WindowFullScreen);
    fullScreen->trigger();
    QVERIFY(!(m_window->windowState() & Qt::WindowFullScreen));

    QTemporaryDir dir;
    for (const char *name : {"a.png", "b.png", "c.png"}) {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(dir.filePath(QLatin1String(name))));
    }
    {
        ConfigGroup settings(SharedConfig::openConfig(), QStringLiteral("Image Viewer"));
        // 50 ms per image keeps the show short enough for the waits below.
        settings.writeEntry(QStringLiteral("Slideshow Seconds"), 0.05);
        settings.sync();
    }
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.png")))));
    // The test is the host that opens what the part asks for.
    connect(Lintra::NavigationExtension::childObject(m_part), &Lintra::NavigationExtension::openUrlRequest, m_part,
            [this](const QUrl &url) { m_part->openUrl(url); });
    QAction *slideshow = action("view_slideshow");
    QVERIFY(slideshow && slideshow->isCheckable());
    slideshow->trigger();
    // Every image of the folder in turn; the show ends at the last.
    QTRY_COMPARE(m_part->url().fileName(), QStringLiteral("b.png"));
    QTRY_COMPARE(m_part->url().fileName(), QStringLiteral("c.png"));
    QTRY_VERIFY(!slideshow->isChecked());
    // Three intervals of 50 ms: enough time for a show that wrapped around or kept running to move
    // away from c.png.
    QTest::qWait(150);
    QCOMPARE(m_part->url().fileName(), QStringLiteral("c.png"));
    // The configuration outlives this test, so the short interval is taken out again.
    ConfigGroup(SharedConfig::openConfig(), QStringLiteral("Image Viewer")).deleteEntry(QStringLiteral("Slideshow Seconds"));
}

namespace {

// A JPEG with the EXIF entries a camera writes: maker, model, date taken.
QByteArray jpegWithExif()
{
    // Low byte first, to match the "II" byte order mark of the header: 0x8769 is written as 69 87.
    auto le16 = [](QByteArray &out, quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray &out, quint32 v) { le16(out, quint16(v & 0xffff)); le16(out, quint16(v >> 16)); };
    // A directory entry is 12 bytes: tag, type, count and value. Data longer than four bytes
    // doesn't fit in the value, which then holds its offset from the start of the TIFF header.
    auto entry = [&](QByteArray &out, quint16 tag, quint16 type, quint32 count, quint32 value) {
        le16(out, tag);
        le16(out, type);
        le32(out, count);
        le32(out, value);
    };
    // The length is given because the text contains a NUL, where a plain C string would end.
    QByteArray tiff("II*\0", 4);
    le32(tiff, 8);
    // The first directory at 8: maker, model and where the EXIF directory is.
    le16(tiff, 3);
    // The offsets are worked out by hand: 8 + 2 for the count + 3 × 12 for the entries + 4 for the
    // next directory = 50. The maker takes 7 bytes with its NUL, so the model starts at 57. Adding
    // an entry or changing a text moves everything after it.
    entry(tiff, 0x010f, 2, 7, 50);
    entry(tiff, 0x0110, 2, 12, 57);
    entry(tiff, 0x8769, 4, 1, 70);
    le32(tiff, 0);
    // The texts end at 57 + 12 = 69, and the extra NUL brings the next directory to the even
    // offset 70.
    tiff.append("Lintra\0", 7).append("Test Camera\0", 12).append('\0');
    // The EXIF directory at 70: the date the photo was taken.
    le16(tiff, 1);
    // The date follows its directory: 70 + 2 + 12 + 4 = 88. Its count of 20 includes the closing
    // NUL.
    entry(tiff, 0x9003, 2, 20, 88);
    le32(tiff, 0);
    tiff.append("2024:05:01 14:30:00\0", 20);
    // The prefix is added last because the offsets count from the TIFF header and not from the
    // start of the payload.
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;

    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to take the format from, so it is named here.
    image.save(&buffer, "JPEG");
    QByteArray app1("\xff\xe1", 2);
    // The segment length counts its own two bytes but not the marker: 6 + 108 bytes of payload
    // give 116. Unlike the TIFF data, it is stored high byte first, as 00 74.
    const int length = int(payload.size()) + 2;
    app1.append(char(length >> 8)).append(char(length & 0xff)).append(payload);
    // The segment goes right behind the two-byte start marker of the JPEG, ahead of the segments
    // Qt wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

} // namespace

void ImageViewerPartTest::propertiesWithDateAndCamera()
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    {
        // The block closes the file, so its content is on disk before the part opens it.
        QFile file(photo);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpegWithExif()) > 0);
    }
    struct Case
    {
        QString path;
        QString pixels;
        bool exif;
    };
    for (const Case &c : {Case{photo, QStringLiteral("64 × 48 pixels"), true},
                          Case{m_sample, QStringLiteral("480 × 320 pixels"), false}}) {
        QVERIFY(m_part->openUrl(QUrl::fromLocalFile(c.path)));
        QAction *properties = action("file_properties");
        QVERIFY(properties);
        QCOMPARE(properties->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Return));
        properties->trigger();
        QDialog *dialog = nullptr;
        // The assignment inside the condition keeps the dialog for the checks below. trigger() has
        // to return while the dialog is open, so a dialog with a blocking loop of its own would
        // never get here.
        QTRY_VERIFY((dialog = m_part->widget()->findChild<QDialog *>(QStringLiteral("imagePropertiesDialog"))));
        // A missing label gives an empty string, so the comparison fails with a message instead of
        // crashing on a null pointer.
        auto value = [dialog](const char *name) {
            auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
            return label ? label->text() : QString();
        };
        QCOMPARE(value("pixels"), c.pixels);
        // The byte count is formatted with the default locale, so that digit grouping matches
        // whatever the machine uses.
        QCOMPARE(value("fileSize").contains(QLocale().toString(QFileInfo(c.path).size())), true);
        if (c.exif) {
            // Maker and model are two EXIF entries, shown joined by a space.
            QCOMPARE(value("camera"), QStringLiteral("Lintra Test Camera"));
            QVERIFY2(value("taken").contains(QLatin1String("2024")), qPrintable(value("taken")));
        } else {
            // Without EXIF data the rows must be absent altogether, not present and empty.
            QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("camera")));
            QVERIFY(!dialog->findChild<QLabel *>(QStringLiteral("taken")));
        }
        // The dialog is a child of the part's widget. Left alive, it would be found by findChild()
        // in the next round and show the values of the previous image.
        delete dialog;
    }
}

void ImageViewerPartTest::zoomKeepsThePointUnderTheCursor_data()
{
    QTest::addColumn<QPoint>("at"); // in the viewport
    QTest::addColumn<int>("notches");
    QTest::newRow("in, off the middle") << QPoint(500, 300) << 2;
    QTest::newRow("in, near a corner") << QPoint(120, 80) << 3;
    // The test compares this row name to decide whether to zoom out again, so both places must
    // change together.
    QTest::newRow("in and out again") << QPoint(300, 400) << 1;
}

void ImageViewerPartTest::zoomKeepsThePointUnderTheCursor()
{
    QFETCH(QPoint, at);
    QFETCH(int, notches);
    QTemporaryDir dir;
    const QString grid = dir.filePath(QStringLiteral("grid.png"));
    QImage image(2400, 1800, QImage::Format_RGB32);
    image.fill(Qt::white);
    QVERIFY(image.save(grid));
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(grid)));
    auto *view = qobject_cast<QScrollArea *>(m_part->widget());
    // Lets pending layout and resize events finish, so that the first measurement is taken from
    // the settled view.
    QApplication::processEvents();
    // The image's point under a place of the viewport.
    auto imagePoint = [&](const QPoint &pos) {
        // The canvas moves inside the viewport as it scrolls, so mapFrom() already includes the
        // scroll position. Dividing by the zoom gives image pixels: at a canvas width of 600 the
        // zoom is 0.25, and canvas position 150 is image position 600.
        const qreal zoom = qreal(canvas()->width()) / image.width();
        return QPointF(canvas()->mapFrom(view->viewport(), pos)) / zoom;
    };
    auto wheel = [&](int delta) {
        // The pixel delta is left empty and the angle delta carries the movement, 120 for one
        // notch. Control is held, as it is for zooming with the wheel.
        QWheelEvent event(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &event);
    };
    const QPointF before = imagePoint(at);
    // All notches arrive in a single event, so a delta of 240 or 360 has to be handled as well as
    // 120.
    wheel(120 * notches);
    // The canvas has to be larger than the viewport, or there would be no horizontal scrolling
    // with which to hold the point in place.
    QVERIFY(canvas()->width() > view->viewport()->width());
    const QPointF after = imagePoint(at);
    // Within a pixel of the image at the new zoom.
    QVERIFY2(qAbs(after.x() - before.x()) <= 2 && qAbs(after.y() - before.y()) <= 2,
             qPrintable(QStringLiteral("(%1, %2) became (%3, %4)")
                            .arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
    if (QByteArray(QTest::currentDataTag()) == "in and out again") {
        // This row zoomed in by one notch, so one notch back undoes it. The tolerance is wider
        // because rounding happens twice.
        wheel(-120);
        const QPointF back = imagePoint(at);
        QVERIFY(qAbs(back.x() - before.x()) <= 3 && qAbs(back.y() - before.y()) <= 3);
    }
}

void ImageViewerPartTest::copiesImage()
{
    Lintra::NavigationExtension *navigation = Lintra::NavigationExtension::childObject(m_part);
    QVERIFY(navigation);
    // With no image open there is nothing to copy, so the action must start out disabled.
    QVERIFY(!navigation->isActionEnabled("copy"));
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_sample)));
    QVERIFY(navigation->isActionEnabled("copy"));
    // Emptied first, so that an image left from earlier can't make the checks pass.
    QGuiApplication::clipboard()->clear();
    // The slot is called by name, as a host would do that knows only the extension. invokeMethod()
    // returns false if no such slot exists.
    QVERIFY(QMetaObject::invokeMethod(navigation, "copy"));
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), QSize(480, 320));
    QCOMPARE(copied.pixel(10, 10), QImage(m_sample).pixel(10, 10));
}

void ImageViewerPartTest::unreadableImageIsReported_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not an image") << QByteArray("this is not a PNG") << QStringLiteral("Could not read the image");
    // A valid header of 100000 × 100000 pixels: 37 GiB once decoded, and PNG
    // cannot be decoded at a smaller size.
    QTest::newRow("too large") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a0080200000027309c9f0000"
                                                      "000849444154789c030000000001480689d20000000049454e44ae426082")
                               << QStringLiteral("too large to show: 100000 × 100000 pixels need 38146 MiB");
}

void ImageViewerPartTest::unreadableImageIsReported()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the content; until then the part could find an empty file.
    file.close();
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    // The failure is reported synchronously: openUrl() returns false and canceled has been emitted
    // by then. The message must name the file as well as the reason.
    QVERIFY(!m_part->openUrl(QUrl::fromLocalFile(path)));
    QVERIFY(!canceled.isEmpty());
    const QString text = canceled.first().first().toString();
    QVERIFY2(text.contains(QLatin1String("broken.png")) && text.contains(reason), qPrintable(text));
}

void ImageViewerPartTest::opensImagesAboveQtsDefaultLimit()
{
    // 36 megapixels take 144 MiB decoded, above Qt's default of 128 MiB.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.png"));
    {
        // The block releases the decoded image before the part decodes its own copy.
        QImage image(9000, 4000, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // PNG is lossless, so quality 0 affects the file size and not the colours checked below.
        QVERIFY(image.save(path, "PNG", 0));
    }
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(path)));
    auto *label = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("imageSize"));
    QVERIFY2(label->text().startsWith(QStringLiteral("9000 × 4000 pixels, ")), qPrintable(label->text()));
    // Fitted into the view.
    const QImage shown = canvas()->grab().toImage();
    QCOMPARE(shown.size(), canvas()->size());
    QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::darkCyan));
}

void ImageViewerPartTest::rotates()
{
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_sample)));
    // Read from the file itself: x = 0, y = 319 is the bottom left pixel of the 320 rows. At 100%
    // the canvas shows image pixels one to one, so the colours can be compared exactly.
    const QRgb corner = QImage(m_sample).pixel(0, 319);
    action("view_rotate_right")->trigger();
    QCOMPARE(canvas()->size(), QSize(320, 480));
    auto *label = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("imageSize"));
    QCOMPARE(label->text(), QStringLiteral("320 × 480 pixels, 100%"));
    // The bottom left corner is now the top left one.
    QCOMPARE(canvas()->grab().toImage().pixel(0, 0), corner);
    action("view_rotate_left")->trigger();
    QCOMPARE(canvas()->size(), QSize(480, 320));
}

void ImageViewerPartTest::animationPlays()
{
    // Two frames of 2 × 2 pixels, red then blue, 100 ms each, looping.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anim.gif"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("47494638396102000200f10000ff00000000ff00000000000021ff0b4e45545343415045322e3003"
                                   "0100000021f904000a0000002c000000000200020000020284510021f904000a0000002c000000"
                                   "00020002000002028c53003b"));
    file.close();
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(path)));
    QSet<QRgb> seen;
    // Each retry grabs the canvas and adds its corner colour, and the set drops repeats. Its size
    // reaches 2 once both frames have been on screen; a still picture would stay at 1 until the
    // timeout.
    QTRY_VERIFY_WITH_TIMEOUT((seen.insert(canvas()->grab().toImage().pixel(0, 0)), seen.size() >= 2), 3000);
}

void ImageViewerPartTest::nextAndPreviousImageOfTheFolder()
{
    QTemporaryDir dir;
    // The names are chosen to tell orderings apart: plain text order would put img10 before img2,
    // and case-sensitive order would put B before a.
    const QStringList names{"a.png", "img10.png", "img2.png", "notes.txt", "B.png"};
    for (const QString &name : names)
        QVERIFY(QFile::copy(m_sample, dir.filePath(name)));
    // Nothing is connected to open the requested files here, so the part stays on img2.png and
    // both steps start from there: next is img10.png, previous is B.png.
    QSignalSpy requests(Lintra::NavigationExtension::childObject(m_part), &Lintra::NavigationExtension::openUrlRequest);
    // Natural order, other files left out: a, B, img2, img10.
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("img2.png")))));
    QVERIFY(action("go_next_image")->isEnabled() && action("go_previous_image")->isEnabled());
    action("go_next_image")->trigger();
    action("go_previous_image")->trigger();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).first().toUrl(), QUrl::fromLocalFile(dir.filePath(QStringLiteral("img10.png"))));
    QCOMPARE(requests.at(1).first().toUrl(), QUrl::fromLocalFile(dir.filePath(QStringLiteral("B.png"))));
    // No step past the ends.
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("img10.png")))));
    QVERIFY(!action("go_next_image")->isEnabled());
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.png")))));
    QVERIFY(!action("go_previous_image")->isEnabled());
    // Triggering a disabled action has no effect, so the number of requests stays at 2.
    action("go_previous_image")->trigger();
    QCOMPARE(requests.size(), 2);
}

void ImageViewerPartTest::opensOtherFormats_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("fixture");
    // Written here where Qt has a writer; SVG has none.
    QTest::newRow("webp") << QByteArray("webp") << QStringLiteral("image/webp") << QString();
    QTest::newRow("tiff") << QByteArray("tiff") << QStringLiteral("image/tiff") << QString();
    QTest::newRow("svg") << QByteArray("svg") << QStringLiteral("image/svg+xml")
                         << QStringLiteral(LINTRA_SOURCE_DIR "/tests/parts/data/squares.svg");
}

void ImageViewerPartTest::opensOtherFormats()
{
    QFETCH(QByteArray, format);
    QFETCH(QString, mimeType);
    QFETCH(QString, fixture);
    // The formats come from optional plugins, so a machine without one skips the row instead of
    // failing it.
    if (!QImageReader::supportedImageFormats().contains(format))
        QSKIP(qPrintable(QStringLiteral("Qt has no image plugin for %1 here (Debian: qt6-image-formats-plugins, "
                                        "libqt6svg6)")
                             .arg(QString::fromLatin1(format))));
    // The shell picks the viewer by the type.
    QVERIFY(samplePartMetaData(QStringLiteral("imageviewer")).supportsMimeType(mimeType));

    // 120 × 80 pixels, teal on the left, orange on the right.
    const QColor left(0x00, 0x80, 0x80);
    const QColor right(0xff, 0x80, 0x00);
    QTemporaryDir dir;
    QString path = fixture;
    if (path.isEmpty()) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(left);
        for (int y = 0; y < 80; ++y)
            for (int x = 60; x < 120; ++x)
                image.setPixelColor(x, y, right);
        path = dir.filePath(QStringLiteral("squares.") + QString::fromLatin1(format));
        QImageWriter writer(path, format);
        // The highest quality keeps lossy compression from shifting the colours; near() below
        // allows for what remains.
        writer.setQuality(100);
        QVERIFY2(writer.write(image), qPrintable(writer.errorString()));
    }
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(path)));
    auto *label = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("imageSize"));
    QCOMPARE(label->text(), QStringLiteral("120 × 80 pixels, 100%"));
    const QImage shown = canvas()->grab().toImage();
    // Allows a difference of 8 in each channel: 0x80 against 0x88 passes, against 0x89 it doesn't.
    auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
    };
    // Both sample points lie 40 pixels from the border at x = 60, well away from any blending
    // where the colours meet.
    QVERIFY2(near(shown.pixelColor(20, 40), left), qPrintable(shown.pixelColor(20, 40).name()));
    QVERIFY2(near(shown.pixelColor(100, 40), right), qPrintable(shown.pixelColor(100, 40).name()));
}

// Supplies main() with an application object and runs the private slots. The class is defined in a
// .cpp file, so the generated moc code has to be included after it.
QTEST_MAIN(ImageViewerPartTest)
#include "tst_imageviewerpart.moc"
