/*
 * Reports the Markdown view's scroll bar values as offsets and forwards copying to it. The copy
 * action follows the view's copyAvailable signal, so it is enabled only while text is selected.
 */
#include "markdownnavigation.h"
#include "markdownview.h"

#include <QtWidgets/QScrollBar>

MarkdownNavigation::MarkdownNavigation(Lintra::ReadOnlyPart *part, MarkdownView *view)
    : Lintra::NavigationExtension(part)
    , m_view(view)
{
    connect(view, &QTextBrowser::copyAvailable, this,
            [this](bool available) { Q_EMIT enableAction("copy", available); });
}

int MarkdownNavigation::xOffset()
{
    return m_view->horizontalScrollBar()->value();
}

int MarkdownNavigation::yOffset()
{
    return m_view->verticalScrollBar()->value();
}

void MarkdownNavigation::copy()
{
    m_view->copy();
}
