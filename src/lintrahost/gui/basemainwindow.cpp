/*
 * Keeps a main window's title, layout and bar visibility, and writes the window settings to a
 * settings group for one window or to a session file for all. Both paths share
 * saveMainWindowSettings() and applyMainWindowSettings(): closing a window saves through the
 * auto-save group, while saveSession() and restore() use numbered groups. A process-wide list of
 * live windows, filled by the constructor and trimmed by the destructor, sets the session
 * numbering. The visibility of tool bars that are out of the window lives in toolBarsWanted, so
 * that it survives a save.
 */
#include "basemainwindow.h"
#include "basemainwindow_p.h"

#include "configgroup.h"
#include "guifactory_p.h"
#include "localizedstring.h"
#include "sharedconfig.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

#include <algorithm>

namespace {

// Function-local, so the list is built on first use, whatever the order of static initialization.
QList<BaseMainWindow *> &members()
{
    static QList<BaseMainWindow *> list;
    return list;
}

const char enabled[] = "Enabled";
const char disabled[] = "Disabled";

struct StyleName {
    Qt::ToolButtonStyle style;
    const char *name;
};
// Styles are stored by name; a stored name that is not in this table leaves the bar's style as it
// is.
const StyleName styleNames[] = {
    {Qt::ToolButtonIconOnly, "IconOnly"},
    {Qt::ToolButtonTextOnly, "TextOnly"},
    {Qt::ToolButtonTextBesideIcon, "TextBesideIcon"},
    {Qt::ToolButtonTextUnderIcon, "TextUnderIcon"},
    {Qt::ToolButtonFollowStyle, "FollowStyle"},
};

const char toolBarGroupPrefix[] = "Toolbar ";

QString toolBarGroup(const QToolBar *bar)
{
    return QLatin1String(toolBarGroupPrefix) + bar->objectName();
}

bool containsToolBar(const QList<QToolBar *> &bars, const QString &name)
{
    return std::any_of(bars.begin(), bars.end(), [&name](const QToolBar *bar) { return bar->objectName() == name; });
}

} // namespace

QString BaseMainWindowPrivate::caption(const QString &text, bool modified)
{
    QString shown = text;
    if (modified)
        shown = LocalizedString("lintra6", "%1 [modified]").subs(shown).toString();
    const QString app = QGuiApplication::applicationDisplayName();
    if (shown.isEmpty())
        return app;
    // Compares the text from before the mark was added, so a modified "Editor" in the application
    // "Editor" reads "Editor [modified]" without a second name.
    if (app.isEmpty() || text == app)
        return shown;
    return shown + QStringLiteral(" \u2013 ") + app;
}

void BaseMainWindowPrivate::rememberToolBar(const QToolBar *bar)
{
    if (!bar->objectName().isEmpty())
        toolBarsWanted.insert(bar->objectName(), GuiFactoryPrivate::isToolBarWanted(bar));
}

void BaseMainWindowPrivate::applyRememberedToolBar(QToolBar *bar) const
{
    const auto it = toolBarsWanted.constFind(bar->objectName());
    if (it != toolBarsWanted.cend())
        GuiFactoryPrivate::setToolBarWanted(bar, it.value());
}

// For the application "editor", session id "a/b" gives "session/editor_a_b", and no id gives
// "session/editor_default".
QString BaseMainWindowPrivate::sessionFileName()
{
    QString id = qApp ? qApp->sessionId() : QString();
    // The id goes into a file name.
    id.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (id.isEmpty())
        id = QStringLiteral("default");
    return QLatin1String("session/") + QCoreApplication::applicationName() + QLatin1Char('_') + id;
}

