/*
 * Runs a window's menus and tool bars through one factory, for which the window itself is the
 * builder and a client. setupGUI() loads the window's description, merges it and then looks for
 * shortcut clashes, while remergeClients() takes the merged clients out and adds them again. The
 * tool bar queries ask the factory on each call instead of keeping a list, so they work only while
 * it exists.
 */
#include "guiwindow.h"
#include "guiwindow_p.h"

#include "actioncollection.h"
#include "configgroup.h"
#include "guifactory.h"
#include "guixml_p.h"
#include "hostlog_p.h"
#include "localizedstring.h"
#include "sharedconfig.h"
#include "toolbareditor_p.h"

#include <QtCore/QHash>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

#include <algorithm>

GuiWindow::GuiWindow(QWidget *parent, Qt::WindowFlags flags)
    : BaseMainWindow(parent, flags)
    , GuiBuilder(this)
    , d(new GuiWindowPrivate)
{
    d->factory = new GuiFactory(this, this);
}

// The factory is also a QObject child of the window. Deleting it here takes it off the child list,
// so it is not deleted a second time.
GuiWindow::~GuiWindow()
{
    // Before the widgets go, so that the factory never sees them half dead.
    delete d->factory;
    d->factory = nullptr;
}

GuiFactory *GuiWindow::guiFactory()
{
    return d->factory;
}

bool GuiWindow::isHelpMenuEnabled() const
{
    return d->helpMenuEnabled;
}

void GuiWindow::setHelpMenuEnabled(bool enabled)
{
    d->helpMenuEnabled = enabled;
}

void GuiWindow::setupGUI(const QString &xmlFile)
{
    // Taken out before the description changes and merged again once both files are loaded. The
    // order of the two loads matters, as the second adds to what the first one set.
    d->factory->removeClient(this);
    const QString file = xmlFile.isEmpty() ? componentName() + QLatin1String("ui.rc") : xmlFile;
    setXMLFile(standardsXmlFileLocation(), false, true);
    setXMLFile(file, true, true);
    d->factory->addClient(this);
    checkAmbiguousShortcuts();
}

void GuiWindow::checkAmbiguousShortcuts()
{
    QHash<QKeySequence, QList<QAction *>> byShortcut;
    // Keeps the order in which sequences were met, because QHash iterates in no fixed order.
    QList<QKeySequence> order;
    const QList<GuiClient *> clients = d->factory->clients();
    for (GuiClient *client : clients) {
        const QList<QAction *> actions = client->actionCollection()->actions();
        for (QAction *action : actions) {
            const QList<QKeySequence> shortcuts = action->shortcuts();
            for (const QKeySequence &seq : shortcuts) {
                if (seq.isEmpty())
                    continue;
                QList<QAction *> &users = byShortcut[seq];
                if (users.isEmpty())
                    order.append(seq);
                // An action can list a sequence twice or turn up again through another client; it
                // must not clash with itself.
                if (!users.contains(action))
                    users.append(action);
            }
        }
    }
    for (const QKeySequence &seq : std::as_const(order)) {
        const QList<QAction *> &users = byShortcut[seq];
        if (users.size() < 2)
            continue;
        QStringList names;
        for (QAction *a : users)
            names.append(a->objectName());
        // For example "Ctrl+S|file_save,doc_save". A third action on the same sequence makes a new
        // key and so a new warning.
        const QString key = seq.toString(QKeySequence::PortableText) + QLatin1Char('|') + names.join(QLatin1Char(','));
        if (d->reportedClashes.contains(key))
            continue;
        d->reportedClashes.insert(key);
        qCWarning(LINTRAHOST_LOG) << "Ambiguous shortcut" << seq.toString(QKeySequence::PortableText)
                                  << "is used by the actions" << names;
    }
}

QToolBar *GuiWindow::toolBar(const QString &name)
{
    return qobject_cast<QToolBar *>(d->factory->container(name, nullptr, false));
}

QList<QToolBar *> GuiWindow::toolBars() const
{
    QList<QToolBar *> result;
    const QList<QWidget *> widgets = d->factory->containers(GuiXml::tagToolBar);
    for (QWidget *w : widgets) {
        if (auto *bar = qobject_cast<QToolBar *>(w))
            result.append(bar);
    }
    return result;
}

QAction *GuiWindow::createStandardStatusBarAction()
{
    if (QAction *existing = action(QStringLiteral("options_show_statusbar")))
        return existing;
    QAction *a = actionCollection()->addAction(QStringLiteral("options_show_statusbar"));
    a->setText(LocalizedString::translate("lintra6", "Show St&atusbar"));
    a->setCheckable(true);
    // isHidden() is asked because isVisible() is false for a child of a window not yet shown.
    // Connecting after setChecked() keeps this initial state from changing the status bar.
    a->setChecked(!statusBar()->isHidden());
    connect(a, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    return a;
}

QAction *GuiWindow::createConfigureToolbarsAction()
{
    if (QAction *existing = action(QStringLiteral("options_configure_toolbars")))
        return existing;
    QAction *a = actionCollection()->addAction(QStringLiteral("options_configure_toolbars"));
    a->setText(LocalizedString::translate("lintra6", "Configure Tool&bars..."));
    a->setIcon(QIcon::fromTheme(QStringLiteral("configure-toolbars")));
    connect(a, &QAction::triggered, this, &GuiWindow::configureToolbars);
    return a;
}

void GuiWindow::configureToolbars()
{
    // The dialog deletes itself on close, which clears the QPointer, so the next call makes a new
    // editor; until then the open one is raised.
    if (!d->toolBarEditor) {
        auto *editor = new ToolBarEditor(this);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        d->toolBarEditor = editor;
    }
    d->toolBarEditor->open();
    d->toolBarEditor->raise();
}

void GuiWindow::saveNewToolbarConfig()
{
    if (autoSaveSettings())
        applyMainWindowSettings(ConfigGroup(SharedConfig::openConfig(), autoSaveGroup()));
}

void GuiWindow::remergeClients()
{
    // With A, its child A1 and B merged, top is A, B: B and A are removed, then A and B are added.
    // A child whose parent is not merged counts as top, since no parent would bring it back.
    const QList<GuiClient *> all = d->factory->clients();
    QList<GuiClient *> top;
    for (GuiClient *c : all) {
        // Child clients come back with their parent.
        if (!c->parentClient() || !all.contains(c->parentClient()))
            top.append(c);
    }
    for (auto it = top.crbegin(); it != top.crend(); ++it)
        d->factory->removeClient(*it);
    for (GuiClient *c : std::as_const(top))
        d->factory->addClient(c);
}
