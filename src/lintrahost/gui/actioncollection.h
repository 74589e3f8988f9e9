#ifndef LINTRAHOST_ACTIONCOLLECTION_H
#define LINTRAHOST_ACTIONCOLLECTION_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtGui/QAction>
#include <QtGui/QKeySequence>

#include <memory>

class ActionCollectionPrivate;

// The named actions of one GUI client, in the order they were added. An XML
// GUI description refers to the actions by these names. The collection owns
// the actions added to it unless they already have a parent.
class LINTRAHOST_EXPORT ActionCollection : public QObject
{
    Q_OBJECT
public:
    // An empty collection; parent owns it.
    explicit ActionCollection(QObject *parent = nullptr);
    ~ActionCollection() override;

    // Adds action under name (its object name when name is empty). A later
    // action with a name already in use wins the lookups by that name.
    QAction *addAction(const QString &name, QAction *action);
    // Creates a new action named name.
    QAction *addAction(const QString &name);
    // Creates a new action named name whose triggered signal calls slot.
    template<typename Receiver, typename Slot>
    QAction *addAction(const QString &name, const Receiver *receiver, Slot slot)
    {
        QAction *a = addAction(name);
        connect(a, &QAction::triggered, receiver, slot);
        return a;
    }

    // The action of that name, or null.
    QAction *action(const QString &name) const;
    // The action at index in insertion order, or null.
    QAction *action(int index) const;
    // Every action, in insertion order.
    QList<QAction *> actions() const;
    // How many actions the collection holds.
    int count() const;
    // Whether the collection holds no action.
    bool isEmpty() const;

    // Takes the action out; deletes it when the collection owns it.
    void removeAction(QAction *action);
    // Takes the action out and hands it to the caller.
    QAction *takeAction(QAction *action);
    // Removes every action; deletes those the collection owns.
    void clear();

    // The shortcuts an action has by default; also made its current ones.
    static void setDefaultShortcut(QAction *action, const QKeySequence &shortcut);
    // Sets action's shortcuts and remembers them as its defaults.
    static void setDefaultShortcuts(QAction *action, const QList<QKeySequence> &shortcuts);
    // The default shortcuts of action.
    static QList<QKeySequence> defaultShortcuts(const QAction *action);

Q_SIGNALS:
    // An action was added to the collection.
    void inserted(QAction *action);
    // Also sent for an action that is being destroyed: compare it, but do
    // not use it.
    void removed(QAction *action);

private:
    void forget(QAction *action);
    std::unique_ptr<ActionCollectionPrivate> const d;
};

#endif
