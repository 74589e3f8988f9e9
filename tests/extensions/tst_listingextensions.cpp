/*
 * Checks three extension classes that a part can carry for its file listing: how they are found
 * from the part, what they answer by default, and what Qt's meta-object and meta-type systems know
 * about them. Two small subclasses supply the methods that FileInfoExtension and
 * ListingFilterExtension need, while ListingNotificationExtension is used as it is. The later
 * tests send the notification's event type through direct and queued connections, debug output and
 * data streams, where its registered name and its 32-bit form matter.
 */
#include <Lintra/fileinfoextension.h>
#include <Lintra/listingfilterextension.h>
#include <Lintra/listingnotificationextension.h>
#include <Lintra/readonlypart.h>

#include <QtCore/QBuffer>
#include <QtCore/QDataStream>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <sys/stat.h>

using namespace Lintra;

namespace {

class ListingInfo : public FileInfoExtension
{
    Q_OBJECT
public:
    using FileInfoExtension::FileInfoExtension;
    FileItemList queryFor(QueryMode) const override { return {}; }
};

// Keeps one value per filter mode, so a later setFilter() for the same mode replaces the earlier
// value. The bool argument is ignored.
class ListingFilter : public ListingFilterExtension
{
    Q_OBJECT
public:
    using ListingFilterExtension::ListingFilterExtension;
    QVariant filter(FilterMode mode) const override { return filters.value(mode); }
    void setFilter(FilterMode mode, bool, const QVariant &value) override { filters.insert(mode, value); }
    QMap<FilterMode, QVariant> filters;
};

// Extension is the class whose static lookup is tested and Concrete the class that is created for
// it; they are the same where the extension can be instantiated directly. A failed comparison
// returns from this helper alone, so lookups() still goes on to the next class.
template<typename Extension, typename Concrete>
void checkLookup()
{
    ReadOnlyPart part;
    QCOMPARE(Extension::childObject(&part), nullptr);
    QObject child(&part);
    auto *grandchild = new Concrete(&part);
    // The constructor takes a part, so the object starts as a direct child and is then moved one
    // level down.
    grandchild->setParent(&child);
    QCOMPARE(Extension::childObject(&part), nullptr); // direct children only
    QObject unrelated(&part);
    auto *first = new Concrete(&part);
    // The object name must play no role in the lookup, and neither must the unrelated plain child
    // created before it.
    first->setObjectName(QStringLiteral("any name"));
    auto *second = new Concrete(&part);
    QCOMPARE(Extension::childObject(&part), static_cast<Extension *>(first));
    // Among several matches the oldest child wins. Once it is deleted, the lookup moves on to the
    // next, so no result may be cached.
    delete first;
    QCOMPARE(Extension::childObject(&part), static_cast<Extension *>(second));
    QCOMPARE(Extension::childObject(nullptr), nullptr);
}

} // namespace

class tst_ListingExtensions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lookups();
    void defaults();
    void metaObjects();
    void notificationEvents();
    void eventTypeMetaType();
};

void tst_ListingExtensions::lookups()
{
    checkLookup<FileInfoExtension, ListingInfo>();
    checkLookup<ListingFilterExtension, ListingFilter>();
    checkLookup<ListingNotificationExtension, ListingNotificationExtension>();
}

// An extension that overrides only what it must announces no optional abilities: no selection, no
// query or filter modes, no event types.
void tst_ListingExtensions::defaults()
{
    ReadOnlyPart part;
    const ListingInfo info(&part);
    QVERIFY(!info.hasSelection());
    QCOMPARE(int(info.supportedQueryModes()), 0);
    QCOMPARE(info.parent(), &part);

    ListingFilter filter(&part);
    QCOMPARE(int(filter.supportedFilterModes()), 0);
    for (auto mode : {ListingFilterExtension::NamePatternFilter, ListingFilterExtension::NameTextFilter,
                      ListingFilterExtension::MimeTypeFilter})
        QVERIFY(!filter.supportsMultipleFilters(mode));
    // Through the base class, the subclass answers.
    ListingFilterExtension *base = &filter;
    base->setFilter(ListingFilterExtension::MimeTypeFilter, false, QStringList{QStringLiteral("image/png")});
    QCOMPARE(base->filter(ListingFilterExtension::MimeTypeFilter).toStringList(), QStringList{"image/png"});

    const ListingNotificationExtension notification(&part);
    QCOMPARE(int(notification.supportedNotificationEventTypes()), 0);
}

