// The image viewer's zoom to the cursor, full screen, slideshow and
// properties dialog, driven through its actions, keys and the wheel.
#include "sampleparts.h"

#include <LintraHost/actioncollection.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QBuffer>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtGui/QWheelEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>

namespace {

// A grid of 40-pixel cells, each of its own colour: column c, row r.
constexpr int cell = 40;
constexpr int columns = 25;
constexpr int rows = 20;

// Gives each cell a colour of its own, so one pixel read from the screen tells which cell is shown
// there. The largest column and row give 24 * 10 = 240 and 19 * 12 = 228; a grid past 25 columns
// or 21 rows would push a channel over 255.
QRgb cellColour(int column, int row)
{
    return qRgb(column * 10, row * 12, 200);
}

// Paints the grid at 1000 by 800 pixels, larger than the 900 by 700 window, so at actual size it
// has to be scrolled.
QImage gridImage()
{
    QImage image(columns * cell, rows * cell, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 stores one 32-bit QRgb per pixel, which is what makes this cast valid;
        // another format would need other writing code.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = cellColour(x / cell, y / cell);
    }
    return image;
}

// A TIFF block with make, model and the date taken, little-endian.
QByteArray exifBlock(const QByteArray &make, const QByteArray &model, const QByteArray &date)
{
    // The byte count is passed because the header holds zero bytes, at which a plain C string
    // would end. Its last four bytes are the offset of the first directory, 8, directly after the
    // header.
    QByteArray tiff("II\x2a\x00\x08\x00\x00\x00", 8);
    // Low byte first, as the "II" mark promises: 0x8769 is written as 69 87.
    auto put16 = [&](QByteArray &to, quint16 v) { to.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](QByteArray &to, quint32 v) {
        put16(to, quint16(v & 0xffff));
        put16(to, quint16(v >> 16));
    };
    // The closing zero belongs to a TIFF text and to its count. A text of four bytes or fewer,
    // zero included, would have to stand inside its entry, so the strings passed in need at least
    // four characters.
    const QByteArray makeZ = make + '\0';
    const QByteArray modelZ = model + '\0';
    const QByteArray dateZ = date + '\0';
    // A directory is a 2-byte entry count, 12 bytes per entry and a 4-byte offset of the next
    // directory: 2 + 36 + 4 = 42. The make therefore starts at 8 + 42 = 50. Adding an entry
    // changes this sum and the count written below.
    const quint32 ifd0Size = 2 + 3 * 12 + 4;
    const quint32 makeAt = 8 + ifd0Size;
    const quint32 modelAt = makeAt + quint32(makeZ.size());
    quint32 exifAt = modelAt + quint32(modelZ.size());
    // Directories start on an even offset. With a make of 5 characters and a model of 12, the
    // model is at 56 and ends at 69, so the second directory moves to 70 and the date, 18 bytes
    // on, to 88.
    exifAt += exifAt % 2;
    const quint32 dateAt = exifAt + 2 + 12 + 4;
    put16(tiff, 3);
    // Each entry is tag, type, count and value. Type 2 is text, and the value is the offset of
    // that text from the start of the block. The entries stay in ascending tag order, as TIFF
    // asks.
    put16(tiff, 0x010f), put16(tiff, 2), put32(tiff, quint32(makeZ.size())), put32(tiff, makeAt);
    put16(tiff, 0x0110), put16(tiff, 2), put32(tiff, quint32(modelZ.size())), put32(tiff, modelAt);
    // Type 4 is one 32-bit number, here the offset of the second directory, which holds the date.
    put16(tiff, 0x8769), put16(tiff, 4), put32(tiff, 1), put32(tiff, exifAt);
    put32(tiff, 0);
    tiff += makeZ;
    tiff += modelZ;
    // Must pad in the same case as the rounding of exifAt above, or the offsets already written
    // would be one byte off.
    if (tiff.size() % 2)
        tiff += '\0';
    put16(tiff, 1);
    put16(tiff, 0x9003), put16(tiff, 2), put32(tiff, quint32(dateZ.size())), put32(tiff, dateAt);
    put32(tiff, 0);
    tiff += dateZ;
    return tiff;
}

// A JPEG of the image with an APP1 segment holding exif right after its start.
QByteArray jpegWithExif(const QImage &image, const QByteArray &exif)
{
    QByteArray jpeg;
    {
        // The inner scope ends the buffer's hold on the array before the segment is inserted into
        // it.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
    }
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exif;
    // The segment length counts its own two bytes but not the marker before it. A 108-byte block
    // gives 6 + 108 + 2 = 116. The field is 16 bits wide, so block and prefix together can have
    // 65533 bytes at most.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xff\xe1", 2);
    // High byte first, unlike the block inside, because JPEG lengths are big-endian.
    segment.append(char((length >> 8) & 0xff)).append(char(length & 0xff));
    segment += payload;
    // Offset 2 is just past the two-byte start marker.
    jpeg.insert(2, segment);
    return jpeg;
}

} // namespace

