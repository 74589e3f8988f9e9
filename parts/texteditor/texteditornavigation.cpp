/*
 * Reports to the host which clipboard actions currently apply, passes those actions on to the
 * editor widget, and gives the scroll position as view offsets.
 */
#include "texteditornavigation.h"
#include "clipboardtext.h"

#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>

TextEditorNavigation::TextEditorNavigation(Lintra::ReadOnlyPart *part, QPlainTextEdit *editor)
    : Lintra::NavigationExtension(part)
    , m_editor(editor)
{
    connect(editor, &QPlainTextEdit::copyAvailable, this, &TextEditorNavigation::updateActions);
    connect(ClipboardText::instance(), &ClipboardText::changed, this, &TextEditorNavigation::updateActions);
    // Neither signal has fired yet, so the initial states are sent here.
    updateActions();
}

int TextEditorNavigation::xOffset()
{
    return m_editor->horizontalScrollBar()->value();
}

// QPlainTextEdit scrolls vertically by lines, so this counts lines, not pixels.
int TextEditorNavigation::yOffset()
{
    return m_editor->verticalScrollBar()->value();
}

// A read-only switch triggers neither connection above, so TextEditorPart::applyReadWrite() calls
// this itself.
void TextEditorNavigation::updateActions()
{
    const bool selection = m_editor->textCursor().hasSelection();
    const bool writable = !m_editor->isReadOnly();
    Q_EMIT enableAction("cut", selection && writable);
    Q_EMIT enableAction("copy", selection);
    // Asked only when it matters.
    Q_EMIT enableAction("paste", writable && ClipboardText::instance()->hasText());
}

void TextEditorNavigation::cut()
{
    m_editor->cut();
}

void TextEditorNavigation::copy()
{
    m_editor->copy();
}

void TextEditorNavigation::paste()
{
    m_editor->paste();
}
