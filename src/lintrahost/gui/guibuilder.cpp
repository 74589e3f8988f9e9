/*
 * Turns elements of a GUI description into Qt widgets and actions, and takes the widgets down
 * again. createContainer() builds menu bars, menus and tool bars, removeContainer() undoes that,
 * and createCustomElement() adds separators. When the window is a BaseMainWindow, a named tool
 * bar's visibility is noted on removal and put back when a bar of the same name is created.
 */
#include "guibuilder.h"
#include "guibuilder_p.h"

#include "basemainwindow.h"
#include "basemainwindow_p.h"
#include "guixml_p.h"

#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

namespace {

// Null means there is no action to insert before, and insertAction() then appends. With three
// actions, index 1 inserts before the second, while 3 or -1 appends.
QAction *actionAt(QWidget *parent, int index)
{
    if (index < 0)
        return nullptr;
    const QList<QAction *> actions = parent->actions();
    return index < actions.size() ? actions.at(index) : nullptr;
}

Qt::ToolBarArea toolBarArea(const QString &position)
{
    if (position == QLatin1String("bottom"))
        return Qt::BottomToolBarArea;
    if (position == QLatin1String("left"))
        return Qt::LeftToolBarArea;
    if (position == QLatin1String("right"))
        return Qt::RightToolBarArea;
    // A missing or unknown position ends up here too.
    return Qt::TopToolBarArea;
}

} // namespace

GuiBuilder::GuiBuilder(QWidget *widget)
    : d(new GuiBuilderPrivate)
{
    d->widget = widget;
}

GuiBuilder::~GuiBuilder() = default;

QWidget *GuiBuilder::widget() const
{
    return d->widget;
}

QStringList GuiBuilder::containerTags() const
{
    return {GuiXml::tagMenuBar, GuiXml::tagMenu, GuiXml::tagToolBar};
}

QWidget *GuiBuilder::createContainer(QWidget *parent, int index, const QDomElement &element,
                                     QAction *&containerAction)
{
    // Stays null unless a menu is placed inside a parent, the one case where an action of the
    // parent stands for the container.
    containerAction = nullptr;
    const QString tag = element.tagName();
    auto *mainWindow = qobject_cast<QMainWindow *>(d->widget.data());

    if (tag == GuiXml::tagMenuBar) {
        // QMainWindow creates its menu bar on first request and returns the same one afterwards,
        // so repeated calls share one bar.
        if (mainWindow)
            return mainWindow->menuBar();
        return new QMenuBar(d->widget);
    }

    if (tag == GuiXml::tagMenu) {
        // A menu outside the menu bar is a pop-up that its client shows itself.
        const bool popup = !parent || parent == d->widget;
        auto *menu = new QMenu(popup ? d->widget.data() : parent);
        menu->setObjectName(element.attribute(GuiXml::attrName));
        menu->setTitle(GuiXml::text(element));
        if (!popup) {
            parent->insertAction(actionAt(parent, index), menu->menuAction());
            containerAction = menu->menuAction();
        }
        return menu;
    }

    if (tag == GuiXml::tagToolBar) {
        const QString name = element.attribute(GuiXml::attrName);
        QString title = GuiXml::text(element);
        if (title.isEmpty())
            title = name;
        auto *bar = new QToolBar(title, d->widget);
        bar->setObjectName(name);
        if (mainWindow) {
            mainWindow->addToolBar(toolBarArea(element.attribute(QStringLiteral("position"))), bar);
        }
        if (element.attribute(QStringLiteral("hidden")) == QLatin1String("true"))
            bar->hide();
        // Applied after the "hidden" attribute, so that a remembered choice overrides the
        // description's default. The lookup is by object name, which must be set by then.
        if (auto *window = qobject_cast<BaseMainWindow *>(d->widget.data()))
            BaseMainWindowPrivate::get(window)->applyRememberedToolBar(bar);
        return bar;
    }
    return nullptr;
}

void GuiBuilder::removeContainer(QWidget *container, QWidget *, QDomElement &, QAction *)
{
    if (!container)
        return;
    // The menu bar belongs to the window and outlives its clients.
    if (qobject_cast<QMenuBar *>(container)) {
        if (auto *mainWindow = qobject_cast<QMainWindow *>(d->widget.data()); mainWindow
            && mainWindow->menuWidget() == container)
            return;
    }
    if (auto *bar = qobject_cast<QToolBar *>(container)) {
        // Noted before removeToolBar(), which hides the bar, and before the delete below.
        if (auto *window = qobject_cast<BaseMainWindow *>(d->widget.data()))
            BaseMainWindowPrivate::get(window)->rememberToolBar(bar);
        if (auto *mainWindow = qobject_cast<QMainWindow *>(d->widget.data()))
            mainWindow->removeToolBar(bar);
    }
    // A menu's action goes with the menu, which takes it out of its parent.
    delete container;
}

QStringList GuiBuilder::customTags() const
{
    return {GuiXml::tagSeparator};
}

QAction *GuiBuilder::createCustomElement(QWidget *parent, int index, const QDomElement &element)
{
    if (!parent || element.tagName() != GuiXml::tagSeparator)
        return nullptr;
    // The parent widget owns the separator, so it goes when that widget is deleted.
    auto *separator = new QAction(parent);
    separator->setSeparator(true);
    parent->insertAction(actionAt(parent, index), separator);
    return separator;
}

void GuiBuilder::finalizeGUI(GuiClient *)
{
}

void GuiBuilder::virtual_hook(int, void *)
{
}
