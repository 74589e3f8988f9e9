/*
 * Checks message boxes and button items from the caller's side. A message box call blocks while
 * its dialog is open, so a driver has to be installed first; it inspects the dialog, answers it
 * and lets the call return. answer() builds such a driver and copies what it finds into a Seen,
 * which the test compares afterwards along with the result code and any stored answer. Tests
 * delete the driver once the call is back, so it cannot act on a later dialog. Remembered answers
 * live in a configuration group that initTestCase() empties first.
 */
#include <LintraHost/configgroup.h>
#include <LintraHost/guiitem.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/sharedconfig.h>
#include <LintraHost/standardguiitem.h>

#include "modaldriver.h"

#include <QtCore/QStandardPaths>
#include <QtGui/QAccessible>
#include <QtGui/QIcon>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace {

// A copy of the dialog's state by value, since the dialog may be gone when the call returns. The
// defaults are what remains if no dialog appears or a part of it is not found.
struct Seen {
    QString title;
    QString text;
    // Entries have the form objectName=caption, in sorted order, for example "cancel=&Cancel".
    QStringList buttons;
    QString defaultButton;
    bool hasCheckBox = false;
    Qt::WindowModality modality = Qt::NonModal;
    bool linksOpen = false;
    Qt::TextFormat format = Qt::AutoText;
    QAccessible::Role role = QAccessible::NoRole;
    QString accessibleText;
};

// Records what the dialog shows, then clicks the named button (or presses
// Escape for "escape"), optionally ticking "Do not ask again" first.
QPointer<ModalDriver> answer(Seen *seen, const char *button, bool tick = false)
{
    // Keeps both pointers as they are, so the Seen and the button string must stay alive until the
    // dialog has been answered.
    return ModalDriver::whenShown<QDialog>([seen, button, tick](QDialog *dialog) {
        seen->title = dialog->windowTitle();
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("text"));
        // A dialog without the label leaves the text empty, so the test fails on a comparison
        // instead of crashing here.
        seen->text = label ? label->text() : QString();
        seen->format = label ? label->textFormat() : Qt::AutoText;
        seen->linksOpen = label && label->openExternalLinks();
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            seen->buttons.append(b->objectName() + QLatin1Char('=') + b->text());
            if (b->isDefault())
                seen->defaultButton = b->objectName();
        }
        // Sorting makes the list independent of the order in which the buttons were created:
        // cancel, primaryAction, secondaryAction.
        seen->buttons.sort();
        auto *check = dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgain"));
        seen->hasCheckBox = check;
        // Ticked before the click below, because the click ends the dialog.
        if (check && tick)
            check->setChecked(true);
        seen->modality = dialog->windowModality();
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(dialog)) {
            seen->role = iface->role();
            seen->accessibleText = iface->text(QAccessible::Description);
        }
        // Escape is sent to the dialog as a key, which works without a cancel button. Other values
        // are button names for click().
        if (qstrcmp(button, "escape") == 0)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            ModalDriver::click(dialog, button);
    });
}

// The captions differ from the standard ones, so contents() can tell that the caller's texts reach
// the buttons. This item also has an icon and a tip, while no() has a caption only.
GuiItem yes()
{
    return GuiItem(QStringLiteral("&Yes please"), QStringLiteral("dialog-ok"), QStringLiteral("tip"));
}

GuiItem no()
{
    return GuiItem(QStringLiteral("&No thanks"));
}

} // namespace

// standardItems(), contents() and errorBox() expect English captions, so they belong to a run in
// English; germanTexts() needs one under LANGUAGE=de.
class tst_MessageBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void guiItems();
    void standardItems();
    void resultCodes_data();
    void resultCodes();
    void contents();
    void options_data();
    void options();
    void errorBox();
    void roomForPathsAndTitle();
    void parentGoesAway();
    void rememberedAnswers_data();
    void rememberedAnswers();
    void germanTexts();
};

