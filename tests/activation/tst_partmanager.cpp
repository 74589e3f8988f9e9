/*
 * Checks which events and signals a PartManager produces, in what order, and what state it holds
 * afterwards. Nearly all tests build a fresh Fixture, whose single Journal gathers part events,
 * widget events and manager signals into one list, so a test compares plain strings such as
 * "a:on[a,wa]". The table in eventAndSignalOrder_data drives most cases as pairs of functions:
 * setup runs, the journal is cleared, then action runs and its lines are compared. Other tests
 * read captured log text or the meta-object. One case must abort the process, so the program
 * starts itself again with an environment variable that main checks before any test runs.
 */
#include "activationjournal.h"
#include "logcapture.h"

#include <Lintra/part.h>
#include <Lintra/partactivateevent.h>
#include <Lintra/partmanager.h>

#include <QtCore/QMetaEnum>
#include <QtCore/QMetaMethod>
#include <QtCore/QMetaProperty>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <memory>

#include <sys/resource.h>

using namespace Lintra;

namespace {

// One window with a manager and parts a, b, c; n is a child part of a and nn
// a child part of n; o is never registered.
class Fixture
{
public:
    // Builds the widgets first, then the parts that take them, then the manager. No part is
    // registered here; each test calls addPart for the ones it needs, so the journal is still
    // empty when a test starts.
    Fixture()
        : window(new QWidget)
        , shell(new QObject)
    {
        window->setObjectName(QStringLiteral("window"));
        window->resize(200, 300);
        int y = 0;
        // Pads directly in the window are stacked downwards, because y grows by 30 only when no
        // parent is given: wa at 30, wa2 at 60, wb at 90, wc at 120, wo at 150. Nested pads sit at
        // 2,2 inside their parent and leave y alone.
        const auto pad = [&](const QString &name, QWidget *parent = nullptr) {
            auto *widget = new Pad<>(name, parent ? parent : window.get());
            widget->setGeometry(parent ? 2 : 10, parent ? 2 : (y += 30), 40, 25);
            // Pad sets NoFocus in its constructor, and addPart logs a warning for a widget with
            // less than ClickFocus, so the policy is raised here.
            widget->setFocusPolicy(Qt::ClickFocus);
            journal.watch(widget);
            return widget;
        };
        wa = pad(QStringLiteral("wa"));
        wa2 = pad(QStringLiteral("wa2"));
        wb = pad(QStringLiteral("wb"));
        wbChild = pad(QStringLiteral("wbChild"), wb);
        wc = pad(QStringLiteral("wc"));
        wn = pad(QStringLiteral("wn"), wa);
        wnn = pad(QStringLiteral("wnn"), wn);
        wo = pad(QStringLiteral("wo"));

        a = new JournalPart(QStringLiteral("a"), &journal, shell.get());
        b = new JournalPart(QStringLiteral("b"), &journal, shell.get());
        c = new JournalPart(QStringLiteral("c"), &journal, shell.get());
        // The QObject parent is what makes a part nested: n belongs to a and nn to n, while the
        // others hang on the plain object shell. Deleting a therefore deletes n and nn too.
        n = new JournalPart(QStringLiteral("n"), &journal, a);
        nn = new JournalPart(QStringLiteral("nn"), &journal, n);
        o = new JournalPart(QStringLiteral("o"), &journal, shell.get());
        a->setWidget(wa);
        b->setWidget(wb);
        c->setWidget(wc);
        n->setWidget(wn);
        nn->setWidget(wnn);
        o->setWidget(wo);

        manager = new PartManager(window.get());
        journal.watch(manager);

        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    ~Fixture()
    {
        // The manager goes first, so that taking down parts and widgets is not handled as a series
        // of removals. Parts go before the window that holds their widgets. A test may have
        // deleted any of these already; the guarded pointers are null then, and deleting null does
        // nothing.
        delete manager.data();
        shell.reset();
        window.reset();
    }

    // Declared first and so destroyed last: parts keep a raw pointer to the journal and widgets
    // have it as event filter.
    Journal journal;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QObject> shell;
    QPointer<PartManager> manager;
    // Guarded pointers, since parts and widgets can delete each other or go with their parents.
    // Tests rely on them turning null, as in QVERIFY(!f.wa) after a is deleted.
    QPointer<JournalPart> a, b, c, n, nn, o;
    QPointer<QWidget> wa, wa2, wb, wbChild, wc, wn, wnn, wo;
};

using Step = std::function<void(Fixture &)>;

// A part that forgets to register with the manager that adds it, as a part
// registered with a second manager would.
class ForgetfulPart : public Part
{
public:
    using Part::Part;
    // The manager lists the part, but the part never learns of it, so its destructor has no
    // manager to unregister from.
    void setManager(PartManager *) override { }
};

// Runs only in the child process that replaceUnregisteredIsFatal starts. replacePart is expected
// not to return, because ghost was never added to the manager.
void runFatalReplace()
{
    QWidget window;
    PartManager manager(&window);
    Part ghost;
    // The non-ASCII letter lets the parent process check that the name survives the trip through
    // stderr in the local encoding.
    ghost.setObjectName(QStringLiteral("gh\u00f6st"));
    Part other;
    manager.replacePart(&ghost, &other, true);
}

} // namespace

// Lets a Step be stored in a QVariant, which the test table needs for its setup and action
// columns. The macro has to stand at global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class tst_PartManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in this order. A slot ending in _data is not a test: it fills
    // the table for the slot of the same name, which then runs once for each row.
    void defaults();
    void metaObject();
    void settings();
    void eventAndSignalOrder_data();
    void eventAndSignalOrder();
    void addPartTwice();
    void addPartFocusPolicy_data();
    void addPartFocusPolicy();
    void unregisteredPartWarning();
    void debugLines();
    void replaceUnregisteredIsFatal();
    void replacedActivePartDestroyed();
    void slotObjectDestroyed();
    void destructorSendsNothing();
};

