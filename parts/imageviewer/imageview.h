#ifndef IMAGEVIEW_H
#define IMAGEVIEW_H

#include <QtGui/QImage>
#include <QtWidgets/QScrollArea>

class ImageCanvas;

// Shows one image, scaled by a zoom factor or fitted into the view.
class ImageView : public QScrollArea
{
    Q_OBJECT

public:
    explicit ImageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    // A new version of the image shown: the zoom (or fitting) stays, and so
    // does the scroll position as far as the new size allows.
    void replaceImage(const QImage &image);
    // The next frame of an animation: same size, zoom and scroll position.
    void setFrame(const QImage &frame);
    QImage image() const;

    // The zoom now in use; in fit mode it follows the view's size.
    qreal zoom() const;
    bool isFitToView() const;

    static constexpr qreal minimumZoom = 1.0 / 16;
    static constexpr qreal maximumZoom = 16;

    // Zooms so that the image point under pos (in viewport coordinates)
    // stays under it, as far as the scroll range allows.
    void zoomAt(qreal zoom, const QPointF &pos);

public Q_SLOTS:
    // Around the middle of the view.
    void zoomIn();
    void zoomOut();
    void setZoom(qreal zoom);
    // Shows the whole image; small images stay at their actual size.
    void fitToView();
    void actualSize();

Q_SIGNALS:
    void zoomChanged(qreal zoom);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void applyZoom(qreal zoom);
    qreal fittingZoom() const;

    ImageCanvas *m_canvas;
    qreal m_zoom = 1;
    bool m_fit = true;
};

#endif
