/*
 * Exercises Part on its own: its metadata, its lifetime link with a widget, hit testing and the
 * dispatch of activation events. The lifetime tests delete one side of a part and widget pair and
 * watch the other through a QPointer; a part that goes because of its widget does so only by
 * deferred deletion, so those tests flush that event by hand. Helper subclasses expose what is
 * otherwise protected: the event handlers and the receiver count.
 */
#include <Lintra/guiactivateevent.h>
#include <Lintra/part.h>
#include <Lintra/partactivateevent.h>
#include <Lintra/partbase.h>
#include <LintraHost/guifactory.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

using namespace Lintra;

namespace {

// Records which activation handler saw which event.
class RecordingPart : public Part
{
    Q_OBJECT
public:
    using Part::Part;
    // Holds the activated() flag as an int, so an "off" event shows up as 0.
    QList<int> partEvents;
    QList<bool> guiEvents;
    QList<int> otherEvents;

protected:
    void partActivateEvent(PartActivateEvent *event) override { partEvents.append(event->activated()); }
    void guiActivateEvent(GUIActivateEvent *event) override { guiEvents.append(event->activated()); }
    void customEvent(QEvent *event) override
    {
        // Only the leftovers are noted here; the call to Part::customEvent() below is what leads
        // to the two handlers above.
        if (!PartActivateEvent::test(event) && !GUIActivateEvent::test(event))
            otherEvents.append(event->type());
        Part::customEvent(event);
    }
};

// Exposes how many receivers the destroyed signal has.
class CountingLabel : public QLabel
{
public:
    // receivers() is protected in QObject, which is why the tests need a subclass to count
    // connections.
    int destroyedReceivers() const { return receivers(SIGNAL(destroyed(QObject*))); }
};

PluginMetaData sampleMetaData()
{
    const QJsonObject json = QJsonDocument::fromJson(R"({"Plugin": {"Name": "Sample Viewer"}})").object();
    return PluginMetaData::fromJsonObject(json, QStringLiteral("sampleviewer"));
}

} // namespace

class tst_Part : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void metaDataAndComponentName();
    void partObjectAndMetaCast();
    void widgetDestroyedDeletesPartLater_data();
    void widgetDestroyedDeletesPartLater();
    void partDestroyedDeletesWidget_data();
    void partDestroyedDeletesWidget();
    void setWidgetTwiceConnectsOnce();
    void replacedWidgetNoLongerConcernsPart();
    void hitTest();
    void hostContainerWithoutFactory();
    void customEventDispatch();
};

void tst_Part::metaDataAndComponentName()
{
    Part plain;
    QVERIFY(!plain.metaData().isValid());
    QCOMPARE(plain.componentName(), QCoreApplication::applicationName());

    Part named(nullptr, sampleMetaData());
    QVERIFY(named.metaData().isValid());
    QCOMPARE(named.metaData().pluginId(), QStringLiteral("sampleviewer"));
    QCOMPARE(named.componentName(), QStringLiteral("sampleviewer"));
    QCOMPARE(named.componentDisplayName(), QStringLiteral("Sample Viewer"));
}

void tst_Part::partObjectAndMetaCast()
{
    Part part;
    QCOMPARE(part.partObject(), &part);
    QObject *object = &part;
    QCOMPARE(QByteArray(object->metaObject()->className()), QByteArray("Lintra::Part"));
    // qt_metacast() returns a void pointer to the PartBase subobject, which need not have the
    // address of the QObject, so it may be cast to PartBase only.
    auto *base = static_cast<PartBase *>(object->qt_metacast("PartBase"));
    QCOMPARE(base, static_cast<PartBase *>(&part));
    QCOMPARE(base->partObject(), object);
}

void tst_Part::widgetDestroyedDeletesPartLater_data()
{
    QTest::addColumn<bool>("autoDeletePart");
    QTest::newRow("auto-delete") << true;
    QTest::newRow("kept") << false;
}

void tst_Part::widgetDestroyedDeletesPartLater()
{
    QFETCH(bool, autoDeletePart);
    QPointer<Part> part = new Part;
    part->setAutoDeletePart(autoDeletePart);
    auto *widget = new QLabel;
    part->setWidget(widget);
    QCOMPARE(part->widget(), widget);

    delete widget;
    // The widget is forgotten at once, the part goes only through the event loop.
    QVERIFY(part);
    QCOMPARE(part->widget(), nullptr);
    // DeferredDelete is sent explicitly because no event loop runs here to carry out a
    // deleteLater().
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(part.isNull(), autoDeletePart);
    // Does nothing in the auto-delete row, where the QPointer is already null.
    delete part.data();
}