// The same defaults must hold for all three ways to construct a manager: with a window that also
// becomes its parent, with a child widget and a separate parent, and with no widget at all.
void tst_PartManager::defaults()
{
    QWidget window;
    auto *child = new QWidget(&window);
    QObject owner;

    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<PartManager> manager;
        if (i == 0)
            manager.reset(new PartManager(&window));
        else if (i == 1)
            manager.reset(new PartManager(child, &owner));
        else
            manager.reset(new PartManager(nullptr, &owner));
        // QCOMPARE wants the same type on both sides, hence the casts to short and int in the
        // lines below.
        QCOMPARE(manager->selectionPolicy(), PartManager::Direct);
        QCOMPARE(manager->activationButtonMask(), short(7));
        QVERIFY(!manager->allowNestedParts());
        QVERIFY(!manager->ignoreScrollBars());
        QCOMPARE(manager->reason(), int(PartManager::NoActivationReason));
        QVERIFY(manager->parts().isEmpty());
        QVERIFY(!manager->activePart());
        QVERIFY(!manager->activeWidget());
        QCOMPARE(manager->parent(), i == 0 ? static_cast<QObject *>(&window) : &owner);
    }
}

// Pins the interface that is visible through introspection, which string-based connections,
// setProperty and lookups by type name depend on. Renaming or reordering a signal, slot or
// property fails here even if all C++ callers still compile.
void tst_PartManager::metaObject()
{
    const QMetaObject &mo = PartManager::staticMetaObject;
    QCOMPARE(mo.className(), "Lintra::PartManager");
    QCOMPARE(mo.superClass(), &QObject::staticMetaObject);

    QStringList signalList, slotList;
    // Starting at methodOffset skips what QObject declares, so only PartManager's own methods are
    // listed.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod method = mo.method(i);
        if (method.methodType() == QMetaMethod::Signal)
            signalList.append(QString::fromLatin1(method.methodSignature()));
        else if (method.methodType() == QMetaMethod::Slot) {
            // Protected slots cannot be called from outside in C++, yet SLOT() connections and
            // invokeMethod still reach them by name, as slotObjectDestroyed does below.
            QCOMPARE(method.access(), QMetaMethod::Protected);
            slotList.append(QString::fromLatin1(method.methodSignature()));
        }
    }
    QCOMPARE(signalList, QStringList({QStringLiteral("partAdded(Lintra::Part*)"),
                                      QStringLiteral("partRemoved(Lintra::Part*)"),
                                      QStringLiteral("activePartChanged(Lintra::Part*)")}));
    QCOMPARE(slotList, QStringList({QStringLiteral("slotObjectDestroyed()"), QStringLiteral("slotWidgetDestroyed()"),
                                    QStringLiteral("slotManagedTopLevelWidgetDestroyed()")}));

    QStringList properties;
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty property = mo.property(i);
        QVERIFY(property.isReadable() && property.isWritable() && property.isStored());
        // Without notify signals, changing a setting stays silent, which matches what settings()
        // checks.
        QVERIFY(!property.hasNotifySignal());
        properties.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(property.typeName()),
                                                      QString::fromLatin1(property.name())));
    }
    QCOMPARE(properties, QStringList({QStringLiteral("Lintra::PartManager::SelectionPolicy selectionPolicy"),
                                      QStringLiteral("bool allowNestedParts"),
                                      QStringLiteral("bool ignoreScrollBars")}));

    // The difference counts only the enums registered by PartManager itself, without inherited
    // ones.
    QCOMPARE(mo.enumeratorCount() - mo.enumeratorOffset(), 1);
    const QMetaEnum policy = mo.enumerator(mo.enumeratorOffset());
    QCOMPARE(policy.name(), "SelectionPolicy");
    QCOMPARE(policy.keyCount(), 2);
    QCOMPARE(policy.key(0), "Direct");
    QCOMPARE(policy.value(0), 0);
    QCOMPARE(policy.key(1), "TriState");
    QCOMPARE(policy.value(1), 1);

    QWidget window;
    PartManager manager(&window);
    // fromName finds a type only once it is registered, so these lookups come after a manager has
    // been constructed.
    QVERIFY(QMetaType::fromName("Lintra::PartManager::SelectionPolicy").isValid());
    QVERIFY(QMetaType::fromName("Lintra::Part*").isValid());
    // setProperty returns true only for a declared property whose value could be converted, so
    // this also proves that the enum travels through QVariant.
    QVERIFY(manager.setProperty("selectionPolicy", QVariant::fromValue(PartManager::TriState)));
    QCOMPARE(manager.selectionPolicy(), PartManager::TriState);
    QVERIFY(manager.setProperty("allowNestedParts", true));
    QVERIFY(manager.allowNestedParts());
    QVERIFY(manager.setProperty("ignoreScrollBars", true));
    QCOMPARE(manager.property("ignoreScrollBars"), QVariant(true));
}

