#ifndef LINTRAHOST_ACTIONCOLLECTION_H
#define LINTRAHOST_ACTIONCOLLECTION_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QList>
#include <QtCore/QObject>

class QAction;

// The named actions of one GUI client. The collection owns the actions that
// are added to it (unless they already have a parent).
class LINTRAHOST_EXPORT ActionCollection : public QObject
{
    Q_OBJECT
public:
    explicit ActionCollection(QObject *parent = nullptr);
    ~ActionCollection() override;

    QAction *addAction(const QString &name, QAction *action);
    QAction *action(const QString &name) const;
    QList<QAction *> actions() const;
    void removeAction(QAction *action);
    int count() const;

Q_SIGNALS:
    void inserted(QAction *action);

private:
    QList<QAction *> m_actions;
};

#endif