namespace {

// The group in which rememberedAnswers() looks up what was kept, with the name passed to the
// message box as the key.
ConfigGroup answers()
{
    return ConfigGroup(SharedConfig::openConfig(), QStringLiteral("Notification Messages"));
}

} // namespace

void tst_MessageBox::initTestCase()
{
    // Must come before the configuration is opened, so that the group deleted below is not one
    // from the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    // Answers of an earlier run must not answer for this one.
    ConfigGroup group = answers();
    group.deleteGroup();
    QVERIFY(group.sync());
}

void tst_MessageBox::guiItems()
{
    // In a caption, && stands for a literal ampersand and a single & marks the shortcut letter, so
    // the plain text keeps one ampersand and drops the other.
    GuiItem item(QStringLiteral("Save && &Quit"), QStringLiteral("application-exit"), QStringLiteral("tip"),
                 QStringLiteral("help"));
    QCOMPARE(item.plainText(), QStringLiteral("Save & Quit"));
    QVERIFY(item.hasIcon());
    QVERIFY(!GuiItem(QStringLiteral("x")).hasIcon());
    QVERIFY(GuiItem(QStringLiteral("x")).icon().isNull());

    // Copies are independent values.
    GuiItem copy = item;
    copy.setText(QStringLiteral("Other"));
    QCOMPARE(item.text(), QStringLiteral("Save && &Quit"));

    QPushButton button;
    // A new button is enabled, so only a disabled item shows that assign() carries the state over.
    item.setEnabled(false);
    GuiItem::assign(&button, item);
    QCOMPARE(button.text(), item.text());
    QCOMPARE(button.toolTip(), QStringLiteral("tip"));
    QCOMPARE(button.whatsThis(), QStringLiteral("help"));
    QVERIFY(!button.isEnabled());
}

// Icons are compared by theme name, so the result does not depend on an installed icon theme.
void tst_MessageBox::standardItems()
{
    QCOMPARE(StandardGuiItem::save().text(), QStringLiteral("&Save"));
    QCOMPARE(StandardGuiItem::save().iconName(), QStringLiteral("document-save"));
    QCOMPARE(StandardGuiItem::discard().text(), QStringLiteral("&Discard"));
    QCOMPARE(StandardGuiItem::discard().iconName(), QStringLiteral("edit-delete"));
    QCOMPARE(StandardGuiItem::cancel().text(), QStringLiteral("&Cancel"));
    QCOMPARE(StandardGuiItem::cancel().iconName(), QStringLiteral("dialog-cancel"));
    QCOMPARE(StandardGuiItem::ok().text(), QStringLiteral("&OK"));
}

// The codes are written as numbers, so a renumbered enum would fail here: 2 for canceled, 3 for
// the primary and 4 for the secondary action. A question has no cancel button, yet Escape gives 2
// and not the secondary action's 4.
void tst_MessageBox::resultCodes_data()
{
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("expected");

    QTest::newRow("warning primary") << true << QByteArray("primaryAction") << 3;
    QTest::newRow("warning secondary") << true << QByteArray("secondaryAction") << 4;
    QTest::newRow("warning cancel") << true << QByteArray("cancel") << 2;
    QTest::newRow("warning escape") << true << QByteArray("escape") << 2;
    QTest::newRow("question primary") << false << QByteArray("primaryAction") << 3;
    QTest::newRow("question secondary") << false << QByteArray("secondaryAction") << 4;
    QTest::newRow("question escape") << false << QByteArray("escape") << 2;
}

void tst_MessageBox::resultCodes()
{
    QFETCH(bool, withCancel);
    QFETCH(QByteArray, button);
    QFETCH(int, expected);

    Seen seen;
    auto driver = answer(&seen, button.constData());
    const int result = withCancel
        ? MessageBox::warningTwoActionsCancel(nullptr, QStringLiteral("Text"), QStringLiteral("Title"), yes(), no())
        : MessageBox::questionTwoActions(nullptr, QStringLiteral("Text"), QStringLiteral("Title"), yes(), no());
    // Read before the driver is deleted; one call must show exactly one dialog.
    QCOMPARE(driver->count(), 1);
    delete driver;
    QCOMPARE(result, expected);
}