void tst_PartManager::settings()
{
    Fixture f;
    PartManager &m = *f.manager;
    // -1 sets every bit of the mask and must come back unchanged as a short.
    m.setActivationButtonMask(-1);
    QCOMPARE(m.activationButtonMask(), short(-1));
    m.setSelectionPolicy(PartManager::TriState);
    m.setAllowNestedParts(true);
    m.setIgnoreScrollBars(true);
    m.setIgnoreExplictFocusRequests(true);
    QCOMPARE(m.selectionPolicy(), PartManager::TriState);
    QVERIFY(m.allowNestedParts() && m.ignoreScrollBars());
    // Setters only store: nothing is sent or emitted.
    QVERIFY(f.journal.lines.isEmpty());
}

// Each row names the state to start from, the call under test, the exact journal lines it must
// cause, and the names of the active part and widget afterwards, with "-" for null.
void tst_PartManager::eventAndSignalOrder_data()
{
    QTest::addColumn<Step>("setup");
    QTest::addColumn<Step>("action");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("activePart");
    QTest::addColumn<QString>("activeWidget");

    const Step none = [](Fixture &) {};
    const Step aActive = [](Fixture &f) { f.manager->addPart(f.a, true); };
    const Step aActiveBAdded = [](Fixture &f) {
        f.manager->addPart(f.a, true);
        f.manager->addPart(f.b, false);
    };
    // What a sees when nothing replaces it: the manager already reports no active part or widget
    // while the deactivation is being delivered.
    const QStringList offA = {QStringLiteral("a:off[a,wa] now=-,-"), QStringLiteral("wa:off[a,wa]")};

    // The part hears of its activation before its widget does, activePartChanged follows both, and
    // partAdded comes last, when the part is already active.
    QTest::newRow("addPart active, nothing active before")
        << none << aActive
        << QStringList{"a:on[a,wa]", "wa:on[a,wa]", "changed(a)", "added(a)"} << "a" << "wa";
    // "now=a,-" shows that the manager switches before it tells the old part. No widget was
    // passed, so the active widget is null until a's own widget is filled in after the
    // deactivation.
    QTest::newRow("addPart active, another part active")
        << Step([](Fixture &f) { f.manager->addPart(f.b, true); }) << aActive
        << QStringList{"b:off[b,wb] now=a,-", "wb:off[b,wb]", "a:on[a,wa]", "wa:on[a,wa]", "changed(a)", "added(a)"}
        << "a" << "wa";
    QTest::newRow("addPart inactive")
        << none << Step([](Fixture &f) { f.manager->addPart(f.a, false); }) << QStringList{"added(a)"} << "-" << "-";
    QTest::newRow("addPart of a registered part")
        << aActive << Step([](Fixture &f) { f.manager->addPart(f.a, true); }) << QStringList{} << "a" << "wa";

    QTest::newRow("switch to another part")
        << aActiveBAdded << Step([](Fixture &f) { f.manager->setActivePart(f.b); })
        << QStringList{"a:off[a,wa] now=b,-", "wa:off[a,wa]", "b:on[b,wb]", "wb:on[b,wb]", "changed(b)"} << "b"
        << "wb";
    // A widget passed by the caller is already visible during the deactivation, so the line says
    // "now=b,wbChild" and not "now=b,-".
    QTest::newRow("switch to another part through a given widget")
        << aActiveBAdded << Step([](Fixture &f) { f.manager->setActivePart(f.b, f.wbChild); })
        << QStringList{"a:off[a,wa] now=b,wbChild", "wa:off[a,wa]", "b:on[b,wbChild]", "wbChild:on[b,wbChild]",
                       "changed(b)"}
        << "b" << "wbChild";
    QTest::newRow("same part, other widget")
        << aActive << Step([](Fixture &f) { f.manager->setActivePart(f.a, f.wa2); })
        << QStringList{"a:off[a,wa] now=a,wa2", "wa:off[a,wa]", "a:on[a,wa2]", "wa2:on[a,wa2]", "changed(a)"} << "a"
        << "wa2";
    // The new values are put back after the deactivation events, whatever
    // their handlers did to the manager.
    QTest::newRow("deactivation handler calls back")
        << aActiveBAdded << Step([](Fixture &f) {
               // The inner call finds b active with no widget yet, so b alone gets an off event
               // and "changed(-)" is emitted. The outer call then goes on with wa's deactivation,
               // sets b and wb again and activates them.
               f.a->onDeactivate = [&f](PartActivateEvent *) { f.manager->setActivePart(nullptr, nullptr); };
               f.manager->setActivePart(f.b);
           })
        << QStringList{"a:off[a,wa] now=b,-", "b:off[b,-] now=-,-", "changed(-)", "wa:off[a,wa]", "b:on[b,wb]",
                       "wb:on[b,wb]", "changed(b)"}
        << "b" << "wb";
    // A null widget means no particular widget, so for the part that is already active nothing
    // changes and wa stays.
    QTest::newRow("same part, null widget")
        << aActive << Step([](Fixture &f) { f.manager->setActivePart(f.a, nullptr); }) << QStringList{} << "a"
        << "wa";
    QTest::newRow("same part, same widget")
        << aActive << Step([](Fixture &f) { f.manager->setActivePart(f.a, f.wa); }) << QStringList{} << "a" << "wa";
    // The shortcut for an unchanged part does not cover null: the signal is emitted although
    // nothing was active.
    QTest::newRow("null part with nothing active")
        << none << Step([](Fixture &f) { f.manager->setActivePart(nullptr, nullptr); }) << QStringList{"changed(-)"}
        << "-" << "-";
    // The widget is stored as the active one, but without a part it gets no event.
    QTest::newRow("null part with a widget")
        << none << Step([](Fixture &f) { f.manager->setActivePart(nullptr, f.wo); }) << QStringList{"changed(-)"}
        << "-" << "wo";
    QTest::newRow("null part deactivates the active one")
        << aActive << Step([](Fixture &f) { f.manager->setActivePart(nullptr, nullptr); })
        << offA + QStringList{"changed(-)"} << "-" << "-";
    QTest::newRow("part without widget")
        << aActive << Step([](Fixture &f) {
               // With no widget to fall back on, only the part is told, and the active widget
               // stays null.
               f.c->setWidget(nullptr);
               f.manager->addPart(f.c, true);
           })
        << QStringList{"a:off[a,wa] now=c,-", "wa:off[a,wa]", "c:on[c,-]", "changed(c)", "added(c)"} << "c" << "-";
    QTest::newRow("unregistered part")
        << aActive << Step([](Fixture &f) { f.manager->setActivePart(f.o, f.wo); }) << QStringList{} << "a" << "wa";

    const Step nestedAdded = [](Fixture &f) {
        f.manager->addPart(f.a, false);
        f.manager->addPart(f.n, false);
        f.manager->addPart(f.nn, false);
    };
    // Nested parts are off by default, so a stands in for n. The given widget wnn is dropped as
    // well, and a's own widget is used.
    QTest::newRow("nested part resolves to its parent")
        << nestedAdded << Step([](Fixture &f) { f.manager->setActivePart(f.n, f.wnn); })
        << QStringList{"a:on[a,wa]", "wa:on[a,wa]", "changed(a)"} << "a" << "wa";
    QTest::newRow("nested chain resolves to the outermost part")
        << nestedAdded << Step([](Fixture &f) { f.manager->setActivePart(f.nn, nullptr); })
        << QStringList{"a:on[a,wa]", "wa:on[a,wa]", "changed(a)"} << "a" << "wa";
    QTest::newRow("nested part allowed")
        << nestedAdded << Step([](Fixture &f) {
               f.manager->setAllowNestedParts(true);
               f.manager->setActivePart(f.n, nullptr);
           })
        << QStringList{"n:on[n,wn]", "wn:on[n,wn]", "changed(n)"} << "n" << "wn";
    // The search for the outermost part ends at a, which is not registered, so the call is refused
    // although n itself is.
    QTest::newRow("nested part with unregistered parent")
        << Step([](Fixture &f) { f.manager->addPart(f.n, false); })
        << Step([](Fixture &f) { f.manager->setActivePart(f.n, nullptr); }) << QStringList{} << "-" << "-";

    // partRemoved comes before the deactivation, so its receivers run while a has not yet been
    // told that it is inactive.
    QTest::newRow("remove the active part")
        << aActive << Step([](Fixture &f) { f.manager->removePart(f.a); })
        << QStringList{"removed(a)"} + offA + QStringList{"changed(-)"} << "-" << "-";
    QTest::newRow("remove an inactive part")
        << aActiveBAdded << Step([](Fixture &f) { f.manager->removePart(f.b); }) << QStringList{"removed(b)"} << "a"
        << "wa";
    QTest::newRow("remove an unregistered part")
        << aActive << Step([](Fixture &f) { f.manager->removePart(f.o); }) << QStringList{} << "a" << "wa";
    // The switch goes straight from a to c with one activePartChanged, without the "changed(-)"
    // that removing and then adding would give.
    QTest::newRow("replace the active part, activating")
        << aActive << Step([](Fixture &f) { f.manager->replacePart(f.a, f.c, true); })
        << QStringList{"removed(a)", "a:off[a,wa] now=c,-", "wa:off[a,wa]", "c:on[c,wc]",
                       "wc:on[c,wc]", "changed(c)", "added(c)"}
        << "c" << "wc";
    // a stays active although it has left the register; replacedActivePartDestroyed follows that
    // state further.
    QTest::newRow("replace the active part, not activating")
        << aActive << Step([](Fixture &f) { f.manager->replacePart(f.a, f.c, false); })
        << QStringList{"removed(a)", "added(c)"} << "a" << "wa";

    QTest::newRow("active widget destroyed")
        << aActive << Step([](Fixture &f) {
               // Keeps the part alive when its widget goes, so that the row covers the loss of the
               // widget alone.
               f.a->setAutoDeletePart(false);
               delete f.wa.data();
           })
        << offA + QStringList{"changed(-)"} << "-" << "-";
    QTest::newRow("inactive part's widget destroyed")
        << aActiveBAdded << Step([](Fixture &f) {
               f.b->setAutoDeletePart(false);
               delete f.wb.data();
           })
        << QStringList{} << "a" << "wa";
    // The part leaves the register while its widget still exists: the
    // widget gets its deactivation before the part deletes it. (The part's
    // own handler is no longer the subclass's at that point.)
    QTest::newRow("active part destroyed")
        << aActive << Step([](Fixture &f) {
               // By default a part deletes its widget, so wa must be gone too. A failing QVERIFY
               // in here leaves only the lambda, and the comparisons after it still run.
               delete f.a.data();
               QVERIFY(!f.wa);
           })
        << QStringList{"removed(a)", "wa:off[a,wa]", "changed(-)"} << "-" << "-";
}

