// Times the folder view's icon view opening a folder of 10,000 images whose
// thumbnails are all in the user's thumbnail cache, until its first screen
// shows every thumbnail, against a bare QListView that lists the folder and
// reads the thumbnails of its first screen from the cache on the GUI thread.
#include "thumbnailcache.h"

#include <Lintra/partloader.h>
#include <Lintra/readonlypart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QCollator>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtGui/QAction>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Both views get this size, so that their first screens cover the same area.
const QSize windowSize(1200, 800);

// The rows of the view's first screen.
QList<QModelIndex> visibleRows(QListView *view)
{
    QList<QModelIndex> rows;
    const QRect shown = view->viewport()->rect();
    // Relies on rows being laid out from top to bottom. The first cell below the viewport ends the
    // walk, so a folder of 10,000 images costs only about a screenful of steps when the view is at
    // its top.
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        const QRect cell = view->visualRect(index);
        if (cell.top() > shown.bottom())
            break;
        if (cell.intersects(shown))
            rows.append(index);
    }
    return rows;
}

double referenceView(const QString &folder)
{
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setIconSize(QSize(128, 128));
    // At a width of 1200 this gives at most seven cells in a row (1200 / 160 = 7.5), which bounds
    // how many thumbnails the reference has to load.
    view.setGridSize(QSize(160, 170));
    view.setUniformItemSizes(true);
    view.setMovement(QListView::Static);
    view.setResizeMode(QListView::Adjust);
    view.resize(windowSize);
    view.show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    // Listing, sorting and filling the model are inside the timed span, since the part has to do
    // its listing after openUrl() as well.
    QStringList names = QDir(folder).entryList(QDir::Files);
    QCollator collator;
    // Numeric mode compares digits as numbers, so img2 sorts before img10.
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    auto *model = new QStandardItemModel(&view);
    for (const QString &name : std::as_const(names))
        model->appendRow(new QStandardItem(name));
    view.setModel(model);
    const ThumbnailCache cache;
    // The model is complete and set on the view by now, so the rows found here are the final first
    // screen. Only these thumbnails are read.
    for (const QModelIndex &index : visibleRows(&view)) {
        const QString path = folder + QLatin1Char('/') + index.data().toString();
        // Path, modification time in whole seconds and size are formed as in main() when it
        // created the thumbnail, so that the lookup asks for that same entry.
        const QImage thumbnail = cache.find(path, QFileInfo(path).lastModified().toSecsSinceEpoch(), ThumbnailCache::Normal);
        model->itemFromIndex(index)->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
    }
    // repaint() draws before it returns, so the time below includes the painting. update() would
    // only have scheduled it.
    view.viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Collects the files whose thumbnails the part has ready.
class ReadyThumbnails : public QObject
{
    Q_OBJECT

public:
    // Full paths, compared as text with folder + '/' + name in partView(). Being a set, it is
    // unaffected by a path that is reported twice.
    QSet<QString> paths;

public Q_SLOTS:
    void thumbnailReady(const QString &path) { paths.insert(path); }
};

// Returns the milliseconds from openUrl() to the painted first screen, or -1 when the part, its
// icon view or its thumbnailer is not there, or when the time limit passes.
double partView(const PluginMetaData &metaData, const QString &folder, int count)
{
    const auto created = Lintra::PartLoader::instantiatePart<Lintra::ReadOnlyPart>(metaData, nullptr, nullptr);
    if (!created)
        return -1;
    Lintra::ReadOnlyPart *part = created.part;
    QAction *icons = part->actionCollection()->action(QStringLiteral("view_icons"));
    // Triggered only when it is off, so that a part that already starts with icons is left as it
    // is.
    if (!icons->isChecked())
        icons->trigger();
    part->widget()->resize(windowSize);
    part->widget()->show();
    // Both children are looked up by object name, so these strings have to match the names set
    // inside the part.
    auto *view = part->widget()->findChild<QListView *>(QStringLiteral("folderIcons"));
    QObject *thumbnailer = part->widget()->findChild<QObject *>(QStringLiteral("thumbnailer"));
    if (!view || !thumbnailer)
        return -1;
    ReadyThumbnails ready;
    // The thumbnailer is known here only as a QObject, so the connection goes by signature text
    // and is resolved at run time. It is made before openUrl(), so that early thumbnails are
    // recorded too.
    QObject::connect(thumbnailer, SIGNAL(thumbnailReady(QString)), &ready, SLOT(thumbnailReady(QString)));
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    part->openUrl(QUrl::fromLocalFile(folder));
    // Done once the listing is whole (and sorted) and each thumbnail of the
    // first screen is ready, and painted.
    double elapsed = -1;
    while (timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // While the listing is still growing, the rows on the first screen can change, so they are
        // not looked at yet.
        if (view->model()->rowCount() < count)
            continue;
        // Found anew in each pass, because sorting or a new layout can put other files on the
        // first screen.
        const QList<QModelIndex> rows = visibleRows(view);
        // std::all_of is true for an empty range. Without the isEmpty() test, a view with no cells
        // on screen would count as finished.
        const bool all = !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [&](const QModelIndex &index) {
            return ready.paths.contains(folder + QLatin1Char('/') + index.data().toString());
        });
        if (all) {
            view->viewport()->repaint();
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    // The part goes before the ReadyThumbnails object it was connected to, and each round starts
    // with a new part.
    delete part;
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_thumbnailview FOLDER COUNT ROUNDS\n");
        return 2;
    }
    // Made absolute because paths are compared as text: the cache entries, the part's signals and
    // the reference view all have to name a file the same way.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const int count = qMax(1, atoi(argv[2]));
    const int rounds = qMax(1, atoi(argv[3]));

    // The images, and their thumbnails in the cache as a file manager left them.
    QDir().mkpath(folder);
    QImage image(256, 192, QImage::Format_RGB32);
    const ThumbnailCache cache;
    for (int i = 0; i < count; ++i) {
        // The hue follows the file number and repeats after 360 images, so neighbouring thumbnails
        // differ in colour.
        image.fill(QColor::fromHsv(i % 360, 200, 220));
        // The number is padded to five digits, as in img00007.png, so that plain and numeric
        // sorting give the same order up to 99999.
        const QString path = QStringLiteral("%1/img%2.png").arg(folder).arg(i, 5, 10, QLatin1Char('0'));
        // The order matters: the modification time is read after the image is saved, so the
        // thumbnail is stored with the time that later lookups will read from the file.
        if (!image.save(path, "PNG", 90) || cache.create(path, QFileInfo(path).lastModified().toSecsSinceEpoch(),
                                                         ThumbnailCache::Normal).isNull()) {
            std::fprintf(stderr, "bench_thumbnailview: cannot write %s or its thumbnail\n", qPrintable(path));
            return 1;
        }
    }

    const QList<PluginMetaData> found = PluginMetaData::findPlugins(
        QStringLiteral("zel6/parts"), [](const PluginMetaData &data) { return data.pluginId() == QLatin1String("folderview"); });
    if (found.isEmpty()) {
        std::fprintf(stderr, "bench_thumbnailview: the folder view part is not installed\n");
        return 1;
    }
    std::vector<double> ours;
    std::vector<double> bare;
    for (int round = 0; round < rounds; ++round) {
        const double part = partView(found.first(), folder, count);
        // One failed round ends the run, so a -1 never gets into the median.
        if (part < 0) {
            std::fprintf(stderr, "bench_thumbnailview: the part did not show the thumbnails\n");
            return 1;
        }
        ours.push_back(part);
        bare.push_back(referenceView(folder));
    }
    const double a = median(ours);
    const double b = median(bare);
    std::printf("folderview.thumbnails: %.1f ms for the first screen of %d images (ratio %.2f vs bare QListView "
                "reading the cache)\n",
                a, count, a / b);
    return 0;
}

#include "thumbnailview.moc"
