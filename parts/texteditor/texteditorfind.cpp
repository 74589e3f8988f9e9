/*
 * Gives the editor its find, replace and go-to-line actions. The last search text is shared state:
 * the find and replace dialogs set it, and expression() combines it with the three checkable
 * options into one regular expression, for plain text too. Find Next and Find Previous reuse that
 * text without asking. Results and errors are reported in the part's status bar.
 */
#include "texteditorfind.h"
#include "dialogtitle.h"
#include "texteditorview.h"
#include "themeicon.h"

#include <Lintra/part.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/sharedconfig.h>

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QTextBlock>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

ConfigGroup findSettings()
{
    return ConfigGroup(SharedConfig::openConfig(), QStringLiteral("Text Editor Find"));
}

} // namespace

TextEditorFind::TextEditorFind(Lintra::Part *part, TextEditorView *editor, ActionCollection *actions)
    : QObject(part)
    , m_part(part)
    , m_editor(editor)
{
    // A standard key passed to setShortcut() sets just the platform's first binding for it.
    auto add = [&](const char *name, const QString &text, const char *icon, QKeySequence::StandardKey key) {
        auto *action = actions->addAction(QLatin1String(name), new QAction(text, this));
        action->setIcon(themeIcon(QLatin1String(icon)));
        action->setShortcut(key);
        return action;
    };
    connect(add("edit_find", LocalizedString::translate("lintra6", "&Find…"), "edit-find", QKeySequence::Find),
            &QAction::triggered, this, &TextEditorFind::find);
    // The lambda fixes the direction. Connected directly, the signal's checked flag would arrive
    // as the backward argument.
    connect(add("edit_find_next", LocalizedString::translate("lintra6", "Find &Next"), "go-down-search",
                QKeySequence::FindNext),
            &QAction::triggered, this, [this] { findNext(); });
    connect(add("edit_find_prev", LocalizedString::translate("lintra6", "Find Pre&vious"), "go-up-search",
                QKeySequence::FindPrevious),
            &QAction::triggered, this, [this] { findNext(true); });
    QAction *replaceAction = add("edit_replace", LocalizedString::translate("lintra6", "&Replace…"),
                                 "edit-find-replace", QKeySequence::Replace);
    // Ctrl+H as most editors have it, whatever the platform's binding.
    QList<QKeySequence> replaceKeys = replaceAction->shortcuts();
    // Put first, it becomes the primary shortcut, the one menus show, and the platform's own
    // binding stays as a second one.
    if (!replaceKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_H)))
        replaceKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_H));
    replaceAction->setShortcuts(replaceKeys);
    connect(replaceAction, &QAction::triggered, this, &TextEditorFind::replace);
    m_matchCase = addOption(actions, "edit_find_match_case", LocalizedString::translate("lintra6", "Match Cas&e"),
                            QStringLiteral("Match Case"));
    m_wholeWords = addOption(actions, "edit_find_whole_words",
                             LocalizedString::translate("lintra6", "W&hole Words"), QStringLiteral("Whole Words"));
    m_regularExpression =
        addOption(actions, "edit_find_regular_expression",
                  LocalizedString::translate("lintra6", "Regular E&xpression"), QStringLiteral("Regular Expression"));
    QAction *goTo = actions->addAction(QStringLiteral("go_goto_line"),
                                       new QAction(LocalizedString::translate("lintra6", "&Go to Line…"), this));
    goTo->setIcon(themeIcon(QStringLiteral("go-jump")));
    goTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(goTo, &QAction::triggered, this, &TextEditorFind::goToLine);
}

// Creates a checkable action whose state is kept in the settings under the key, off by default.
QAction *TextEditorFind::addOption(ActionCollection *actions, const char *name, const QString &text,
                                   const QString &key)
{
    auto *action = actions->addAction(QLatin1String(name), new QAction(text, this));
    action->setCheckable(true);
    action->setChecked(findSettings().readEntry(key, false));
    // The triggered signal comes from the user's action and not from setChecked(), so restoring
    // the saved state writes nothing back. The action already has its new state here, so
    // expression() sees it.
    connect(action, &QAction::triggered, this, [this, key](bool on) {
        ConfigGroup settings = findSettings();
        settings.writeEntry(key, on);
        settings.sync();
        // The marks follow the options.
        if (!m_text.isEmpty())
            m_editor->setHighlightedMatches(expression());
    });
    return action;
}

