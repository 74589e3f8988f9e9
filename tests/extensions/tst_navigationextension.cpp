/*
 * Tests NavigationExtension, the object through which a part talks to its host: the table of
 * standard edit actions, the enabled state and text of each action, delayed URL requests, saved
 * state and the complete meta-object interface. RecordingPart stands in for a real part and notes
 * what the extension makes it open; ScrollingExtension supplies scroll offsets and the edit slots.
 * The action table is shared by the whole process, whereas states and texts belong to one
 * extension. Much of the file compares exact signatures, names and bytes, because string-based
 * connections and stored state depend on them.
 */
#include <Lintra/navigationextension.h>
#include <Lintra/readonlypart.h>

#include "logcapture.h"

#include <QtCore/QBuffer>
#include <QtCore/QDataStream>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <sys/stat.h>

using namespace Lintra;

namespace {

// Records what the extension asks of its part.
class RecordingPart : public ReadOnlyPart
{
    Q_OBJECT
public:
    using ReadOnlyPart::ReadOnlyPart;
    using ReadOnlyPart::setUrl;

    // Opens nothing. It records the URL together with the arguments in force at the moment of the
    // call, which shows whether they were set before opening.
    bool openUrl(const QUrl &url) override
    {
        openedUrls.append(url);
        argumentsAtOpen.append(arguments());
        return true;
    }

    // Filled in step with argumentsAtOpen: the same index in both lists is the same call.
    QList<QUrl> openedUrls;
    QList<OpenUrlArguments> argumentsAtOpen;
};

// A concrete extension: scroll offsets and two of the standard edit slots.
class ScrollingExtension : public NavigationExtension
{
    Q_OBJECT
public:
    using NavigationExtension::NavigationExtension;
    int xOffset() override { return x; }
    int yOffset() override { return y; }
    int x = 0;
    int y = 0;
    // The names of the slots called, in calling order.
    QStringList invoked;

public Q_SLOTS:
    // These have to be real slots with exactly these signatures, since the action table refers to
    // them by text and the connection is resolved at run time.
    void copy() { invoked.append(QStringLiteral("copy")); }
    void cut() { invoked.append(QStringLiteral("cut")); }
    void paste() { invoked.append(QStringLiteral("paste")); }
    void print() { invoked.append(QStringLiteral("print")); }
};

// Runs the event loop until every zero-delay timer started before this call has fired.
void drainZeroTimers()
{
    QEventLoop loop;
    QTimer::singleShot(0, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts at methodOffset(), which leaves out inherited methods. A signal or slot with default
// arguments is listed once for each shorter form as well, in the order of declaration.
QStringList methodSignatures(const QMetaObject *meta, QMetaMethod::MethodType type, QMetaMethod::Access access)
{
    QStringList result;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == type && method.access() == access)
            result.append(QString::fromLatin1(method.methodSignature()));
    }
    return result;
}

// In alphabetical order, the same order in which the action table lists its keys.
const char *const allActions[] = {"copy", "cut", "paste", "print"};

} // namespace

class tst_NavigationExtension : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Must come first: no extension exists yet.
    void actionTableBeforeAnyExtension();
    void actionSlotsConnectByString();
    void initialStateAndProperty();
    void enableActionRecordedBeforeHostReceivers_data();
    void enableActionRecordedBeforeHostReceivers();
    void actionTextRecordedBeforeHostReceivers();
    void unknownActionNames();
    void extensionsShareTablesNotState();
    void delayedRequestsInOrder();
    void requestMadeDuringDeliveryGoesLast();
    void destructionDropsQueuedRequests_data();
    void destructionDropsQueuedRequests();
    void saveStateBytes_data();
    void saveStateBytes();
    void restoreStateReopensWithOffsetsOnly();
    void restoreFromEmptyStream();
    void lookups();
    void metaObject();
    void shorterSignalFormsConnectByString();
    void metaTypes();
};

