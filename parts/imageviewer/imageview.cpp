#include "imageview.h"

#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace {

// Half the size, each pixel the mean of four: premultiplied or opaque
// 32-bit pixels in, the same out.
QImage halved(const QImage &source)
{
    const int width = qMax(1, source.width() / 2);
    const int height = qMax(1, source.height() / 2);
    QImage result(width, height, source.format());
    if (result.isNull())
        return result;
    const int lastRow = source.height() - 1;
    const int lastColumn = source.width() - 1;
    for (int y = 0; y < height; ++y) {
        const auto *top = reinterpret_cast<const quint32 *>(source.constScanLine(qMin(2 * y, lastRow)));
        const auto *bottom = reinterpret_cast<const quint32 *>(source.constScanLine(qMin(2 * y + 1, lastRow)));
        auto *out = reinterpret_cast<quint32 *>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int left = qMin(2 * x, lastColumn);
            const int right = qMin(2 * x + 1, lastColumn);
            const quint32 a = top[left], b = top[right], c = bottom[left], d = bottom[right];
            // Two channels at a time, with room for the carries.
            const quint64 even = (quint64(a & 0x00ff00ff) + (b & 0x00ff00ff) + (c & 0x00ff00ff) + (d & 0x00ff00ff) + 0x00020002) >> 2;
            const quint64 odd = (quint64((a >> 8) & 0x00ff00ff) + ((b >> 8) & 0x00ff00ff) + ((c >> 8) & 0x00ff00ff)
                                 + ((d >> 8) & 0x00ff00ff) + 0x00020002)
                >> 2;
            out[x] = quint32((even & 0x00ff00ff) | ((odd & 0x00ff00ff) << 8));
        }
    }
    return result;
}

// A zoom's picture is kept when it is at most this many device pixels.
constexpr qint64 keptPictureLimit = 8 * 1024 * 1024;

} // namespace

