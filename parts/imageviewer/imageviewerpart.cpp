/*
 * Shows one image file in a scrollable view and offers zooming, rotating, stepping through the
 * folder, a slideshow and a properties dialog. openFile() decodes the file, hands the picture to
 * the view and, for an animation, starts a movie that replaces the picture frame by frame; errors
 * in it end in fail(), which empties the view and reports the message. The full size, the rotation
 * and the URL last shown are shared state: openFile() and fail() set them, and the status bar, the
 * properties and the next reload read them. Moving to another image relies on siblings(), which
 * reads the folder afresh on each call. The slideshow's timer fires once per image and is armed
 * again when opening completes or is canceled.
 */
#include "imageviewerpart.h"
#include "fullscreenswitch.h"
#include "imageproperties.h"
#include "imagepropertiesdialog.h"
#include "imageview.h"
#include "imageviewernavigation.h"
#include "naturalorder.h"

#include "themeicon.h"

#include <Lintra/navigationextension.h>
#include <Lintra/statusbarextension.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/pluginfactory.h>

#include <QtCore/QCollator>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>
#include <QtGui/QMovie>
#include <QtGui/QTransform>
#include <QtGui/QScreen>
#include <QtGui/QActionGroup>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unistd.h>

// The order matters: the view must exist before the navigation and the actions connect to it, and
// the size label before zoomChanged is connected, because updateStatus() writes to that label
// without checking it.
ImageViewerPart::ImageViewerPart(QWidget *parentWidget, QObject *parent, const PluginMetaData &metaData,
                                 const QVariantList &args)
    : Lintra::ReadOnlyPart(parent, metaData)
{
    Q_UNUSED(args)

    m_view = new ImageView(parentWidget);
    // What a screen reader says the view is.
    m_view->setAccessibleName(LocalizedString::translate("lintra6", "Image Viewer"));
    setWidget(m_view);

    m_size = new QLabel;
    m_size->setObjectName(QStringLiteral("imageSize"));
    m_statusBar = new Lintra::StatusBarExtension(this);
    m_statusBar->addStatusBarItem(m_size, 0, true);

    auto *navigation = new ImageViewerNavigation(this, m_view);
    // Runs after each completed load, when the view holds the new image.
    connect(this, &ReadOnlyPart::completed, navigation, &ImageViewerNavigation::updateActions);
    connect(m_view, &ImageView::zoomChanged, this, &ImageViewerPart::updateStatus);

    setupActions();
    setupPresentationActions();
    setXMLFile(QStringLiteral(":/lintra/parts/imageviewer/imageviewerui.rc"));
    updateStatus();
}

ImageViewerPart::~ImageViewerPart() = default;