void tst_NavigationExtension::actionTableBeforeAnyExtension()
{
    // Called on the class, with no extension created, so the table must build itself on first use.
    const NavigationExtension::ActionSlotTable *table = NavigationExtension::actionSlotMap();
    QVERIFY(table);
    QCOMPARE(table->keys(), (QList<QByteArray>{"copy", "cut", "paste", "print"}));
    // The leading 1 is the code that Qt's SLOT() macro puts before a signature. With it the
    // entries can be handed to connect() without change.
    QCOMPARE(table->values(), (QList<QByteArray>{"1copy()", "1cut()", "1paste()", "1print()"}));
    QCOMPARE(NavigationExtension::actionSlotMap(), table); // one table per process
}

// Walks the table and connects one action to every slot named there. Slots are called in the order
// of connection, so the recorded names follow the table.
void tst_NavigationExtension::actionSlotsConnectByString()
{
    // The table's slot signatures are what string-based connect takes.
    RecordingPart part;
    ScrollingExtension ext(&part);
    QAction action;
    const NavigationExtension::ActionSlotTable *table = NavigationExtension::actionSlotMap();
    for (auto it = table->cbegin(); it != table->cend(); ++it)
        QVERIFY(connect(&action, SIGNAL(triggered()), &ext, it.value().constData()));
    action.trigger();
    QCOMPARE(ext.invoked, (QStringList{"copy", "cut", "paste", "print"}));
}

// Having a slot says nothing about whether the action can be used at the moment; a part has to
// announce that with enableAction.
void tst_NavigationExtension::initialStateAndProperty()
{
    // Even with all four slots declared by the subclass, every action starts disabled.
    RecordingPart part;
    ScrollingExtension ext(&part);
    for (const char *name : allActions) {
        QVERIFY2(!ext.isActionEnabled(name), name);
        // Null, and not merely empty, tells a host that no text has been set for the action.
        QVERIFY(ext.actionText(name).isNull());
    }
    QVERIFY(!ext.isURLDropHandlingEnabled());
    // setProperty() returns true only for a property that the class declares, so this fails if the
    // name is misspelled in the meta-object.
    QVERIFY(ext.setProperty("urlDropHandling", true));
    QVERIFY(ext.isURLDropHandlingEnabled());
    ext.setURLDropHandlingEnabled(false);
    QCOMPARE(ext.property("urlDropHandling"), QVariant(false));
}

void tst_NavigationExtension::enableActionRecordedBeforeHostReceivers_data()
{
    QTest::addColumn<QByteArray>("name");
    for (const char *name : allActions)
        QTest::newRow(name) << QByteArray(name);
}

// enableAction is a signal, and the extension records the state by receiving it itself. Receivers
// run in the order of connection, so its own slot must be connected first, in the constructor; a
// host that asks isActionEnabled() from its handler then sees the new value.
void tst_NavigationExtension::enableActionRecordedBeforeHostReceivers()
{
    QFETCH(QByteArray, name);
    RecordingPart part;
    NavigationExtension ext(&part);
    QList<bool> seenByHost;
    // Reads the state from within the signal's delivery; had the host run first, the list would be
    // false, true.
    connect(&ext, &NavigationExtension::enableAction, this,
            [&](const char *action, bool) { seenByHost.append(ext.isActionEnabled(action)); });

    Q_EMIT ext.enableAction(name.constData(), true);
    // Only the named action may change: with "cut" the results are false, true, false, false.
    for (const char *other : allActions)
        QCOMPARE(ext.isActionEnabled(other), name == other);
    Q_EMIT ext.enableAction(name.constData(), false);
    for (const char *other : allActions)
        QVERIFY(!ext.isActionEnabled(other));
    QCOMPARE(seenByHost, (QList<bool>{true, false}));
}