BaseMainWindow::BaseMainWindow(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , d(new BaseMainWindowPrivate)
{
    members().append(this);
    setWindowTitle(QGuiApplication::applicationDisplayName());
#if QT_CONFIG(sessionmanager)
    if (qApp) {
        // Every window connects, but only the oldest acts, so one request causes one save of all
        // windows; when it is destroyed, the next in the list takes over.
        connect(qApp, &QGuiApplication::saveStateRequest, this, [this] {
            if (members().value(0) == this)
                saveSession();
        });
    }
#endif
}

BaseMainWindow::~BaseMainWindow()
{
    members().removeOne(this);
}

QList<BaseMainWindow *> BaseMainWindow::memberList()
{
    return members();
}

void BaseMainWindow::setCaption(const QString &caption)
{
    setPlainCaption(BaseMainWindowPrivate::caption(caption, false));
}

void BaseMainWindow::setCaption(const QString &caption, bool modified)
{
    setPlainCaption(BaseMainWindowPrivate::caption(caption, modified));
}

void BaseMainWindow::setPlainCaption(const QString &caption)
{
    setWindowTitle(caption);
}

bool BaseMainWindow::queryClose()
{
    return true;
}

void BaseMainWindow::saveGlobalProperties(ConfigGroup &)
{
}

void BaseMainWindow::readGlobalProperties(const ConfigGroup &)
{
}

void BaseMainWindow::closeEvent(QCloseEvent *event)
{
    if (!queryClose()) {
        event->ignore();
        return;
    }
    // Reached only after queryClose() agreed, so a refused close leaves the stored settings
    // untouched.
    if (d->autoSave)
        saveAutoSaveSettings();
    event->accept();
}

void BaseMainWindow::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
}

void BaseMainWindow::applyMainWindowSettings(const ConfigGroup &config)
{
    const QSize size = config.readEntry(QStringLiteral("Size"), QSize());
    if (size.isValid())
        resize(size);
    // restoreState() also sets tool bar visibility, so it runs before the per-bar entries below,
    // which are applied on top of it.
    const QByteArray state = config.readEntry(QStringLiteral("State"), QByteArray());
    if (!state.isEmpty())
        restoreState(state);

    const QString menuBarState = config.readEntry(QStringLiteral("MenuBar"), QString());
    // Any stored value except "Disabled" shows the bar; an absent entry leaves it alone.
    // menuWidget() is used because menuBar() would create one.
    if (!menuBarState.isEmpty() && menuWidget())
        menuWidget()->setVisible(menuBarState != QLatin1String(disabled));
    // No status bar is created just to be hidden.
    const QString statusBarState = config.readEntry(QStringLiteral("StatusBar"), QString());
    if (!statusBarState.isEmpty()) {
        if (auto *bar = findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly))
            bar->setVisible(statusBarState != QLatin1String(disabled));
        else if (statusBarState == QLatin1String(enabled))
            statusBar()->show();
    }

    const QList<QToolBar *> bars = findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
    // Tool bars of clients that are not merged now get their state when they come.
    const QStringList groups = config.groupList();
    for (const QString &groupName : groups) {
        if (!groupName.startsWith(QLatin1String(toolBarGroupPrefix)))
            continue;
        const QString name = groupName.mid(qsizetype(qstrlen(toolBarGroupPrefix)));
        const ConfigGroup group = config.group(groupName);
        // Only bars missing from the window are noted here; GuiBuilder applies the entry when it
        // creates a bar of that name. The group "Toolbar main" yields the name "main".
        if (!name.isEmpty() && group.hasKey(QStringLiteral("Hidden")) && !containsToolBar(bars, name))
            d->toolBarsWanted.insert(name, !group.readEntry(QStringLiteral("Hidden"), false));
    }
    for (QToolBar *bar : bars) {
        const QString groupName = toolBarGroup(bar);
        if (!config.hasGroup(groupName))
            continue;
        const ConfigGroup group = config.group(groupName);
        const QString styleName = group.readEntry(QStringLiteral("ToolButtonStyle"), QString());
        for (const StyleName &s : styleNames) {
            if (styleName == QLatin1String(s.name))
                bar->setToolButtonStyle(s.style);
        }
        if (group.hasKey(QStringLiteral("Hidden")))
            GuiFactoryPrivate::setToolBarWanted(bar, !group.readEntry(QStringLiteral("Hidden"), false));
    }
}