// Qt Test calls init() and cleanup() around every test function and every data row, so each starts
// with a new part and window. A function ending in _data fills the table for the test of the same
// name.
class ImageViewerPresentationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void zoomKeepsThePointUnderTheCursor_data();
    void zoomKeepsThePointUnderTheCursor();
    void fullScreenByKeyAndEscape();
    void slideshowShowsTheFolderInItsOrder();
    void slideshowIntervalIsRemembered();
    void propertiesDialog_data();
    void propertiesDialog();

private:
    // Relies on the part's widget being a scroll area whose inner widget is the image canvas; the
    // position helpers below are built on both.
    QScrollArea *view() const { return qobject_cast<QScrollArea *>(m_part->widget()); }
    QWidget *canvas() const { return view()->widget(); }
    QAction *action(const char *name) const { return m_part->actionCollection()->action(QLatin1String(name)); }
    // The cell of the image point under pos (viewport coordinates), from
    // the canvas's place and size.
    QPoint cellAt(const QPointF &pos) const
    {
        // The canvas position turns negative as it is scrolled, so subtracting it adds the hidden
        // stretch. The scale comes from the canvas width over the grid's 1000 pixels, so the
        // result holds for grid.png alone.
        const QPointF onCanvas = pos - QPointF(canvas()->pos());
        const qreal scale = qreal(canvas()->width()) / (columns * cell);
        return QPoint(int(onCanvas.x() / scale) / cell, int(onCanvas.y() / scale) / cell);
    }
    // Renders one viewport pixel, canvas included, so it checks what is painted and not just the
    // geometry that cellAt() uses.
    QRgb shownAt(const QPoint &pos) const { return view()->viewport()->grab(QRect(pos, QSize(1, 1))).toImage().pixel(0, 0); }
    QDialog *shownDialog() const;

    // Owned by the test. A test may delete it early if it then sets it to null or to a new part,
    // because cleanup() deletes whatever is here.
    Lintra::ReadOnlyPart *m_part = nullptr;
    HostWindow *m_window = nullptr;
    // Holds grid.png for the whole run and is removed with the test object.
    QTemporaryDir m_dir;
};

void ImageViewerPresentationTest::initTestCase()
{
    // Comes before any part is created, so that settings are read and written in the isolated
    // folders from the start.
    isolateUserFolders();
    QVERIFY(m_dir.isValid());
    QVERIFY(gridImage().save(m_dir.filePath(QStringLiteral("grid.png"))));
}