void tst_MessageBox::contents()
{
    Seen seen;
    auto driver = answer(&seen, "cancel");
    MessageBox::warningTwoActionsCancel(nullptr, QStringLiteral("Line one\nLine <two>"), QStringLiteral("My Title"),
                                        yes(), no(), StandardGuiItem::cancel());
    delete driver;
    QCOMPARE(seen.title, QStringLiteral("My Title"));
    // Plain text with a '<' inside stays plain, line break included.
    QCOMPARE(seen.text, QStringLiteral("Line one\nLine <two>"));
    // Shown as rich text, "<two>" would be taken for a tag and vanish.
    QCOMPARE(seen.format, Qt::PlainText);
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("cancel=&Cancel"), QStringLiteral("primaryAction=&Yes please"),
                                        QStringLiteral("secondaryAction=&No thanks")}));
    // The call passed no name to remember an answer under, so there is nothing to offer.
    QVERIFY(!seen.hasCheckBox);
    // A screen reader hears an alert with its text.
    QCOMPARE(seen.role, QAccessible::AlertMessage);
    QCOMPARE(seen.accessibleText, seen.text);

    Seen rich;
    driver = answer(&rich, "secondaryAction");
    // The leading <qt> is what makes this text rich. The title is left empty, so the box has to
    // supply one.
    MessageBox::questionTwoActions(nullptr, QStringLiteral("<qt>Search for <b>x</b>?</qt>"), QString(), yes(), no());
    delete driver;
    QCOMPARE(rich.format, Qt::RichText);
    QVERIFY(!rich.title.isEmpty());
}

// Options are bits that add up: 1 notify, 2 links, 4 dangerous, 8 window-modal, so 5 is notify
// with dangerous. Dangerous moves the default button away from the primary action, to cancel where
// there is one and otherwise to the secondary action.
void tst_MessageBox::options_data()
{
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<bool>("linksOpen");
    QTest::addColumn<int>("modality");

    QTest::newRow("warning notify") << true << 1 << "primaryAction" << false << int(Qt::ApplicationModal);
    QTest::newRow("warning notify|dangerous") << true << 5 << "cancel" << false << int(Qt::ApplicationModal);
    QTest::newRow("question dangerous") << false << 4 << "secondaryAction" << false << int(Qt::ApplicationModal);
    QTest::newRow("question links") << false << 2 << "primaryAction" << true << int(Qt::ApplicationModal);
    QTest::newRow("question window-modal") << false << 8 << "primaryAction" << false << int(Qt::WindowModal);
}

void tst_MessageBox::options()
{
    QFETCH(bool, withCancel);
    QFETCH(int, options);
    QFETCH(QString, defaultButton);
    QFETCH(bool, linksOpen);
    QFETCH(int, modality);

    // Window modality blocks the parent's window only, so that row needs a real parent.
    QWidget parent;
    parent.show();
    Seen seen;
    // Any button would do: these rows check the dialog's state, and the result is ignored.
    auto driver = answer(&seen, "secondaryAction");
    const auto flags = MessageBox::Options(options);
    if (withCancel)
        MessageBox::warningTwoActionsCancel(&parent, QStringLiteral("T"), QString(), yes(), no(),
                                            StandardGuiItem::cancel(), QString(), flags);
    else
        MessageBox::questionTwoActions(&parent, QStringLiteral("T"), QString(), yes(), no(), QString(), flags);
    delete driver;
    QCOMPARE(seen.defaultButton, defaultButton);
    QCOMPARE(seen.linksOpen, linksOpen);
    QCOMPARE(int(seen.modality), modality);
}

