#include "markdownview.h"
#include "scrollrestorer.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QScrollBar>

MarkdownView::MarkdownView(QWidget *parent)
    : QTextBrowser(parent)
    , m_restorer(new ScrollRestorer(this))
{
    setObjectName(QStringLiteral("markdownView"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->installEventFilter(this);
}

void MarkdownView::setPage(const QString &text, bool html, const QUrl &baseUrl)
{
    m_baseUrl = baseUrl;
    m_restorer->cancel();
    document()->setBaseUrl(baseUrl);
    if (html)
        setHtml(text);
    else
        setMarkdown(text);
}

void MarkdownView::clearPage()
{
    m_baseUrl.clear();
    m_restorer->cancel();
    clear();
}

void MarkdownView::scrollToOffsets(int x, int y)
{
    m_restorer->restore(QPoint(x, y));
}

void MarkdownView::stopRestoring()
{
    m_restorer->cancel();
}

QVariant MarkdownView::loadResource(int type, const QUrl &name)
{
    // Images of a page are relative to the page, not to the working folder.
    const QUrl resolved = name.isRelative() ? m_baseUrl.resolved(name) : name;
    if (!resolved.isLocalFile())
        return QVariant();
    return QTextBrowser::loadResource(type, resolved);
}

bool MarkdownView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton)
                return true;
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) {
                Q_EMIT middleClicked();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QTextBrowser::eventFilter(watched, event);
}
