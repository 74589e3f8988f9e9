#include "messagebox.h"
#include "messagebox_p.h"

#include "configgroup.h"
#include "localizedstring.h"
#include "sharedconfig.h"

#include <QtCore/QPointer>
#include <QtGui/QTextDocument>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace {

QStyle::StandardPixmap pixmapOf(MessageBoxDialog::Kind kind)
{
    switch (kind) {
    case MessageBoxDialog::Question:
        return QStyle::SP_MessageBoxQuestion;
    case MessageBoxDialog::Warning:
        return QStyle::SP_MessageBoxWarning;
    case MessageBoxDialog::Error:
        break;
    }
    return QStyle::SP_MessageBoxCritical;
}

QString defaultTitle(MessageBoxDialog::Kind kind)
{
    switch (kind) {
    case MessageBoxDialog::Question:
        return LocalizedString::translate("lintra6", "Question");
    case MessageBoxDialog::Warning:
        return LocalizedString::translate("lintra6", "Warning");
    case MessageBoxDialog::Error:
        break;
    }
    return LocalizedString::translate("lintra6", "Error");
}

// Only a text that begins with a tag is rich text, so that plain text with a
// '<' inside (a file name, say) is never taken for markup.
bool isRichText(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(QLatin1Char('<')) && Qt::mightBeRichText(trimmed);
}

// Remembered answers: "primary" or "secondary" under the dialog's name in the
// application's own settings file.
ConfigGroup answers()
{
    return ConfigGroup(SharedConfig::openConfig(), QStringLiteral("Notification Messages"));
}

bool rememberedAnswer(const QString &name, MessageBox::ButtonCode *code)
{
    if (name.isEmpty())
        return false;
    const QString answer = answers().readEntry(name, QString());
    if (answer == QLatin1String("primary"))
        *code = MessageBox::PrimaryAction;
    else if (answer == QLatin1String("secondary"))
        *code = MessageBox::SecondaryAction;
    else
        return false;
    return true;
}

void rememberAnswer(const QString &name, MessageBox::ButtonCode code)
{
    if (name.isEmpty() || (code != MessageBox::PrimaryAction && code != MessageBox::SecondaryAction))
        return;
    ConfigGroup group = answers();
    group.writeEntry(name, code == MessageBox::PrimaryAction ? QStringLiteral("primary") : QStringLiteral("secondary"));
    group.sync();
}

// Shows the dialog and deletes it again; a dialog that went away with its
// parent during the modal loop counts as closed without an answer.
MessageBox::ButtonCode run(MessageBoxDialog *dialog, const QString &dontAskAgainName)
{
    QPointer<MessageBoxDialog> guard(dialog);
    const int result = dialog->exec();
    if (!guard)
        return MessageBox::Cancel;
    const bool remember = dialog->isDontAskAgainChecked();
    delete dialog;
    if (result < MessageBox::Ok || result > MessageBox::Continue)
        return MessageBox::Cancel;
    const auto code = MessageBox::ButtonCode(result);
    if (remember)
        rememberAnswer(dontAskAgainName, code);
    return code;
}

MessageBox::ButtonCode twoActions(MessageBoxDialog::Kind kind, QWidget *parent, const QString &text,
                                  const QString &title, const GuiItem &primaryAction,
                                  const GuiItem &secondaryAction, const GuiItem *cancelAction,
                                  const QString &dontAskAgainName, MessageBox::Options options)
{
    MessageBox::ButtonCode code;
    if (rememberedAnswer(dontAskAgainName, &code))
        return code;

    auto *dialog = new MessageBoxDialog(kind, parent, text, title, options);
    dialog->addButton(primaryAction, MessageBox::PrimaryAction, QStringLiteral("primaryAction"));
    dialog->addButton(secondaryAction, MessageBox::SecondaryAction, QStringLiteral("secondaryAction"));
    if (cancelAction)
        dialog->addButton(*cancelAction, MessageBox::Cancel, QStringLiteral("cancel"));
    if (!dontAskAgainName.isEmpty())
        dialog->addDontAskAgain();
    if (options & MessageBox::Dangerous)
        dialog->setDefaultCode(cancelAction ? MessageBox::Cancel : MessageBox::SecondaryAction);
    else
        dialog->setDefaultCode(MessageBox::PrimaryAction);
    return run(dialog, dontAskAgainName);
}

} // namespace

namespace {

// Screen readers announce message boxes as alerts, with their text.
QAccessibleInterface *alertFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("MessageBoxDialog") || className == QLatin1String("QMessageBox"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::AlertMessage);
    return nullptr;
}

void installAlertFactory()
{
    QAccessible::installFactory(alertFactory);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installAlertFactory)