// The same order of receivers as for enableAction: the host reads back the text it is just being
// told about. A second text replaces the first, and other actions keep none.
void tst_NavigationExtension::actionTextRecordedBeforeHostReceivers()
{
    RecordingPart part;
    NavigationExtension ext(&part);
    QStringList seenByHost;
    connect(&ext, &NavigationExtension::setActionText, this,
            [&](const char *action, const QString &) { seenByHost.append(ext.actionText(action)); });

    Q_EMIT ext.setActionText("paste", QStringLiteral("Paste Link"));
    Q_EMIT ext.setActionText("paste", QStringLiteral("Paste Image"));
    QCOMPARE(ext.actionText("paste"), QStringLiteral("Paste Image"));
    QCOMPARE(seenByHost, (QStringList{"Paste Link", "Paste Image"}));
    QVERIFY(ext.actionText("print").isNull());
    QVERIFY(ext.actionText("cut").isNull());
}

// A name that is not in the table is reported with a warning and not recorded, but the signal
// still reaches the host, since the extension is only one of its receivers.
void tst_NavigationExtension::unknownActionNames()
{
    RecordingPart part;
    NavigationExtension ext(&part);
    QList<QByteArray> hostSaw;
    connect(&ext, &NavigationExtension::enableAction, this,
            [&](const char *name, bool) { hostSaw.append(QByteArray(name)); });

    LogCapture log;
    // Names are case-sensitive, so "Copy" neither matches "copy" nor changes its state.
    Q_EMIT ext.enableAction("Copy", true);
    QCOMPARE(log.warnings(), QStringList{"BrowserExtension::slotEnableAction unknown action  Copy"});
    QVERIFY(!ext.isActionEnabled("copy"));
    QVERIFY(!ext.isActionEnabled("Copy"));
    QCOMPARE(hostSaw, QList<QByteArray>{"Copy"}); // still delivered

    // A query adds nothing to the table: the name stays unknown.
    log.clear();
    // Asking about a name must not insert it, as an index operator on a map would. If it did, the
    // emit that follows would find "zoom" and give no warning.
    QVERIFY(!ext.isActionEnabled("zoom"));
    QVERIFY(ext.actionText("zoom").isNull());
    Q_EMIT ext.enableAction("zoom", true);
    Q_EMIT ext.setActionText("zoom", QStringLiteral("Zoom"));
    QCOMPARE(log.warnings(), (QStringList{"BrowserExtension::slotEnableAction unknown action  zoom",
                                          "BrowserExtension::slotSetActionText unknown action  zoom"}));
    QCOMPARE(NavigationExtension::actionSlotMap()->size(), 4);

    // A null name is the empty name.
    log.clear();
    Q_EMIT ext.enableAction(nullptr, true);
    // The size is checked before first() is used, because a failed comparison ends the test and an
    // empty list has no first entry.
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY(log.warnings().first().startsWith(QLatin1String("BrowserExtension::slotEnableAction unknown action ")));
    // Queries accept a null name too and answer as for any unknown action.
    QVERIFY(!ext.isActionEnabled(nullptr));
    QVERIFY(ext.actionText(nullptr).isNull());
}

// Sharing stops at the table. What one extension announces for "cut" must not be seen in another,
// or two open parts would change each other's menus.
void tst_NavigationExtension::extensionsShareTablesNotState()
{
    RecordingPart part1;
    RecordingPart part2;
    NavigationExtension ext1(&part1);
    NavigationExtension ext2(&part2);
    Q_EMIT ext1.enableAction("cut", true);
    Q_EMIT ext1.setActionText("cut", QStringLiteral("Cut Row"));
    QVERIFY(ext1.isActionEnabled("cut"));
    QVERIFY(!ext2.isActionEnabled("cut"));
    QVERIFY(ext2.actionText("cut").isNull());
    QCOMPARE(NavigationExtension::actionSlotMap()->size(), 4);
}

