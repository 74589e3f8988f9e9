#include "texteditorview.h"

#include <QtCore/QMimeData>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextBlock>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>

namespace {

// Runs up to this length cost little even at the narrowest width.
const int longestWordToWrap = 5000;

bool hasLongWord(QStringView text)
{
    // A run that is too long would end at start + longestWordToWrap; looking
    // back from there for a space skips a whole run's length at a time in
    // text that has spaces, and looks at each character once at most.
    qsizetype start = 0;
    while (start + longestWordToWrap < text.size()) {
        qsizetype i = start + longestWordToWrap;
        while (i >= start && !text[i].isSpace())
            --i;
        if (i < start)
            return true;
        start = i + 1;
    }
    return false;
}

// The margin left of the text with the numbers of the lines in view.
class LineNumberArea : public QWidget
{
public:
    explicit LineNumberArea(TextEditorView *editor)
        : QWidget(editor)
        , m_editor(editor)
    {
        setObjectName(QStringLiteral("lineNumbers"));
    }
    QSize sizeHint() const override { return QSize(m_editor->lineNumberWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->paintLineNumbers(event); }

private:
    TextEditorView *const m_editor;
};

// Matches marked in the lines in view at most: a search for "e" in a large
// file would mark more than anyone reads.
const int mostMatchesShown = 2000;

} // namespace

TextEditorView::TextEditorView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { checkEdit(position, added); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TextEditorView::updateExtraSelections);
    updateExtraSelections();
}

void TextEditorView::setLineNumbersShown(bool shown)
{
    if (shown == lineNumbersShown())
        return;
    if (shown) {
        m_lineNumbers = new LineNumberArea(this);
        connect(document(), &QTextDocument::blockCountChanged, this, &TextEditorView::updateLineNumberMargin);
        connect(this, &QPlainTextEdit::updateRequest, m_lineNumbers, [this](const QRect &rect, int dy) {
            if (dy)
                m_lineNumbers->scroll(0, dy);
            else
                m_lineNumbers->update(0, rect.y(), m_lineNumbers->width(), rect.height());
        });
        m_lineNumbers->show();
    } else {
        disconnect(document(), &QTextDocument::blockCountChanged, this, &TextEditorView::updateLineNumberMargin);
        delete m_lineNumbers;
        m_lineNumbers = nullptr;
    }
    updateLineNumberMargin();
}

int TextEditorView::lineNumberWidth() const
{
    int digits = 1;
    for (int count = qMax(1, document()->blockCount()); count >= 10; count /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(digits, 3);
}

void TextEditorView::updateLineNumberMargin()
{
    const int width = m_lineNumbers ? lineNumberWidth() : 0;
    setViewportMargins(width, 0, 0, 0);
    if (m_lineNumbers) {
        const QRect area = contentsRect();
        m_lineNumbers->setGeometry(QRect(area.left(), area.top(), width, area.height()));
    }
}

void TextEditorView::paintLineNumbers(QPaintEvent *event)
{
    QPainter painter(m_lineNumbers);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    const int current = textCursor().blockNumber();
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int width = m_lineNumbers->width() - 4;
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal height = blockBoundingRect(block).height();
        if (block.isVisible() && top + height >= event->rect().top()) {
            painter.setPen(palette().color(block.blockNumber() == current ? QPalette::Text : QPalette::PlaceholderText));
            painter.drawText(QRectF(0, top, width, fontMetrics().height()), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        }
        top += height;
        block = block.next();
    }
}

void TextEditorView::setHighlightedMatches(const QRegularExpression &expression)
{
    m_matches = expression;
    // Scrolling brings other lines into view, whose matches are marked then.
    if (!m_scrollWatch) {
        m_scrollWatch = connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &, int dy) {
            if (dy != 0 && !m_matches.pattern().isEmpty())
                updateExtraSelections();
        });
    }
    updateExtraSelections();
}