// Creates the zoom, rotate and step actions. The names are keys as well as labels for the
// collection: updateSiblingActions() looks up go_previous_image and go_next_image by name and uses
// the result unchecked, so a renamed action must be renamed there too.
void ImageViewerPart::setupActions()
{
    ActionCollection *actions = actionCollection();

    QAction *zoomIn = actions->addAction(QStringLiteral("view_zoom_in"),
                                         new QAction(LocalizedString::translate("lintra6", "Zoom &In"), this));
    zoomIn->setIcon(themeIcon(QStringLiteral("zoom-in"), QStyle::SP_ArrowUp));
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, m_view, &ImageView::zoomIn);

    QAction *zoomOut = actions->addAction(QStringLiteral("view_zoom_out"),
                                          new QAction(LocalizedString::translate("lintra6", "Zoom &Out"), this));
    zoomOut->setIcon(themeIcon(QStringLiteral("zoom-out"), QStyle::SP_ArrowDown));
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, m_view, &ImageView::zoomOut);

    QAction *fit = actions->addAction(QStringLiteral("view_zoom_fit"),
                                      new QAction(LocalizedString::translate("lintra6", "&Fit to Window"), this));
    fit->setIcon(themeIcon(QStringLiteral("zoom-fit-best"), QStyle::SP_TitleBarMaxButton));
    connect(fit, &QAction::triggered, m_view, &ImageView::fitToView);

    QAction *actual = actions->addAction(QStringLiteral("view_actual_size"),
                                         new QAction(LocalizedString::translate("lintra6", "&Actual Size"), this));
    actual->setIcon(themeIcon(QStringLiteral("zoom-original"), QStyle::SP_TitleBarNormalButton));
    actual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(actual, &QAction::triggered, m_view, &ImageView::actualSize);

    QAction *left = actions->addAction(QStringLiteral("view_rotate_left"),
                                       new QAction(LocalizedString::translate("lintra6", "Rotate &Left"), this));
    left->setIcon(themeIcon(QStringLiteral("object-rotate-left"), QStyle::SP_BrowserReload, true));
    connect(left, &QAction::triggered, this, [this] { rotate(-90); });
    QAction *right = actions->addAction(QStringLiteral("view_rotate_right"),
                                        new QAction(LocalizedString::translate("lintra6", "Rotate &Right"), this));
    right->setIcon(themeIcon(QStringLiteral("object-rotate-right"), QStyle::SP_BrowserReload));
    connect(right, &QAction::triggered, this, [this] { rotate(90); });

    QAction *previous = actions->addAction(
        QStringLiteral("go_previous_image"), new QAction(LocalizedString::translate("lintra6", "&Previous Image"), this));
    previous->setIcon(themeIcon(QStringLiteral("go-previous-view"), QStyle::SP_ArrowBack));
    previous->setShortcut(QKeySequence(Qt::Key_Backspace));
    // Both step actions start disabled, since nothing is open yet; updateSiblingActions() sets
    // them after each image that could be read.
    previous->setEnabled(false);
    connect(previous, &QAction::triggered, this, [this] { showSibling(-1); });
    QAction *next = actions->addAction(QStringLiteral("go_next_image"),
                                       new QAction(LocalizedString::translate("lintra6", "Ne&xt Image"), this));
    next->setIcon(themeIcon(QStringLiteral("go-next-view"), QStyle::SP_ArrowForward));
    next->setShortcut(QKeySequence(Qt::Key_Space));
    next->setEnabled(false);
    connect(next, &QAction::triggered, this, [this] { showSibling(1); });
}

namespace {

// The slideshow's interval, for every viewer after this one.
ConfigGroup slideshowSettings()
{
    return ConfigGroup(SharedConfig::openConfig(QStringLiteral("lintraimageviewerrc")), QStringLiteral("Slideshow"));
}

// In seconds. The default must be one of these, or the menu would open with no choice checked when
// the stored value is unknown.
constexpr int slideshowIntervals[] = {2, 3, 5, 10, 20, 60};
constexpr int defaultSlideshowInterval = 5;

} // namespace