// Each openUrlRequest comes back later as one openUrlRequestDelayed, in the same order and with
// its own arguments. The delay lets the emitting code return before a host reacts, perhaps by
// replacing the part.
void tst_NavigationExtension::delayedRequestsInOrder()
{
    RecordingPart part;
    NavigationExtension ext(&part);
    QSignalSpy direct(&ext, &NavigationExtension::openUrlRequest);
    QSignalSpy delayed(&ext, &NavigationExtension::openUrlRequestDelayed);

    OpenUrlArguments reload;
    reload.setReload(true);
    reload.setXOffset(7);
    Q_EMIT ext.openUrlRequest(QUrl(QStringLiteral("https://example.org/1")), reload);
    // The short form uses default arguments; the check further down makes sure that the reload
    // flag of the first request does not carry over to this one.
    Q_EMIT ext.openUrlRequest(QUrl(QStringLiteral("https://example.org/2")));
    QCOMPARE(direct.size(), 2);
    QCOMPARE(delayed.size(), 0); // never inside the emitting call

    QTRY_COMPARE(delayed.size(), 2);
    QCOMPARE(delayed.at(0).at(0).toUrl(), QUrl(QStringLiteral("https://example.org/1")));
    QCOMPARE(delayed.at(1).at(0).toUrl(), QUrl(QStringLiteral("https://example.org/2")));
    const auto first = delayed.at(0).at(1).value<OpenUrlArguments>();
    QVERIFY(first.reload());
    QCOMPARE(first.xOffset(), 7);
    QVERIFY(!delayed.at(1).at(1).value<OpenUrlArguments>().reload());
    // Lets any timer still pending fire, so that a second delivery of the same request would be
    // counted.
    drainZeroTimers();
    QCOMPARE(delayed.size(), 2); // one delivery per request
}

// The first delivery adds /d while /b and /c are still queued. The new request has to join the end
// of the queue, which gives /a, /b, /c, /d, and the changing queue must not disturb the deliveries
// still to come.
void tst_NavigationExtension::requestMadeDuringDeliveryGoesLast()
{
    RecordingPart part;
    NavigationExtension ext(&part);
    QStringList order;
    connect(&ext, &NavigationExtension::openUrlRequestDelayed, this, [&](const QUrl &url) {
        order.append(url.path());
        // Only /a triggers a further request, so the chain ends after four deliveries.
        if (url.path() == QLatin1String("/a"))
            Q_EMIT ext.openUrlRequest(QUrl(QStringLiteral("https://example.org/d")));
    });
    for (const char *path : {"a", "b", "c"})
        Q_EMIT ext.openUrlRequest(QUrl(QStringLiteral("https://example.org/") + QLatin1String(path)));
    QTRY_COMPARE(order.size(), 4);
    QCOMPARE(order, (QStringList{"/a", "/b", "/c", "/d"}));
}

void tst_NavigationExtension::destructionDropsQueuedRequests_data()
{
    QTest::addColumn<bool>("deletePart");
    QTest::newRow("extension deleted") << false;
    QTest::newRow("part deleted") << true;
}

// Requests still waiting must vanish with the extension, whether it is deleted alone or through
// its part, which owns it.
void tst_NavigationExtension::destructionDropsQueuedRequests()
{
    QFETCH(bool, deletePart);
    auto *part = new RecordingPart;
    auto *ext = new NavigationExtension(part);
    int delivered = 0;
    connect(ext, &NavigationExtension::openUrlRequestDelayed, this, [&delivered] { ++delivered; });
    Q_EMIT ext->openUrlRequest(QUrl(QStringLiteral("https://example.org/1")));
    Q_EMIT ext->openUrlRequest(QUrl(QStringLiteral("https://example.org/2")));
    // Turns null when the extension is gone; in the second row this proves that the part has
    // deleted it.
    QPointer<NavigationExtension> guard(ext);
    if (deletePart)
        delete part;
    else
        delete ext;
    QVERIFY(!guard);
    // A delivery timer that had survived the deletion would fire here.
    drainZeroTimers();
    QCOMPARE(delivered, 0);
    // When only the extension was deleted, the part is still owned by the test.
    if (!deletePart)
        delete part;
}

