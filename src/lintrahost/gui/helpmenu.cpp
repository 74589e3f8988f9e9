/*
 * Creates the standard Help actions for one window and carries them out. The constructor makes the
 * actions and stores them by id; menu() arranges the same actions in a menu on first use, and
 * action() hands them out singly. Each dialog slot goes through showOnce() with its own guarded
 * pointer, so one dialog of a kind is open at a time for this object. The static language
 * functions stand apart: applyChosenLanguage() must run before the first translation, and it uses
 * what the language dialog stored in an earlier run.
 */
#include "helpmenu.h"
#include "helpmenu_p.h"

#include "helpdialogs_p.h"
#include "configgroup.h"
#include "localizedstring.h"
#include "sharedconfig.h"
#include "uilanguages.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWhatsThis>

// The counter in GNU gettext that marks its cached translations as outdated when it changes; it is
// declared here by hand for applyChosenLanguage().
extern "C" int _nl_msg_cat_cntr;

#ifndef LINTRA_VERSION_STRING
// Lets the file compile when the build does not define a version.
#define LINTRA_VERSION_STRING ""
#endif

namespace {

// Shows a dialog that stays while open instead of stacking a second copy.
template<typename Make>
void showOnce(QPointer<QDialog> &slot, Make make)
{
    // The slot is a QPointer, so it turns null when the dialog is destroyed. Together with
    // WA_DeleteOnClose this means that a closed dialog is built afresh next time, with no cleanup
    // here.
    if (!slot) {
        slot = make();
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    slot->show();
    // For a dialog that is already open, show() changes nothing; raising and activating bring it
    // out from behind other windows.
    slot->raise();
    slot->activateWindow();
}

// Describes the library itself, so aboutLintra() can use the same AboutDialog as the application.
AboutData lintraAboutData()
{
    AboutData data(QStringLiteral("lintra"), QStringLiteral("Lintra"), QStringLiteral(LINTRA_VERSION_STRING),
                   LocalizedString::translate("lintra6", "Embeddable document parts for Qt applications"),
                   AboutData::LGPL_V2_1);
    return data;
}

} // namespace

HelpMenu::HelpMenu(QWidget *parent, const AboutData &aboutData, bool showWhatsThis)
    : QObject(parent)
    , d(new HelpMenuPrivate)
{
    d->window = parent;
    d->aboutData = aboutData;

    // Makes an action owned by this object and files it under its id. It returns the action so
    // that the calls below can add a shortcut, role or state. An id never passed here keeps its
    // null entry, as with What's This when showWhatsThis is false.
    auto make = [this](MenuId id, const char *name, const QString &text, const QString &icon, void (HelpMenu::*slot)()) {
        auto *a = new QAction(QIcon::fromTheme(icon), text, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        d->actions[id] = a;
        return a;
    };
    const QString appName = aboutData.displayName();
    make(menuHelpContents, "help_contents",
         LocalizedString("lintra6", "%1 &Handbook").subs(appName).toString(), QStringLiteral("help-contents"),
         &HelpMenu::appHelpActivated)
        ->setShortcut(QKeySequence::HelpContents);
    if (showWhatsThis)
        make(menuWhatsThis, "help_whats_this", LocalizedString::translate("lintra6", "What's &This?"),
             QStringLiteral("help-contextual"), &HelpMenu::contextHelpActivated)
            ->setShortcut(QKeySequence::WhatsThis);
    // On macOS the role moves the action into the application menu, where users expect it.
    make(menuAboutApp, "help_about_app", LocalizedString("lintra6", "&About %1").subs(appName).toString(),
         QStringLiteral("help-about"), &HelpMenu::aboutApplication)
        ->setMenuRole(QAction::AboutRole);
    make(menuAboutLintra, "help_about_lintra", LocalizedString::translate("lintra6", "About L&intra"),
         QStringLiteral("help-about"), &HelpMenu::aboutLintra);
    make(menuReportBug, "help_report_bug", LocalizedString::translate("lintra6", "&Report Bug..."),
         QStringLiteral("tools-report-bug"), &HelpMenu::reportBug)
        ->setEnabled(!aboutData.bugAddress().isEmpty());
    make(menuSwitchLanguage, "switch_application_language",
         LocalizedString::translate("lintra6", "Switch Application &Language..."), QStringLiteral("preferences-desktop-locale"),
         &HelpMenu::switchApplicationLanguage);
    // Enabled by the same test that openHomepage() applies, so an enabled action has a URL that
    // will be followed.
    make(menuHomepage, "help_homepage", LocalizedString::translate("lintra6", "Visit Home &Page"),
         QStringLiteral("internet-services"), &HelpMenu::openHomepage)
        ->setEnabled(HelpDialogs::addressUrl(aboutData.homepage(), HelpDialogs::WebOnly).isValid());
}

// The menu is a child of the window, not of this object, and would outlive it. If the window has
// already deleted it, the guarded pointer is null and the delete does nothing. The destructor
// belongs in this file because the unique_ptr needs the complete HelpMenuPrivate.
HelpMenu::~HelpMenu()
{
    delete d->menu.data();
}

QAction *HelpMenu::action(MenuId id) const
{
    // The overload for plain numbers casts any int to MenuId, so ids such as -1 or 7 can arrive
    // here.
    if (int(id) < 0 || size_t(id) >= d->actions.size())
        return nullptr;
    return d->actions[id];
}

QMenu *HelpMenu::menu()
{
    // Built on first use, and again if the earlier menu has been deleted in the meantime.
    if (!d->menu) {
        d->menu = new QMenu(LocalizedString::translate("lintra6", "&Help"), d->window);
        d->menu->setObjectName(QStringLiteral("help"));
        const MenuId order[] = {menuHelpContents, menuWhatsThis, menuReportBug, menuSwitchLanguage,
                                menuHomepage, menuAboutApp, menuAboutLintra};
        for (MenuId id : order) {
            // A separator before these three ids gives four groups: help, bug report and language,
            // home page, and the two About entries. An action that was not created is skipped.
            if (id == menuReportBug || id == menuHomepage || id == menuAboutApp)
                d->menu->addSeparator();
            if (QAction *a = action(id))
                d->menu->addAction(a);
        }
    }
    return d->menu;
}

QWidget *HelpMenu::aboutApplicationDialog() const { return d->aboutApp; }
QWidget *HelpMenu::aboutLintraDialog() const { return d->aboutLintra; }
QWidget *HelpMenu::reportBugDialog() const { return d->reportBug; }
QWidget *HelpMenu::switchLanguageDialog() const { return d->switchLanguage; }

void HelpMenu::appHelpActivated()
{
    const QString component = d->aboutData.componentName();
    const QString handbook = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                    QLatin1String("help/") + component + QLatin1String("/index.html"));
    // Three choices in turn: the installed handbook, the home page, and a message when neither
    // could be opened. A handbook that is found but cannot be opened also leads on to the home
    // page.
    if (!handbook.isEmpty() && QDesktopServices::openUrl(QUrl::fromLocalFile(handbook)))
        return;
    if (HelpDialogs::openAddress(d->aboutData.homepage(), HelpDialogs::WebOnly))
        return;
    auto *box = new QMessageBox(QMessageBox::Information, LocalizedString::translate("lintra6", "No Handbook"),
                                LocalizedString("lintra6", "No handbook is installed for %1.")
                                    .subs(d->aboutData.displayName())
                                    .toString(),
                                QMessageBox::Close, d->window);
    box->setObjectName(QStringLiteral("noHandbookMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the box must be on the heap and delete itself when closed.
    box->open();
}

void HelpMenu::contextHelpActivated()
{
    QWhatsThis::enterWhatsThisMode();
}

void HelpMenu::aboutApplication()
{
    showOnce(d->aboutApp, [this] { return new HelpDialogs::AboutDialog(d->aboutData, d->window); });
}

void HelpMenu::aboutLintra()
{
    showOnce(d->aboutLintra, [this] { return new HelpDialogs::AboutDialog(lintraAboutData(), d->window); });
}

void HelpMenu::reportBug()
{
    showOnce(d->reportBug, [this] { return new HelpDialogs::BugReportDialog(d->aboutData, d->window); });
}

void HelpMenu::switchApplicationLanguage()
{
    showOnce(d->switchLanguage, [this] { return new HelpDialogs::LanguageDialog(d->window); });
}

void HelpMenu::openHomepage()
{
    HelpDialogs::openAddress(d->aboutData.homepage(), HelpDialogs::WebOnly);
}

QString HelpMenu::chosenLanguage()
{
    const ConfigGroup group(SharedConfig::openConfig(), QStringLiteral("Locale"));
    return group.readEntry(QStringLiteral("Language"), QString());
}

void HelpMenu::applyChosenLanguage()
{
    const QString language = chosenLanguage();
    // Only a language list such as "de_DE:de" goes into the environment.
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z]{2,3}([_@.][A-Za-z0-9_@.-]*)?(:[A-Za-z]{2,3}([_@.][A-Za-z0-9_@.-]*)?)*$"));
    if (language.isEmpty() || !valid.match(language).hasMatch())
        return;
    // The variable is set first, so that the lookups that follow the counter change and the Qt
    // catalogs installed last already find the new language.
    qputenv("LANGUAGE", language.toLatin1());
    // gettext caches what it found; this tells it the language changed.
    ++_nl_msg_cat_cntr;
    UiLanguages::installQtCatalogs();
}
