#include "imageview.h"

#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

#include <cmath>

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
        m_scaled = QPixmap();
    }

    QImage image;
    qreal zoom = 1;

    QSize scaledSize() const
    {
        if (image.isNull())
            return QSize(0, 0);
        return QSize(qMax(1, qRound(image.width() * zoom)), qMax(1, qRound(image.height() * zoom)));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (image.isNull())
            return;
        QPainter painter(this);
        const QRect exposed = event->rect() & QRect(QPoint(0, 0), scaledSize());
        if (zoom < 1) {
            // Smooth scaling costs far more than a paint: done once for each
            // zoom, then every paint copies from the scaled copy.
            if (m_scaled.size() != scaledSize())
                m_scaled = QPixmap::fromImage(
                    image.scaled(scaledSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            painter.drawPixmap(exposed, m_scaled, exposed);
            return;
        }
        m_scaled = QPixmap();
        // At actual size or enlarged: only the exposed part of the image,
        // pixel by pixel.
        const QRectF source(exposed.x() / zoom, exposed.y() / zoom, exposed.width() / zoom, exposed.height() / zoom);
        painter.drawImage(QRectF(exposed), image, source);
    }

private:
    QPixmap m_scaled;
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
    zoomAt(m_zoom * 1.25, viewport()->rect().center());
}

void ImageView::zoomOut()
{
    zoomAt(m_zoom / 1.25, viewport()->rect().center());
}

void ImageView::zoomAt(qreal zoom, const QPoint &pos)
{
    // The image's point under pos, before the zoom changes the canvas.
    const QPointF point = QPointF(pos - m_canvas->pos()) / m_zoom;
    setZoom(zoom);
    // The scroll area has set its ranges for the new size: the point goes
    // back under pos as far as they allow.
    horizontalScrollBar()->setValue(qRound(point.x() * m_zoom - pos.x()));
    verticalScrollBar()->setValue(qRound(point.y() * m_zoom - pos.y()));
}

void ImageView::setZoom(qreal zoom)
{
    m_fit = false;
    applyZoom(zoom);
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
    const int steps = event->angleDelta().y() / 120;
    if (steps != 0)
        zoomAt(m_zoom * std::pow(1.25, steps), event->position().toPoint());
    event->accept();
}
