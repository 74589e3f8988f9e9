#include "textlineends.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include "texteditorview.h"

Q_LOGGING_CATEGORY(TEXTEDITOR_LOG, "zel.parts", QtInfoMsg)

namespace {

// Everything the document turns into a block separator, in the order of the
// block states; the first three are TextFileFormat::LineEnd. A CR before an
// LF belongs to the LF.
const char16_t *const separators[] = {u"\n", u"\r\n", u"\r", u"\u2029", u"\uFDD0", u"\uFDD1"};
const int noMark = -1;

int separatorAt(const QChar *chars, qsizetype size, qsizetype *i)
{
    switch (chars[*i].unicode()) {
    case u'\n':
        return 0;
    case u'\r':
        if (*i + 1 < size && chars[*i + 1] == QLatin1Char('\n')) {
            ++*i;
            return 1;
        }
        return 2;
    case 0x2029:
        return 3;
    case 0xFDD0:
        return 4;
    case 0xFDD1:
        return 5;
    default:
        return noMark;
    }
}

} // namespace

TextLineEnds::TextLineEnds(TextEditorView *editor)
    : QObject(editor)
    , m_editor(editor)
{
    connect(editor->document(), &QTextDocument::contentsChange, this, &TextLineEnds::contentsChanged);
}

void TextLineEnds::setText(const QString &text, const TextFileFormat &format)
{
    const TextFileFormat::LineEnd lineEnd = format.lineEnd;
    m_loading = true;
    m_editor->showText(text);
    m_loading = false;
    m_lineEnd = lineEnd;
    m_mixed = false;

    if (!format.otherLineEnds) {
        // Every line ends in LF, and the document has a block for each
        // line: no block needs a mark (the decoder's search is much faster
        // than walking the characters and the blocks).
        return;
    }
    QTextBlock block = m_editor->document()->begin();
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const int kind = separatorAt(chars, size, &i);
        if (kind == noMark)
            continue;
        if (!block.isValid())
            break;
        if (kind != lineEnd) {
            block.setUserState(kind);
            m_mixed = true;
        }
        block = block.next();
    }
    if (!block.isValid() || block.next().isValid())
        qCWarning(TEXTEDITOR_LOG) << "The lines of the text and of its document differ; line ends may change";
}

TextLineEnds::Snapshot TextLineEnds::snapshot() const
{
    const QTextDocument *document = m_editor->document();
    Snapshot snapshot;
    // One copy of the document's own buffer, in which every block ends in a
    // paragraph separator.
    snapshot.raw = document->toRawText();
    snapshot.lineEnd = m_lineEnd;
    if (m_mixed) {
        snapshot.marks.reserve(document->blockCount());
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            snapshot.marks.append(char(block.userState() + 1));
    }
    return snapshot;
}

QString TextLineEnds::Snapshot::text() const
{
    const QStringView common(separators[lineEnd]);
    QString out;
    out.reserve(raw.size() + (lineEnd == TextFileFormat::CrLf ? raw.size() / 16 : 0));
    const QStringView all(raw);
    qsizetype from = 0;
    for (qsizetype block = 0;; ++block) {
        const qsizetype end = all.indexOf(QChar::ParagraphSeparator, from);
        if (end < 0)
            break;
        out += all.sliced(from, end - from);
        const int mark = block < marks.size() ? int(marks.at(block)) - 1 : noMark;
        out += mark == noMark ? common : QStringView(separators[mark]);
        from = end + 1;
    }
    out += all.sliced(from);
    return out;
}

void TextLineEnds::contentsChanged(int position, int removed, int added)
{
    Q_UNUSED(removed)
    if (m_loading || !m_mixed)
        return;
    // Joining lines keeps the later block, whose mark is the end of the joined
    // line. Splitting one keeps its mark on the first part, although its end
    // now belongs to the last part and the ones between are new.
    const QTextDocument *document = m_editor->document();
    QTextBlock first = document->findBlock(position);
    const QTextBlock last = document->findBlock(position + added);
    if (!first.isValid() || !last.isValid() || first == last)
        return;
    QTextBlock(last).setUserState(first.userState());
    for (; first.isValid() && first != last; first = first.next())
        first.setUserState(noMark);
}