void ImageViewerPresentationTest::init()
{
    m_part = createSamplePart(QStringLiteral("imageviewer"));
    QVERIFY(m_part);
    m_window = new HostWindow;
    m_window->host(m_part);
    m_window->resize(900, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void ImageViewerPresentationTest::cleanup()
{
    // The part goes first, while its window still exists. It may already be null here, and
    // deleting null does nothing.
    delete m_part;
    m_part = nullptr;
    delete m_window;
    m_window = nullptr;
}

void ImageViewerPresentationTest::zoomKeepsThePointUnderTheCursor_data()
{
    // "how" picks wheel or keys. For keys, "notches" is the number of key presses and the target
    // is worked out in the test; for the wheel, 0 stands for a run of half notches.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("startAtActualSize");
    QTest::addColumn<int>("notches");
    QTest::addColumn<QPoint>("target");

    // Cell M8 (column 12, row 7), the middle of the grid and one near a corner.
    QTest::newRow("wheel in at M8, fitted") << "wheel" << false << 3 << QPoint(12, 7);
    QTest::newRow("wheel in near a corner") << "wheel" << false << 4 << QPoint(3, 2);
    QTest::newRow("wheel out at M8, actual size") << "wheel" << true << -1 << QPoint(12, 7);
    QTest::newRow("half notches of a touchpad") << "wheel" << true << 0 << QPoint(15, 11);
    QTest::newRow("keys zoom around the middle") << "keys" << true << 3 << QPoint();
}

// Finds a viewport point over the target cell, zooms, and expects the same cell at the same point,
// both by geometry and by painted colour.
void ImageViewerPresentationTest::zoomKeepsThePointUnderTheCursor()
{
    QFETCH(QString, how);
    QFETCH(bool, startAtActualSize);
    QFETCH(int, notches);
    QFETCH(QPoint, target);

    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("grid.png")))));
    if (startAtActualSize)
        action("view_actual_size")->trigger();
    QWidget *viewport = view()->viewport();
    QPoint cursor;
    if (how == QLatin1String("keys")) {
        cursor = viewport->rect().center();
        target = cellAt(cursor);
    } else {
        // The middle of the cell, where it is shown now.
        const qreal scale = qreal(canvas()->width()) / (columns * cell);
        // Maps the middle of the cell to the viewport: cell (12, 7) has its middle at image pixel
        // (500, 300), which is scaled and moved by the canvas position. Starting 20 image pixels
        // from each edge leaves room for rounding while zooming.
        cursor = (QPointF(canvas()->pos())
                  + QPointF((target.x() + 0.5) * cell * scale, (target.y() + 0.5) * cell * scale))
                     .toPoint();
        if (startAtActualSize) {
            // Scrolled so that the cell is in view.
            view()->ensureVisible(int((target.x() + 0.5) * cell), int((target.y() + 0.5) * cell));
            // Scrolling has moved the canvas, so its position is read again. At actual size the
            // scale is 1 and drops out.
            cursor = QPointF(canvas()->pos()).toPoint()
                + QPoint(int((target.x() + 0.5) * cell), int((target.y() + 0.5) * cell));
        }
        QVERIFY(viewport->rect().contains(cursor));
    }
    // Checked before zooming too, so that a wrong starting point is not taken for a zoom error.
    QCOMPARE(cellAt(cursor), target);
    QCOMPARE(shownAt(cursor), cellColour(target.x(), target.y()));
    // Kept to prove that the size changed; without a zoom the cell checks at the end would pass by
    // themselves.
    const int canvasWidth = canvas()->width();

    if (how == QLatin1String("keys")) {
        viewport->setFocus();
        for (int i = 0; i < notches; ++i)
            QTest::keySequence(m_window, QKeySequence::ZoomIn);
    } else {
        // Where a real wheel on the canvas ends up: the canvas passes it on
        // to the viewport (a sent event is not passed on by Qt).
        const QList<int> deltas = notches == 0 ? QList<int>{60, 60, 60} : QList<int>{notches * 120};
        for (const int delta : deltas) {
            // Control is held for the zoom, and the cursor is given in both viewport and global
            // coordinates.
            QWheelEvent wheel(QPointF(cursor), viewport->mapToGlobal(QPointF(cursor)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
    }
    QVERIFY2(canvas()->width() != canvasWidth, "no zoom happened");
    QCOMPARE(cellAt(cursor), target);
    QCOMPARE(shownAt(cursor), cellColour(target.x(), target.y()));
}

void ImageViewerPresentationTest::fullScreenByKeyAndEscape()
{
    // Beside another pane, as in a shell.
    auto *panes = new QSplitter;
    auto *other = new QLineEdit(QStringLiteral("another pane"), panes);
    panes->addWidget(m_part->widget());
    m_window->setCentralWidget(panes);
    panes->setSizes({300, 600});
    QTRY_VERIFY(m_part->widget()->isVisible() && other->isVisible());
    // Read back once the panes are laid out, because the splitter fits the requested 300 and 600
    // to its real width.
    const QList<int> sizes = panes->sizes();
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("grid.png")))));
    m_part->widget()->setFocus();
    QVERIFY(m_window->menuBar()->isVisible());
    QVERIFY(m_window->statusBar()->isVisible());
    // Esc does nothing outside full screen, nor F11 in another pane.
    QTest::keyClick(m_part->widget(), Qt::Key_Escape);
    QVERIFY(!m_window->isFullScreen());
    other->setFocus();
    // Focus can arrive late, after the window system activates the window, so it is awaited before
    // the key is sent.
    QTRY_VERIFY(other->hasFocus());
    QTest::keyClick(other, Qt::Key_F11);
    QVERIFY(!(m_window->windowState() & Qt::WindowFullScreen));
    m_part->widget()->setFocus();
    QTRY_VERIFY(m_part->widget()->hasFocus());

    QTest::keyClick(m_part->widget(), Qt::Key_F11);
    QTRY_VERIFY(m_window->windowState() & Qt::WindowFullScreen);
    QVERIFY(action("view_full_screen")->isChecked());
    QVERIFY(!m_window->menuBar()->isVisible());
    QVERIFY(!m_window->statusBar()->isVisible());
    QVERIFY(!other->isVisible());
    QVERIFY(m_part->widget()->isVisible());

    QTest::keyClick(m_part->widget(), Qt::Key_Escape);
    QTRY_VERIFY(!(m_window->windowState() & Qt::WindowFullScreen));
    QVERIFY(!action("view_full_screen")->isChecked());
    QVERIFY(m_window->menuBar()->isVisible());
    QVERIFY(m_window->statusBar()->isVisible());
    QVERIFY(other->isVisible());
    // A hidden pane has size 0 in a splitter, so equal sizes show that the other pane got its old
    // width back.
    QCOMPARE(panes->sizes(), sizes);

    // Through the menu, and ended by the window itself.
    action("view_full_screen")->trigger();
    QVERIFY(m_window->windowState() & Qt::WindowFullScreen);
    // Clears just the full screen bit and keeps others, such as maximized. The action is not
    // touched, so its check mark can clear only if the part notices the window's change.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowFullScreen);
    QTRY_VERIFY(!action("view_full_screen")->isChecked());
    QVERIFY(m_window->menuBar()->isVisible());

    // A part that goes away in full screen gives the window its bars back.
    action("view_full_screen")->trigger();
    QVERIFY(!m_window->menuBar()->isVisible());
    delete m_part;
    // Keeps cleanup() from deleting the part a second time.
    m_part = nullptr;
    QVERIFY(!(m_window->windowState() & Qt::WindowFullScreen));
    QVERIFY(m_window->menuBar()->isVisibleTo(m_window));
}

