// Times repaints of a 24-megapixel image fitted into the image viewer's view,
// and of a bare widget that paints a pixmap scaled once beforehand.
#include <Lintra/partloader.h>
#include <Lintra/readonlypart.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollArea>

#include <cstdio>

namespace {

// Draws its pixmap at the top left without scaling, so the pixmap has to be made in the widget's
// size beforehand. That leaves a plain copy as the least a repaint can cost.
class PixmapWidget : public QWidget
{
public:
    QPixmap pixmap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, pixmap);
    }
};

// Returns the mean over all rounds, not a median. repaint() paints before it returns, while
// repeated update() calls would be merged into one paint. rounds must be at least 1.
double millisecondsPerRepaint(QWidget *widget, int rounds)
{
    // One repaint before the timer starts, so that work done only on the first paint, such as
    // filling a cache, is not counted.
    widget->repaint();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i)
        widget->repaint();
    return double(timer.nsecsElapsed()) / 1e6 / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_imagerepaint WORK-DIR ROUNDS\n");
        return 2;
    }
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("photo.png"));
    const int rounds = qMax(1, atoi(argv[2]));
    // 6000 x 4000 pixels, 24 megapixels. The image is kept after saving, because the reference
    // pixmap is scaled from it further down.
    QImage photo(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, (x + y) % 256);
    }
    if (!photo.save(path, "PNG", 0)) {
        std::fprintf(stderr, "bench_imagerepaint: cannot write %s\n", qPrintable(path));
        return 1;
    }

    const QList<PluginMetaData> found = PluginMetaData::findPlugins(
        QStringLiteral(LINTRA_PLUGIN_NAMESPACE), [](const PluginMetaData &data) { return data.pluginId() == QLatin1String("imageviewer"); });
    if (found.isEmpty()) {
        std::fprintf(stderr, "bench_imagerepaint: the image viewer part is not installed\n");
        return 1;
    }
    const auto created = Lintra::PartLoader::instantiatePart<Lintra::ReadOnlyPart>(found.first(), nullptr, nullptr);
    if (!created) {
        std::fprintf(stderr, "bench_imagerepaint: %s\n", qPrintable(created.untranslatedErrorText));
        return 1;
    }
    Lintra::ReadOnlyPart *part = created.part;
    QWidget *view = part->widget();
    // Sized and shown before the image is opened, so the part already has its final view size when
    // it fits the image.
    view->resize(1000, 700);
    view->show();
    if (!part->openUrl(QUrl::fromLocalFile(path))) {
        std::fprintf(stderr, "bench_imagerepaint: the part could not open the image\n");
        return 1;
    }
    // The part's widget has to be a QScrollArea. The widget inside it is the one that is
    // repainted, so the frame and scroll bars around it are not measured.
    QWidget *canvas = qobject_cast<QScrollArea *>(view)->widget();
    // Lets pending layout and paint events run first, so that the canvas has its final size and
    // they do not fall into the timed repaints.
    QApplication::processEvents();
    const double viewer = millisecondsPerRepaint(canvas, rounds);

    PixmapWidget reference;
    // Scaled to exactly the canvas size, so that both widgets paint the same number of pixels. The
    // smooth scaling happens here, outside the timing. The proportions can be ignored because the
    // canvas size is the target in both directions.
    reference.pixmap = QPixmap::fromImage(photo.scaled(canvas->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    reference.resize(canvas->size());
    reference.show();
    QApplication::processEvents();
    const double bare = millisecondsPerRepaint(&reference, rounds);

    // The ratio tells how many plain pixmap copies one repaint of the viewer costs: 0.3 ms against
    // 0.2 ms prints 1.50.
    std::printf("imageviewer.repaint: %.3f ms (ratio %.2f vs bare QPixmap paint)\n", viewer, viewer / bare);
    delete part;
    return 0;
}
