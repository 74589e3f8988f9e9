/*
 * Registers the listing event type by name, streams it as a number and finds the extension among
 * an object's direct children.
 */
#include "listingnotificationextension.h"

#include "readonlypart.h"

#include <QtCore/QDataStream>

namespace Lintra {

namespace {

void registerListingTypes()
{
    qRegisterMetaType<ListingNotificationExtension::NotificationEventType>(
        "Lintra::ListingNotificationExtension::NotificationEventType");
}

} // namespace

// Runs during static initialization, so the name is known before any extension is constructed.
Q_CONSTRUCTOR_FUNCTION(registerListingTypes)

ListingNotificationExtension::ListingNotificationExtension(ReadOnlyPart *parent)
    : QObject(parent)
{
}

ListingNotificationExtension::~ListingNotificationExtension() = default;

ListingNotificationExtension *ListingNotificationExtension::childObject(QObject *obj)
{
    if (!obj)
        return nullptr;
    return obj->findChild<ListingNotificationExtension *>(QString(), Qt::FindDirectChildrenOnly);
}

ListingNotificationExtension::NotificationEventTypes ListingNotificationExtension::supportedNotificationEventTypes() const
{
    return NotificationEventTypes();
}

QDataStream &operator<<(QDataStream &stream, ListingNotificationExtension::NotificationEventType type)
{
    // Has to stay the same width as the qint32 that operator>> reads.
    return stream << qint32(type);
}

QDataStream &operator>>(QDataStream &stream, ListingNotificationExtension::NotificationEventType &type)
{
    qint32 value = 0;
    stream >> value;
    // Taken without a range check: 1 gives ItemsAdded, 2 ItemsDeleted; a read past the end gives
    // 0, which is neither.
    type = ListingNotificationExtension::NotificationEventType(value);
    return stream;
}

} // namespace Lintra