void tst_NavigationExtension::saveStateBytes_data()
{
    QTest::addColumn<int>("byteOrder");
    QTest::newRow("big endian") << int(QDataStream::BigEndian);
    QTest::newRow("little endian") << int(QDataStream::LittleEndian);
}

// Pins down the stored format byte by byte, so that state written by one build can be read by
// another. Comparing with hand-made bytes finds mistakes that a round trip through saveState() and
// restoreState() would hide.
void tst_NavigationExtension::saveStateBytes()
{
    QFETCH(int, byteOrder);
    RecordingPart part;
    // The space, the query and the fragment show that the URL is stored in encoded form: the space
    // has to become %20 and the rest has to stay.
    const QUrl url(QStringLiteral("https://example.org/a b?q=1#top"));
    part.setUrl(url);
    ScrollingExtension ext(&part);
    ext.x = 10;
    ext.y = -5;

    QByteArray written;
    {
        QDataStream stream(&written, QIODevice::WriteOnly);
        // Set by the caller before saving; saveState() has to follow the stream's byte order and
        // not choose one itself.
        stream.setByteOrder(QDataStream::ByteOrder(byteOrder));
        ext.saveState(stream);
    }

    // Built by hand: the URL as its encoded bytes with a 32-bit length, then two
    // signed 32-bit offsets; no header, no terminator.
    const bool big = byteOrder == QDataStream::BigEndian;
    // Splits the value from its low byte upwards and places the bytes by order. For -5, which is
    // fffffffb in hex, big endian gives ff ff ff fb and little endian fb ff ff ff.
    auto int32 = [big](qint32 value) {
        QByteArray bytes(4, '\0');
        const quint32 u = quint32(value);
        for (int i = 0; i < 4; ++i)
            bytes[big ? 3 - i : i] = char((u >> (8 * i)) & 0xff);
        return bytes;
    };
    const QByteArray encoded = "https://example.org/a%20b?q=1#top";
    // The encoded URL has 33 bytes, so the big-endian record starts with 00 00 00 21 and is 4 + 33
    // + 4 + 4 = 45 bytes long.
    const QByteArray expected = int32(qint32(encoded.size())) + encoded + int32(10) + int32(-5);
    QCOMPARE(written.toHex(' '), expected.toHex(' '));
}

// Restoring means opening the saved URL with fresh arguments that carry nothing but the two
// offsets. Arguments left in the part from an earlier load must not leak into the reopened page.
void tst_NavigationExtension::restoreStateReopensWithOffsetsOnly()
{
    const QUrl url(QStringLiteral("file:///srv/docs/page.html"));
    QByteArray record;
    {
        RecordingPart source;
        source.setUrl(url);
        ScrollingExtension ext(&source);
        ext.x = 10;
        ext.y = -5;
        QDataStream out(&record, QIODevice::WriteOnly);
        ext.saveState(out);
    }

    RecordingPart part;
    // Every field set here differs from its default, so that each one would give itself away if it
    // were kept.
    OpenUrlArguments old;
    old.setReload(true);
    old.setMimeType(QStringLiteral("text/html"));
    old.metaData().insert(QStringLiteral("referrer"), QStringLiteral("x"));
    old.setActionRequestedByUser(false);
    part.setArguments(old);
    NavigationExtension ext(&part);
    QDataStream in(record);
    ext.restoreState(in);

    QCOMPARE(part.openedUrls, QList<QUrl>{url});
    // Taken from inside openUrl(), which shows that the offsets were in place before the part
    // began to load.
    const OpenUrlArguments args = part.argumentsAtOpen.first();
    QCOMPARE(args.xOffset(), 10);
    QCOMPARE(args.yOffset(), -5);
    QVERIFY(!args.reload());
    QVERIFY(args.mimeType().isEmpty());
    QVERIFY(args.metaData().isEmpty());
    QVERIFY(args.actionRequestedByUser());
    // The whole record has been consumed, so a caller may store data of its own after it in the
    // same stream.
    QVERIFY(in.atEnd());
}