// Creates the full screen, slideshow, interval and properties actions. m_slideshowTimer has to be
// made before the interval is read and before any handler can start it.
void ImageViewerPart::setupPresentationActions()
{
    ActionCollection *actions = actionCollection();

    m_fullScreen = new FullScreenSwitch(m_view);
    QAction *fullScreen = actions->addAction(QStringLiteral("view_full_screen"),
                                             new QAction(LocalizedString::translate("lintra6", "F&ull Screen"), this));
    fullScreen->setIcon(QIcon::fromTheme(QStringLiteral("view-fullscreen")));
    fullScreen->setCheckable(true);
    fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    // On the view and for it alone, also when its window hides the menus:
    // the keys of another pane are that pane's. Esc leaves full screen only
    // while it is on.
    fullScreen->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_view->addAction(fullScreen);
    // Connected to triggered, not toggled: the setChecked() in the handler below only mirrors the
    // state and so does not ask for another switch. It also corrects the check mark when full
    // screen changes by some way other than this action.
    connect(fullScreen, &QAction::triggered, m_fullScreen, &FullScreenSwitch::setFullScreen);
    connect(m_fullScreen, &FullScreenSwitch::fullScreenChanged, fullScreen, [fullScreen](bool on) {
        fullScreen->setChecked(on);
        if (on)
            fullScreen->setShortcuts({QKeySequence(Qt::Key_F11), QKeySequence(Qt::Key_Escape)});
        else
            fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    });

    m_slideshowTimer = new QTimer(this);
    m_slideshowTimer->setObjectName(QStringLiteral("slideshowTimer"));
    // Single shot, so that a slow load cannot let a second timeout pile up. The show goes on only
    // because something arms the timer again: restart below, or advanceSlideshow() when there is
    // no other image.
    m_slideshowTimer->setSingleShot(true);
    connect(m_slideshowTimer, &QTimer::timeout, this, &ImageViewerPart::advanceSlideshow);
    QAction *slideshow = actions->addAction(QStringLiteral("view_slideshow"),
                                            new QAction(LocalizedString::translate("lintra6", "&Slideshow"), this));
    slideshow->setIcon(QIcon::fromTheme(QStringLiteral("media-playback-start")));
    slideshow->setCheckable(true);
    // F5 reloads in the shell.
    slideshow->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    slideshow->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_view->addAction(slideshow);
    // Connected to toggled, so the timer follows the check mark whether the user or code changes
    // it.
    connect(slideshow, &QAction::toggled, this, &ImageViewerPart::setSlideshowRunning);
    // Each image gets the whole interval, however long it took to open.
    auto restart = [this] {
        if (actionCollection()->action(QStringLiteral("view_slideshow"))->isChecked())
            m_slideshowTimer->start();
    };
    connect(this, &ReadOnlyPart::completed, this, restart);
    // An image that cannot be read ends in canceled, not completed; without this connection the
    // timer would stay idle after it while the action is still checked.
    connect(this, &ReadOnlyPart::canceled, this, restart);

    QAction *interval = actions->addAction(
        QStringLiteral("view_slideshow_interval"),
        new QAction(LocalizedString::translate("lintra6", "Slideshow Inter&val"), this));
    auto *menu = new QMenu(m_view);
    interval->setMenu(menu);
    auto *intervals = new QActionGroup(this);
    intervals->setExclusive(true);
    // A stored value that is not on the menu falls back to the default: 7 becomes 5, while 10 is
    // kept. This way exactly one choice is checked and the timer never gets an odd or zero
    // interval.
    int seconds = slideshowSettings().readEntry(QStringLiteral("Interval"), defaultSlideshowInterval);
    if (std::find(std::begin(slideshowIntervals), std::end(slideshowIntervals), seconds) == std::end(slideshowIntervals))
        seconds = defaultSlideshowInterval;
    for (const int each : slideshowIntervals) {
        QAction *choice = menu->addAction(LocalizedString("lintra6", "%1 Seconds").subs(each).toString());
        choice->setObjectName(QStringLiteral("slideshow_interval_%1").arg(each));
        choice->setData(each);
        choice->setCheckable(true);
        choice->setChecked(each == seconds);
        intervals->addAction(choice);
    }
    m_slideshowTimer->setInterval(seconds * 1000);
    // The group's triggered signal comes from a choice being activated, not from setChecked(), so
    // building the menu does not write the settings back.
    connect(intervals, &QActionGroup::triggered, this,
            [this](QAction *choice) { setSlideshowInterval(choice->data().toInt()); });

    QAction *properties = actions->addAction(
        QStringLiteral("image_properties"), new QAction(LocalizedString::translate("lintra6", "Image &Properties…"), this));
    properties->setIcon(QIcon::fromTheme(QStringLiteral("document-properties")));
    properties->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    properties->setEnabled(false);
    connect(properties, &QAction::triggered, this, &ImageViewerPart::showProperties);
    // Completion alone does not prove that there is a picture, so the view's image is asked.
    connect(this, &ReadOnlyPart::completed, properties, [this, properties] {
        properties->setEnabled(!m_view->image().isNull());
    });
    connect(this, &ReadOnlyPart::canceled, properties, [properties] { properties->setEnabled(false); });
}

void ImageViewerPart::setSlideshowRunning(bool run)
{
    if (run)
        m_slideshowTimer->start();
    else
        m_slideshowTimer->stop();
}

// Takes seconds from the menu; the timer counts milliseconds, so 3 becomes 3000. The value is also
// stored, where setupPresentationActions() of a later viewer reads it; viewers already open keep
// their own interval.
void ImageViewerPart::setSlideshowInterval(int seconds)
{
    m_slideshowTimer->setInterval(seconds * 1000);
    // The image shown now waits the new interval.
    if (m_slideshowTimer->isActive())
        m_slideshowTimer->start();
    ConfigGroup settings = slideshowSettings();
    settings.writeEntry(QStringLiteral("Interval"), seconds);
    settings.sync();
}

