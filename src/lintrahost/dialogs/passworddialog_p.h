#ifndef LINTRAHOST_PASSWORDDIALOG_P_H
#define LINTRAHOST_PASSWORDDIALOG_P_H

class QLabel;
class QLineEdit;

class PasswordDialogPrivate
{
public:
    QLabel *prompt = nullptr;
    QLabel *realm = nullptr;
    QLabel *refusal = nullptr;
    QLineEdit *user = nullptr;
    QLineEdit *password = nullptr;
    QString realmText;
};

#endif