// Builds the pattern from the current text and options. It can be invalid when the user typed a
// regular expression, so searches check isValid() before using it.
QRegularExpression TextEditorFind::expression() const
{
    // Escaping makes plain text match literally: "a.b" does not find "axb".
    QString pattern = m_regularExpression->isChecked() ? m_text : QRegularExpression::escape(m_text);
    // The group makes both word boundaries apply to the whole pattern. With "cat|dog" and no
    // group, the first boundary would belong to "cat" and the last to "dog", so "cats" would
    // match.
    if (m_wholeWords->isChecked())
        pattern = QStringLiteral("\\b(?:") + pattern + QStringLiteral(")\\b");
    // With Unicode properties, word boundaries and classes treat letters such as "é" as letters.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!m_matchCase->isChecked())
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(pattern, options);
}

void TextEditorFind::find()
{
    // Qt separates the paragraphs of a selection with this character, not with a newline. A
    // selection over several lines is no use as a search text, so the last one is offered instead.
    QString start = m_editor->textCursor().selectedText();
    if (start.isEmpty() || start.contains(QChar::ParagraphSeparator))
        start = m_text;
    QInputDialog dialog(m_editor);
    dialog.setObjectName(QStringLiteral("findDialog"));
    dialog.setWindowTitle(LocalizedString::translate("lintra6", "Find"));
    dialog.setLabelText(LocalizedString::translate("lintra6", "Text to find:"));
    dialog.setTextValue(start);
    fitDialogToTitle(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString text = dialog.textValue();
    if (text.isEmpty())
        return;
    m_text = text;
    // The selection is where the search starts, so that it is found too.
    QTextCursor cursor = m_editor->textCursor();
    // This drops the selection as well. With "foo" selected from 10 to 13, the search starts at 10
    // and finds that same "foo", where it would otherwise go on from 13.
    cursor.setPosition(cursor.selectionStart());
    m_editor->setTextCursor(cursor);
    findNext();
}

// Searches from the cursor and, if nothing is found, once more from the other end of the document.
// The result tells whether a match is now selected.
bool TextEditorFind::findNext(bool backward)
{
    // Before the first search, find() asks for the text and calls back here once it is set, so the
    // two do not call each other endlessly. A cancelled dialog does not call back.
    if (m_text.isEmpty()) {
        find();
        return m_editor->textCursor().hasSelection();
    }
    const QRegularExpression pattern = expression();
    // A broken expression is reported before any search, and an empty one replaces the marks'
    // expression.
    if (!pattern.isValid()) {
        m_editor->setHighlightedMatches(QRegularExpression());
        Q_EMIT m_part->setStatusBarText(
            LocalizedString("lintra6", "The regular expression is not valid: %1").subs(pattern.errorString()).toString());
        return false;
    }
    m_editor->setHighlightedMatches(pattern);
    QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // The document's search sets the expression's case option from this flag.
    if (m_matchCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    // A found match takes back what an earlier search said in the status bar.
    if (m_editor->find(pattern, flags)) {
        Q_EMIT m_part->setStatusBarText(QString());
        return true;
    }
    // Wraps round: with the cursor at 40 and the one match at 5, the forward search fails,
    // restarts at 0 and finds it. The old cursor is kept because moveCursor() drops both position
    // and selection.
    const QTextCursor before = m_editor->textCursor();
    m_editor->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
    if (m_editor->find(pattern, flags)) {
        Q_EMIT m_part->setStatusBarText(QString());
        return true;
    }
    // Nothing in the whole document matches, so the reader gets the old place and selection back.
    m_editor->setTextCursor(before);
    Q_EMIT m_part->setStatusBarText(LocalizedString("lintra6", "\"%1\" was not found.").subs(m_text).toString());
    return false;
}

void TextEditorFind::goToLine()
{
    const QTextDocument *document = m_editor->document();
    QInputDialog dialog(m_editor);
    dialog.setObjectName(QStringLiteral("goToLineDialog"));
    dialog.setWindowTitle(LocalizedString::translate("lintra6", "Go to Line"));
    dialog.setLabelText(LocalizedString::translate("lintra6", "Line:"));
    dialog.setInputMode(QInputDialog::IntInput);
    // Lines are text blocks, so a long line wrapped on screen counts once. The dialog counts from
    // 1 and the document from 0: entering 1 goes to block 0.
    dialog.setIntRange(1, document->blockCount());
    dialog.setIntStep(1);
    dialog.setIntValue(m_editor->textCursor().blockNumber() + 1);
    fitDialogToTitle(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int line = dialog.intValue();
    m_editor->setTextCursor(QTextCursor(document->findBlockByNumber(line - 1)));
    // Setting the cursor by itself would scroll just far enough to show the line, perhaps at the
    // very edge.
    m_editor->centerCursor();
}

// Replaces every match in the document, wherever the cursor is. The dialog has no options of its
// own: match case, whole words and regular expression come from the menu actions.
void TextEditorFind::replace()
{
    if (m_editor->isReadOnly())
        return;
    QDialog dialog(m_editor);
    dialog.setObjectName(QStringLiteral("replaceDialog"));
    dialog.setWindowTitle(LocalizedString::translate("lintra6", "Replace"));
    auto *form = new QFormLayout(&dialog);
    auto *find = new QLineEdit(&dialog);
    find->setObjectName(QStringLiteral("find"));
    const QString selected = m_editor->textCursor().selectedText();
    find->setText(selected.isEmpty() || selected.contains(QChar::ParagraphSeparator) ? m_text : selected);
    auto *replacement = new QLineEdit(&dialog);
    replacement->setObjectName(QStringLiteral("replacement"));
    form->addRow(LocalizedString::translate("lintra6", "Text to find:"), find);
    form->addRow(LocalizedString::translate("lintra6", "Replace with:"), replacement);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QPushButton *all = buttons->addButton(LocalizedString::translate("lintra6", "Replace &All"),
                                          QDialogButtonBox::AcceptRole);
    all->setObjectName(QStringLiteral("replaceAll"));
    // Enter in either field starts the replacement.
    all->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    fitDialogToTitle(&dialog);
    // An empty search text is treated like Cancel and leaves the last search text as it was. An
    // empty replacement is allowed and deletes the matches.
    if (dialog.exec() != QDialog::Accepted || find->text().isEmpty())
        return;

    // Find Next will look for this text from now on.
    m_text = find->text();
    const QRegularExpression pattern = expression();
    if (!pattern.isValid()) {
        Q_EMIT m_part->setStatusBarText(
            LocalizedString("lintra6", "The regular expression is not valid: %1").subs(pattern.errorString()).toString());
        return;
    }
    // Everything in one step, which one undo takes back.
    QTextCursor edit(m_editor->document());
    // This cursor does no editing itself. Edit blocks belong to the document, so changes made
    // through the other cursors below join the same undo step.
    edit.beginEditBlock();
    int count = 0;
    // The case flag has to agree with the expression, as in findNext(). The document is searched
    // block by block, so a match cannot span lines.
    const QTextDocument::FindFlags flags =
        m_matchCase->isChecked() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    for (QTextCursor found = m_editor->document()->find(pattern, 0, flags); !found.isNull();
         found = m_editor->document()->find(pattern, found, flags)) {
        // An empty match would be found again at the same place.
        if (found.selectionStart() == found.selectionEnd())
            break;
        // The text goes in literally, so "\1" is not replaced by a captured group. The cursor then
        // stands behind the new text, and the search goes on from there: replacing "a" with "aa"
        // in "aba" gives "aabaa" after 2 replacements instead of running forever.
        found.insertText(replacement->text());
        ++count;
    }
    // Both ways out of the loop lead here, which keeps the edit block balanced.
    edit.endEditBlock();
    Q_EMIT m_part->setStatusBarText(LocalizedString("lintra6", "Replacements made: %1").subs(count).toString());
}