// Opens the image after the current one and wraps round at the end: with three images, index 2
// leads to (2 + 1) % 3 = 0. The timer is not started here after openUrl(), because the completed
// or canceled signal does that.
void ImageViewerPart::advanceSlideshow()
{
    const QList<QUrl> all = siblings();
    const qsizetype at = all.indexOf(QUrl::fromLocalFile(QFileInfo(url().toLocalFile()).absoluteFilePath()));
    if (at < 0 || all.size() < 2) {
        // Nothing else to show yet: look again after the next interval.
        m_slideshowTimer->start();
        return;
    }
    // Opened here, not through the host: a slideshow leaves no trail in the
    // history.
    openUrl(all.at((at + 1) % all.size()));
}

// Reads the properties from the file at the moment of asking, so they can be newer than the
// picture in the view.
void ImageViewerPart::showProperties()
{
    if (m_view->image().isNull() || localFilePath().isEmpty())
        return;
    ImageProperties properties = ImageProperties::read(localFilePath());
    // As shown, when the file no longer says (a reload failed, a remote copy
    // went away).
    if (!properties.pixelSize.isValid())
        properties.pixelSize = m_fullSize.isValid() ? m_fullSize : m_view->image().size();
    auto *dialog = new ImagePropertiesDialog(url().fileName(), properties, m_view);
    // The dialog deletes itself when closed, and open() returns at once, so no pointer to it is
    // kept.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Lists the readable images in the current file's folder, the file itself included, in natural
// order. The result is either empty or contains the current file: callers look up their position
// in it and treat -1 as having nowhere to go. It is empty for a remote URL and for a file that the
// listing leaves out, for instance because its name matches none of the patterns.
QList<QUrl> ImageViewerPart::siblings() const
{
    QList<QUrl> urls;
    if (!url().isLocalFile())
        return urls;
    const QFileInfo current(url().toLocalFile());
    // Built on the first call and kept for the life of the process, since it asks the MIME
    // database about every type that Qt can read.
    static const QStringList patterns = [] {
        QStringList list;
        QMimeDatabase db;
        const QList<QByteArray> types = QImageReader::supportedMimeTypes();
        for (const QByteArray &type : types)
            list += db.mimeTypeForName(QString::fromLatin1(type)).globPatterns();
        list.removeDuplicates();
        return list;
    }();
    QDir folder = current.absoluteDir();
    QStringList names = folder.entryList(patterns, QDir::Files | QDir::Readable);
    QCollator collator = naturalOrderCollator();
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        const int order = collator.compare(a, b);
        // Different names can compare equal under the collator; the plain comparison then decides,
        // so that the order is the same on every call and stepping neither skips nor repeats an
        // image.
        return order != 0 ? order < 0 : a < b;
    });
    for (const QString &name : std::as_const(names))
        urls.append(QUrl::fromLocalFile(folder.filePath(name)));
    // Both sides are built from absolute paths. Callers must look up the current file in the same
    // form, through absoluteFilePath(), or they will not find it.
    if (!urls.contains(QUrl::fromLocalFile(current.absoluteFilePath())))
        urls.clear();
    return urls;
}

// Steps by -1 or 1 and stops at either end, unlike the slideshow, which wraps. The range is
// checked again although the actions are disabled at the ends, because the folder may have changed
// since they were last updated.
void ImageViewerPart::showSibling(int step)
{
    const QList<QUrl> all = siblings();
    const qsizetype at = all.indexOf(QUrl::fromLocalFile(QFileInfo(url().toLocalFile()).absoluteFilePath()));
    if (at < 0 || at + step < 0 || at + step >= all.size())
        return;
    // The host opens it, in the same place and with the way back.
    Q_EMIT Lintra::NavigationExtension::childObject(this)->openUrlRequest(all.at(at + step));
}

// For three images, index 0 enables only Next, 1 enables both and 2 only Previous. An index of -1
// disables both.
void ImageViewerPart::updateSiblingActions()
{
    const QList<QUrl> all = siblings();
    const qsizetype at = all.indexOf(QUrl::fromLocalFile(QFileInfo(url().toLocalFile()).absoluteFilePath()));
    actionCollection()->action(QStringLiteral("go_previous_image"))->setEnabled(at > 0);
    actionCollection()->action(QStringLiteral("go_next_image"))->setEnabled(at >= 0 && at + 1 < all.size());
}