void tst_MessageBox::errorBox()
{
    Seen seen;
    auto driver = answer(&seen, "ok");
    MessageBox::error(nullptr, QStringLiteral("Something failed."));
    QCOMPARE(driver->count(), 1);
    delete driver;
    QCOMPARE(seen.text, QStringLiteral("Something failed."));
    // No title was passed, so this is the box's own default.
    QCOMPARE(seen.title, QStringLiteral("Error"));
    QCOMPARE(seen.buttons, QStringList{QStringLiteral("ok=&OK")});
    QCOMPARE(seen.role, QAccessible::AlertMessage);
    // Qt's own message boxes too.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Title"), QStringLiteral("Text"));
    // This box is not shown and needs no driver; the role is read straight from the object.
    QCOMPARE(QAccessible::queryAccessibleInterface(&box)->role(), QAccessible::AlertMessage);
}

void tst_MessageBox::roomForPathsAndTitle()
{
    // A path stays on one line and the title is not cut.
    const QString path = QStringLiteral("/home/someone/Documents/projects/lintra/a-rather-long-file-name.txt");
    const QString title = QStringLiteral("A title that is longer than the text of the box");
    QSize labelSize;
    int needed = 0;
    int dialogWidth = 0;
    int titleWidth = 0;
    // Sizes are taken while the dialog is open and laid out. The callback writes to the locals
    // above by reference, so the driver is deleted before the function ends.
    auto driver = ModalDriver::whenShown<QDialog>([&](QDialog *dialog) {
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("text"));
        labelSize = label->size();
        needed = label->fontMetrics().horizontalAdvance(path);
        dialogWidth = dialog->width();
        titleWidth = dialog->fontMetrics().horizontalAdvance(title);
        // Closes the dialog without depending on a button name.
        dialog->reject();
    });
    MessageBox::error(nullptr, QStringLiteral("Could not open\n%1").arg(path), title);
    QCOMPARE(driver->count(), 1);
    delete driver;
    // A label narrower than the path in its own font would have to wrap or cut it.
    QVERIFY2(labelSize.width() >= needed, qPrintable(QStringLiteral("%1 < %2").arg(labelSize.width()).arg(needed)));
    // The text has two lines. With a line spacing of 16 they take about 32 of the 3 * 16 + 10 = 58
    // allowed, which leaves room for margins but not for a much taller label.
    QVERIFY(labelSize.height() < 3 * QFontMetrics(QApplication::font()).lineSpacing() + 10);
    QVERIFY2(dialogWidth > titleWidth, qPrintable(QStringLiteral("%1 <= %2").arg(dialogWidth).arg(titleWidth)));
}

void tst_MessageBox::parentGoesAway()
{
    // The parent is destroyed while its message box is open.
    auto *parent = new QWidget;
    parent->show();
    // Clicks nothing: deleting the parent is all that ends the dialog. The callback therefore owns
    // the deletion, and the test must not delete the parent again.
    auto driver = ModalDriver::whenShown<QDialog>([parent](QDialog *) { delete parent; });
    const int result = MessageBox::warningTwoActionsCancel(parent, QStringLiteral("T"), QString(), yes(), no());
    QCOMPARE(driver->count(), 1);
    delete driver;
    // A box that goes away unanswered counts as canceled, not as either action.
    QCOMPARE(result, int(MessageBox::Cancel));
}