class ImageCanvas : public QWidget
{
public:
    explicit ImageCanvas(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

    void setImage(const QImage &newImage)
    {
        image = newImage;
        m_levels.clear();
        m_picture = QImage();
        m_paintedZoom = 0;
    }

    QImage image;
    qreal zoom = 1;

    QSize scaledSize() const
    {
        if (image.isNull())
            return QSize(0, 0);
        // At least one pixel each way: 100 × 3 at 1/16 gives 6 × 1, not 6 × 0.
        return QSize(qMax(1, qRound(image.width() * zoom)), qMax(1, qRound(image.height() * zoom)));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (image.isNull())
            return;
        QPainter painter(this);
        const QRect exposed = event->rect() & QRect(QPoint(0, 0), scaledSize());
        // Drawn at the screen's own pixels: on a 2x screen an image shrunk
        // to fit keeps twice the detail of one shrunk to the logical size.
        const qreal ratio = devicePixelRatioF();
        if (zoom * ratio < 1) {
            paintReduced(painter, exposed, ratio);
            return;
        }
        m_picture = QImage();
        // At actual size or enlarged: only the exposed part of the image,
        // pixel by pixel.
        const QRectF source(exposed.x() / zoom, exposed.y() / zoom, exposed.width() / zoom, exposed.height() / zoom);
        painter.drawImage(QRectF(exposed), image, source);
    }

private:
    // The largest of the image and its halves that is at most twice the
    // scale wanted, and its scale: drawn smoothly from there, each paint
    // costs what the exposed part does, whatever the image's size.
    const QImage &levelFor(qreal scale, qreal *levelScale)
    {
        if (m_levels.isEmpty())
            m_levels.append(image);
        qreal at = 1;
        int level = 0;
        while (at / 2 >= scale && m_levels.at(level).width() > 1 && m_levels.at(level).height() > 1) {
            if (level + 1 == m_levels.size()) {
                // The image itself stays as it came; a converted copy lives
                // only while its half is made.
                const QImage &from = m_levels.at(level);
                const QImage next = halved(from.convertToFormat(from.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                                       : QImage::Format_RGB32));
                if (next.isNull())
                    break;
                m_levels.append(next);
            }
            ++level;
            at /= 2;
        }
        *levelScale = qreal(m_levels.at(level).width()) / image.width();
        return m_levels.at(level);
    }

    void paintReduced(QPainter &painter, const QRect &exposed, qreal ratio)
    {
        const QSize deviceSize = (QSizeF(scaledSize()) * ratio).toSize();
        auto fromPicture = [&] {
            const QRectF source(exposed.x() * ratio, exposed.y() * ratio, exposed.width() * ratio,
                                exposed.height() * ratio);
            painter.drawImage(QRectF(exposed), m_picture, source);
        };
        if (m_picture.size() == deviceSize && qFuzzyCompare(m_picture.devicePixelRatio(), ratio)) {
            fromPicture();
            return;
        }
        qreal levelScale = 1;
        const QImage &level = levelFor(zoom * ratio, &levelScale);
        // A zoom painted again (scrolled, uncovered) keeps its whole picture
        // for the paints after; one step of a zoom in progress is drawn
        // once, only where it shows.
        if (qFuzzyCompare(m_paintedZoom, zoom) && qint64(deviceSize.width()) * deviceSize.height() <= keptPictureLimit) {
            m_picture = QImage(deviceSize, level.format());
            if (level.hasAlphaChannel())
                m_picture.fill(Qt::transparent);
            QPainter picture(&m_picture);
            picture.setRenderHint(QPainter::SmoothPixmapTransform);
            picture.drawImage(QRectF(QPointF(0, 0), QSizeF(deviceSize)), level);
            picture.end();
            m_picture.setDevicePixelRatio(ratio);
            fromPicture();
            return;
        }
        m_paintedZoom = zoom;
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal perPixel = levelScale / zoom;
        const QRectF source(exposed.x() * perPixel, exposed.y() * perPixel, exposed.width() * perPixel,
                            exposed.height() * perPixel);
        painter.drawImage(QRectF(exposed), level, source);
    }

    // The image and its halves, made as the zoom needs them.
    QList<QImage> m_levels;
    // The whole image at the zoom last painted twice, at device pixels.
    QImage m_picture;
    qreal m_paintedZoom = 0;
};

ImageView::ImageView(QWidget *parent)
    : QScrollArea(parent)
    , m_canvas(new ImageCanvas(this))
{
    setObjectName(QStringLiteral("imageView"));
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    setFocusPolicy(Qt::StrongFocus);
    setWidget(m_canvas);
    setWidgetResizable(false);
}

void ImageView::setImage(const QImage &image)
{
    m_canvas->setImage(image);
    m_fit = true;
    applyZoom(fittingZoom());
}

void ImageView::replaceImage(const QImage &image)
{
    m_canvas->setImage(image);
    applyZoom(m_fit ? fittingZoom() : m_zoom);
}

// A frame of another size starts over as a new image, in fit mode.
void ImageView::setFrame(const QImage &frame)
{
    if (frame.size() != m_canvas->image.size()) {
        setImage(frame);
        return;
    }
    m_canvas->setImage(frame);
    m_canvas->update();
}

QImage ImageView::image() const
{
    return m_canvas->image;
}

qreal ImageView::zoom() const
{
    return m_zoom;
}

bool ImageView::isFitToView() const
{
    return m_fit;
}

void ImageView::zoomIn()
{
    setZoom(m_zoom * 1.25);
}

void ImageView::zoomOut()
{
    setZoom(m_zoom / 1.25);
}

void ImageView::setZoom(qreal zoom)
{
    zoomAt(zoom, QRectF(viewport()->rect()).center());
}

void ImageView::zoomAt(qreal zoom, const QPointF &pos)
{
    m_fit = false;
    const qreal before = m_zoom;
    // The image point under pos, from where the canvas is now.
    const QPointF anchor = (pos - QPointF(m_canvas->pos())) / before;
    applyZoom(zoom);
    if (qFuzzyCompare(before, m_zoom))
        return;
    // The canvas was resized: the scroll ranges follow at once, then the
    // scroll position puts the anchor back under pos. A canvas smaller than
    // the view stays centred.
    const QPointF target = anchor * m_zoom - pos;
    horizontalScrollBar()->setValue(qRound(target.x()));
    verticalScrollBar()->setValue(qRound(target.y()));
}

void ImageView::fitToView()
{
    m_fit = true;
    applyZoom(fittingZoom());
}

void ImageView::actualSize()
{
    setZoom(1);
}

// The smaller ratio wins: 4000 × 3000 in a room of 1000 × 600 gives min(0.25, 0.2) = 0.2. The room
// is measured as if no scroll bars were shown, so their coming and going does not change the
// result.
qreal ImageView::fittingZoom() const
{
    const QImage &image = m_canvas->image;
    if (image.isNull())
        return 1;
    const QSize room = maximumViewportSize();
    const qreal fit = qMin(qreal(room.width()) / image.width(), qreal(room.height()) / image.height());
    return qMin<qreal>(1, fit);
}

void ImageView::applyZoom(qreal zoom)
{
    zoom = qBound(minimumZoom, zoom, maximumZoom);
    const bool changed = !qFuzzyCompare(zoom, m_zoom);
    m_zoom = zoom;
    m_canvas->zoom = zoom;
    // Needed even when the factor is unchanged, as the image may have a new size.
    m_canvas->resize(m_canvas->scaledSize());
    m_canvas->update();
    if (changed)
        Q_EMIT zoomChanged(zoom);
}

void ImageView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (m_fit)
        applyZoom(fittingZoom());
}

void ImageView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // Touchpads send fractions of a notch: each zooms a fraction of a step.
    const int delta = event->angleDelta().y();
    if (delta != 0)
        zoomAt(m_zoom * std::pow(1.25, delta / 120.0), event->position());
    event->accept();
}