void TextEditorView::updateExtraSelections()
{
    // Setting the marks asks for repaints, which do not change them.
    if (m_updatingSelections)
        return;
    const QScopedValueRollback<bool> updating(m_updatingSelections, true);
    QList<QTextEdit::ExtraSelection> selections;
    // The line of the cursor.
    QTextEdit::ExtraSelection line;
    QColor lineColor = palette().color(QPalette::Highlight);
    lineColor.setAlpha(28);
    line.format.setBackground(lineColor);
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    line.cursor.clearSelection();
    selections.append(line);

    QList<QTextCursor> shown;
    if (m_matches.isValid() && !m_matches.pattern().isEmpty()) {
        QColor matchColor = palette().color(QPalette::Highlight);
        matchColor.setAlpha(90);
        const int bottom = viewport()->height();
        for (QTextBlock block = firstVisibleBlock(); block.isValid() && shown.size() < mostMatchesShown;
             block = block.next()) {
            if (blockBoundingGeometry(block).translated(contentOffset()).top() > bottom)
                break;
            const QString text = block.text();
            for (auto it = m_matches.globalMatch(text); it.hasNext() && shown.size() < mostMatchesShown;) {
                const QRegularExpressionMatch match = it.next();
                if (match.capturedLength() == 0)
                    continue;
                QTextCursor cursor(block);
                cursor.setPosition(block.position() + int(match.capturedStart()));
                cursor.setPosition(block.position() + int(match.capturedEnd()), QTextCursor::KeepAnchor);
                QTextEdit::ExtraSelection selection;
                selection.format.setBackground(matchColor);
                selection.cursor = cursor;
                selections.append(selection);
                shown.append(cursor);
            }
        }
    }
    // Setting them repaints: only when something changed.
    if (shown == m_shownMatches && extraSelections().size() == selections.size() && !extraSelections().isEmpty()
        && extraSelections().first().cursor.block() == line.cursor.block()
        && extraSelections().first().cursor.position() == line.cursor.position())
        return;
    m_shownMatches = shown;
    setExtraSelections(selections);
}

void TextEditorView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    if (m_lineNumbers)
        updateLineNumberMargin();
}

void TextEditorView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QPlainTextEdit::wheelEvent(event);
        return;
    }
    // One step for each notch of a wheel; touch pads send smaller amounts.
    m_wheelSteps += event->angleDelta().y();
    const int steps = m_wheelSteps / 120;
    m_wheelSteps -= steps * 120;
    if (steps != 0)
        Q_EMIT zoomRequested(steps);
    event->accept();
}

void TextEditorView::keyPressEvent(QKeyEvent *event)
{
    // Escape ends the marking of a search's matches.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !m_matches.pattern().isEmpty()) {
        setHighlightedMatches(QRegularExpression());
        event->accept();
        return;
    }
    const bool newLine = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~(Qt::KeypadModifier)) && !isReadOnly();
    if (!newLine) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The new line starts where the one it was made from does.
    const QString text = textCursor().block().text();
    qsizetype indent = 0;
    while (indent < text.size() && (text[indent] == QLatin1Char(' ') || text[indent] == QLatin1Char('\t')))
        ++indent;
    const int column = textCursor().positionInBlock();
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.insertBlock();
    cursor.insertText(text.left(qMin<qsizetype>(indent, column)));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void TextEditorView::showText(const QString &text)
{
    const QScopedValueRollback<bool> showing(m_showing, true);
    const QTextOption::WrapMode mode =
        hasLongWord(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (mode != wordWrapMode()) {
        // A new mode lays out the text it finds again, which may be the long
        // run of the document before.
        clear();
        setWordWrapMode(mode);
    }
    setPlainText(text);
    // A view not shown yet has laid the text out at some small default
    // width, and its horizontal scroll bar would come up with the view and
    // go again once the text is wrapped at the real width: a second layout
    // of every line. Wrapped lines need no such bar; the first resize sets
    // its range anew.
    if (!isVisible() && lineWrapMode() != NoWrap)
        horizontalScrollBar()->setRange(0, 0);
}

void TextEditorView::insertFromMimeData(const QMimeData *source)
{
    if (source && source->hasText() && wordWrapMode() != QTextOption::WrapAnywhere && hasLongWord(source->text()))
        setWordWrapMode(QTextOption::WrapAnywhere);
    QPlainTextEdit::insertFromMimeData(source);
}

void TextEditorView::checkEdit(int position, int added)
{
    if (m_showing || wordWrapMode() == QTextOption::WrapAnywhere)
        return;
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || block.length() <= longestWordToWrap)
        return;
    // Only a run that takes in the new text can be new.
    const QString text = block.text();
    const qsizetype offset = position - block.position();
    const qsizetype from = qMax<qsizetype>(0, offset - longestWordToWrap - 1);
    const qsizetype to = qMin<qsizetype>(text.size(), offset + added + longestWordToWrap + 1);
    if (hasLongWord(QStringView(text).sliced(from, to - from)))
        setWordWrapMode(QTextOption::WrapAnywhere);
}