// Names differ from row to row, so an answer kept by one cannot silence the dialog of another. An
// empty "stored" means nothing may be kept: not ticked, canceled, closed, or no name to keep it
// under.
void tst_MessageBox::rememberedAnswers_data()
{
    QTest::addColumn<bool>("withCancel");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("first");
    QTest::addColumn<QString>("stored");

    QTest::newRow("question primary") << false << "askA" << QByteArray("primaryAction") << true << 3 << "primary";
    QTest::newRow("warning secondary") << true << "askB" << QByteArray("secondaryAction") << true << 4 << "secondary";
    QTest::newRow("not ticked") << false << "askC" << QByteArray("primaryAction") << false << 3 << "";
    QTest::newRow("cancel is never kept") << true << "askD" << QByteArray("cancel") << true << 2 << "";
    QTest::newRow("closed is never kept") << false << "askE" << QByteArray("escape") << true << 2 << "";
    QTest::newRow("empty name") << true << "" << QByteArray("primaryAction") << true << 3 << "";
}

void tst_MessageBox::rememberedAnswers()
{
    QFETCH(bool, withCancel);
    QFETCH(QString, name);
    QFETCH(QByteArray, button);
    QFETCH(bool, tick);
    QFETCH(int, first);
    QFETCH(QString, stored);

    // Both rounds use this same call, so only the stored answer can make them differ.
    auto ask = [&] {
        return withCancel ? MessageBox::warningTwoActionsCancel(nullptr, QStringLiteral("T"), QString(), yes(), no(),
                                                                StandardGuiItem::cancel(), name)
                          : MessageBox::questionTwoActions(nullptr, QStringLiteral("T"), QString(), yes(), no(), name);
    };

    Seen seen;
    auto driver = answer(&seen, button.constData(), tick);
    QCOMPARE(int(ask()), first);
    delete driver;
    // The check box is offered exactly when there is a name to store the answer under. Without
    // one, the tick asked for in the "empty name" row has no target.
    QCOMPARE(seen.hasCheckBox, !name.isEmpty());
    // A missing entry reads as the empty default, which compares equal to the "" in the data.
    QCOMPARE(answers().readEntry(name, QString()), stored);

    // Asked again: a kept answer comes back without a dialog.
    Seen again;
    // A different button from most first answers, and no tick, so this round stores nothing new.
    driver = answer(&again, "secondaryAction");
    const int second = ask();
    // The count is what tells a kept answer from a fresh one: in the "warning secondary" row both
    // would give 4.
    const int shown = driver->count();
    // With a kept answer the driver has not met a dialog, and left alive it could answer one in
    // the next row.
    delete driver;
    if (stored.isEmpty()) {
        QCOMPARE(shown, 1);
        QCOMPARE(second, 4);
    } else {
        QCOMPARE(shown, 0);
        QCOMPARE(second, first);
    }
}

void tst_MessageBox::germanTexts()
{
    // Accepts "de" as well as longer values such as "de_DE:en"; other languages skip the test.
    if (!qgetenv("LANGUAGE").startsWith("de"))
        QSKIP("runs under LANGUAGE=de");
    QCOMPARE(StandardGuiItem::save().text(), QStringLiteral("&Speichern"));
    QCOMPARE(StandardGuiItem::discard().text(), QStringLiteral("&Verwerfen"));
    QCOMPARE(StandardGuiItem::cancel().text(), QStringLiteral("&Abbrechen"));

    QString checkBox;
    QString title;
    // A driver of its own, because Seen records whether there is a check box but not its caption.
    auto driver = ModalDriver::whenShown<QDialog>([&](QDialog *dialog) {
        title = dialog->windowTitle();
        if (auto *check = dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgain")))
            checkBox = check->text();
        ModalDriver::click(dialog, "cancel");
    });
    // The name is what brings up the check box, and the empty title brings up the translated
    // default. Canceling without a tick keeps no answer, so the next run sees the dialog again.
    MessageBox::warningTwoActionsCancel(nullptr, QStringLiteral("T"), QString(), yes(), no(),
                                        StandardGuiItem::cancel(), QStringLiteral("askGerman"));
    delete driver;
    QCOMPARE(checkBox, QStringLiteral("Nicht mehr fragen"));
    QCOMPARE(title, QStringLiteral("Warnung"));
}

QTEST_MAIN(tst_MessageBox)
#include "tst_messagebox.moc"
