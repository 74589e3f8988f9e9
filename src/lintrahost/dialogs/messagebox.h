#ifndef LINTRAHOST_MESSAGEBOX_H
#define LINTRAHOST_MESSAGEBOX_H

#include <LintraHost/guiitem.h>
#include <LintraHost/lintrahost_export.h>
#include <LintraHost/standardguiitem.h>

#include <QtCore/QFlags>
#include <QtCore/QString>

class QWidget;

// Modal message boxes. Each function shows a dialog built on QDialog with a
// QDialogButtonBox and returns when the user has answered.
//
// A non-empty dontAskAgainName adds a "Do not ask again" check box. When the
// user ticks it and picks the primary or the secondary action, the answer is
// stored under that name in the group "Notification Messages" of the
// application's own settings file, and later calls with the same name return
// it at once without showing anything. Cancel is never remembered, and an
// empty name never remembers or looks anything up.
//
// A text that begins with a tag ("<qt>", "<html>", ...) is shown as rich text;
// any other text as plain text with its line breaks.
namespace MessageBox {

// What the user answered.
enum ButtonCode {
    Ok = 1,
    Cancel = 2, // the cancel button, or the dialog was closed without an answer
    PrimaryAction = 3,
    SecondaryAction = 4,
    Continue = 5,
};

// How a box is shown.
enum Option {
    NoOption = 0,
    // Announce the box: the desktop's notification sound, and the alert state
    // of the window (for example a blinking task-bar entry) when it is not active.
    Notify = 1,
    // Links in the text can be clicked and open in the desktop's handler.
    AllowLink = 2,
    // The action is risky: the default button becomes the harmless one (cancel,
    // or the secondary action when there is no cancel button) instead of the
    // primary action.
    Dangerous = 4,
    // Block only the parent's window instead of the whole application (needs a parent).
    WindowModal = 8,
};
Q_DECLARE_FLAGS(Options, Option)

// A question with two answers. Returns PrimaryAction or SecondaryAction, or
// Cancel when the dialog was closed without an answer (Escape, close button).
LINTRAHOST_EXPORT ButtonCode questionTwoActions(QWidget *parent, const QString &text, const QString &title,
                                                const GuiItem &primaryAction, const GuiItem &secondaryAction,
                                                const QString &dontAskAgainName = QString(),
                                                Options options = Notify);

// A warning with two actions and a cancel button. Returns PrimaryAction,
// SecondaryAction or Cancel (also when the dialog was closed without an answer).
LINTRAHOST_EXPORT ButtonCode warningTwoActionsCancel(QWidget *parent, const QString &text, const QString &title,
                                                     const GuiItem &primaryAction, const GuiItem &secondaryAction,
                                                     const GuiItem &cancelAction = StandardGuiItem::cancel(),
                                                     const QString &dontAskAgainName = QString(),
                                                     Options options = Notify);

// An error message with an OK button. An empty title gives the standard one.
LINTRAHOST_EXPORT void error(QWidget *parent, const QString &text, const QString &title = QString(),
                             Options options = Notify);

} // namespace MessageBox

Q_DECLARE_OPERATORS_FOR_FLAGS(MessageBox::Options)

#endif