void BaseMainWindow::saveMainWindowSettings(ConfigGroup &config)
{
    // The size is left out only when auto-save is on and was set up without it; with auto-save off
    // it is written.
    if (d->autoSaveWindowSize || !d->autoSave)
        config.writeEntry(QStringLiteral("Size"), size());
    config.writeEntry(QStringLiteral("State"), saveState());
    // isHidden() reports an explicit hide, so a bar in a window that is itself not shown still
    // counts as enabled.
    if (menuWidget())
        config.writeEntry(QStringLiteral("MenuBar"), QString::fromLatin1(menuWidget()->isHidden() ? disabled : enabled));
    if (auto *bar = findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly))
        config.writeEntry(QStringLiteral("StatusBar"), QString::fromLatin1(bar->isHidden() ? disabled : enabled));

    const QList<QToolBar *> bars = findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolBar *bar : bars) {
        if (bar->objectName().isEmpty())
            continue;
        ConfigGroup group = config.group(toolBarGroup(bar));
        group.writeEntry(QStringLiteral("Hidden"), !GuiFactoryPrivate::isToolBarWanted(bar));
        for (const StyleName &s : styleNames) {
            if (bar->toolButtonStyle() == s.style)
                group.writeEntry(QStringLiteral("ToolButtonStyle"), QString::fromLatin1(s.name));
        }
    }
    // Bars that are out of the window write their remembered state. Entries for bars now present
    // may be outdated and are skipped, as the loop above wrote the current state.
    for (auto it = d->toolBarsWanted.cbegin(); it != d->toolBarsWanted.cend(); ++it) {
        if (containsToolBar(bars, it.key()))
            continue;
        ConfigGroup group = config.group(QLatin1String(toolBarGroupPrefix) + it.key());
        group.writeEntry(QStringLiteral("Hidden"), !it.value());
    }
}

void BaseMainWindow::setAutoSaveSettings(const QString &groupName, bool saveWindowSize)
{
    d->autoSave = true;
    d->autoSaveGroup = groupName;
    d->autoSaveWindowSize = saveWindowSize;
    applyMainWindowSettings(ConfigGroup(SharedConfig::openConfig(), groupName));
}

void BaseMainWindow::resetAutoSaveSettings()
{
    d->autoSave = false;
    d->autoSaveGroup.clear();
}

bool BaseMainWindow::autoSaveSettings() const
{
    return d->autoSave;
}

QString BaseMainWindow::autoSaveGroup() const
{
    return d->autoSaveGroup;
}

void BaseMainWindow::saveAutoSaveSettings()
{
    if (!d->autoSave)
        return;
    ConfigGroup group(SharedConfig::openConfig(), d->autoSaveGroup);
    saveMainWindowSettings(group);
    group.sync();
}

// Saving and restoring both open the file through here, so they agree on its name and location.
static SharedConfig::Ptr sessionConfig()
{
    return SharedConfig::openConfig(BaseMainWindowPrivate::sessionFileName(), SharedConfig::UserConfig,
                                    QStandardPaths::AppDataLocation);
}

void BaseMainWindow::saveSession()
{
    const QList<BaseMainWindow *> windows = members();
    SharedConfig::Ptr config = sessionConfig();
    // Old groups go first: after a session of three windows, saving two would otherwise leave
    // "WindowProperties3" behind.
    const QStringList old = config->groupList();
    for (const QString &name : old)
        config->deleteGroup(name);
    ConfigGroup global(config, QStringLiteral("Global"));
    global.writeEntry(QStringLiteral("Number"), int(windows.size()));
    if (!windows.isEmpty())
        windows.first()->saveGlobalProperties(global);
    // Groups count from 1 in list order, so list index 0 becomes "WindowProperties1", matching the
    // numbers restore() takes.
    for (int i = 0; i < windows.size(); ++i) {
        ConfigGroup group(config, QStringLiteral("WindowProperties%1").arg(i + 1));
        group.writeEntry(QStringLiteral("ClassName"), QString::fromLatin1(windows[i]->metaObject()->className()));
        windows[i]->saveMainWindowSettings(group);
    }
    config->sync();
}

bool BaseMainWindow::canBeRestored(int number)
{
    if (number < 1)
        return false;
    // A missing "Number" reads as 0, so nothing can be restored; with 2 stored, windows 1 and 2
    // pass and 3 does not.
    const ConfigGroup global(sessionConfig(), QStringLiteral("Global"));
    return number <= global.readEntry(QStringLiteral("Number"), 0);
}

bool BaseMainWindow::restore(int number, bool show)
{
    if (!canBeRestored(number))
        return false;
    SharedConfig::Ptr config = sessionConfig();
    applyMainWindowSettings(ConfigGroup(config, QStringLiteral("WindowProperties%1").arg(number)));
    // Application-wide state is read with the first window only, so restoring several windows
    // loads it once.
    if (number == 1)
        readGlobalProperties(ConfigGroup(config, QStringLiteral("Global")));
    // Shown last, so the window appears with its stored settings already applied.
    if (show)
        this->show();
    return true;
}
