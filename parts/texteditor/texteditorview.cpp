#include "texteditorview.h"

#include <QtCore/QMimeData>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QTextBlock>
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

} // namespace

TextEditorView::TextEditorView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { checkEdit(position, added); });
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
