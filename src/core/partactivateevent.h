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
    PartActivateEvent(bool activated, Part *part, QWidget *widget);
    ~PartActivateEvent() override;

    bool activated() const;
    Part *part() const;
    QWidget *widget() const;

    static bool test(const QEvent *event) { return event->type() == QEvent::Type(eventType); }

    enum { eventType = 11769 };

private:
    Q_DISABLE_COPY(PartActivateEvent)
    std::unique_ptr<PartActivateEventPrivate> const d;
};

} // namespace Lintra

#endif
