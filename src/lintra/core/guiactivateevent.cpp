/*
 * Implements an event that carries one flag, fixed at construction, under a type number that
 * receivers test for.
 */
#include "guiactivateevent.h"

namespace Lintra {

class GUIActivateEventPrivate
{
public:
    bool activated;
};

GUIActivateEvent::GUIActivateEvent(bool activated)
    : QEvent(QEvent::Type(eventType))
    , d(new GUIActivateEventPrivate{activated})
{
}

GUIActivateEvent::~GUIActivateEvent() = default;

bool GUIActivateEvent::activated() const
{
    return d->activated;
}

} // namespace Lintra