// Turns the picture in the view by this step only, since it already carries the earlier turns.
// m_rotation keeps the sum, which openFile() applies to a reloaded image and to each new movie
// frame, as those come unturned from the file.
void ImageViewerPart::rotate(int degrees)
{
    // The view turns; the file stays as it is.
    m_rotation = (m_rotation + degrees + 360) % 360;
    const QImage image = m_view->image();
    if (image.isNull())
        return;
    // setImage() also returns to fitting, which suits the swapped width and height; a zoom chosen
    // before is given up.
    m_view->setImage(image.transformed(QTransform().rotate(degrees)));
    updateStatus();
}

// The movie reads from the local file, so it is stopped before the base class closes the URL.
// m_shown, m_rotation and the picture stay, as openFile() needs them to tell a reload from a new
// image.
bool ImageViewerPart::closeUrl()
{
    stopAnimation();
    return Lintra::ReadOnlyPart::closeUrl();
}

// Does nothing when no movie runs, so it can be called from any path. Clearing the pointer is what
// makes a second call harmless.
void ImageViewerPart::stopAnimation()
{
    if (!m_movie)
        return;
    m_movie->stop();
    delete m_movie;
    m_movie = nullptr;
}

// Runs on zoomChanged, but is also called directly after the image changes: the view emits that
// signal only when the zoom factor differs, and a new image can have the same one.
void ImageViewerPart::updateStatus()
{
    const QImage image = m_view->image();
    if (image.isNull()) {
        m_size->clear();
        return;
    }
    // Valid only while the picture is a reduced copy. The percentage then refers to the copy, not
    // to the full size.
    if (m_fullSize.isValid()) {
        m_size->setText(LocalizedString("lintra6", "%1 × %2 pixels, shown from a copy of %3 × %4, %5%")
                            .subs(m_fullSize.width())
                            .subs(m_fullSize.height())
                            .subs(image.width())
                            .subs(image.height())
                            .subs(qRound(m_view->zoom() * 100))
                            .toString());
        return;
    }
    m_size->setText(LocalizedString("lintra6", "%1 × %2 pixels, %3%")
                        .subs(image.width())
                        .subs(image.height())
                        .subs(qRound(m_view->zoom() * 100))
                        .toString());
}

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

// What one decoded image may take: half of the machine's memory, and never
// less than Qt's own default limit.
qint64 imageMemoryBudget()
{
    // sysconf() returns -1 for a value it cannot tell; the total then counts as 0 and the minimum
    // of 256 MiB applies. With 16 GiB of memory the budget is 8 GiB.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const qint64 total = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
    return qMax<qint64>(256 * mebibyte, total / 2);
}

// The size to decode an image of that size at within the budget, no larger
// than the screen needs; an invalid size when it must be decoded whole.
QSize reducedSize(const QSize &size, qint64 budget)
{
    // Four bytes for each pixel. The cast comes first because the product can exceed an int: 30000
    // × 30000 pixels need 3.6 billion bytes.
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (bytes <= budget)
        return QSize();
    // Memory grows with the square of the scale, hence the root. With a budget of 256 MiB, 20000 ×
    // 10000 pixels need 800 million bytes, which gives a scale of about 0.58. A screen of 1920 ×
    // 1080 pixels lowers it to 0.096, so the result is about 1920 × 960.
    qreal scale = std::sqrt(qreal(budget) / qreal(bytes));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        scale = qMin(scale, qMin(qreal(pixels.width()) / size.width(), qreal(pixels.height()) / size.height()));
    }
    // Rounded down to stay within the budget, but a very long, thin image still keeps at least one
    // pixel each way.
    return QSize(qMax(1, int(size.width() * scale)), qMax(1, int(size.height() * scale)));
}

} // namespace

