// Times zooming a 48-megapixel photo to the cursor with the wheel in the
// image viewer, against a bare QGraphicsView that zooms under the mouse:
// each step is a wheel event and the repaint that shows its result.
#include <Lintra/partloader.h>
#include <Lintra/readonlypart.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QScrollArea>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The usual way to zoom a graphics view to the mouse.
class BareView : public QGraphicsView
{
public:
    explicit BareView(QGraphicsScene *scene)
        : QGraphicsView(scene)
    {
        setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
        setRenderHint(QPainter::SmoothPixmapTransform);
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        const qreal factor = std::pow(1.25, event->angleDelta().y() / 120.0);
        scale(factor, factor);
        event->accept();
    }
};

// Steps in from the fitted view to beyond actual size, and back out.
std::vector<int> zoomSteps()
{
    std::vector<int> steps;
    for (int i = 0; i < 14; ++i)
        steps.push_back(120);
    for (int i = 0; i < 14; ++i)
        steps.push_back(-120);
    return steps;
}

double millisecondsPerStep(QWidget *viewport, const QPoint &cursor, int rounds)
{
    const std::vector<int> steps = zoomSteps();
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (const int delta : steps) {
            QWheelEvent wheel(QPointF(cursor), viewport->mapToGlobal(QPointF(cursor)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            viewport->repaint();
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6 / double(steps.size()));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_imagezoom WORK-DIR ROUNDS\n");
        return 2;
    }
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("photo.jpg"));
    const int rounds = qMax(1, atoi(argv[2]));
    QImage photo(8000, 6000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x / 64 + y / 64) % 2 ? 40 : 220);
    }
    if (!photo.save(path, "JPEG", 90)) {
        std::fprintf(stderr, "bench_imagezoom: cannot write %s\n", qPrintable(path));
        return 1;
    }

    const QList<PluginMetaData> found = PluginMetaData::findPlugins(
        QStringLiteral("zel6/parts"), [](const PluginMetaData &data) { return data.pluginId() == QLatin1String("imageviewer"); });
    if (found.isEmpty()) {
        std::fprintf(stderr, "bench_imagezoom: the image viewer part is not installed\n");
        return 1;
    }
    const auto created = Lintra::PartLoader::instantiatePart<Lintra::ReadOnlyPart>(found.first(), nullptr, nullptr);
    if (!created) {
        std::fprintf(stderr, "bench_imagezoom: %s\n", qPrintable(created.untranslatedErrorText));
        return 1;
    }
    Lintra::ReadOnlyPart *part = created.part;
    auto *view = qobject_cast<QScrollArea *>(part->widget());
    view->resize(1200, 800);
    view->show();
    if (!part->openUrl(QUrl::fromLocalFile(path))) {
        std::fprintf(stderr, "bench_imagezoom: the part could not open the image\n");
        return 1;
    }
    QApplication::processEvents();
    // A point off the middle, so that every step scrolls as well.
    const QPoint cursor(view->viewport()->width() / 3, view->viewport()->height() / 3);
    const double viewer = millisecondsPerStep(view->viewport(), cursor, rounds);

    // The same decoded image, shown fitted as the viewer shows it first.
    QGraphicsScene scene;
    auto *item = scene.addPixmap(QPixmap::fromImage(QImage(path)));
    item->setTransformationMode(Qt::SmoothTransformation);
    BareView reference(&scene);
    reference.resize(view->size());
    reference.show();
    reference.fitInView(item, Qt::KeepAspectRatio);
    QApplication::processEvents();
    const double bare = millisecondsPerStep(reference.viewport(), cursor, rounds);

    std::printf("imageviewer.zoom: %.2f ms per step (ratio %.2f vs bare QGraphicsView)\n", viewer, viewer / bare);
    delete part;
    return 0;
}
