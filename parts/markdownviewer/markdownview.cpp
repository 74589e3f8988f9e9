#include "markdownview.h"
#include "scrollrestorer.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPalette>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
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
    // Qt colours the links as it reads the page, with the palette of then.
    m_linkColour = QGuiApplication::palette().color(QPalette::Link);
    if (html) {
        setHtml(text);
        return;
    }
    setMarkdown(withoutFrontMatter(text));
    nameHeadings();
}

void MarkdownView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        recolourLinks();
}

void MarkdownView::recolourLinks()
{
    // A new theme: links in the old link colour take the new one, links the
    // page coloured itself keep theirs.
    const QColor now = QGuiApplication::palette().color(QPalette::Link);
    if (!m_linkColour.isValid() || now == m_linkColour)
        return;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor() || format.foreground().color() != m_linkColour)
                continue;
            QTextCharFormat recoloured;
            recoloured.setForeground(now);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(recoloured);
        }
    }
    cursor.endEditBlock();
    m_linkColour = now;
}

QString MarkdownView::withoutFrontMatter(const QString &text)
{
    // A block of metadata between two "---" lines at the very start, as
    // static site generators read it: not part of the page.
    static const QRegularExpression frontMatter(QStringLiteral("\\A---[ \\t]*\\r?\\n(?:.*?\\r?\\n)?(?:---|\\.\\.\\.)[ \\t]*(?:\\r?\\n|\\z)"),
                                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = frontMatter.match(text);
    return match.hasMatch() ? text.mid(match.capturedEnd()) : text;
}

QString MarkdownView::headingAnchor(const QString &heading)
{
    // As the common Markdown hosts name them: lower case, spaces become
    // dashes, other punctuation goes.
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c;
        else if (c.isSpace())
            anchor += QLatin1Char('-');
    }
    return anchor;
}

void MarkdownView::nameHeadings()
{
    // Markdown headings carry no anchor names of their own; links such as
    // [x](#section) need them.
    QHash<QString, int> used;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0 || block.length() <= 1)
            continue;
        QString anchor = headingAnchor(block.text());
        const int seen = used.value(anchor, 0);
        used.insert(anchor, seen + 1);
        if (seen > 0)
            anchor += QLatin1Char('-') + QString::number(seen);
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorNames({anchor});
        cursor.mergeCharFormat(format);
    }
    document()->setModified(false);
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
