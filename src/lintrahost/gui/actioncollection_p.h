/*
 * Keeps the actions in insertion order beside a name index that omits unnamed ones.
 */
#ifndef LINTRAHOST_ACTIONCOLLECTION_P_H
#define LINTRAHOST_ACTIONCOLLECTION_P_H

#include "actioncollection.h"

#include <QtCore/QHash>

class ActionCollectionPrivate
{
public:
    QList<QAction *> actions;
    QHash<QString, QAction *> byName;
};

#endif
