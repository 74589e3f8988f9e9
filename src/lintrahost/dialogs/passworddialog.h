#ifndef LINTRAHOST_PASSWORDDIALOG_H
#define LINTRAHOST_PASSWORDDIALOG_H

#include <LintraHost/lintrahost_export.h>

#include <QtWidgets/QDialog>

#include <memory>

class PasswordDialogPrivate;

// Asks for a user name and a password, for example when a server wants
// them. The password is typed hidden and is never shown; exec() returns
// QDialog::Accepted when the user chose OK.
//
// Object names let callers and tests find its parts: "prompt", "realm",
// "refusal", "userName", "password", and the buttons "ok" and "cancel".
class LINTRAHOST_EXPORT PasswordDialog : public QDialog
{
    Q_OBJECT
public:
    // An empty dialog over parent (may be null).
    explicit PasswordDialog(QWidget *parent = nullptr);
    ~PasswordDialog() override;

    // The text above the fields: who asks.
    void setPrompt(const QString &text);
    // The text above the fields.
    QString prompt() const;
    // The protection space the server named; hidden when empty.
    void setRealm(const QString &realm);
    // The realm shown.
    QString realm() const;
    // Why an earlier answer did not do; hidden when empty.
    void setRefusal(const QString &text);
    // The user name, filled in beforehand or typed.
    void setUserName(const QString &user);
    // The user name typed.
    QString userName() const;
    // The password typed; empty before the user typed one.
    QString password() const;

protected:
    // Puts the cursor where typing is due: the password when a name is given.
    void showEvent(QShowEvent *event) override;

private:
    Q_DISABLE_COPY(PasswordDialog)
    std::unique_ptr<PasswordDialogPrivate> const d;
};

#endif