void tst_PartManager::eventAndSignalOrder()
{
    QFETCH(Step, setup);
    QFETCH(Step, action);
    QFETCH(QStringList, expected);
    QFETCH(QString, activePart);
    QFETCH(QString, activeWidget);

    Fixture f;
    LogCapture log;
    setup(f);
    // Drops the lines that setup caused, so expected lists only the effects of action.
    f.journal.clear();
    action(f);
    QCOMPARE(f.journal.lines, expected);
    QCOMPARE(nameOf(f.manager->activePart()), activePart);
    QCOMPARE(nameOf(f.manager->activeWidget()), activeWidget);
    // The reason is set only while input is being handled; calls made from code must leave none
    // behind.
    QCOMPARE(f.manager->reason(), int(PartManager::NoActivationReason));
    // Each listed part must point back at this manager, also after a replacement or a removal.
    for (Part *part : f.manager->parts())
        QCOMPARE(part->manager(), f.manager.data());
}

// The second call is refused as a whole: its request to activate is ignored too, so a stays
// inactive.
void tst_PartManager::addPartTwice()
{
    Fixture f;
    LogCapture log;
    QSignalSpy added(f.manager, &PartManager::partAdded);
    f.manager->addPart(f.a, false);
    f.manager->addPart(f.a, true);
    QCOMPARE(added.count(), 1);
    QCOMPARE(f.manager->parts(), QList<Part *>{f.a});
    QVERIFY(!f.manager->activePart());
    // The text is compared exactly, including both spaces. The cast makes the pointer print the
    // way QDebug prints a QObject.
    QCOMPARE(log.warnings(), QStringList{debugText(static_cast<const QObject *>(f.a.data())) + "  already added"});
}

