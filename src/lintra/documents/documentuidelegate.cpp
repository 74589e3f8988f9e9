/*
 * Puts a document part's questions to the user through message boxes and a file dialog, and finds
 * the delegate that asks them. A caller gets the delegate from of(), which tries the part's own,
 * then the application-wide slot, then a built-in one made on first need, and then calls a
 * question on it. The message box questions reduce the pressed button to an enum value or a bool,
 * and leaving a box by neither action button gives the undecided, cancelled or false answer.
 * Nothing is remembered between questions; the only shared state is the two static pointers.
 */
#include "documentuidelegate.h"

#include "readonlypart.h"

#include <LintraHost/guiitem.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/standardguiitem.h>

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QWidget>

namespace Lintra {

namespace {

// Returned by reference so that setDefault() can assign to it. The QPointer turns null when the
// delegate is destroyed, and of() then falls through to the built-in one.
QPointer<DocumentUiDelegate> &defaultSlot()
{
    static QPointer<DocumentUiDelegate> delegate;
    return delegate;
}

DocumentUiDelegate *builtIn()
{
    // It goes with the application.
    static QPointer<DocumentUiDelegate> delegate;
    // True on first use, and again once the application object has deleted its child: a second
    // application object in the same process gets a fresh delegate instead of a dangling pointer.
    if (!delegate)
        delegate = new DocumentUiDelegate(QCoreApplication::instance());
    return delegate;
}

} // namespace

DocumentUiDelegate::DocumentUiDelegate(QObject *parent)
    : QObject(parent)
{
}

DocumentUiDelegate::~DocumentUiDelegate() = default;

DocumentUiDelegate *DocumentUiDelegate::of(const ReadOnlyPart *part)
{
    // A null part is allowed and goes straight to the default.
    if (part && part->uiDelegate())
        return part->uiDelegate();
    if (DocumentUiDelegate *delegate = defaultSlot())
        return delegate;
    return builtIn();
}

void DocumentUiDelegate::setDefault(DocumentUiDelegate *delegate)
{
    // The slot only observes: it takes no ownership, and the delegate it held before is not
    // deleted.
    defaultSlot() = delegate;
}

DocumentUiDelegate *DocumentUiDelegate::defaultDelegate()
{
    // Does not fall back to the built-in delegate, so null also means that the one set earlier has
    // been destroyed.
    return defaultSlot();
}

QWidget *DocumentUiDelegate::dialogParent(const ReadOnlyPart *part)
{
    // The cast is needed because widget() is called through a const part. With neither a part
    // widget nor an active window the result is null, and the dialog has no parent.
    QWidget *parent = part ? const_cast<ReadOnlyPart *>(part)->widget() : nullptr;
    return parent ? parent : QApplication::activeWindow();
}

DocumentUiDelegate::OutsideChange DocumentUiDelegate::askOutsideChange(ReadOnlyPart *part, const QString &name)
{
    // Dangerous: the harmless answer is the default button, so that a key
    // typed into the document as the box appears does not drop the edits.
    const MessageBox::ButtonCode answer = MessageBox::questionTwoActions(
        dialogParent(part),
        LocalizedString("lintra6", "The file \"%1\" has been changed on disk by another program.\n"
                                   "Do you want to reload it and lose your changes, or keep your version?")
            .subs(name)
            .toString(),
        LocalizedString::translate("lintra6", "File Changed on Disk"),
        GuiItem(LocalizedString::translate("lintra6", "Reload"), QStringLiteral("view-refresh")),
        GuiItem(LocalizedString::translate("lintra6", "Keep my version")), QString(),
        MessageBox::Notify | MessageBox::Dangerous);
    // From here on only the local answer is used: the part, and this delegate with it, may have
    // gone away while the box was open.
    switch (answer) {
    case MessageBox::PrimaryAction:
        return OutsideChange::Reload;
    case MessageBox::SecondaryAction:
        return OutsideChange::KeepMine;
    default:
        // DocumentWatcher::react() then leaves its known file stamp alone, so confirmOverwrite()
        // still sees a difference at the next save and asks.
        return OutsideChange::Undecided;
    }
}

DocumentUiDelegate::Deletion DocumentUiDelegate::askDeletion(ReadOnlyPart *part, const QString &name)
{
    const MessageBox::ButtonCode answer = MessageBox::questionTwoActions(
        dialogParent(part),
        LocalizedString("lintra6", "The file \"%1\" has been deleted on disk by another program.\n"
                                   "Do you want to save your version again or close the document?")
            .subs(name)
            .toString(),
        LocalizedString::translate("lintra6", "File Deleted on Disk"), StandardGuiItem::save(),
        GuiItem(LocalizedString::translate("lintra6", "Close"), QStringLiteral("document-close")));
    // DocumentWatcher::react() turns SaveAgain into save() and Close into closeUrl() on the
    // editor.
    switch (answer) {
    case MessageBox::PrimaryAction:
        return Deletion::SaveAgain;
    case MessageBox::SecondaryAction:
        return Deletion::Close;
    default:
        return Deletion::Undecided;
    }
}

bool DocumentUiDelegate::askOverwrite(ReadOnlyPart *part, const QString &name, bool deleted)
{
    MessageBox::ButtonCode answer;
    // Overwriting a changed file destroys the other program's version, so that box is marked
    // Dangerous; with a deleted file there is nothing to replace.
    if (!deleted) {
        answer = MessageBox::questionTwoActions(
            dialogParent(part),
            LocalizedString("lintra6", "The file \"%1\" has been changed on disk since it was opened or last saved.\n"
                                       "Do you want to overwrite it with your version?")
                .subs(name)
                .toString(),
            LocalizedString::translate("lintra6", "File Changed on Disk"),
            GuiItem(LocalizedString::translate("lintra6", "Overwrite"), QStringLiteral("document-save")),
            StandardGuiItem::cancel(), QString(), MessageBox::Notify | MessageBox::Dangerous);
    } else {
        answer = MessageBox::questionTwoActions(
            dialogParent(part),
            LocalizedString("lintra6", "The file \"%1\" has been deleted on disk since it was opened or last saved.\n"
                                       "Do you want to save it again?")
                .subs(name)
                .toString(),
            LocalizedString::translate("lintra6", "File Deleted on Disk"), StandardGuiItem::save(),
            StandardGuiItem::cancel());
    }
    // Cancelling and closing the box both give false; confirmOverwrite() then accepts nothing, and
    // the next save asks again.
    return answer == MessageBox::PrimaryAction;
}

DocumentUiDelegate::Conflict DocumentUiDelegate::askSaveConflict(ReadOnlyPart *part, const QUrl &url, bool newTarget)
{
    // A local file is shown as a plain path, and a password in the URL stays off the screen.
    const QString shown = url.toDisplayString(QUrl::PreferLocalFile | QUrl::RemovePassword);
    const QString text = newTarget
        ? LocalizedString("lintra6", "There is already a document at %1.\nDo you want to overwrite it with yours, save yours under another name, or cancel?")
              .subs(shown)
              .toString()
        : LocalizedString("lintra6", "%1 was changed on the server by someone else since you loaded or last saved it.\nDo you want to overwrite their version with yours, save yours under another name, or cancel?")
              .subs(shown)
              .toString();
    const MessageBox::ButtonCode answer = MessageBox::warningTwoActionsCancel(
        dialogParent(part), text, LocalizedString::translate("lintra6", "Save Conflict"),
        GuiItem(LocalizedString::translate("lintra6", "Overwrite"), QStringLiteral("document-save")),
        GuiItem(LocalizedString::translate("lintra6", "Save As…"), QStringLiteral("document-save-as")),
        StandardGuiItem::cancel(), QString(), MessageBox::Notify | MessageBox::Dangerous);
    // Cancel is the third button here, so it shares the default branch with closing the box.
    switch (answer) {
    case MessageBox::PrimaryAction:
        return Conflict::Overwrite;
    case MessageBox::SecondaryAction:
        return Conflict::SaveAs;
    default:
        return Conflict::Cancel;
    }
}

bool DocumentUiDelegate::askEncodingLoss(ReadOnlyPart *part, const QString &text, const QString &proceed)
{
    // The harmless answer is the default one.
    return MessageBox::questionTwoActions(dialogParent(part), text, LocalizedString::translate("lintra6", "Save Document"),
                                          GuiItem(proceed), StandardGuiItem::cancel(), QString(),
                                          MessageBox::Notify | MessageBox::Dangerous)
        == MessageBox::PrimaryAction;
}

QUrl DocumentUiDelegate::askSaveAsTarget(ReadOnlyPart *part)
{
    // An empty URL from a cancelled dialog is passed on as it is, so callers must test for it
    // before saving.
    return QFileDialog::getSaveFileUrl(dialogParent(part));
}

} // namespace Lintra
