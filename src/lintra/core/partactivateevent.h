#ifndef LINTRA_PARTACTIVATEEVENT_H
#define LINTRA_PARTACTIVATEEVENT_H

#include <Lintra/lintra_export.h>

#include <QtCore/QEvent>

#include <memory>

class QWidget;

namespace Lintra {

class Part;
class PartActivateEventPrivate;

// Sent by a PartManager to a part, and then to its widget, when the part
// becomes or stops being the active part.
class LINTRA_EXPORT PartActivateEvent : public QEvent
{
public:
    // An event telling part that it became the active part (true) or stopped
    // being it (false); widget is the widget that was activated with it.
    PartActivateEvent(bool activated, Part *part, QWidget *widget);
    ~PartActivateEvent() override;

    // True when the part became active, false when it stopped being active.
    bool activated() const;
    // The part whose activation changed.
    Part *part() const;
    // The widget that was activated with the part, or null.
    QWidget *widget() const;

    // Whether event is a PartActivateEvent (by its type number only).
    static bool test(const QEvent *event) { return event->type() == QEvent::Type(eventType); }

    enum { eventType = 11769 };

private:
    Q_DISABLE_COPY(PartActivateEvent)
    std::unique_ptr<PartActivateEventPrivate> const d;
};

} // namespace Lintra

#endif