// Focus policies are bit sets. TabFocus (1) lacks the ClickFocus bit (2) and is warned about,
// while StrongFocus (11) contains it and passes.
void tst_PartManager::addPartFocusPolicy_data()
{
    QTest::addColumn<Qt::FocusPolicy>("policy");
    QTest::addColumn<QStringList>("warnings");

    const QString prefix = QStringLiteral("Part ' \"a\" ' has a widget  \"wa\" with a focus policy of ");
    const QString suffix =
        QStringLiteral(". It should have at least a ClickFocus policy, for part activation to work well.");
    QTest::newRow("NoFocus") << Qt::NoFocus << QStringList{prefix + "NoFocus" + suffix};
    QTest::newRow("TabFocus") << Qt::TabFocus << QStringList{prefix + "TabFocus" + suffix};
    QTest::newRow("ClickFocus") << Qt::ClickFocus << QStringList{};
    QTest::newRow("StrongFocus") << Qt::StrongFocus << QStringList{};
}

void tst_PartManager::addPartFocusPolicy()
{
    QFETCH(Qt::FocusPolicy, policy);
    QFETCH(QStringList, warnings);

    Fixture f;
    LogCapture log;
    f.wa->setFocusPolicy(policy);
    // Hidden on purpose, so that the isVisible check below proves that addPart shows the widget.
    f.wa->hide();
    QSignalSpy changed(f.manager, &PartManager::activePartChanged);
    f.manager->addPart(f.a, true);
    QCOMPARE(log.warnings(), warnings);
    QCOMPARE(changed.count(), 1);
    QVERIFY(f.wa->isVisible());
    // Retries while events are processed, as focus may arrive late. The NoFocus row passes as
    // well, because the policy limits clicking and tabbing but not setFocus.
    QTRY_COMPARE(QApplication::focusWidget(), f.wa.data());
    // Focus given by addPart itself does not start another activation.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.manager->activeWidget(), f.wa.data());
}

