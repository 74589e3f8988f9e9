/*
 * Swaps the GUI of one part for that of another inside a shell window. createGUI() sends the old
 * part a deactivation event and takes out its client and connections, builds the shell GUI if that
 * has not happened yet, then connects, merges and activates the new part. createShellGUI() merges
 * or removes the window's own client, and m_shellGUIMerged tells createGUI() whether that is still
 * to be done. saveNewToolbarConfig() sends the current part through createGUI() again before it
 * applies the stored settings.
 */
#include "mainwindow.h"
#include "mainwindow_p.h"

#include "guiactivateevent.h"
#include "part.h"
#include "partmanager.h"

#include <LintraHost/aboutdata.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/guifactory.h>
#include <LintraHost/helpmenu.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QStatusBar>

namespace Lintra {

namespace {
// The one-argument overload, spelled the same for connect and disconnect.
constexpr void (BaseMainWindow::*captionSlot)(const QString &) = &BaseMainWindow::setCaption;
} // namespace

MainWindow::MainWindow(QWidget *parent, Qt::WindowFlags flags)
    : GuiWindow(parent, flags)
    , d(new MainWindowPrivate)
{
    setPartObject(this);
}

MainWindow::~MainWindow()
{
    // The bases delete the window's children after this; whatever their end
    // sets off (a part deactivated, a status text) must not reach the slots
    // of this window any more.
    if (d->m_activePart)
        disconnect(d->m_activePart.data(), nullptr, this, nullptr);
    const QList<PartManager *> managers = findChildren<PartManager *>();
    for (PartManager *manager : managers)
        disconnect(manager, nullptr, this, nullptr);
}

void MainWindow::createGUI(Part *part)
{
    GuiFactory *factory = guiFactory();

    if (QPointer<Part> old = d->m_activePart) {
        GUIActivateEvent deactivated(false);
        QCoreApplication::sendEvent(old, &deactivated);
        // The handler may have destroyed the part; its client is gone then.
        if (old) {
            factory->removeClient(old);
            // The caption connection exists only if title handling was on when the part was
            // merged; disconnecting one that was never made does nothing.
            disconnect(old.data(), &Part::setWindowCaption, this, captionSlot);
            disconnect(old.data(), &Part::setStatusBarText, this, &MainWindow::slotSetStatusBarText);
        }
    }

    if (!d->m_shellGUIMerged) {
        createShellGUI(true);
        // Set here too, because createShellGUI() is virtual and an override might not set it.
        d->m_shellGUIMerged = true;
    }

    if (part) {
        if (d->m_windowTitleHandling)
            connect(part, &Part::setWindowCaption, this, captionSlot);
        // Connected before the merge and the event, so that a text the part emits during either
        // already reaches the status bar.
        connect(part, &Part::setStatusBarText, this, &MainWindow::slotSetStatusBarText);
        factory->addClient(part);
        GUIActivateEvent activated(true);
        QCoreApplication::sendEvent(part, &activated);
    }

    d->m_activePart = part;
}

void MainWindow::createShellGUI(bool create)
{
    d->m_shellGUIMerged = create;
    GuiFactory *factory = guiFactory();
    if (!create) {
        GUIActivateEvent deactivated(false);
        QCoreApplication::sendEvent(this, &deactivated);
        factory->removeClient(this);
        return;
    }

    // Built once and kept for later merges; the actions enter the collection before addClient()
    // below merges this client.
    if (isHelpMenuEnabled() && !d->m_shellHelpMenu) {
        d->m_shellHelpMenu = new HelpMenu(this, AboutData::applicationData(), true);
        for (int id : {0, 1, 4, 5, 2, 3, 6}) {
            if (QAction *a = d->m_shellHelpMenu->action(id))
                actionCollection()->addAction(a->objectName(), a);
        }
    }

    // Read before the standard description is set, because the window's own file is merged over
    // it. With no file set, a component named "demo" gets "demoui.rc".
    const QString file = xmlFile();
    setXMLFile(standardsXmlFileLocation(), false, true);
    if (!file.isEmpty())
        setXMLFile(file, true, true);
    else
        setXMLFile(componentName() + QLatin1String("ui.rc"), true, true);

    GUIActivateEvent activated(true);
    QCoreApplication::sendEvent(this, &activated);
    // A client that is merged already stays as it is.
    factory->addClient(this);
    checkAmbiguousShortcuts();
}

void MainWindow::setWindowTitleHandling(bool enabled)
{
    d->m_windowTitleHandling = enabled;
}

void MainWindow::slotSetStatusBarText(const QString &text)
{
    // A timeout of 0 keeps the text until another message replaces or clears it.
    statusBar()->showMessage(text, 0);
}

void MainWindow::configureToolbars()
{
    GuiWindow::configureToolbars();
}

void MainWindow::saveNewToolbarConfig()
{
    createGUI(d->m_activePart);
    const SharedConfig::Ptr config =
        SharedConfig::openConfig(QString(), SharedConfig::OpenFlags(3), QStandardPaths::GenericConfigLocation);
    applyMainWindowSettings(ConfigGroup(config, QString()));
}

} // namespace Lintra