// Decodes the local file and shows it. The size is checked before anything is decoded, so an image
// that is too large is refused without taking the memory. Returns false through fail(), which has
// then already emptied the view and sent canceled.
bool ImageViewerPart::openFile()
{
    const qint64 budget = imageMemoryBudget();
    // Qt's default refuses images above 128 MiB (about 33 megapixels).
    QImageReader::setAllocationLimit(int(qMin<qint64>(budget / mebibyte, std::numeric_limits<int>::max())));
    QImageReader reader(localFilePath());
    reader.setAutoTransform(true);
    m_fullSize = QSize();
    const QSize size = reader.size();
    // Some formats do not tell their size in advance; these skip the check and depend on the
    // allocation limit when read.
    if (size.isValid()) {
        const QSize reduced = reducedSize(size, budget);
        if (reduced.isValid()) {
            // Other readers that take a scaled size still decode the whole
            // image first.
            const QByteArray format = reader.format();
            if (format != "jpeg" && format != "jpg") {
                return fail(LocalizedString("lintra6",
                                            "The image %1 is too large to show: %2 × %3 pixels need %4 MiB of "
                                            "memory, and at most %5 MiB can be used.")
                                .subs(localFilePath())
                                .subs(size.width())
                                .subs(size.height())
                                .subs((qint64(size.width()) * size.height() * 4) / mebibyte)
                                .subs(budget / mebibyte)
                                .toString());
            }
            // Formats such as JPEG decode straight to a smaller size.
            reader.setScaledSize(reduced);
            m_fullSize = size;
        }
    }
    // Before the new picture is set, or a frame of the old movie could still replace it.
    stopAnimation();
    // A reload of the image shown keeps how it is viewed: turned, zoomed and
    // scrolled as it was.
    const Lintra::OpenUrlArguments args = arguments();
    // Compares with m_shown before it is updated below. After a failed load m_shown is cleared and
    // the view is empty, so the next attempt starts afresh, unturned and fitted.
    const bool keepView = args.reload() && url() == m_shown && !m_view->image().isNull();
    if (!keepView)
        m_rotation = 0;
    // A count of 0 means that the reader cannot tell, so only a count of exactly 1 rules an
    // animation out. A reduced image is never animated, as the movie would decode its frames at
    // full size.
    const bool animated = !m_fullSize.isValid() && reader.supportsAnimation() && reader.imageCount() != 1;
    const QImage image = reader.read();
    if (image.isNull()) {
        return fail(LocalizedString("lintra6", "Could not read the image %1: %2")
                        .subs(localFilePath())
                        .subs(reader.errorString())
                        .toString());
    }
    m_shown = url();
    if (keepView) {
        // The fresh picture is unturned, so it needs the whole rotation and not just the last
        // step.
        m_view->replaceImage(m_rotation ? image.transformed(QTransform().rotate(m_rotation)) : image);
        // Only after replaceImage(), which resizes the canvas and with it the scroll ranges; set
        // earlier, the values would be cut to the old ranges.
        m_view->horizontalScrollBar()->setValue(args.xOffset());
        m_view->verticalScrollBar()->setValue(args.yOffset());
    } else {
        m_view->setImage(image);
    }
    updateStatus();
    updateSiblingActions();
    if (animated) {
        m_movie = new QMovie(localFilePath(), QByteArray(), this);
        // The rotation is read for each frame, so a turn made while the movie runs holds for the
        // frames after it. Turned frames then have the same size as the turned picture, which lets
        // setFrame() keep zoom and scroll position.
        connect(m_movie, &QMovie::frameChanged, this, [this] {
            QImage frame = m_movie->currentImage();
            if (m_rotation != 0)
                frame = frame.transformed(QTransform().rotate(m_rotation));
            m_view->setFrame(frame);
        });
        m_movie->start();
    }
    return true;
}

// Brings the part back to showing nothing, then reports the message. The state is cleared before
// canceled is emitted, because its handlers run at once and should find the view already empty.
// The result is always false, so that openFile() can return it directly.
bool ImageViewerPart::fail(const QString &message)
{
    stopAnimation();
    m_shown.clear();
    m_fullSize = QSize();
    m_view->setImage(QImage());
    updateStatus();
    Q_EMIT canceled(message);
    return false;
}

// The metadata's name and description, for the catalog that its
// "TranslationDomain" names.
[[maybe_unused]] static const char *const metaDataTexts[] = {LINTRA_I18N_NOOP("Image Viewer"),
                                                             LINTRA_I18N_NOOP("Shows images and zooms them")};

LINTRA_PLUGIN_FACTORY_WITH_JSON(ImageViewerFactory, "imageviewer.json", ImageViewerPart)

#include "imageviewerpart.moc"