// Reading from an exhausted stream gives default values: an empty URL and offsets of 0. The part
// is still asked to open once, and the old offset of 3 is replaced, so openUrl() has to cope with
// an empty URL.
void tst_NavigationExtension::restoreFromEmptyStream()
{
    RecordingPart part;
    OpenUrlArguments old;
    old.setXOffset(3);
    part.setArguments(old);
    NavigationExtension ext(&part);
    QByteArray empty;
    QDataStream in(empty);
    ext.restoreState(in);
    QCOMPARE(part.openedUrls, QList<QUrl>{QUrl()});
    QCOMPARE(part.argumentsAtOpen.first().xOffset(), 0);
    QCOMPARE(part.argumentsAtOpen.first().yOffset(), 0);
}

void tst_NavigationExtension::lookups()
{
    RecordingPart part;
    QVERIFY(!NavigationExtension::childObject(&part));
    QVERIFY(!part.navigationExtension());
    QVERIFY(!NavigationExtension::childObject(nullptr));

    QObject holder(&part);
    auto *grandchild = new NavigationExtension(&part);
    grandchild->setParent(&holder);
    QVERIFY(!NavigationExtension::childObject(&part));
    // The two lookups differ: childObject() looks at direct children, while the part's own
    // accessor also finds an extension further down.
    QCOMPARE(part.navigationExtension(), grandchild);

    auto *first = new ScrollingExtension(&part);
    first->setObjectName(QStringLiteral("named"));
    auto *second = new NavigationExtension(&part);
    // Both direct children match, and the one created first is returned. Neither its name nor the
    // older grandchild changes that.
    QCOMPARE(NavigationExtension::childObject(&part), first);
    QVERIFY(second);
}

// Fixes the interface that string-based connections can reach. Adding, removing or reordering a
// signal, or changing a default argument, makes this test fail.
void tst_NavigationExtension::metaObject()
{
    const QMetaObject *meta = &NavigationExtension::staticMetaObject;
    QCOMPARE(meta->className(), "Lintra::NavigationExtension");
    QCOMPARE(meta->superClass(), &QObject::staticMetaObject);

    const QString args = QStringLiteral("Lintra::OpenUrlArguments");
    const QString flags = QStringLiteral("Lintra::NavigationExtension::PopupFlags");
    const QString groups = QStringLiteral("Lintra::NavigationExtension::ActionGroupMap");
    // In order of declaration, with each full signature followed by its shorter forms. The
    // popupMenu for a file list has three default arguments and so four entries; the one for a URL
    // has four and so five.
    const QStringList expectedSignals{
        "enableAction(const char*,bool)",
        "setActionText(const char*,QString)",
        "openUrlRequest(QUrl," + args + ")",
        "openUrlRequest(QUrl)",
        "openUrlRequestDelayed(QUrl," + args + ")",
        "openUrlNotify()",
        "setLocationBarUrl(QString)",
        "setIconUrl(QUrl)",
        "createNewWindow(QUrl)",
        "loadingProgress(int)",
        "speedProgress(int)",
        "infoMessage(QString)",
        "popupMenu(QPoint,FileItemList," + args + "," + flags + "," + groups + ")",
        "popupMenu(QPoint,FileItemList," + args + "," + flags + ")",
        "popupMenu(QPoint,FileItemList," + args + ")",
        "popupMenu(QPoint,FileItemList)",
        "popupMenu(QPoint,QUrl,mode_t," + args + "," + flags + "," + groups + ")",
        "popupMenu(QPoint,QUrl,mode_t," + args + "," + flags + ")",
        "popupMenu(QPoint,QUrl,mode_t," + args + ")",
        "popupMenu(QPoint,QUrl,mode_t)",
        "popupMenu(QPoint,QUrl)",
        "selectionInfo(FileItemList)",
        "mouseOverInfo(FileItem)",
        "addWebSideBar(QUrl,QString)",
        "moveTopLevelWidget(int,int)",
        "resizeTopLevelWidget(int,int)",
        "requestFocus(Lintra::ReadOnlyPart*)",
        "setPageSecurity(int)",
        "itemsRemoved(FileItemList)",
    };
    QCOMPARE(methodSignatures(meta, QMetaMethod::Signal, QMetaMethod::Public), expectedSignals);
    // The receivers that record states and queue requests are slots, yet private: they can be
    // connected by name but not called from outside the class.
    QCOMPARE(methodSignatures(meta, QMetaMethod::Slot, QMetaMethod::Private),
             (QStringList{"slotOpenUrlRequest(QUrl," + args + ")", "slotOpenUrlRequest(QUrl)",
                          "slotEmitOpenUrlRequestDelayed()", "slotEnableAction(const char*,bool)",
                          "slotSetActionText(const char*,QString)"}));
    // The class itself offers no copy(), cut(), paste() or print(); a subclass declares those it
    // supports.
    QVERIFY(methodSignatures(meta, QMetaMethod::Slot, QMetaMethod::Public).isEmpty());

    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 1);
    const QMetaProperty property = meta->property(meta->propertyOffset());
    QCOMPARE(property.name(), "urlDropHandling");
    QCOMPARE(property.metaType(), QMetaType::fromType<bool>());
    QVERIFY(property.isReadable());
    QVERIFY(property.isWritable());
    QVERIFY(property.isStored());
    // Code that binds to the property cannot be told of changes and has to read it again.
    QVERIFY(!property.hasNotifySignal());
}

