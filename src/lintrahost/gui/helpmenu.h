#ifndef LINTRAHOST_HELPMENU_H
#define LINTRAHOST_HELPMENU_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QObject>

#include <memory>

class QAction;
class QMenu;
class QWidget;
class AboutData;
class HelpMenuPrivate;

// The standard actions of an application's Help menu, created for one window
// (the object's parent). Each action has a fixed object name, by which the
// standard XML GUI description places it:
//
//   id  name                          does
//   0   help_contents                 opens the installed handbook (F1), else the home page
//   1   help_whats_this               enters What's This mode (Shift+F1); only with showWhatsThis
//   2   help_about_app                shows the About dialog of the application
//   3   help_about_lintra             shows the About dialog of Lintra
//   4   help_report_bug               shows where and how to report a bug
//   5   switch_application_language   chooses the language the application starts in
//   6   help_homepage                 opens the application's home page in the browser
//
// Actions 4 and 6 are disabled when the record has no bug address or home page.
class LINTRAHOST_EXPORT HelpMenu : public QObject
{
    Q_OBJECT
public:
    // The ids of the standard Help actions; see the table above.
    enum MenuId {
        menuHelpContents = 0,
        menuWhatsThis = 1,
        menuAboutApp = 2,
        menuAboutLintra = 3,
        menuReportBug = 4,
        menuSwitchLanguage = 5,
        menuHomepage = 6
    };
    Q_ENUM(MenuId)

    // The Help actions for parent's window, describing the application by
    // aboutData; showWhatsThis adds the What's This action.
    HelpMenu(QWidget *parent, const AboutData &aboutData, bool showWhatsThis = true);
    ~HelpMenu() override;

    // The action for id, or null for an unknown id (and for id 1 without
    // What's This).
    QAction *action(MenuId id) const;
    // The same as action(MenuId), for plain numbers.
    QAction *action(int id) const { return action(MenuId(id)); }

    // A menu with all the actions, for windows without an XML GUI.
    QMenu *menu();

    // The open dialogs, null when closed; for embedding and tests.
    QWidget *aboutApplicationDialog() const;
    // The open About Lintra dialog, or null.
    QWidget *aboutLintraDialog() const;
    // The open bug-report dialog, or null.
    QWidget *reportBugDialog() const;
    // The open language dialog, or null.
    QWidget *switchLanguageDialog() const;

    // The language chosen in the switch dialog, empty for the system's.
    static QString chosenLanguage();
    // Call at start-up, before the first translation: makes the chosen
    // language the one gettext uses.
    static void applyChosenLanguage();

public Q_SLOTS:
    // Opens the handbook, or the home page without one.
    void appHelpActivated();
    // Enters What's This mode.
    void contextHelpActivated();
    // Shows the About dialog of the application.
    void aboutApplication();
    // Shows the About dialog of Lintra.
    void aboutLintra();
    // Shows where and how to report a bug.
    void reportBug();
    // Shows the dialog that chooses the language the application starts in.
    void switchApplicationLanguage();
    // Opens the application's home page in the browser.
    void openHomepage();

private:
    std::unique_ptr<HelpMenuPrivate> const d;
};

#endif
