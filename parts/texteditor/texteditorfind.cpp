#include "texteditorfind.h"
#include "dialogtitle.h"
#include "themeicon.h"

#include <Lintra/part.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/localizedstring.h>

#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QTextBlock>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QPlainTextEdit>

TextEditorFind::TextEditorFind(Lintra::Part *part, QPlainTextEdit *editor, ActionCollection *actions)
    : QObject(part)
    , m_part(part)
    , m_editor(editor)
{
    auto add = [&](const char *name, const QString &text, const char *icon, QKeySequence::StandardKey key) {
        auto *action = actions->addAction(QLatin1String(name), new QAction(text, this));
        action->setIcon(themeIcon(QLatin1String(icon)));
        action->setShortcut(key);
        return action;
    };
    connect(add("edit_find", LocalizedString::translate("lintra6", "&Find…"), "edit-find", QKeySequence::Find),
            &QAction::triggered, this, &TextEditorFind::find);
    connect(add("edit_find_next", LocalizedString::translate("lintra6", "Find &Next"), "go-down-search",
                QKeySequence::FindNext),
            &QAction::triggered, this, [this] { findNext(); });
    connect(add("edit_find_prev", LocalizedString::translate("lintra6", "Find Pre&vious"), "go-up-search",
                QKeySequence::FindPrevious),
            &QAction::triggered, this, [this] { findNext(true); });
    connect(add("edit_replace", LocalizedString::translate("lintra6", "&Replace…"), "edit-find-replace",
                QKeySequence::Replace),
            &QAction::triggered, this, &TextEditorFind::replace);
    QAction *goTo = actions->addAction(QStringLiteral("go_goto_line"),
                                       new QAction(LocalizedString::translate("lintra6", "&Go to Line…"), this));
    goTo->setIcon(themeIcon(QStringLiteral("go-jump")));
    goTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(goTo, &QAction::triggered, this, &TextEditorFind::goToLine);
}

void TextEditorFind::find()
{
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
    cursor.setPosition(cursor.selectionStart());
    m_editor->setTextCursor(cursor);
    findNext();
}

bool TextEditorFind::findNext(bool backward)
{
    if (m_text.isEmpty()) {
        find();
        return m_editor->textCursor().hasSelection();
    }
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // A found match takes back what an earlier search said in the status bar.
    if (m_editor->find(m_text, flags)) {
        Q_EMIT m_part->setStatusBarText(QString());
        return true;
    }
    const QTextCursor before = m_editor->textCursor();
    m_editor->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
    if (m_editor->find(m_text, flags)) {
        Q_EMIT m_part->setStatusBarText(QString());
        return true;
    }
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
    dialog.setIntRange(1, document->blockCount());
    dialog.setIntStep(1);
    dialog.setIntValue(m_editor->textCursor().blockNumber() + 1);
    fitDialogToTitle(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int line = dialog.intValue();
    m_editor->setTextCursor(QTextCursor(document->findBlockByNumber(line - 1)));
    m_editor->centerCursor();
}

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
    all->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    fitDialogToTitle(&dialog);
    if (dialog.exec() != QDialog::Accepted || find->text().isEmpty())
        return;

    m_text = find->text();
    // Everything in one step, which one undo takes back.
    QTextCursor edit(m_editor->document());
    edit.beginEditBlock();
    int count = 0;
    for (QTextCursor found = m_editor->document()->find(m_text); !found.isNull();
         found = m_editor->document()->find(m_text, found)) {
        found.insertText(replacement->text());
        ++count;
    }
    edit.endEditBlock();
    Q_EMIT m_part->setStatusBarText(LocalizedString("lintra6", "Replacements made: %1").subs(count).toString());
}