// Default arguments make shorter signatures that old-style connections can name. A connection made
// through any of them belongs to the same signal as the full form.
void tst_NavigationExtension::shorterSignalFormsConnectByString()
{
    RecordingPart part;
    NavigationExtension ext(&part);
    QSignalSpy shortItems(&ext, SIGNAL(popupMenu(QPoint,FileItemList)));
    QSignalSpy shortUrl(&ext, SIGNAL(popupMenu(QPoint,QUrl)));
    QSignalSpy withMode(&ext, SIGNAL(popupMenu(QPoint,QUrl,mode_t)));
    QVERIFY(shortItems.isValid());
    QVERIFY(shortUrl.isValid());
    QVERIFY(withMode.isValid());

    const QUrl url(QStringLiteral("file:///tmp/x"));
    // A single emit with two arguments reaches both URL spies, because they watch one signal under
    // two names. The file list form is another signal and stays silent.
    Q_EMIT ext.popupMenu(QPoint(1, 2), url);
    QCOMPARE(shortUrl.size(), 1);
    QCOMPARE(withMode.size(), 1);
    QCOMPARE(withMode.at(0).at(2).value<mode_t>(), mode_t(-1)); // all bits set by default
    QCOMPARE(shortItems.size(), 0);

    // The slot's shorter form also connects by name, and queues a request.
    QSignalSpy delayed(&ext, &NavigationExtension::openUrlRequestDelayed);
    QObject sender;
    // Any signal with a single QUrl would do here; setIconUrl is just the trigger. The connection
    // works although the slot is private, because it is resolved by name.
    QVERIFY(connect(&ext, SIGNAL(setIconUrl(QUrl)), &ext, SLOT(slotOpenUrlRequest(QUrl))));
    Q_EMIT ext.setIconUrl(url);
    QTRY_COMPARE(delayed.size(), 1);
    QCOMPARE(delayed.at(0).at(0).toUrl(), url);
}

