/*
 * Keeps a register of parts and tracks which one, with which widget, is active. addPart(),
 * removePart() and replacePart() change the register, while setActivePart() moves the activation:
 * it sends a PartActivateEvent to the old part and widget, then to the new ones, and finally emits
 * activePartChanged. Destroyed parts, widgets and windows report through slots that bring this
 * state up to date. A part that can no longer receive events is dropped by forgetActivePart()
 * instead of setActivePart().
 */
#include "partmanager.h"
#include "partmanager_p.h"

#include "part.h"
#include "partactivateevent.h"
#include "partslog_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaType>
#include <QtWidgets/QWidget>

namespace Lintra {

namespace {

void registerPartManagerTypes()
{
    qRegisterMetaType<Lintra::PartManager::SelectionPolicy>();
}

} // namespace

// Runs when the library is loaded, so the type is registered before a manager can exist.
Q_CONSTRUCTOR_FUNCTION(registerPartManagerTypes)

PartManager::PartManager(QWidget *parent)
    : PartManager(parent, parent)
{
}

PartManager::PartManager(QWidget *topLevel, QObject *parent)
    : QObject(parent)
    , d(new PartManagerPrivate)
{
    // A filter on the application object sees events before the widgets they are meant for, so the
    // windows need no filters of their own.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    else
        qCWarning(LINTRA_LOG) << "PartManager created before the application object; it will see no input events";
    addManagedTopLevelWidget(topLevel);
}

PartManager::~PartManager()
{
    for (const QWidget *topLevel : std::as_const(d->m_managedTopLevelWidgets))
        disconnect(topLevel, &QObject::destroyed, this, &PartManager::slotManagedTopLevelWidgetDestroyed);
    // The loop runs over a copy, so it holds even if setManager() leads back to a change of the
    // register.
    const QList<Part *> parts = d->m_parts;
    for (Part *part : parts)
        part->setManager(nullptr);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void PartManager::setSelectionPolicy(SelectionPolicy policy)
{
    d->m_selectionPolicy = policy;
}

PartManager::SelectionPolicy PartManager::selectionPolicy() const
{
    return d->m_selectionPolicy;
}

void PartManager::setAllowNestedParts(bool allow)
{
    d->m_allowNestedParts = allow;
}

bool PartManager::allowNestedParts() const
{
    return d->m_allowNestedParts;
}

void PartManager::setIgnoreScrollBars(bool ignore)
{
    d->m_ignoreScrollBars = ignore;
}

bool PartManager::ignoreScrollBars() const
{
    return d->m_ignoreScrollBars;
}

void PartManager::setActivationButtonMask(short buttonMask)
{
    d->m_activationButtonMask = buttonMask;
}

short PartManager::activationButtonMask() const
{
    return d->m_activationButtonMask;
}

void PartManager::setIgnoreExplictFocusRequests(bool ignore)
{
    d->m_ignoreExplicitFocusRequests = ignore;
}

int PartManager::reason() const
{
    return d->m_reason;
}

void PartManager::addManagedTopLevelWidget(const QWidget *topLevel)
{
    // Null, a widget that is not a window and a window already listed are ignored without a
    // warning, so callers need not check first.
    if (!topLevel || !topLevel->isWindow() || d->m_managedTopLevelWidgets.contains(topLevel))
        return;
    d->m_managedTopLevelWidgets.append(topLevel);
    connect(topLevel, &QObject::destroyed, this, &PartManager::slotManagedTopLevelWidgetDestroyed);
}

void PartManager::removeManagedTopLevelWidget(const QWidget *topLevel)
{
    d->m_managedTopLevelWidgets.removeOne(topLevel);
}

void PartManager::addPart(Part *part, bool setActive)
{
    if (!part) {
        qCWarning(LINTRA_LOG) << "PartManager::addPart: ignoring a null part";
        return;
    }
    if (d->m_parts.contains(part)) {
        qCWarning(LINTRA_LOG) << part << " already added";
        return;
    }

    // Registered before the activation below, because setActivePart() refuses a part that is not
    // in the register.
    d->m_parts.append(part);
    part->setManager(this);

    if (setActive) {
        // The null widget makes setActivePart() use the part's own widget. If nested parts are not
        // allowed and this part is the child of another, the parent is activated instead.
        setActivePart(part, nullptr);

        if (QWidget *widget = part->widget()) {
            if (widget->focusPolicy() == Qt::NoFocus) {
                qCWarning(LINTRA_LOG) << "Part '" << part->objectName() << "' has a widget " << widget->objectName()
                                      << "with a focus policy of NoFocus. It should have at least a"
                                      << "ClickFocus policy, for part activation to work well.";
            }
            if (part->widget() && part->widget()->focusPolicy() == Qt::TabFocus) {
                qCWarning(LINTRA_LOG) << "Part '" << part->objectName() << "' has a widget " << widget->objectName()
                                      << "with a focus policy of TabFocus. It should have at least a"
                                      << "ClickFocus policy, for part activation to work well.";
            }
            widget->setFocus(Qt::OtherFocusReason);
            widget->show();
        }
    }

    Q_EMIT partAdded(part);
}

void PartManager::removePart(Part *part)
{
    if (!part || !d->m_parts.contains(part))
        return;

    // Taken out before anyone is told, so a nested removePart() for the same part returns at the
    // check above, and slots of partRemoved already see the shorter list.
    d->m_parts.removeOne(part);
    part->setManager(nullptr);
    Q_EMIT partRemoved(part);

    // Only now is the activation dropped; setActivePart() still sends the removed part its
    // deactivation event.
    if (part == d->m_activePart)
        setActivePart(nullptr, nullptr);
}

void PartManager::replacePart(Part *oldPart, Part *newPart, bool setActive)
{
    if (!oldPart || !d->m_parts.contains(oldPart)) {
        const QByteArray name = oldPart ? oldPart->objectName().toLocal8Bit() : QByteArray();
        // fatal() ends the process: replacing an unregistered part counts as a programming error,
        // whereas removePart() simply returns for one.
        QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC, LINTRA_LOG().categoryName())
            .fatal("Can't remove part %s, not in OrvelPartManager's list.", name.constData());
        return;
    }

    d->m_parts.removeOne(oldPart);
    oldPart->setManager(nullptr);
    Q_EMIT partRemoved(oldPart);

    // With setActive false the new part is only registered, and the activation stays where it was.
    addPart(newPart, setActive);

    // The old part may stay the active one although it is no longer
    // registered; it no longer tells this manager of its end, so watch it
    // here, or the next activation would send events to a deleted object.
    if (d->m_activePart == oldPart) {
        connect(oldPart, &QObject::destroyed, this, [this](QObject *object) {
            // Another part may have become active since, and then nothing is to be done.
            // forgetActivePart() is used because setActivePart() would send an event to the object
            // being destroyed.
            if (object == static_cast<QObject *>(d->m_activePart))
                forgetActivePart();
        });
    }
}

// Makes part and widget the active pair; a null part clears the activation. A null widget stands
// for the part's own widget. An unregistered part is refused with a warning, and the current
// activation stays.
void PartManager::setActivePart(Part *part, QWidget *widget)
{
    if (part) {
        if (!d->m_parts.contains(part)) {
            qCWarning(LINTRA_LOG) << "trying to activate a non-registered part!" << part->objectName();
            return;
        }
        if (!d->m_allowNestedParts) {
            // Climbs one parent per call: with C a child of B and B a child of A, activating C
            // ends at A, with A's widget in place of the one passed in. Only a direct QObject
            // parent that is a Part counts, and it must be registered itself.
            if (Part *parentPart = qobject_cast<Part *>(part->parent())) {
                setActivePart(parentPart, parentPart->widget());
                return;
            }
        }
    }

    qCDebug(LINTRA_LOG) << "PartManager::setActivePart d->m_activePart=" << d->m_activePart << "<->part=" << part
                        << "d->m_activeWidget=" << d->m_activeWidget << "<->widget=" << widget;

    Part *const oldPart = d->m_activePart;
    QWidget *const oldWidget = d->m_activeWidget;

    // Nothing changes when the same part is asked for with no widget or with the current one. A
    // null part does not stop here, so clearing emits activePartChanged even if no part was
    // active.
    if (part && part == oldPart && (!widget || widget == oldWidget))
        return;

    // Stored before any event goes out, so that handlers asking for activePart() already see the
    // new one.
    d->m_activePart = part;
    d->m_activeWidget = widget;

    if (oldPart) {
        PartActivateEvent event(false, oldPart, oldWidget);
        QCoreApplication::sendEvent(oldPart, &event);
        if (oldWidget) {
            // The old widget's end must no longer clear an activation that has moved on.
            disconnect(oldWidget, &QObject::destroyed, this, &PartManager::slotWidgetDestroyed);
            QCoreApplication::sendEvent(oldWidget, &event);
        }
        // Handlers of the events above may have called back into the manager.
        d->m_activePart = part;
        d->m_activeWidget = widget;
    }

    if (d->m_activePart) {
        if (!widget)
            d->m_activeWidget = d->m_activePart->widget();
        PartActivateEvent event(true, d->m_activePart, d->m_activeWidget);
        QCoreApplication::sendEvent(d->m_activePart, &event);
        if (d->m_activeWidget) {
            // If this widget is destroyed while active, slotWidgetDestroyed() clears the
            // activation.
            connect(d->m_activeWidget, &QObject::destroyed, this, &PartManager::slotWidgetDestroyed);
            QCoreApplication::sendEvent(d->m_activeWidget, &event);
        }
    }

    qCDebug(LINTRA_LOG) << this << "emitting activePartChanged" << d->m_activePart;
    Q_EMIT activePartChanged(d->m_activePart);
}

Part *PartManager::activePart() const
{
    return d->m_activePart;
}

QWidget *PartManager::activeWidget() const
{
    return d->m_activeWidget;
}

QList<Part *> PartManager::parts() const
{
    return d->m_parts;
}

// Drops an active part that is being destroyed, without sending it anything.
void PartManager::forgetActivePart()
{
    if (d->m_activeWidget)
        disconnect(d->m_activeWidget, &QObject::destroyed, this, &PartManager::slotWidgetDestroyed);
    // Both are cleared before the signal, so slots that ask the manager find no active part.
    d->m_activePart = nullptr;
    d->m_activeWidget = nullptr;
    Q_EMIT activePartChanged(nullptr);
}

void PartManager::slotObjectDestroyed()
{
    QObject *const object = sender();
    // The cast succeeds only while the sender is still a Part; then the regular removal applies,
    // with its calls on the part.
    if (Part *part = qobject_cast<Part *>(object)) {
        removePart(part);
        return;
    }

    // Reached from a destroyed() signal the sender is no longer a Part and
    // nothing may be called on it; it is only taken out of the register.
    Part *dying = nullptr;
    for (Part *part : std::as_const(d->m_parts)) {
        // Compares addresses only, converting the listed pointer up to QObject. A null sender
        // matches nothing, since addPart() admits no null part.
        if (static_cast<QObject *>(part) == object) {
            dying = part;
            break;
        }
    }
    if (!dying)
        return;
    d->m_parts.removeOne(dying);
    Q_EMIT partRemoved(dying);
    if (dying == d->m_activePart)
        forgetActivePart();
}

void PartManager::slotWidgetDestroyed()
{
    QObject *const object = sender();
    // A widget that is no longer the active one is ignored. Otherwise only the activation ends:
    // the part stays registered and can be activated again.
    if (object && object == static_cast<QObject *>(d->m_activeWidget))
        setActivePart(nullptr, nullptr);
}

void PartManager::slotManagedTopLevelWidgetDestroyed()
{
    QObject *const object = sender();
    // A widget announces its end before it deletes its children, and their
    // end can still change the active part: the window's own slots must not
    // run on what is left of it.
    disconnect(this, nullptr, object, nullptr);
    // Compared as QObject addresses, because the sender is no longer a QWidget when it emits
    // destroyed().
    d->m_managedTopLevelWidgets.removeIf(
        [object](const QWidget *topLevel) { return static_cast<const QObject *>(topLevel) == object; });
}

} // namespace Lintra
