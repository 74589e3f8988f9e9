/*
 * Checks the help menu and the application data behind it: which actions exist and are enabled,
 * which addresses can be opened, what the dialogs say, and how a chosen language is stored and
 * applied. Most tests build their own HelpMenu on one shared window, trigger an action and then
 * look up the dialog's parts by object name. The settings and data folders are moved into a
 * temporary directory before the first test. Application data, environment variables and stored
 * settings belong to the whole process, so a change made by one test lasts into the next unless it
 * is undone.
 */
#include <LintraHost/aboutdata.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/helpmenu.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextBrowser>

#include <memory>

namespace {

// Returned by value, so a test can change the addresses in its copy without touching the others.
// The tests look for these strings literally in the dialogs.
AboutData sampleData()
{
    AboutData data(QStringLiteral("viewer"), QStringLiteral("Picture Viewer"), QStringLiteral("2.1"),
                   QStringLiteral("Shows pictures."), AboutData::GPL_V3);
    data.addAuthor(QStringLiteral("Ada Example"), QStringLiteral("Maintainer"), QStringLiteral("ada@example.org"))
        .setHomepage(QStringLiteral("https://viewer.example.org"))
        .setBugAddress(QStringLiteral("https://bugs.example.org/viewer"))
        .setCopyrightStatement(QStringLiteral("(c) 2026 The Viewer Authors"));
    return data;
}

// Takes in labels at any depth below the widget. The line break between them keeps a searched
// phrase from matching across two labels.
QString labelsText(const QWidget *w)
{
    QStringList texts;
    const QList<QLabel *> labels = w->findChildren<QLabel *>();
    for (const QLabel *l : labels)
        texts << l->text();
    return texts.join(QLatin1Char('\n'));
}

} // namespace

class tst_HelpMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void applicationDataDefaultsAndSetting();
    void actionsForEachId();
    void addressesFollowedOnlyWhenSafe_data();
    void addressesFollowedOnlyWhenSafe();
    void aboutDialogs();
    void reportBugDialog();
    void switchLanguage();
    void handbookMissing();

private:
    QTemporaryDir m_dir;
    // Parent of the HelpMenu objects. Those are locals of their tests and leave the window's list
    // of children when they are destroyed, so the window does not delete them again.
    QWidget m_window;
};

void tst_HelpMenu::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before a test opens any settings, so that the language stored by switchLanguage() goes
    // below m_dir. With the system data folders redirected as well, a handbook installed on the
    // machine is not found through these variables in handbookMissing().
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("sys"))));
}

