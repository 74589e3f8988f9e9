/*
 * Keeps a list of actions in insertion order and finds them by object name. An action without a
 * parent is adopted by the collection, and one destroyed elsewhere drops out through its
 * destroyed() signal.
 */
#include "actioncollection.h"

#include <QtGui/QAction>

ActionCollection::ActionCollection(QObject *parent)
    : QObject(parent)
{
}

ActionCollection::~ActionCollection() = default;

QAction *ActionCollection::addAction(const QString &name, QAction *action)
{
    if (!action)
        return nullptr;
    if (!name.isEmpty())
        action->setObjectName(name);
    if (!action->parent())
        action->setParent(this);
    if (!m_actions.contains(action)) {
        m_actions.append(action);
        connect(action, &QObject::destroyed, this, [this](QObject *o) {
            // By now the QAction part is already destroyed; the pointer is only compared, not
            // used.
            m_actions.removeOne(static_cast<QAction *>(o));
        });
        Q_EMIT inserted(action);
    }
    return action;
}

QAction *ActionCollection::action(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    // Names need not be unique; the first match wins.
    for (QAction *a : m_actions) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

QList<QAction *> ActionCollection::actions() const
{
    return m_actions;
}

void ActionCollection::removeAction(QAction *action)
{
    if (m_actions.removeOne(action)) {
        disconnect(action, &QObject::destroyed, this, nullptr);
        // An action with another parent is only taken off the list.
        if (action->parent() == this)
            delete action;
    }
}

int ActionCollection::count() const
{
    return m_actions.size();
}
