/*
 * Reports the view's scroll bar values as offsets and handles copying. The copy action is enabled
 * only while there is an image, and copy() checks again, so an empty view leaves the clipboard as
 * it was.
 */
#include "imageviewernavigation.h"
#include "imageview.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QScrollBar>

ImageViewerNavigation::ImageViewerNavigation(Lintra::ReadOnlyPart *part, ImageView *view)
    : Lintra::NavigationExtension(part)
    , m_view(view)
{
}

int ImageViewerNavigation::xOffset()
{
    return m_view->horizontalScrollBar()->value();
}

int ImageViewerNavigation::yOffset()
{
    return m_view->verticalScrollBar()->value();
}

void ImageViewerNavigation::updateActions()
{
    Q_EMIT enableAction("copy", !m_view->image().isNull());
}

void ImageViewerNavigation::copy()
{
    if (!m_view->image().isNull())
        QGuiApplication::clipboard()->setImage(m_view->image());
}
