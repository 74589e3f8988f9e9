#ifndef THEMEICON_H
#define THEMEICON_H

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QIcon>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QTransform>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>

// The icon theme's icon of that name. A part makes the same few icons for
// each document it opens; each name is looked up once and its icon shared
// (it still follows a change of the icon theme). GUI thread only.
inline QIcon themeIcon(const QString &name)
{
    // Never destroyed: icons must not outlive the application object.
    static auto *const icons = new QHash<QString, QIcon>;
    auto it = icons->constFind(name);
    if (it == icons->cend())
        it = icons->insert(name, QIcon::fromTheme(name));
    return *it;
}

// One of the style's own icons, asked for only when it is drawn: the style
// decodes its images when it makes an icon, which a part's start need not
// wait for. Mirrored, it points the other way.
class StyleIconEngine : public QIconEngine
{
public:
    StyleIconEngine(QStyle::StandardPixmap standard, bool mirrored)
        : m_standard(standard)
        , m_mirrored(mirrored)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, painter->device()->devicePixelRatioF()));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap = QApplication::style()->standardIcon(m_standard).pixmap(size, scale, mode, state);
        if (m_mirrored && !pixmap.isNull()) {
            const qreal ratio = pixmap.devicePixelRatio();
            pixmap = pixmap.transformed(QTransform::fromScale(-1, 1));
            pixmap.setDevicePixelRatio(ratio);
        }
        return pixmap;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new StyleIconEngine(m_standard, m_mirrored); }
    bool isNull() override { return false; }

private:
    QStyle::StandardPixmap m_standard;
    bool m_mirrored;
};

// The theme's icon of that name, else the style's standard icon: a theme
// such as Tango has no zoom or rotation icons, and a tool bar of bare texts
// is hard to scan.
inline QIcon themeIcon(const QString &name, QStyle::StandardPixmap fallback, bool mirrored = false)
{
    if (QIcon::hasThemeIcon(name))
        return themeIcon(name);
    return QIcon(new StyleIconEngine(fallback, mirrored));
}

#endif
