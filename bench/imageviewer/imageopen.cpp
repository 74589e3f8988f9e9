// Times opening a 48-megapixel JPEG in the image viewer until it has painted
// the image fitted into its view, against a bare QImageReader reading the
// same file and a widget painting it fitted, alternating, the median of
// several rounds.
#include <Lintra/partloader.h>
#include <Lintra/readonlypart.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Paints its image scaled to fit, as a viewer shows a photo.
class FittedImage : public QWidget
{
public:
    QImage image;

protected:
    // The image keeps its proportions and is centred. An 8000 x 6000 image in a 1000 x 700 widget
    // becomes 933 x 700, drawn 33 pixels from the left edge. The scaling is done anew at each
    // paint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize size = image.size().scaled(this->size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size), image);
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times the whole way from no widget to a painted image: creating the widget, decoding the file
// and painting. The widget is destroyed after the time is taken, so that is not counted.
double bareOpen(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    FittedImage widget;
    widget.resize(1000, 700);
    QImageReader reader(path);
    // Has to be set before read(): it applies the orientation stored in the file, if there is one,
    // while reading.
    reader.setAutoTransform(true);
    widget.image = reader.read();
    widget.show();
    widget.repaint();
    QApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Counts the creation of the part as well, as bareOpen() counts that of its widget. Returns -1
// when the part cannot be created or does not open the file.
double partOpen(const PluginMetaData &metaData, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    const auto created = Lintra::PartLoader::instantiatePart<Lintra::ReadOnlyPart>(metaData, nullptr, nullptr);
    if (!created)
        return -1;
    Lintra::ReadOnlyPart *part = created.part;
    part->widget()->resize(1000, 700);
    part->widget()->show();
    const bool opened = part->openUrl(QUrl::fromLocalFile(path));
    // Paints at once instead of waiting for a scheduled update, so that the painted image is
    // inside the measured time.
    part->widget()->repaint();
    QApplication::processEvents();
    // Read before the part is deleted, so that tearing it down is not counted.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    delete part;
    return opened ? ms : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_imageopen WORK-DIR ROUNDS\n");
        return 2;
    }
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("photo.jpg"));
    const int rounds = qMax(1, atoi(argv[2]));
    // 8000 x 6000 pixels are the 48 megapixels in the result's name, so a change of size has to go
    // with a change of that name.
    QImage photo(8000, 6000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        // This format keeps each pixel in 32 bits, so a line can be written as QRgb values. This
        // is much faster than setPixel() for 48 million pixels.
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            line[x] = qRgb((x / 7) % 256, (y / 5) % 256, (x + y) % 256);
    }
    if (!photo.save(path, "JPEG", 90)) {
        std::fprintf(stderr, "bench_imageopen: cannot write %s\n", qPrintable(path));
        return 1;
    }
    // Frees about 183 MiB (48 million pixels of 4 bytes) before the timed runs. That is also the
    // size of the decoded image, which is why the default limit of 128 MiB is too low here.
    photo = QImage();
    // Qt's default refuses images above 128 MiB; the viewer raises it too.
    QImageReader::setAllocationLimit(1024);
    const QList<PluginMetaData> found = PluginMetaData::findPlugins(
        QStringLiteral("zel6/parts"), [](const PluginMetaData &data) { return data.pluginId() == QLatin1String("imageviewer"); });
    if (found.isEmpty()) {
        std::fprintf(stderr, "bench_imageopen: the image viewer part is not installed\n");
        return 1;
    }
    // Once each before timing: plugins and caches are loaded then.
    bareOpen(path);
    // The result is not looked at: if the part cannot open the image, the first timed round finds
    // out and ends the run.
    partOpen(found.first(), path);
    std::vector<double> bare, viewer;
    for (int round = 0; round < rounds; ++round) {
        bare.push_back(bareOpen(path));
        const double ms = partOpen(found.first(), path);
        // Checked before the value is stored, so that a failed round cannot pass for a very fast
        // one in the median.
        if (ms < 0) {
            std::fprintf(stderr, "bench_imageopen: the part could not open the image\n");
            return 1;
        }
        viewer.push_back(ms);
    }
    const double part = median(viewer);
    std::printf("imageviewer.open_48mp_jpeg: %.0f ms (ratio %.2f vs QImageReader)\n", part, part / median(bare));
    return 0;
}