void tst_PartManager::unregisteredPartWarning()
{
    Fixture f;
    LogCapture log;
    f.manager->setActivePart(f.o, nullptr);
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("trying to activate a non-registered part! \"o\"")});

    // An unregistered parent of a nested part ends in the same warning.
    log.clear();
    f.manager->addPart(f.n, false);
    // The warning names a and not n, since it is written after the nested part has been resolved
    // to its parent.
    f.manager->setActivePart(f.n, nullptr);
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("trying to activate a non-registered part! \"a\"")});
    QVERIFY(!f.manager->activePart());
}

void tst_PartManager::debugLines()
{
    Fixture f;
    f.manager->addPart(f.a, true);
    f.manager->addPart(f.b, false);

    {
        // The inner scope ends this capture before the next one begins.
        LogCapture log;
        f.manager->setActivePart(f.b, nullptr);
        QVERIFY(log.debugs().isEmpty()); // off by default
    }

    LogCapture log;
    // This switch is static and outlives the test, so it is turned off again right after the one
    // call that needs it.
    LogCapture::enableDebug(true);
    f.manager->setActivePart(f.a, f.wa2);
    LogCapture::enableDebug(false);
    // The first line is written before anything changes, so it pairs the old values b and wb with
    // the new values a and wa2. The second belongs to the signal at the end.
    QCOMPARE(log.debugs(),
             QStringList({QStringLiteral("PartManager::setActivePart d->m_activePart= %1 <->part= %2 "
                                         "d->m_activeWidget= %3 <->widget= %4")
                              .arg(debugText(static_cast<const QObject *>(f.b.data())),
                                   debugText(static_cast<const QObject *>(f.a.data())), debugText(f.wb.data()),
                                   debugText(f.wa2.data())),
                          QStringLiteral("%1 emitting activePartChanged %2")
                              .arg(debugText(static_cast<const QObject *>(f.manager.data())),
                                   debugText(static_cast<const QObject *>(f.a.data())))}));
}

