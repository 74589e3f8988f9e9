#include "passworddialog.h"
#include "passworddialog_p.h"

#include "localizedstring.h"
#include "guiitem.h"
#include "standardguiitem.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace {

QLabel *wrappedLabel(const char *name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    // Server texts are never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PasswordDialog::PasswordDialog(QWidget *parent)
    : QDialog(parent)
    , d(new PasswordDialogPrivate)
{
    setWindowTitle(LocalizedString::translate("lintra6", "Authentication Required"));
    setModal(true);

    d->prompt = wrappedLabel("prompt", this);
    d->realm = wrappedLabel("realm", this);
    d->realm->hide();
    d->refusal = wrappedLabel("refusal", this);
    d->refusal->hide();
    QFont bold = d->refusal->font();
    bold.setBold(true);
    d->refusal->setFont(bold);

    d->user = new QLineEdit(this);
    d->user->setObjectName(QStringLiteral("userName"));
    d->password = new QLineEdit(this);
    d->password->setObjectName(QStringLiteral("password"));
    d->password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(LocalizedString::translate("lintra6", "&User name:"), d->user);
    form->addRow(LocalizedString::translate("lintra6", "&Password:"), d->password);

    auto *note = wrappedLabel("note", this);
    note->setText(LocalizedString::translate(
        "lintra6", "The password is kept in memory until the program ends; it is never saved."));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("ok"));
    GuiItem::assign(ok, StandardGuiItem::ok());
    QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    GuiItem::assign(cancel, StandardGuiItem::cancel());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->addWidget(d->prompt);
    texts->addWidget(d->realm);
    texts->addWidget(d->refusal);
    texts->addLayout(form);
    texts->addWidget(note);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

PasswordDialog::~PasswordDialog() = default;

void PasswordDialog::setPrompt(const QString &text)
{
    d->prompt->setText(text);
}

QString PasswordDialog::prompt() const
{
    return d->prompt->text();
}

void PasswordDialog::setRealm(const QString &realm)
{
    d->realmText = realm;
    d->realm->setText(LocalizedString("lintra6", "Realm: %1").subs(realm).toString());
    d->realm->setVisible(!realm.isEmpty());
}

QString PasswordDialog::realm() const
{
    return d->realmText;
}

void PasswordDialog::setRefusal(const QString &text)
{
    d->refusal->setText(text);
    d->refusal->setVisible(!text.isEmpty());
}

void PasswordDialog::setUserName(const QString &user)
{
    d->user->setText(user);
}

QString PasswordDialog::userName() const
{
    return d->user->text();
}

QString PasswordDialog::password() const
{
    return d->password->text();
}

void PasswordDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (d->user->text().isEmpty())
        d->user->setFocus();
    else
        d->password->setFocus();
}
