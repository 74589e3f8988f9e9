#ifndef LINTRAHOST_MESSAGEBOX_P_H
#define LINTRAHOST_MESSAGEBOX_P_H

#include "messagebox.h"

#include <QtWidgets/QDialog>

class QCheckBox;
class QDialogButtonBox;
class QPushButton;

// The dialog behind the MessageBox functions. Object names let callers and
// tests find its parts: "text", "dontAskAgain", "buttons", and the buttons
// "primaryAction", "secondaryAction", "cancel" and "ok".
class MessageBoxDialog : public QDialog
{
    Q_OBJECT

public:
    enum Kind { Question, Warning, Error };

    MessageBoxDialog(Kind kind, QWidget *parent, const QString &text, const QString &title,
                     MessageBox::Options options);

    QPushButton *addButton(const GuiItem &item, MessageBox::ButtonCode code, const QString &objectName);
    void setDefaultCode(MessageBox::ButtonCode code);
    void addDontAskAgain();
    bool isDontAskAgainChecked() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    MessageBox::Options m_options;
    QDialogButtonBox *m_buttons = nullptr;
    QCheckBox *m_dontAskAgain = nullptr;
    QList<QPair<MessageBox::ButtonCode, QPushButton *>> m_codes;
};

#endif