void tst_HelpMenu::applicationDataDefaultsAndSetting()
{
    QCoreApplication::setApplicationVersion(QStringLiteral("0.9"));
    // Read before any data has been set, so name and version have to come from QCoreApplication.
    const AboutData defaults = AboutData::applicationData();
    QCOMPARE(defaults.componentName(), QCoreApplication::applicationName());
    QCOMPARE(defaults.version(), QStringLiteral("0.9"));

    // Works in the other direction too: the component name, version and display name are passed on
    // to the Qt application, where they stay for the tests that follow.
    AboutData::setApplicationData(sampleData());
    const AboutData data = AboutData::applicationData();
    QCOMPARE(data.displayName(), QStringLiteral("Picture Viewer"));
    QCOMPARE(data.authors().size(), 1);
    QCOMPARE(data.authors().first().emailAddress(), QStringLiteral("ada@example.org"));
    QCOMPARE(data.licenseName(), QStringLiteral("GPL v3"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("viewer"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.1"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Picture Viewer"));
}

void tst_HelpMenu::actionsForEachId()
{
    HelpMenu menu(&m_window, sampleData(), true);
    QCOMPARE(menu.parent(), &m_window);
    // The position in this list is the id, so the order has to follow the numbering of HelpMenu's
    // ids: help_contents is 0 and help_homepage is 6.
    const QStringList names{QStringLiteral("help_contents"), QStringLiteral("help_whats_this"),
                            QStringLiteral("help_about_app"), QStringLiteral("help_about_lintra"),
                            QStringLiteral("help_report_bug"), QStringLiteral("switch_application_language"),
                            QStringLiteral("help_homepage")};
    for (int id = 0; id < 7; ++id) {
        QVERIFY(menu.action(id));
        QCOMPARE(menu.action(id)->objectName(), names[id]);
        QVERIFY(menu.action(id)->isEnabled());
        QVERIFY(!menu.action(id)->text().isEmpty());
    }
    // An id just past either end yields null, so callers can test the result.
    QCOMPARE(menu.action(7), nullptr);
    QCOMPARE(menu.action(-1), nullptr);
    QCOMPARE(menu.action(HelpMenu::menuHelpContents)->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QVERIFY(menu.action(HelpMenu::menuAboutApp)->text().contains(QLatin1String("Picture Viewer")));
    QCOMPARE(menu.menu()->actions().count(nullptr), 0);
    // Seven entries for the ids and three more in the same menu. A new entry or separator changes
    // this sum.
    QCOMPARE(menu.menu()->actions().size(), 7 + 3);

    // Leaving out the What's This action makes its id yield null but does not shift the ids after
    // it: the homepage is still found under its own.
    HelpMenu withoutWhatsThis(&m_window, sampleData(), false);
    QCOMPARE(withoutWhatsThis.action(HelpMenu::menuWhatsThis), nullptr);
    QVERIFY(withoutWhatsThis.action(HelpMenu::menuHomepage));
}

// The column says whether the address may be opened. It is not the same as an enabled action,
// which the test works out from the address.
void tst_HelpMenu::addressesFollowedOnlyWhenSafe_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("followed");
    QTest::newRow("https") << QStringLiteral("https://viewer.example.org") << true;
    QTest::newRow("http") << QStringLiteral("http://viewer.example.org/bugs") << true;
    QTest::newRow("mail address") << QStringLiteral("bugs@example.org") << true;
    QTest::newRow("mailto") << QStringLiteral("mailto:bugs@example.org") << true;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("program") << QStringLiteral("/usr/bin/xterm") << false;
    QTest::newRow("empty") << QString() << false;
}

void tst_HelpMenu::addressesFollowedOnlyWhenSafe()
{
    QFETCH(QString, address);
    QFETCH(bool, followed);
    AboutData data = sampleData();
    // One address serves as homepage and as place for bug reports, so each row tests both rules.
    data.setHomepage(address).setBugAddress(address);
    HelpMenu menu(&m_window, data, true);
    // A homepage has to be a web address, so the two mail rows are followed for bug reports but
    // leave this action disabled. Reporting is enabled for any address that is not empty:
    // "javascript:alert(1)" still brings up the dialog, but without the button that would open it.
    QCOMPARE(menu.action(HelpMenu::menuHomepage)->isEnabled(), followed && !address.contains(QLatin1Char('@')));
    QCOMPARE(menu.action(HelpMenu::menuReportBug)->isEnabled(), !address.isEmpty());
    // With no address the report action is disabled, so there is no dialog to look at.
    if (address.isEmpty())
        return;
    menu.reportBug();
    QWidget *dialog = menu.reportBugDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QPushButton *>(QStringLiteral("openButton")) != nullptr, followed);
    dialog->close();
}

void tst_HelpMenu::aboutDialogs()
{
    HelpMenu menu(&m_window, sampleData(), true);
    menu.action(HelpMenu::menuAboutApp)->trigger();
    QWidget *about = menu.aboutApplicationDialog();
    QVERIFY(about);
    QVERIFY(about->isVisible());
    QVERIFY(labelsText(about).contains(QLatin1String("Picture Viewer 2.1")));
    QVERIFY(labelsText(about).contains(QLatin1String("Shows pictures.")));
    QVERIFY(labelsText(about).contains(QLatin1String("GPL v3")));
    {
        // Room for the whole title beside a window manager's buttons.
        QFont bold = about->font();
        bold.setBold(true);
        QVERIFY(about->width() >= QFontMetrics(bold).horizontalAdvance(about->windowTitle()) + 100);
    }
    auto *authors = about->findChild<QTextBrowser *>(QStringLiteral("authorsView"));
    QVERIFY(authors);
    QVERIFY(authors->toPlainText().contains(QLatin1String("Ada Example")));
    // A second trigger shows the same dialog.
    menu.action(HelpMenu::menuAboutApp)->trigger();
    // The same pointer means that the open dialog was reused and not stacked with a second one.
    QCOMPARE(menu.aboutApplicationDialog(), about);

    menu.action(HelpMenu::menuAboutLintra)->trigger();
    QWidget *lintra = menu.aboutLintraDialog();
    QVERIFY(lintra && lintra != about);
    // Names the library's version literally, so this line has to change together with it.
    QVERIFY(labelsText(lintra).contains(QLatin1String("Lintra 0.1.0")));

    // Closing schedules the deletion, which runs when the deferred events are sent. Afterwards the
    // menu has to return null and not a pointer to the deleted dialog.
    QPointer<QWidget> guard(about);
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);
    QCOMPARE(menu.aboutApplicationDialog(), nullptr);
    lintra->close();
}

