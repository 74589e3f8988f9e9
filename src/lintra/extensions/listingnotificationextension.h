#ifndef LINTRA_LISTINGNOTIFICATIONEXTENSION_H
#define LINTRA_LISTINGNOTIFICATIONEXTENSION_H

#include <Lintra/lintra_export.h>
#include <LintraHost/fileitemlist.h>

#include <QtCore/QFlags>
#include <QtCore/QMetaType>
#include <QtCore/QObject>

class QDataStream;

namespace Lintra {

class ReadOnlyPart;

// Lets a part that shows a listing of files tell its shell about changes to
// the listing, through listingEvent(). Usable as it is.
class LINTRA_EXPORT ListingNotificationExtension : public QObject
{
    Q_OBJECT

public:
    // What changed. Carried in QVariants and queued connections as a
    // meta-type; streamed as a qint32.
    enum NotificationEventType : qint32 {
        ItemsAdded = 0x01, // items appeared in the listing
        ItemsDeleted = 0x02, // items left the listing
    };
    Q_DECLARE_FLAGS(NotificationEventTypes, NotificationEventType)

    // Creates the extension as a child of parent, which hosts find it by.
    explicit ListingNotificationExtension(ReadOnlyPart *parent);
    ~ListingNotificationExtension() override;

    // The first direct child of obj that is a listing-notification extension, or null.
    static ListingNotificationExtension *childObject(QObject *obj);

    // The events that the part emits; none here.
    virtual NotificationEventTypes supportedNotificationEventTypes() const;

Q_SIGNALS:
    // Emitted by the part; the base class never emits it.
    void listingEvent(Lintra::ListingNotificationExtension::NotificationEventType eventType, const FileItemList &items);

private:
    Q_DISABLE_COPY(ListingNotificationExtension)
};

LINTRA_EXPORT QDataStream &operator<<(QDataStream &stream, ListingNotificationExtension::NotificationEventType type);
LINTRA_EXPORT QDataStream &operator>>(QDataStream &stream, ListingNotificationExtension::NotificationEventType &type);

} // namespace Lintra

Q_DECLARE_OPERATORS_FOR_FLAGS(Lintra::ListingNotificationExtension::NotificationEventTypes)
Q_DECLARE_METATYPE(Lintra::ListingNotificationExtension::NotificationEventType)

#endif
