#ifndef LINTRA_GUIACTIVATEEVENT_H
#define LINTRA_GUIACTIVATEEVENT_H

#include <Lintra/lintra_export.h>

#include <QtCore/QEvent>

#include <memory>

namespace Lintra {

class GUIActivateEventPrivate;

// Sent to a part when its GUI has been merged into a window (activated) or is
// about to be taken out of it.
class LINTRA_EXPORT GUIActivateEvent : public QEvent
{
public:
    // An event telling that the receiver's GUI is merged (true) or taken out (false).
    explicit GUIActivateEvent(bool activated);
    ~GUIActivateEvent() override;

    // True when the GUI was merged, false when it was taken out.
    bool activated() const;

    // True for any event of this type number, whatever its class.
    static bool test(const QEvent *event) { return event->type() == QEvent::Type(eventType); }

    enum { eventType = 1970 };

private:
    Q_DISABLE_COPY(GUIActivateEvent)
    std::unique_ptr<GUIActivateEventPrivate> const d;
};

} // namespace Lintra

#endif