void tst_ListingExtensions::metaObjects()
{
    QCOMPARE(FileInfoExtension::staticMetaObject.className(), "Lintra::FileInfoExtension");
    QCOMPARE(ListingFilterExtension::staticMetaObject.className(), "Lintra::ListingFilterExtension");
    QCOMPARE(ListingNotificationExtension::staticMetaObject.className(), "Lintra::ListingNotificationExtension");
    for (const QMetaObject *meta : {&FileInfoExtension::staticMetaObject, &ListingFilterExtension::staticMetaObject,
                                    &ListingNotificationExtension::staticMetaObject}) {
        // A direct QObject parent means that no intermediate class shows up in the inheritance
        // chain.
        QCOMPARE(meta->superClass(), &QObject::staticMetaObject);
        QCOMPARE(meta->enumeratorCount(), 0); // no key names registered
    }
    const QMetaObject &notification = ListingNotificationExtension::staticMetaObject;
    // Subtracting the offset leaves out what QObject contributes, so the class itself declares a
    // single method, its signal.
    QCOMPARE(notification.methodCount() - notification.methodOffset(), 1);
    // String-based connections compare this text, so the enum has to appear with its full scope.
    QCOMPARE(notification.method(notification.methodOffset()).methodSignature(),
             QByteArray("listingEvent(Lintra::ListingNotificationExtension::NotificationEventType,FileItemList)"));
}

void tst_ListingExtensions::notificationEvents()
{
    // The plain class works as it is, directly and queued.
    ReadOnlyPart part;
    ListingNotificationExtension ext(&part);
    const FileItemList items{FileItem(QUrl(QStringLiteral("file:///srv/a.txt")), QStringLiteral("text/plain"), S_IFREG)};
    // The spy is connected directly and has both events as soon as the emits return, while the
    // lambda below gets them from the event loop.
    QSignalSpy direct(&ext, &ListingNotificationExtension::listingEvent);
    QList<ListingNotificationExtension::NotificationEventType> queuedTypes;
    FileItemList queuedItems;
    connect(
        &ext, &ListingNotificationExtension::listingEvent, this,
        [&](ListingNotificationExtension::NotificationEventType type, const FileItemList &list) {
            queuedTypes.append(type);
            queuedItems = list;
        },
        Qt::QueuedConnection);
    Q_EMIT ext.listingEvent(ListingNotificationExtension::ItemsAdded, items);
    Q_EMIT ext.listingEvent(ListingNotificationExtension::ItemsDeleted, items);
    QCOMPARE(direct.size(), 2);
    QCOMPARE(direct.at(1).at(0).value<ListingNotificationExtension::NotificationEventType>(),
             ListingNotificationExtension::ItemsDeleted);
    // Nothing has been delivered yet, because no event loop has run since the emits. The next
    // check runs it and also shows that the order is kept.
    QVERIFY(queuedTypes.isEmpty());
    QTRY_COMPARE(queuedTypes.size(), 2);
    QCOMPARE(queuedTypes, (QList<ListingNotificationExtension::NotificationEventType>{
                              ListingNotificationExtension::ItemsAdded, ListingNotificationExtension::ItemsDeleted}));
    QCOMPARE(queuedItems, items);
}

void tst_ListingExtensions::eventTypeMetaType()
{
    using Type = ListingNotificationExtension::NotificationEventType;
    // Looking a type up by name works only if it has been registered under exactly that name.
    const QMetaType metaType = QMetaType::fromName("Lintra::ListingNotificationExtension::NotificationEventType");
    QVERIFY(metaType.isValid());
    QCOMPARE(metaType, QMetaType::fromType<Type>());

    QString printed;
    // The enum has no registered key names, so it prints as its plain number.
    QDebug(&printed) << ListingNotificationExtension::ItemsDeleted;
    QCOMPARE(printed.trimmed(), QStringLiteral("2"));

    // Streamed, also inside a QVariant, as a signed 32-bit integer.
    QByteArray bytes;
    {
        // By default the stream writes big endian, so ItemsAdded (1) becomes 00 00 00 01. A
        // QVariant writes its type information first and the value last, which is why the second
        // event is found in the final four bytes.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << ListingNotificationExtension::ItemsAdded << QVariant::fromValue(ListingNotificationExtension::ItemsDeleted);
    }
    QCOMPARE(bytes.left(4), QByteArray::fromHex("00000001"));
    QCOMPARE(bytes.right(4), QByteArray::fromHex("00000002"));
    QDataStream in(bytes);
    Type first = Type(0);
    QVariant second;
    in >> first >> second;
    QCOMPARE(first, ListingNotificationExtension::ItemsAdded);
    QCOMPARE(second.metaType(), metaType);
    QCOMPARE(second.value<Type>(), ListingNotificationExtension::ItemsDeleted);

    // All 32 bits set must come back as -1, which shows that the value is read as signed and not
    // cut down to the known events.
    QByteArray negative = QByteArray::fromHex("ffffffff");
    QDataStream minus(negative);
    minus >> first;
    QCOMPARE(qint32(first), -1);
}

// No window is needed here, but the queued delivery above does need the application object that
// this macro creates.
QTEST_GUILESS_MAIN(tst_ListingExtensions)
#include "tst_listingextensions.moc"
