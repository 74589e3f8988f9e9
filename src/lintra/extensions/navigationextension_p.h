#ifndef LINTRA_NAVIGATIONEXTENSION_P_H
#define LINTRA_NAVIGATIONEXTENSION_P_H

#include "navigationextension.h"

#include <QtCore/QList>
#include <QtCore/QMap>

namespace Lintra {

struct QueuedOpenRequest {
    QUrl url;
    OpenUrlArguments arguments;
};

class NavigationExtensionPrivate
{
public:
    explicit NavigationExtensionPrivate(ReadOnlyPart *parent)
        : part(parent)
    {
    }

    QList<QueuedOpenRequest> pendingRequests;
    bool urlDropsHandled = false;
    // Bit n: action number n is enabled. The table holds at most 32 actions.
    quint32 enabledActions = 0;
    QMap<int, QString> actionTextByNumber;
    ReadOnlyPart *part;
};

} // namespace Lintra

#endif