void tst_Part::partDestroyedDeletesWidget_data()
{
    QTest::addColumn<bool>("autoDeleteWidget");
    QTest::newRow("auto-delete") << true;
    QTest::newRow("kept") << false;
}

void tst_Part::partDestroyedDeletesWidget()
{
    QFETCH(bool, autoDeleteWidget);
    auto *part = new Part;
    part->setAutoDeleteWidget(autoDeleteWidget);
    QPointer<CountingLabel> widget = new CountingLabel;
    part->setWidget(widget);
    delete part;
    QCOMPARE(widget.isNull(), autoDeleteWidget);
    if (widget) {
        // No connection to the dead part is left behind.
        QCOMPARE(widget->destroyedReceivers(), 0);
        delete widget.data();
    }
    // Nothing was scheduled for deletion by the widget's end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_Part::setWidgetTwiceConnectsOnce()
{
    Part part;
    CountingLabel widget;
    part.setWidget(&widget);
    part.setWidget(&widget);
    // The second call with the same widget must not add a connection: the count stays 1, not 2.
    QCOMPARE(widget.destroyedReceivers(), 1);
    // Locals die in reverse order, the widget before the part, so the pair is separated first.
    part.setWidget(nullptr);
    QCOMPARE(part.widget(), nullptr);
}

void tst_Part::replacedWidgetNoLongerConcernsPart()
{
    QPointer<Part> part = new Part;
    auto *first = new QLabel;
    QLabel second;
    part->setWidget(first);
    part->setWidget(&second);
    // Had the part kept its connection to the first widget, this delete could schedule the part
    // for deletion and the flush below would carry it out.
    delete first;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(part);
    QCOMPARE(part->widget(), &second);
    // The second label lives on the stack and must not be deleted by the part.
    part->setAutoDeleteWidget(false);
    delete part.data();
}

void tst_Part::hitTest()
{
    Part part;
    // With no widget set, a null argument is a hit; once a widget is set, null is a miss, as the
    // end of this test shows.
    QCOMPARE(part.hitTest(nullptr, QPoint()), &part);

    QWidget widget;
    auto *child = new QLabel(&widget);
    QWidget other;
    part.setWidget(&widget);
    part.setAutoDeleteWidget(false);
    // Only the part's widget itself counts as a hit: its child and an unrelated widget both give
    // null.
    QCOMPARE(part.hitTest(&widget, QPoint(1, 1)), &part);
    QCOMPARE(part.hitTest(child, QPoint(1, 1)), nullptr);
    QCOMPARE(part.hitTest(&other, QPoint()), nullptr);
    QCOMPARE(part.hitTest(nullptr, QPoint()), nullptr);
}

void tst_Part::hostContainerWithoutFactory()
{
    Part part;
    QCOMPARE(part.factory(), nullptr);
    QCOMPARE(part.hostContainer(QStringLiteral("mainToolBar")), nullptr);
}

void tst_Part::customEventDispatch()
{
    RecordingPart part;
    GUIActivateEvent guiOn(true);
    QCoreApplication::sendEvent(&part, &guiOn);
    PartActivateEvent partOff(false, &part, nullptr);
    QCoreApplication::sendEvent(&part, &partOff);
    // postEvent() takes ownership, hence the heap events; they wait in the queue until
    // sendPostedEvents().
    QCoreApplication::postEvent(&part, new GUIActivateEvent(false));
    QCoreApplication::postEvent(&part, new QEvent(QEvent::Type(QEvent::User + 7)));
    QCoreApplication::sendPostedEvents(&part);

    // The sent "on" event comes before the posted "off" one; the part event and type 1007 end up
    // in their own lists.
    QCOMPARE(part.guiEvents, (QList<bool>{true, false}));
    QCOMPARE(part.partEvents, (QList<int>{false}));
    QCOMPARE(part.otherEvents, (QList<int>{QEvent::User + 7}));
}

QTEST_MAIN(tst_Part)
#include "tst_part.moc"
