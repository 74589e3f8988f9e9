#include "markdownview.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QScrollBar>

MarkdownView::MarkdownView(QWidget *parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("markdownView"));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->installEventFilter(this);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &MarkdownView::applyPendingOffsets);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &MarkdownView::applyPendingOffsets);
}

void MarkdownView::setPage(const QString &text, bool html, const QUrl &baseUrl)
{
    m_baseUrl = baseUrl;
    m_offsetsPending = false;
    document()->setBaseUrl(baseUrl);
    if (html)
        setHtml(text);
    else
        setMarkdown(text);
}

void MarkdownView::clearPage()
{
    m_baseUrl.clear();
    m_offsetsPending = false;
    clear();
}

void MarkdownView::scrollToOffsets(int x, int y)
{
    m_pendingOffsets = QPoint(x, y);
    m_offsetsPending = true;
    applyPendingOffsets();
}

void MarkdownView::applyPendingOffsets()
{
    if (!m_offsetsPending)
        return;
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    h->setValue(m_pendingOffsets.x());
    v->setValue(m_pendingOffsets.y());
    // Before the view is shown its size, and so the layout, is not final.
    if (isVisible() && h->value() == m_pendingOffsets.x() && v->value() == m_pendingOffsets.y())
        m_offsetsPending = false;
}

QVariant MarkdownView::loadResource(int type, const QUrl &name)
{
    // Images of a page are relative to the page, not to the working folder.
    const QUrl resolved = name.isRelative() ? m_baseUrl.resolved(name) : name;
    if (!resolved.isLocalFile())
        return QVariant();
    return QTextBrowser::loadResource(type, resolved);
}

void MarkdownView::showEvent(QShowEvent *event)
{
    QTextBrowser::showEvent(event);
    applyPendingOffsets();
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
        case QEvent::Wheel:
        case QEvent::KeyPress:
            // The reader has scrolled on their own; a late layout must not
            // jump back to the restored position.
            m_offsetsPending = false;
            break;
        default:
            break;
        }
    }
    return QTextBrowser::eventFilter(watched, event);
}