// A fatal message ends the process, so the check runs in a second instance of this program.
void tst_PartManager::replaceUnregisteredIsFatal()
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the current environment, so the child keeps the display settings it needs
    // to create a QApplication.
    env.insert(QStringLiteral("LINTRA_TEST_FATAL_REPLACE"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Runs in the child just before the program is loaded. The core size limit of 0 keeps the
    // expected abort from leaving a core file.
    child.setChildProcessModifier([] {
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
    });
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("Can't remove part gh\u00f6st, not in OrvelPartManager's list.")),
             qPrintable(err));
    // main prints this text only when replacePart has returned, so its absence shows that
    // execution stopped inside the call.
    QVERIFY2(!err.contains(QStringLiteral("still alive")), qPrintable(err));
}

// With setActive false the replaced part stays the active one; if it is then
// destroyed the manager must forget it instead of sending it events later.
void tst_PartManager::replacedActivePartDestroyed()
{
    Fixture f;
    f.manager->addPart(f.a, true);
    f.manager->addPart(f.b, false);
    f.manager->replacePart(f.a, f.c, false);
    QCOMPARE(f.manager->activePart(), f.a.data());
    // From here on a no longer knows the manager and cannot unregister itself, so the manager has
    // to notice its end by other means.
    QCOMPARE(f.a->manager(), nullptr);

    // Keeps wa alive, so the "changed(-)" below comes from the end of the part and not from the
    // end of its widget.
    f.a->setAutoDeleteWidget(false);
    f.journal.clear();
    delete f.a.data();
    QCOMPARE(f.journal.lines, QStringList{"changed(-)"});
    QVERIFY(!f.manager->activePart());
    QVERIFY(!f.manager->activeWidget());

    // The journal is not cleared, so "changed(-)" still leads. No off line precedes b's
    // activation, which shows that nothing of a is remembered.
    f.manager->setActivePart(f.b, nullptr);
    QCOMPARE(f.journal.lines, QStringList({"changed(-)", "b:on[b,wb]", "wb:on[b,wb]", "changed(b)"}));
}

