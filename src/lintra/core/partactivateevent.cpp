/*
 * Implements the event that carries an activation change, with its part and widget, to receivers
 * that recognise it by type number.
 */
#include "partactivateevent.h"

namespace Lintra {

class PartActivateEventPrivate
{
public:
    bool activated;
    // Both pointers are borrowed; the event deletes neither.
    Part *part;
    QWidget *widget;
};

PartActivateEvent::PartActivateEvent(bool activated, Part *part, QWidget *widget)
    : QEvent(QEvent::Type(eventType))
    , d(new PartActivateEventPrivate{activated, part, widget})
{
}

PartActivateEvent::~PartActivateEvent() = default;

bool PartActivateEvent::activated() const
{
    return d->activated;
}

Part *PartActivateEvent::part() const
{
    return d->part;
}

QWidget *PartActivateEvent::widget() const
{
    return d->widget;
}

} // namespace Lintra
