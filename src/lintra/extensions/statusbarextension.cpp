/*
 * Moves a part's widgets into and out of a status bar as GUI activation events reach the part. The
 * constructor installs an event filter on the part; eventFilter() records the new state in
 * guiActive and shows or hides the entries, and addStatusBarItem() reads that state for widgets
 * that come later. The bar itself is looked up on demand by statusBar() and cached. Each entry
 * notes whether it is in the bar, so repeated events neither add nor remove a widget twice.
 */
#include "statusbarextension.h"
#include "statusbarextension_p.h"

#include "guiactivateevent.h"
#include "part.h"
#include "partslog_p.h"
#include "readonlypart.h"

#include <LintraHost/basemainwindow.h>

namespace Lintra {

void StatusBarEntry::show(QStatusBar *bar)
{
    if (!widget || inStatusBar)
        return;
    if (permanent)
        bar->addPermanentWidget(widget, stretch);
    else
        bar->addWidget(widget, stretch);
    inStatusBar = true;
    // QStatusBar::removeWidget() hides a widget, and adding it again does not undo that, so a
    // returning widget needs an explicit show().
    widget->show();
}

void StatusBarEntry::hide(QStatusBar *bar)
{
    if (!widget || !inStatusBar)
        return;
    bar->removeWidget(widget);
    inStatusBar = false;
    widget->hide();
}

StatusBarExtension::StatusBarExtension(Part *parent)
    : QObject(parent)
    , d(new StatusBarExtensionPrivate)
{
    if (parent)
        parent->installEventFilter(this);
}

StatusBarExtension::StatusBarExtension(ReadOnlyPart *parent)
    : StatusBarExtension(static_cast<Part *>(parent))
{
}

StatusBarExtension::~StatusBarExtension()
{
    for (qsizetype i = d->items.size() - 1; i >= 0; --i) {
        StatusBarEntry &item = d->items[i];
        if (!item.widget)
            continue;
        if (d->cachedStatusBar)
            item.hide(d->cachedStatusBar);
        // Taken out of the bar first, then deleted from the event loop; widgets destroyed
        // elsewhere were skipped above.
        item.widget->deleteLater();
    }
}

StatusBarExtension *StatusBarExtension::childObject(QObject *obj)
{
    if (!obj)
        return nullptr;
    return obj->findChild<StatusBarExtension *>(QString(), Qt::FindDirectChildrenOnly);
}

bool StatusBarExtension::eventFilter(QObject *watched, QEvent *event)
{
    if (!GUIActivateEvent::test(event) || !qobject_cast<Part *>(watched))
        return QObject::eventFilter(watched, event);
    QStatusBar *bar = statusBar();
    if (!bar)
        return QObject::eventFilter(watched, event);

    d->guiActive = static_cast<GUIActivateEvent *>(event)->activated();
    for (StatusBarEntry &item : d->items) {
        if (d->guiActive)
            item.show(bar);
        else
            item.hide(bar);
    }
    // False lets the event travel on to the part itself.
    return false;
}

QStatusBar *StatusBarExtension::statusBar() const
{
    if (d->cachedStatusBar)
        return d->cachedStatusBar;
    auto *part = qobject_cast<Part *>(parent());
    if (!part)
        return nullptr;
    QWidget *widget = part->widget();
    if (!widget)
        return nullptr;
    // Fails while the widget is not inside a main window; nothing is cached then, so the next call
    // searches again.
    auto *window = qobject_cast<BaseMainWindow *>(widget->window());
    if (!window)
        return nullptr;
    d->cachedStatusBar = window->statusBar();
    return d->cachedStatusBar;
}

void StatusBarExtension::setStatusBar(QStatusBar *status)
{
    d->cachedStatusBar = status;
}

void StatusBarExtension::addStatusBarItem(QWidget *widget, int stretch, bool permanent)
{
    d->items.append(StatusBarEntry(widget, stretch, permanent));
    QStatusBar *bar = statusBar();
    if (bar && d->guiActive)
        d->items.last().show(bar);
}

void StatusBarExtension::removeStatusBarItem(QWidget *widget)
{
    QStatusBar *bar = statusBar();
    for (auto it = d->items.begin(); it != d->items.end(); ++it) {
        if (it->widget.data() != widget)
            continue;
        if (bar)
            it->hide(bar);
        // Erasing invalidates the iterator, hence the return; a widget that was added twice keeps
        // its second entry.
        d->items.erase(it);
        return;
    }
    qCWarning(LINTRA_LOG) << "StatusBarExtension::removeStatusBarItem. Widget not found :" << widget;
}

} // namespace Lintra