void tst_PartManager::slotObjectDestroyed()
{
    Fixture f;
    auto *forgetful = new ForgetfulPart(f.shell.get());
    forgetful->setObjectName(QStringLiteral("forgetful"));
    f.manager->addPart(f.a, false);
    f.manager->addPart(forgetful, true);
    QCOMPARE(f.manager->activePart(), forgetful);

    // A live sender is removed through removePart.
    QVERIFY(connect(f.a, SIGNAL(setStatusBarText(QString)), f.manager, SLOT(slotObjectDestroyed())));
    // The signal has no meaning here; it only makes a the sender that the slot looks up. The slot
    // takes no argument, so the string is dropped.
    Q_EMIT f.a->setStatusBarText(QString());
    QCOMPARE(f.manager->parts(), QList<Part *>{forgetful});
    QCOMPARE(f.a->manager(), nullptr);

    // A part that does not unregister itself, watched through destroyed():
    // it is dropped without being called.
    QVERIFY(connect(forgetful, SIGNAL(destroyed()), f.manager, SLOT(slotObjectDestroyed())));
    f.journal.clear();
    // destroyed() is emitted from QObject's destructor, when the Portion that made this object a
    // Part is already gone. The manager may compare the pointer but not call the part; the journal
    // still gets the name because objectName belongs to QObject.
    delete forgetful;
    QCOMPARE(f.journal.lines, QStringList({"removed(forgetful)", "changed(-)"}));
    QVERIFY(f.manager->parts().isEmpty());
    QVERIFY(!f.manager->activePart());

    // Without a sender there is nothing to remove.
    QVERIFY(QMetaObject::invokeMethod(f.manager, "slotObjectDestroyed"));
    QVERIFY(QMetaObject::invokeMethod(f.manager, "slotWidgetDestroyed"));
    QVERIFY(QMetaObject::invokeMethod(f.manager, "slotManagedTopLevelWidgetDestroyed"));
    // Still the two lines from the deletion above: none of the three direct calls added one.
    QCOMPARE(f.journal.lines.size(), 2);
}

// Deleting the manager with an active part sends no deactivation and emits none of its own
// signals, but it must clear each part's back pointer, or a part destroyed later would call into
// freed memory.
void tst_PartManager::destructorSendsNothing()
{
    Fixture f;
    f.manager->addPart(f.a, true);
    f.manager->addPart(f.b, false);
    QSignalSpy destroyed(f.manager, &QObject::destroyed);
    f.journal.clear();
    delete f.manager.data();
    QCOMPARE(destroyed.count(), 1);
    QCOMPARE(f.journal.lines, QStringList{});
    QCOMPARE(f.a->manager(), nullptr);
    QCOMPARE(f.b->manager(), nullptr);

    // Destroying the parts and the window afterwards reaches no dead manager.
    delete f.a.data();
    f.window.reset();
    // b hangs on shell and not on the window, so it is still there right after its widget went
    // down with the window.
    QVERIFY(f.b);
}

// Written out instead of using a Qt Test macro so that the child process can be sent another way.
// The QApplication comes first because runFatalReplace creates a widget too.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("LINTRA_TEST_FATAL_REPLACE")) {
        runFatalReplace();
        // Reached only if the replacement did not abort. The text and the normal exit then both
        // fail the checks in the parent process.
        fputs("still alive\n", stderr);
        return 0;
    }
    tst_PartManager test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_partmanager.moc"