MessageBoxDialog::MessageBoxDialog(Kind kind, QWidget *parent, const QString &text, const QString &title,
                                   MessageBox::Options options)
    : QDialog(parent)
    , m_options(options)
{
    setObjectName(QStringLiteral("MessageBox"));
    setWindowTitle(title.isEmpty() ? defaultTitle(kind) : title);
    setModal(true);
    if ((options & MessageBox::WindowModal) && parent)
        setWindowModality(Qt::WindowModal);
    else
        setWindowModality(Qt::ApplicationModal);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(pixmapOf(kind), nullptr, this).pixmap(size, size));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(true);
    if (isRichText(text)) {
        label->setTextFormat(Qt::RichText);
        QString html = text;
        label->setText(html.replace(QLatin1Char('\n'), QLatin1String("<br/>")));
    } else {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    setAccessibleDescription(label->text());
    if (options & MessageBox::AllowLink) {
        label->setTextInteractionFlags(Qt::TextBrowserInteraction);
        label->setOpenExternalLinks(true);
    } else {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

    // A word-wrapped label starts narrow: give the text the room of its
    // longest line (a path stays on one line) and the title its width,
    // within a share of the screen.
    const QFontMetrics metrics(label->font());
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int cap = qMax(metrics.averageCharWidth() * 40, screen ? screen->availableGeometry().width() * 3 / 5 : 800);
    int longest = 0;
    if (label->textFormat() == Qt::PlainText) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString &line : lines)
            longest = qMax(longest, metrics.horizontalAdvance(line));
    }
    label->setMinimumWidth(qBound(metrics.averageCharWidth() * 40, longest + 2, cap));
    setMinimumWidth(qMin(cap, QFontMetrics(font()).horizontalAdvance(windowTitle()) + 120));

    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(label, 1);

    m_buttons = new QDialogButtonBox(this);
    m_buttons->setObjectName(QStringLiteral("buttons"));
    // Each button ends the dialog with its own code; Escape and the window's
    // close button reject it (result 0), which counts as no answer.
    connect(m_buttons, &QDialogButtonBox::clicked, this, [this](QAbstractButton *clicked) {
        for (const auto &entry : std::as_const(m_codes)) {
            if (entry.second == clicked)
                done(entry.first);
        }
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_buttons);
}

QPushButton *MessageBoxDialog::addButton(const GuiItem &item, MessageBox::ButtonCode code, const QString &objectName)
{
    auto *button = new QPushButton(m_buttons);
    button->setObjectName(objectName);
    GuiItem::assign(button, item);
    QDialogButtonBox::ButtonRole role = QDialogButtonBox::AcceptRole;
    if (code == MessageBox::Cancel)
        role = QDialogButtonBox::RejectRole;
    else if (code == MessageBox::SecondaryAction)
        role = QDialogButtonBox::NoRole;
    else if (code == MessageBox::PrimaryAction)
        role = QDialogButtonBox::YesRole;
    m_buttons->addButton(button, role);
    m_codes.append({code, button});
    return button;
}

void MessageBoxDialog::setDefaultCode(MessageBox::ButtonCode code)
{
    for (const auto &entry : std::as_const(m_codes)) {
        entry.second->setAutoDefault(entry.first == code);
        entry.second->setDefault(entry.first == code);
        if (entry.first == code)
            entry.second->setFocus();
    }
}

void MessageBoxDialog::addDontAskAgain()
{
    if (m_dontAskAgain)
        return;
    m_dontAskAgain = new QCheckBox(LocalizedString::translate("lintra6", "Do not ask again"), this);
    m_dontAskAgain->setObjectName(QStringLiteral("dontAskAgain"));
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->insertWidget(box->count() - 1, m_dontAskAgain);
}

bool MessageBoxDialog::isDontAskAgainChecked() const
{
    return m_dontAskAgain && m_dontAskAgain->isChecked();
}

void MessageBoxDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_options & MessageBox::Notify) {
        QApplication::beep();
        QApplication::alert(this);
    }
}

namespace MessageBox {

ButtonCode questionTwoActions(QWidget *parent, const QString &text, const QString &title,
                              const GuiItem &primaryAction, const GuiItem &secondaryAction,
                              const QString &dontAskAgainName, Options options)
{
    return twoActions(MessageBoxDialog::Question, parent, text, title, primaryAction, secondaryAction, nullptr,
                      dontAskAgainName, options);
}

ButtonCode warningTwoActionsCancel(QWidget *parent, const QString &text, const QString &title,
                                   const GuiItem &primaryAction, const GuiItem &secondaryAction,
                                   const GuiItem &cancelAction, const QString &dontAskAgainName, Options options)
{
    return twoActions(MessageBoxDialog::Warning, parent, text, title, primaryAction, secondaryAction, &cancelAction,
                      dontAskAgainName, options);
}

void error(QWidget *parent, const QString &text, const QString &title, Options options)
{
    auto *dialog = new MessageBoxDialog(MessageBoxDialog::Error, parent, text, title, options);
    dialog->addButton(StandardGuiItem::ok(), Ok, QStringLiteral("ok"));
    dialog->setDefaultCode(Ok);
    run(dialog, QString());
}

} // namespace MessageBox
