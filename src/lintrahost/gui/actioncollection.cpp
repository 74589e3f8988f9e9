/*
 * Registers actions in two structures that must agree: a list that fixes the order and a name
 * index for lookups. addAction() fills both, and an action leaves through forget(), whether it is
 * taken out or destroyed; forget() repairs both and emits removed(). Default shortcuts are kept on
 * the action itself, so reading them needs no collection.
 */
#include "actioncollection.h"
#include "actioncollection_p.h"

namespace {
const char defaultShortcutsProperty[] = "lintra_defaultShortcuts";
}

ActionCollection::ActionCollection(QObject *parent)
    : QObject(parent)
    , d(new ActionCollectionPrivate)
{
}

ActionCollection::~ActionCollection()
{
    // Actions owned elsewhere must not call back into a dead collection.
    for (QAction *a : std::as_const(d->actions))
        disconnect(a, &QObject::destroyed, this, nullptr);
}

QAction *ActionCollection::addAction(const QString &name, QAction *action)
{
    if (!action)
        return nullptr;
    if (!name.isEmpty())
        action->setObjectName(name);
    // The object name serves as the key, so an empty name argument falls back to whatever name the
    // action already has.
    const QString key = action->objectName();
    // Only a parentless action is adopted; this parent is what removeAction() later tests before
    // deleting.
    if (!action->parent())
        action->setParent(this);
    if (!d->actions.contains(action)) {
        d->actions.append(action);
        // The pointer is only compared once the action is being destroyed.
        connect(action, &QObject::destroyed, this, [this, action] { forget(action); });
    } else {
        // Renamed: drop the old key.
        for (auto it = d->byName.begin(); it != d->byName.end(); ++it) {
            if (it.value() == action) {
                d->byName.erase(it);
                break;
            }
        }
    }
    if (!key.isEmpty())
        d->byName.insert(key, action);
    Q_EMIT inserted(action);
    return action;
}

QAction *ActionCollection::addAction(const QString &name)
{
    return addAction(name, new QAction(this));
}

QAction *ActionCollection::action(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    return d->byName.value(name);
}

QAction *ActionCollection::action(int index) const
{
    // value() yields null for a negative or too large index.
    return d->actions.value(index);
}

QList<QAction *> ActionCollection::actions() const
{
    return d->actions;
}

int ActionCollection::count() const
{
    return d->actions.size();
}

bool ActionCollection::isEmpty() const
{
    return d->actions.isEmpty();
}

void ActionCollection::removeAction(QAction *action)
{
    if (QAction *a = takeAction(action)) {
        // takeAction() has already cut the destroyed connection, so the delete does not run
        // forget() a second time.
        if (a->parent() == this)
            delete a;
    }
}

QAction *ActionCollection::takeAction(QAction *action)
{
    if (!action || !d->actions.contains(action))
        return nullptr;
    disconnect(action, &QObject::destroyed, this, nullptr);
    forget(action);
    return action;
}

void ActionCollection::clear()
{
    // A copy, because each removeAction() shortens d->actions during the loop.
    const QList<QAction *> all = d->actions;
    for (QAction *a : all)
        removeAction(a);
}

void ActionCollection::forget(QAction *action)
{
    d->actions.removeOne(action);
    // Searches by pointer, not by object name: the name may have changed since the action was
    // added, and a dying action must not be asked for it.
    for (auto it = d->byName.begin(); it != d->byName.end();) {
        if (it.value() == action)
            it = d->byName.erase(it);
        else
            ++it;
    }
    // A shadowed action of the same name becomes reachable again.
    for (QAction *a : std::as_const(d->actions)) {
        if (!a->objectName().isEmpty() && !d->byName.contains(a->objectName()))
            d->byName.insert(a->objectName(), a);
    }
    Q_EMIT removed(action);
}

void ActionCollection::setDefaultShortcut(QAction *action, const QKeySequence &shortcut)
{
    setDefaultShortcuts(action, {shortcut});
}

void ActionCollection::setDefaultShortcuts(QAction *action, const QList<QKeySequence> &shortcuts)
{
    if (!action)
        return;
    // Kept as portable text: a plain string list needs no extra meta-type.
    QStringList texts;
    for (const QKeySequence &seq : shortcuts)
        texts.append(seq.toString(QKeySequence::PortableText));
    // Stored as a dynamic property, so later changes to the current shortcuts leave the defaults
    // alone.
    action->setProperty(defaultShortcutsProperty, texts);
    action->setShortcuts(shortcuts);
}

QList<QKeySequence> ActionCollection::defaultShortcuts(const QAction *action)
{
    if (!action)
        return {};
    QList<QKeySequence> shortcuts;
    // An action without the property gives an empty list.
    const QStringList texts = action->property(defaultShortcutsProperty).toStringList();
    for (const QString &text : texts)
        shortcuts.append(QKeySequence(text, QKeySequence::PortableText));
    return shortcuts;
}