void ImageViewerPresentationTest::slideshowShowsTheFolderInItsOrder()
{
    QTemporaryDir dir;
    const QImage image = gridImage().scaled(100, 80);
    for (const char *name : {"img10.png", "a.png", "img2.png", "B.png"})
        QVERIFY(image.save(dir.filePath(QLatin1String(name))));
    // Opening for writing creates the file; it stays empty.
    QVERIFY(QFile(dir.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly));
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("B.png")))));

    auto *timer = m_part->findChild<QTimer *>(QStringLiteral("slideshowTimer"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 5000);
    // Set on the timer itself, after the default of 5 seconds has been checked, so five steps take
    // about 100 ms.
    timer->setInterval(20);
    QStringList shown;
    // Connected after B.png was opened, so the list starts with the first image the slideshow
    // brings. Four images and one more make five: the fifth shows that it wraps round.
    connect(m_part, &Lintra::ReadOnlyPart::completed, this, [&] {
        shown.append(m_part->url().fileName());
        // Stopped by its key once round the folder.
        if (shown.size() == 5)
            QTest::keyClick(m_part->widget(), Qt::Key_F5, Qt::ShiftModifier);
    });
    m_part->widget()->setFocus();
    QTest::keyClick(m_part->widget(), Qt::Key_F5, Qt::ShiftModifier);
    QVERIFY(action("view_slideshow")->isChecked());
    QTRY_COMPARE(shown.size(), 5);
    // Natural order, other files left out, round to the first.
    QCOMPARE(shown, QStringList({"img2.png", "img10.png", "a.png", "B.png", "img2.png"}));
    QVERIFY(!action("view_slideshow")->isChecked());
    QVERIFY(!timer->isActive());
    // Five intervals of 20 ms, enough for a timer still running to add another name.
    QTest::qWait(100);
    QCOMPARE(shown.size(), 5);
}

void ImageViewerPresentationTest::slideshowIntervalIsRemembered()
{
    QAction *interval = action("view_slideshow_interval");
    QVERIFY(interval && interval->menu());
    auto *ten = interval->menu()->findChild<QAction *>(QStringLiteral("slideshow_interval_10"));
    QVERIFY(ten);
    auto *five = interval->menu()->findChild<QAction *>(QStringLiteral("slideshow_interval_5"));
    QVERIFY(five && five->isChecked());
    ten->trigger();
    QVERIFY(ten->isChecked() && !five->isChecked());
    QCOMPARE(m_part->findChild<QTimer *>(QStringLiteral("slideshowTimer"))->interval(), 10000);

    // A second part in the same process has to get the interval from the stored settings. The
    // action pointers found above die with the first part, so they are looked up again below.
    delete m_part;
    m_part = createSamplePart(QStringLiteral("imageviewer"));
    QVERIFY(m_part);
    QCOMPARE(m_part->findChild<QTimer *>(QStringLiteral("slideshowTimer"))->interval(), 10000);
    ten = action("view_slideshow_interval")->menu()->findChild<QAction *>(QStringLiteral("slideshow_interval_10"));
    QVERIFY(ten->isChecked());
    // Back to the default for the other tests.
    action("view_slideshow_interval")->menu()->findChild<QAction *>(QStringLiteral("slideshow_interval_5"))->trigger();
}