void tst_HelpMenu::reportBugDialog()
{
    HelpMenu menu(&m_window, sampleData(), true);
    menu.action(HelpMenu::menuReportBug)->trigger();
    QWidget *dialog = menu.reportBugDialog();
    QVERIFY(dialog);
    const QString text = labelsText(dialog);
    // Name and version stand together in the dialog, so that a report can say which release it is
    // about.
    QVERIFY2(text.contains(QLatin1String("Picture Viewer, version 2.1")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("https://bugs.example.org/viewer")), qPrintable(text));
    dialog->close();
}

void tst_HelpMenu::switchLanguage()
{
    HelpMenu menu(&m_window, sampleData(), true);
    // An empty string means that no language was chosen and the system's applies.
    QCOMPARE(HelpMenu::chosenLanguage(), QString());
    // Goes through the dialog as a user would. A negative index picks English by its data, since
    // its position depends on the languages offered; entry 0 is the system's language. The checks
    // inside return from the lambda alone, so after a failure the test still goes on to the next
    // line.
    auto choose = [&](int index) {
        menu.action(HelpMenu::menuSwitchLanguage)->trigger();
        QWidget *dialog = menu.switchLanguageDialog();
        QVERIFY(dialog);
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("languageCombo"));
        QVERIFY(combo);
        QVERIFY(combo->count() >= 2);
        combo->setCurrentIndex(index < 0 ? combo->findData(QStringLiteral("en")) : index);
        auto *box = dialog->findChild<QDialogButtonBox *>();
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // Lets a closed dialog be deleted before the next call triggers the action again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    choose(-1);
    QCOMPARE(HelpMenu::chosenLanguage(), QStringLiteral("en"));
    // Kept because applyChosenLanguage() changes the variable for the whole process; the last
    // check also compares with it. If it was unset, it is put back as empty, which qgetenv()
    // compares as equal.
    const QByteArray before = qgetenv("LANGUAGE");
    HelpMenu::applyChosenLanguage();
    QCOMPARE(qgetenv("LANGUAGE"), QByteArray("en"));
    qputenv("LANGUAGE", before);

    // Back to the system's language.
    choose(0);
    QCOMPARE(HelpMenu::chosenLanguage(), QString());

    // A value edited by hand does not reach the environment unchecked.
    ConfigGroup group(SharedConfig::openConfig(), QStringLiteral("Locale"));
    // Stored without the dialog, as an edit of the file would be. The text is no language code, so
    // applying it has to leave LANGUAGE as it was.
    group.writeEntry(QStringLiteral("Language"), QStringLiteral("de; rm -rf"));
    group.sync();
    HelpMenu::applyChosenLanguage();
    QCOMPARE(qgetenv("LANGUAGE"), before);
}

void tst_HelpMenu::handbookMissing()
{
    AboutData data = sampleData();
    // Without a homepage and with no handbook in the data folders there is nothing to open, and
    // the action has to say so.
    data.setHomepage(QString());
    HelpMenu menu(&m_window, data, true);
    menu.action(HelpMenu::menuHelpContents)->trigger();
    // Looked up below the window, which is the box's parent. The trigger has already returned, so
    // the box is shown without blocking and has to be closed here.
    auto *box = m_window.findChild<QMessageBox *>(QStringLiteral("noHandbookMessage"));
    QVERIFY(box);
    QVERIFY(box->text().contains(QLatin1String("Picture Viewer")));
    box->close();
}

QTEST_MAIN(tst_HelpMenu)
#include "tst_helpmenu.moc"
