/*
 * Holds the state behind PartManager: the registered parts, the managed windows, the current
 * activation and the settings that the event filter consults for each press or focus change.
 */
#ifndef LINTRA_PARTMANAGER_P_H
#define LINTRA_PARTMANAGER_P_H

#include "partmanager.h"

#include <QtCore/QList>

class QEvent;
class QWidget;

namespace Lintra {

class Part;

class PartManagerPrivate
{
public:
    // Stores the cause of the activation the filter is about to make.
    void setReason(const QEvent *event);

    Part *m_activePart = nullptr;
    QWidget *m_activeWidget = nullptr;
    QList<Part *> m_parts;
    PartManager::SelectionPolicy m_selectionPolicy = PartManager::Direct;
    QList<const QWidget *> m_managedTopLevelWidgets;
    short m_activationButtonMask = Qt::LeftButton | Qt::RightButton | Qt::MiddleButton;
    bool m_ignoreScrollBars = false;
    bool m_allowNestedParts = false;
    // The filter sets this just before setActivePart() and resets it right after.
    int m_reason = PartManager::NoActivationReason;
    bool m_ignoreExplicitFocusRequests = false;
};

} // namespace Lintra

#endif