// A type can cross a queued connection or be read back from a stream only if Qt can find it by
// name. This checks the names first and then sends real values both ways.
void tst_NavigationExtension::metaTypes()
{
    const QList<QPair<const char *, QMetaType>> named{
        {"Lintra::OpenUrlArguments", QMetaType::fromType<OpenUrlArguments>()},
        {"QFlags<Lintra::NavigationExtension::PopupFlag>", QMetaType::fromType<NavigationExtension::PopupFlags>()},
        {"QMap<QString,QList<QAction*>>", QMetaType::fromType<NavigationExtension::ActionGroupMap>()},
        {"QList<QAction*>", QMetaType::fromType<QList<QAction *>>()},
        {"QAction*", QMetaType::fromType<QAction *>()},
        {"FileItem", QMetaType::fromType<FileItem>()},
        {"FileItemList", QMetaType::fromType<FileItemList>()},
    };
    for (const auto &entry : named) {
        QCOMPARE(QMetaType::fromName(entry.first), entry.second);
        // The reverse direction: a type's own name is what a QVariant writes to a stream, so it
        // has to be spelled exactly like this.
        QCOMPARE(entry.second.name(), entry.first);
    }

    // Flags travel in a stream as their 32-bit value.
    const NavigationExtension::PopupFlags popupFlags = NavigationExtension::ReloadItem | NavigationExtension::LinkItems;
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << QVariant::fromValue(popupFlags);
    }
    QCOMPARE(bytes.right(4), QByteArray::fromHex("0000000a"));
    QDataStream in(bytes);
    QVariant back;
    in >> back;
    QCOMPARE(back.value<NavigationExtension::PopupFlags>(), popupFlags);

    // Every argument of the long popupMenu and of requestFocus survives a queued connection.
    RecordingPart part;
    NavigationExtension ext(&part);
    QAction action;
    // The map holds a pointer to the action and not a copy, so the action has to live until the
    // queued call has been delivered and compared.
    const NavigationExtension::ActionGroupMap actionGroups{{QStringLiteral("editactions"), {&action}}};
    const FileItemList items{FileItem(QUrl(QStringLiteral("https://example.org/f")), QStringLiteral("text/plain"), S_IFREG)};
    NavigationExtension::ActionGroupMap receivedGroups;
    FileItemList receivedItems;
    NavigationExtension::PopupFlags receivedFlags;
    ReadOnlyPart *focused = nullptr;
    // popupMenu exists in two full forms, so qOverload has to pick the one for file lists. Being
    // queued, the call has its arguments copied by meta-type and delivered later from the event
    // loop.
    connect(
        &ext, qOverload<const QPoint &, const FileItemList &, const OpenUrlArguments &, NavigationExtension::PopupFlags,
                        const NavigationExtension::ActionGroupMap &>(&NavigationExtension::popupMenu),
        this,
        [&](const QPoint &, const FileItemList &i, const OpenUrlArguments &, NavigationExtension::PopupFlags f,
            const NavigationExtension::ActionGroupMap &g) {
            receivedItems = i;
            receivedFlags = f;
            receivedGroups = g;
        },
        Qt::QueuedConnection);
    connect(&ext, &NavigationExtension::requestFocus, this, [&](ReadOnlyPart *p) { focused = p; }, Qt::QueuedConnection);
    Q_EMIT ext.popupMenu(QPoint(), items, OpenUrlArguments(), popupFlags, actionGroups);
    Q_EMIT ext.requestFocus(&part);
    // Queued calls to one receiver arrive in the order they were posted. requestFocus was emitted
    // last, so once focused is set the popupMenu values have arrived as well and can be compared
    // without another wait.
    QTRY_VERIFY(focused);
    QCOMPARE(focused, &part);
    QCOMPARE(receivedItems, items);
    QCOMPARE(receivedFlags, popupFlags);
    QCOMPARE(receivedGroups, actionGroups);
    QCOMPARE(QMetaType::fromName("Lintra::ReadOnlyPart*"), QMetaType::fromType<ReadOnlyPart *>());
}

// QAction belongs to QtGui, so this test runs with a GUI application object, unlike a test that
// needs no more than the core library.
QTEST_MAIN(tst_NavigationExtension)
#include "tst_navigationextension.moc"