// Null when no such dialog exists, which is also how the test sees that it is gone.
QDialog *ImageViewerPresentationTest::shownDialog() const
{
    return m_part->widget()->findChild<QDialog *>(QStringLiteral("imagePropertiesDialog"));
}

void ImageViewerPresentationTest::propertiesDialog_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("camera");

    // The aspect ratio is not kept: 1000 by 800 becomes 320 by 200, the size the dialog is
    // expected to show.
    const QImage image = gridImage().scaled(320, 200);
    // Built with the default locale, so the expected text follows the machine's date format.
    const QString date = QLocale().toString(QDateTime(QDate(2024, 5, 17), QTime(14, 3, 22)), QLocale::ShortFormat);
    const QByteArray exif = exifBlock("Canon", "Canon EOS 5D", "2024:05:17 14:03:22");
    QTest::newRow("jpeg with exif") << jpegWithExif(image, exif) << "jpg" << "JPEG image (jpeg)" << date
                                    << "Canon EOS 5D";
    QTest::newRow("maker not repeated") << jpegWithExif(image, exifBlock("FUJIFILM", "X-T3", "2023:01:02 03:04:05"))
                                        << "jpg" << "JPEG image (jpeg)"
                                        << QLocale().toString(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)),
                                                              QLocale::ShortFormat)
                                        << "FUJIFILM X-T3";
    // Make and model share just their first word here, yet the model is expected alone. A date
    // that cannot be parsed is expected as it was written.
    QTest::newRow("date not a date") << jpegWithExif(image, exifBlock("NIKON CORPORATION", "NIKON D750", "unknown"))
                                     << "jpg" << "JPEG image (jpeg)" << "unknown" << "NIKON D750";
    // The block ends before the values its entries point at.
    QTest::newRow("exif cut short") << jpegWithExif(image, exif.left(30)) << "jpg" << "JPEG image (jpeg)"
                                    << QString() << QString();
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QTest::newRow("png without exif") << png << "png" << "PNG image (png)" << QString() << QString();
}

void ImageViewerPresentationTest::propertiesDialog()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    QFETCH(QString, type);
    QFETCH(QString, taken);
    QFETCH(QString, camera);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo.") + suffix);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    // Closed before the part opens it, so that all bytes are on disk.
    file.close();

    QVERIFY(!action("image_properties")->isEnabled());
    QVERIFY(m_part->openUrl(QUrl::fromLocalFile(path)));
    QVERIFY(action("image_properties")->isEnabled());
    m_part->widget()->setFocus();
    QTest::keyClick(m_part->widget(), Qt::Key_Return, Qt::AltModifier);
    // Looked up right after the key press, so the dialog has to open without blocking the caller.
    QDialog *dialog = shownDialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    // A missing label and an empty one both give an empty string; the camera row is therefore
    // checked for existence as well.
    auto value = [dialog](const char *name) {
        const auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    };
    QCOMPARE(value("propertyName"), QStringLiteral("photo.") + suffix);
    QCOMPARE(value("propertyPixels"), QStringLiteral("320 × 200 pixels"));
    QCOMPARE(value("propertyType"), type);
    // Only the exact byte count at the end is compared, with the locale's digit grouping; the text
    // before it is left open.
    QVERIFY2(value("propertyFileSize").endsWith(QStringLiteral("(%1 bytes)").arg(QLocale().toString(bytes.size()))),
             qPrintable(value("propertyFileSize")));
    QCOMPARE(value("propertyDateTaken"), taken);
    QCOMPARE(value("propertyCamera"), camera);
    // Rows without a value are left out.
    QCOMPARE(bool(dialog->findChild<QLabel *>(QStringLiteral("propertyCamera"))), !camera.isEmpty());

    // Closed by Esc, and gone.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Waits, since the dialog may be deleted only when control returns to the event loop.
    QTRY_VERIFY(!shownDialog());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(ImageViewerPresentationTest)
#include "tst_imageviewerpresentation.moc"
