/*
 * Checks the activation events by type number, by carried values and by delivery. The number rows
 * wrap plain integers in bare QEvent objects and put them to both static test() functions; the
 * value test reads back what the constructors were given. The last test sends an event to a widget
 * whose customEvent() counts the ones it recognises.
 */
#include <Lintra/guiactivateevent.h>
#include <Lintra/part.h>
#include <Lintra/partactivateevent.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

using namespace Lintra;

namespace {

// A widget sees PartActivateEvents in its own customEvent.
class RecordingLabel : public QLabel
{
public:
    int seen = 0;

protected:
    void customEvent(QEvent *event) override
    {
        if (PartActivateEvent::test(event))
            ++seen;
        QLabel::customEvent(event);
    }
};

} // namespace

class tst_ActivationEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typeNumbers_data();
    void typeNumbers();
    void carriedValues();
    void widgetReceivesPartActivateEvent();
};

void tst_ActivationEvents::typeNumbers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("isGui");
    QTest::addColumn<bool>("isPart");
    // Both numbers lie above QEvent::User (1000), the range that QObject::event() hands to
    // customEvent().
    QTest::newRow("1970") << 1970 << true << false;
    QTest::newRow("11769") << 11769 << false << true;
    // Custom events of neither kind: both tests have to turn 1000 and 8958 down.
    QTest::newRow("user") << int(QEvent::User) << false << false;
    QTest::newRow("8958") << 8958 << false << false;
}

void tst_ActivationEvents::typeNumbers()
{
    QFETCH(int, type);
    QFETCH(bool, isGui);
    QFETCH(bool, isPart);
    // Any event of the number counts, whatever its class.
    QEvent event{QEvent::Type(type)};
    QCOMPARE(GUIActivateEvent::test(&event), isGui);
    QCOMPARE(PartActivateEvent::test(&event), isPart);
}

void tst_ActivationEvents::carriedValues()
{
    GUIActivateEvent gui(true);
    QCOMPARE(int(gui.type()), 1970);
    QVERIFY(gui.activated());
    QVERIFY(!GUIActivateEvent(false).activated());

    Part part;
    QLabel label;
    PartActivateEvent on(true, &part, &label);
    QCOMPARE(int(on.type()), 11769);
    QVERIFY(on.activated());
    QCOMPARE(on.part(), &part);
    QCOMPARE(on.widget(), &label);
    // A null widget is a valid value and comes back as null.
    PartActivateEvent off(false, &part, nullptr);
    QVERIFY(!off.activated());
    QCOMPARE(off.widget(), nullptr);
    QVERIFY(!GUIActivateEvent::test(&on));
}

void tst_ActivationEvents::widgetReceivesPartActivateEvent()
{
    Part part;
    RecordingLabel label;
    PartActivateEvent event(true, &part, &label);
    // sendEvent() delivers before it returns and does not take ownership, so the event may sit on
    // the stack and the count is ready at once.
    QCoreApplication::sendEvent(&label, &event);
    QCOMPARE(label.seen, 1);
}

QTEST_MAIN(tst_ActivationEvents)
#include "tst_activationevents.moc"
