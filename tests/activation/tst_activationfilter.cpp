/*
 * Checks which part becomes active, through which widget and for what reported reason, when mouse
 * and focus input reaches widgets inside and outside managed windows. A Scene builds the windows,
 * parts and manager, leaves b active and clears its journal, so that the journal then holds just
 * what the tested input caused. Data tables name an input, a target and the expected result; the
 * test functions build a fresh Scene per row, deliver the input and compare the manager's state
 * with the journal. Other tests feed the filter special parts, window sets or handlers that move
 * the focus.
 */
#include "activationjournal.h"
#include "logcapture.h"

#include <Lintra/part.h>
#include <Lintra/partmanager.h>

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QScrollBar>

#include <memory>

using namespace Lintra;

namespace {

// The order carries meaning: isFocusInput() treats everything from ClickFocus on as focus input,
// and Scene::perform() switches on the ignoring of explicit requests from
// ClickFocusIgnoringExplicit on. A new mouse input belongs before ClickFocus.
enum Input {
    LeftPress,
    MiddlePress,
    RightPress,
    BackPress,
    LeftDoubleClick,
    RightDoubleClick,
    ClickFocus,
    TabFocus,
    CodeFocus,
    // The same three with setIgnoreExplictFocusRequests(true).
    ClickFocusIgnoringExplicit,
    TabFocusIgnoringExplicit,
    CodeFocusIgnoringExplicit,
};

// Selects both what the Scene constructor builds and what Scene::widget() returns. ScrollBar and
// ScrollBarIgnored give the same widget; input() sets the manager differently for them. The last
// four share the extra window, and widget() reaches them through its default branch.
enum Target {
    PartWidget,
    PartChild,
    ActiveWidget,
    ActivePartOtherWidget,
    NoPart,
    ScrollBar,
    ScrollBarIgnored,
    ScrollBarChildIgnored,
    UnmanagedWindow,
    ModalDialog,
    Popup,
    ToolWindow,
    NonModalDialog,
};

bool isFocusInput(Input input)
{
    return input >= ClickFocus;
}

// A managed window with parts a (inactive, widget wa with a child, a scroll
// bar and a child of that) and b (active through wb; its hitTest also claims
// wb2), widgets start and free that belong to no part, and, when a row needs
// it, an unmanaged window with part u or a further managed window that is
// itself the widget of part d.
class Scene
{
public:
    // The target must be the one later passed to widget(), because the other and extra windows
    // exist just for the targets that need them. Focus inputs pass activateTargetWindow, since Qt
    // gives keyboard focus to widgets of the active window.
    explicit Scene(Target target = PartWidget, bool activateTargetWindow = false)
        : window(new QWidget)
        , shell(new QObject)
    {
        window->setObjectName(QStringLiteral("window"));
        window->resize(300, 300);
        // With StrongFocus, start takes the focus when the window is activated, which gives the
        // Tab rows a known widget to tab from.
        start = pad(QStringLiteral("start"), window.get(), {10, 10, 40, 20});
        start->setFocusPolicy(Qt::StrongFocus);
        wa = pad(QStringLiteral("wa"), window.get(), {10, 40, 120, 80});
        waChild = pad(QStringLiteral("waChild"), wa, {5, 5, 40, 20});
        waScroll = new QScrollBar(Qt::Vertical, wa);
        waScroll->setObjectName(QStringLiteral("waScroll"));
        waScroll->setFocusPolicy(Qt::NoFocus);
        waScroll->setGeometry(100, 0, 20, 80);
        // The scroll bar is not made by pad(), so it has to be registered with the journal here;
        // otherwise the rows that expect its press would find nothing recorded.
        journal.watch(waScroll);
        waScrollChild = pad(QStringLiteral("waScrollChild"), waScroll, {2, 30, 16, 16});
        wb = pad(QStringLiteral("wb"), window.get(), {10, 130, 120, 40});
        wb2 = pad(QStringLiteral("wb2"), window.get(), {10, 180, 120, 40});
        free = pad(QStringLiteral("free"), window.get(), {10, 230, 120, 40});

        if (target == UnmanagedWindow) {
            other.reset(new QWidget);
            other->setObjectName(QStringLiteral("other"));
            other->resize(200, 100);
            // Plays the role of start in the second window: perform() looks it up by its object
            // name and tabs from it.
            QWidget *uStart = pad(QStringLiteral("uStart"), other.get(), {10, 10, 40, 20});
            uStart->setFocusPolicy(Qt::StrongFocus);
            wu = pad(QStringLiteral("wu"), other.get(), {10, 40, 100, 40});
        }
        switch (target) {
        case ModalDialog:
            extra.reset(new Pad<QDialog>(QStringLiteral("dialog"), window.get()));
            // Modality has to be set before show(), as Qt does not apply a change to a window that
            // is already visible.
            extra->setWindowModality(Qt::ApplicationModal);
            break;
        case NonModalDialog:
            extra.reset(new Pad<QDialog>(QStringLiteral("nonmodal"), window.get()));
            break;
        case Popup:
            extra.reset(new Pad<>(QStringLiteral("popup"), window.get(), Qt::Popup));
            break;
        case ToolWindow:
            extra.reset(new Pad<>(QStringLiteral("tool"), window.get(), Qt::Tool));
            break;
        default:
            break;
        }

        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        if (other)
            other->show();
        if (extra) {
            extra->resize(100, 60);
            journal.watch(extra.get());
            extra->show();
            QVERIFY(QTest::qWaitForWindowExposed(extra.get()));
        }
        // For the dialog, popup and tool targets this is the extra window itself, for
        // UnmanagedWindow it is other, and for the remaining targets it is the main window.
        QWidget *targetWindow = widget(target)->window();
        if (activateTargetWindow && targetWindow != QApplication::activeWindow()) {
            targetWindow->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(targetWindow));
        }
        // Handles the events still pending from showing and activating the windows while no
        // manager exists yet, so that they cannot change the active part.
        QCoreApplication::processEvents();

        a = part(QStringLiteral("a"), wa);
        b = part(QStringLiteral("b"), wb);
        // Makes b claim a second widget that is not its widget(). Presses on wb2 therefore belong
        // to b, while a focus gain there finds no part.
        b->extraWidgets.append(wb2);
        if (wu)
            u = part(QStringLiteral("u"), wu);
        if (extra) {
            d = part(QStringLiteral("d"), extra.get());
            // The extra window is owned by the unique_ptr. If d deleted its widget as well, it
            // would be destroyed twice.
            d->setAutoDeleteWidget(false);
        }

        manager = new PartManager(window.get());
        for (Part *p : {a.data(), b.data(), u.data(), d.data()}) {
            if (p)
                manager->addPart(p, false);
        }
        // Dialogs, popups and tool windows are all managed here. Rows that expect no change for
        // them thus test the kind of window, not a missing registration.
        if (extra)
            manager->addManagedTopLevelWidget(extra.get());
        // The starting point that stays() describes: b is active through wb. The manager is
        // watched and the journal cleared after this, so neither the set-up activation nor earlier
        // events count as results.
        manager->setActivePart(b, wb);
        journal.watch(manager, true);
        journal.clear();
    }

    // The order matters: the manager goes first, then the parts under shell, then the windows. The
    // extra window is a QObject child of the main window and must be reset before it, or the main
    // window would delete it and the unique_ptr would delete it again. Pointers that a test has
    // already reset are null here, and resetting them does nothing.
    ~Scene()
    {
        delete manager.data();
        shell.reset();
        extra.reset();
        other.reset();
        window.reset();
    }

    QWidget *widget(Target target) const
    {
        switch (target) {
        case PartWidget:
            return wa;
        case PartChild:
            return waChild;
        case ActiveWidget:
            return wb;
        case ActivePartOtherWidget:
            return wb2;
        case NoPart:
            return free;
        case ScrollBar:
        case ScrollBarIgnored:
            return waScroll;
        case ScrollBarChildIgnored:
            return waScrollChild;
        // Null unless the Scene was built for UnmanagedWindow.
        case UnmanagedWindow:
            return wu;
        default:
            return extra.get();
        }
    }

    // Delivers the input as the user would cause it: mouse events and key
    // presses through QTest, focus from code through setFocus.
    void perform(Input input, QWidget *target)
    {
        // Focus inputs fall through to the left button, which is what the click-focus inputs press
        // with.
        const Qt::MouseButton button = input == MiddlePress ? Qt::MiddleButton
            : input == RightPress || input == RightDoubleClick ? Qt::RightButton
            : input == BackPress ? Qt::BackButton
                                 : Qt::LeftButton;
        if (input >= ClickFocusIgnoringExplicit)
            manager->setIgnoreExplictFocusRequests(true);
        // The click inputs need a widget that takes focus on a press, the Tab inputs one that Tab
        // can reach. The plain press inputs leave the policy alone, so that the press and not a
        // focus gain is what activates.
        if (input == ClickFocus || input == ClickFocusIgnoringExplicit)
            target->setFocusPolicy(Qt::ClickFocus);
        else if (isFocusInput(input))
            target->setFocusPolicy(Qt::StrongFocus);

        switch (input) {
        case LeftDoubleClick:
        case RightDoubleClick:
            QTest::mouseDClick(target, button);
            // Pairs the double-click with a release, so that no button counts as held when the
            // next event arrives.
            QTest::mouseRelease(target, button);
            break;
        case TabFocus:
        case TabFocusIgnoringExplicit: {
            // Tab inputs work for targets in the main window or in other. For a target in the
            // extra window there is no start widget, and other is null.
            QWidget *before = target->window() == window.get()
                ? start.data()
                : other->findChild<QWidget *>(QStringLiteral("uStart"));
            // Places the target directly after the start widget, so that a single Tab reaches it.
            // The comparisons before and after the key press make sure that the focus really took
            // this path.
            QWidget::setTabOrder(before, target);
            QCOMPARE(QApplication::focusWidget(), before);
            QTest::keyClick(before, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), target);
            break;
        }
        case CodeFocus:
        case CodeFocusIgnoringExplicit:
            target->setFocus(Qt::OtherFocusReason);
            QCOMPARE(QApplication::focusWidget(), target);
            break;
        // Covers the single presses and both click-focus inputs, which differ just in the focus
        // policy set above.
        default:
            QTest::mousePress(target, button);
            QTest::mouseRelease(target, button);
            break;
        }
    }

    // Declared first and therefore destroyed last: the parts keep a pointer to the journal and may
    // still use it while the other members go away.
    Journal journal;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWidget> other;
    std::unique_ptr<QWidget> extra;
    // Parent of the parts, so that one reset deletes them together, independently of the windows.
    std::unique_ptr<QObject> shell;
    // The QPointers turn null when their object dies. Parts delete their widgets and tests reset
    // shell or other early, so a raw pointer here could dangle.
    QPointer<PartManager> manager;
    QPointer<JournalPart> a, b, u, d;
    QPointer<QWidget> start, wa, waChild, waScrollChild, wb, wb2, free, wu;
    QPointer<QScrollBar> waScroll;

private:
    QWidget *pad(const QString &name, QWidget *parent, const QRect &geometry)
    {
        auto *widget = new Pad<>(name, parent);
        widget->setGeometry(geometry);
        journal.watch(widget);
        return widget;
    }

    // Creates the part with its widget but does not add it to the manager; the constructor does
    // that once the parts exist.
    JournalPart *part(const QString &name, QWidget *widget)
    {
        auto *p = new JournalPart(name, &journal, shell.get());
        p->setWidget(widget);
        return p;
    }
};

// Records the position its hitTest is asked about.
class PositionPart : public Part
{
public:
    using Part::Part;
    QList<QPoint> positions;
    // Passes on the inherited answer, so that recording does not change which part is found.
    Part *hitTest(QWidget *widget, const QPoint &globalPos) override
    {
        positions.append(globalPos);
        return Part::hitTest(widget, globalPos);
    }
};

// Claims every widget for a part of its choice.
class ClaimingPart : public Part
{
public:
    ClaimingPart(Part *claimFor, QObject *parent)
        : Part(parent)
        , m_claimFor(claimFor)
    {
    }
    // The answer ignores the widget, so it can name a part whose own widget is elsewhere, or one
    // that no manager knows.
    Part *hitTest(QWidget *, const QPoint &) override { return m_claimFor; }

private:
    // Not owned; it has to outlive the presses that the test sends.
    Part *m_claimFor;
};

// The expected end state of one input: names of the active part and active widget, the events that
// reached the target, and the reported reason. The reason for no change is negative because 0 is
// taken: Qt::MouseFocusReason has that value.
struct Outcome {
    QString part;
    QString widget;
    QStringList received;
    int reason; // -1: no change of the active part
};

// Matches the state the Scene constructor leaves, b active through wb. The target may still
// receive its events, hence the parameter.
Outcome stays(const QStringList &received)
{
    return {QStringLiteral("b"), QStringLiteral("wb"), received, -1};
}

Outcome activates(const char *part, const char *widget, const QStringList &received, int reason)
{
    return {QString::fromLatin1(part), QString::fromLatin1(widget), received, reason};
}

} // namespace

// The slots pair up with a _data slot of the same name where a test is table driven. Because a
// Scene is built inside the test function, no row sees the state another one left.
class tst_ActivationFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void input_data();
    void input();
    void buttonMask_data();
    void buttonMask();
    void globalPositionRounding_data();
    void globalPositionRounding();
    void hitTestResults();
    void walkStaysBelowWindow();
    void managedWindows();
    void nestedParts_data();
    void nestedParts();
    void nestedPass_data();
    void nestedPass();
    void debugLines_data();
    void debugLines();
};

// Each scenario is written once with an outcome per selection policy, and the loop at the end
// turns it into two test rows, such as "Direct: middle press" and "TriState: middle press".
void tst_ActivationFilter::input_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QStringList>("received");
    QTest::addColumn<int>("reason");

    struct Row {
        const char *name;
        Input input;
        Target target;
        Outcome direct;
        // Under TriState the event that activates is consumed, so the received list is empty where
        // Direct lists a press. In the click-focus rows the focus gain is consumed instead, and
        // the press that follows finds the part active and gets through. TriState also compares
        // the widget: a press on wb2 activates b again through wb2, while Direct leaves b as it
        // is.
        Outcome triState;
    };
    const QStringList press = {QStringLiteral("press")};
    const QStringList dblclick = {QStringLiteral("dblclick")};
    const QStringList focus = {QStringLiteral("focus")};
    const QStringList focusPress = {QStringLiteral("focus"), QStringLiteral("press")};
    const QStringList nothing;
    // A focus gain reports the Qt focus reason itself, whereas the mouse rows expect 100 for left,
    // 101 for middle and 102 for right.
    const int mouseFocus = Qt::MouseFocusReason;
    const int tabFocus = Qt::TabFocusReason;
    const int otherFocus = Qt::OtherFocusReason;

    const Row rows[] = {
        {"left press on a part's widget", LeftPress, PartWidget, activates("a", "wa", press, 100),
         activates("a", "wa", nothing, 100)},
        {"middle press", MiddlePress, PartWidget, activates("a", "wa", press, 101), activates("a", "wa", nothing, 101)},
        {"right press", RightPress, PartWidget, activates("a", "wa", press, 102), activates("a", "wa", nothing, 102)},
        {"back press is not in the mask", BackPress, PartWidget, stays(press), stays(press)},
        {"left double-click", LeftDoubleClick, PartWidget, activates("a", "wa", dblclick, 100),
         activates("a", "wa", nothing, 100)},
        {"right double-click on a child", RightDoubleClick, PartChild, activates("a", "wa", dblclick, 102),
         activates("a", "wa", nothing, 102)},
        {"press on a child", LeftPress, PartChild, activates("a", "wa", press, 100),
         activates("a", "wa", nothing, 100)},
        {"press on the active widget", LeftPress, ActiveWidget, stays(press), stays(press)},
        {"double-click on the active widget", LeftDoubleClick, ActiveWidget, stays(dblclick), stays(dblclick)},
        {"press on another widget of the active part", LeftPress, ActivePartOtherWidget, stays(press),
         activates("b", "wb2", nothing, 100)},
        {"press outside any part", LeftPress, NoPart, stays(press), stays(press)},
        {"press on a scroll bar", LeftPress, ScrollBar, activates("a", "wa", press, 100),
         activates("a", "wa", nothing, 100)},
        {"press on an ignored scroll bar", LeftPress, ScrollBarIgnored, stays(press), stays(press)},
        {"press on a child of an ignored scroll bar", LeftPress, ScrollBarChildIgnored, stays(press), stays(press)},
        {"press in an unmanaged window", LeftPress, UnmanagedWindow, stays(press), stays(press)},
        {"press on a modal dialog", LeftPress, ModalDialog, stays(press), stays(press)},
        {"double-click on a modal dialog", LeftDoubleClick, ModalDialog, stays(dblclick), stays(dblclick)},
        {"press on a popup", LeftPress, Popup, stays(press), stays(press)},
        {"press on a tool window", LeftPress, ToolWindow, stays(press), stays(press)},
        {"press on a non-modal dialog", LeftPress, NonModalDialog, activates("d", "nonmodal", press, 100),
         activates("d", "nonmodal", nothing, 100)},
        // A click into a ClickFocus widget moves the focus before the press
        // is delivered: the focus gain activates.
        {"click into a click-focus widget", ClickFocus, PartWidget, activates("a", "wa", focusPress, mouseFocus),
         activates("a", "wa", press, mouseFocus)},
        {"click into a click-focus child", ClickFocus, PartChild, activates("a", "wa", focusPress, mouseFocus),
         activates("a", "wa", press, mouseFocus)},
        {"tab into a part's widget", TabFocus, PartWidget, activates("a", "wa", focus, tabFocus),
         activates("a", "wa", nothing, tabFocus)},
        {"tab into a child", TabFocus, PartChild, activates("a", "wa", focus, tabFocus),
         activates("a", "wa", nothing, tabFocus)},
        {"tab into the active widget", TabFocus, ActiveWidget, stays(focus), stays(focus)},
        // Focus finds parts by their widget(), not through hitTest.
        {"tab into another widget of the active part", TabFocus, ActivePartOtherWidget, stays(focus), stays(focus)},
        {"tab outside any part", TabFocus, NoPart, stays(focus), stays(focus)},
        {"tab in an unmanaged window", TabFocus, UnmanagedWindow, stays(focus), stays(focus)},
        {"focus from code", CodeFocus, PartWidget, activates("a", "wa", focus, otherFocus),
         activates("a", "wa", nothing, otherFocus)},
        {"focus from code, explicit requests ignored", CodeFocusIgnoringExplicit, PartWidget, stays(focus),
         activates("a", "wa", nothing, otherFocus)},
        {"tab, explicit requests ignored", TabFocusIgnoringExplicit, PartWidget, activates("a", "wa", focus, tabFocus),
         activates("a", "wa", nothing, tabFocus)},
        {"click, explicit requests ignored", ClickFocusIgnoringExplicit, PartChild,
         activates("a", "wa", focusPress, mouseFocus), activates("a", "wa", press, mouseFocus)},
    };

    // The enum values travel through the table as plain ints, and input() casts them back.
    for (const PartManager::SelectionPolicy policy : {PartManager::Direct, PartManager::TriState}) {
        for (const Row &row : rows) {
            const Outcome &outcome = policy == PartManager::Direct ? row.direct : row.triState;
            QTest::addRow("%s: %s", policy == PartManager::Direct ? "Direct" : "TriState", row.name)
                << int(policy) << int(row.input) << int(row.target) << outcome.part << outcome.widget
                << outcome.received << outcome.reason;
        }
    }
}

void tst_ActivationFilter::input()
{
    QFETCH(int, policy);
    QFETCH(int, input);
    QFETCH(int, target);
    QFETCH(QString, part);
    QFETCH(QString, widget);
    QFETCH(QStringList, received);
    QFETCH(int, reason);

    // Focus inputs also ask for the target's window to be activated. Mouse inputs leave the main
    // window active, so their press arrives in whatever state the extra window left.
    Scene scene(Target(target), isFocusInput(Input(input)));
    scene.manager->setSelectionPolicy(PartManager::SelectionPolicy(policy));
    scene.manager->setIgnoreScrollBars(target == ScrollBarIgnored || target == ScrollBarChildIgnored);
    QWidget *receiver = scene.widget(Target(target));

    scene.perform(Input(input), receiver);

    QCOMPARE(nameOf(scene.manager->activePart()), part);
    QCOMPARE(nameOf(scene.manager->activeWidget()), widget);
    // Shows whether the filter let the event through to the widget or consumed it, which the
    // active part alone cannot tell.
    QCOMPARE(scene.journal.inputsOf(receiver), received);
    if (reason < 0)
        QCOMPARE(scene.journal.changes(), QStringList());
    else
        QCOMPARE(scene.journal.changes(), QStringList{QStringLiteral("changed(%1) reason=%2").arg(part).arg(reason)});
    // The reason is valid just while the change is being announced; once the input is handled it
    // must be back at its neutral value.
    QCOMPARE(scene.manager->reason(), int(PartManager::NoActivationReason));
}

void tst_ActivationFilter::buttonMask_data()
{
    // The mask is kept as an int and narrowed to short in buttonMask(), which lets the rows write
    // -1 or a value with the top bit set.
    QTest::addColumn<int>("mask");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("activates");

    QTest::newRow("left only, left") << 1 << Qt::LeftButton << true;
    QTest::newRow("left only, right") << 1 << Qt::RightButton << false;
    QTest::newRow("right only, right") << 2 << Qt::RightButton << true;
    // The mask uses the bit values of Qt::MouseButton: middle is 4 and left is 1, and 4 & 1 is 0,
    // so nothing is activated.
    QTest::newRow("middle only, left") << 4 << Qt::LeftButton << false;
    QTest::newRow("none, left") << 0 << Qt::LeftButton << false;
    QTest::newRow("back button bit, back") << 8 << Qt::BackButton << true;
    QTest::newRow("all bits, forward") << -1 << Qt::ForwardButton << true;
    // The short mask is widened with its sign: its top bit stands for every
    // higher button as well.
    QTest::newRow("top bit, extra button 13") << int(short(0x8000)) << Qt::ExtraButton13 << true;
    // ExtraButton14 is 0x10000, beyond the 16 bits of a short. short(0x8000) is -32768 and widens
    // to 0xFFFF8000, which contains that bit. The mask 0x4000 in the next row widens without sign
    // bits, so the same button misses.
    QTest::newRow("top bit, extra button 14") << int(short(0x8000)) << Qt::ExtraButton14 << true;
    QTest::newRow("below top bit, extra button 14") << 0x4000 << Qt::ExtraButton14 << false;
}

void tst_ActivationFilter::buttonMask()
{
    QFETCH(int, mask);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, activates);

    Scene scene;
    scene.manager->setActivationButtonMask(short(mask));
    // The Scene leaves wa without a click focus policy, so the press is the sole thing that can
    // activate a, and the mask decides.
    QTest::mousePress(scene.wa, button);
    QTest::mouseRelease(scene.wa, button);
    QCOMPARE(scene.manager->activePart(), activates ? scene.a.data() : scene.b.data());
}

void tst_ActivationFilter::globalPositionRounding_data()
{
    QTest::addColumn<QPointF>("global");
    QTest::addColumn<QPoint>("expected");

    // Tells the rounding rules apart: -3.5 has to become -4, where floor(x + 0.5) would give -3,
    // and 10.5 has to become 11, where rounding to even would give 10.
    QTest::newRow("halves away from zero") << QPointF(10.5, -3.5) << QPoint(11, -4);
    QTest::newRow("below half") << QPointF(2.49, -2.49) << QPoint(2, -2);
    // Rules out truncation, which would give -7 and 7.
    QTest::newRow("above half") << QPointF(-7.51, 7.51) << QPoint(-8, 8);
    QTest::newRow("negative half") << QPointF(-0.5, 0.5) << QPoint(-1, 1);
}

void tst_ActivationFilter::globalPositionRounding()
{
    QFETCH(QPointF, global);
    QFETCH(QPoint, expected);

    Scene scene;
    // Takes over the free widget, which belongs to no part until then, so that the probe is the
    // part that claims it.
    auto *probe = new PositionPart(scene.shell.get());
    probe->setWidget(scene.free);
    scene.manager->addPart(probe, false);

    // Built by hand because the test needs a fractional global position. The position does not
    // have to lie over the widget: sendEvent() names the receiver.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(scene.free, &press);
    // Also guards the next line, as first() must not be called on an empty list.
    QVERIFY(!probe->positions.isEmpty());
    QCOMPARE(probe->positions.first(), expected);
    QCOMPARE(scene.manager->activePart(), probe);
}

void tst_ActivationFilter::hitTestResults()
{
    Scene scene;
    // Asked first, claims every widget for an unregistered part: passed over.
    auto *stray = new Part(scene.shell.get());
    auto *claimsStray = new ClaimingPart(stray, scene.shell.get());
    // The next one claims every widget for b.
    auto *claimsB = new ClaimingPart(scene.b, scene.shell.get());
    // Removing a and adding it again at the end puts it behind the two claiming parts. In its old
    // place it would claim wa before they are asked.
    scene.manager->removePart(scene.a);
    scene.manager->addPart(claimsStray, false);
    scene.manager->addPart(claimsB, false);
    scene.manager->addPart(scene.a, false);
    // Takes the activation away from b, which is active in a new Scene. Otherwise the press could
    // not show that b was activated by the claim.
    scene.manager->setActivePart(claimsB, nullptr);

    QTest::mousePress(scene.wa, Qt::LeftButton);
    QTest::mouseRelease(scene.wa, Qt::LeftButton);
    QCOMPARE(scene.manager->activePart(), scene.b.data());
    // The active widget is wa, where the claim was made, although the widget of b is wb.
    QCOMPARE(scene.manager->activeWidget(), scene.wa.data());
}

// The walk climbs through plain widgets but never onto a window: a part
// whose widget is the window itself is found only for events that the window
// receives.
void tst_ActivationFilter::walkStaysBelowWindow()
{
    Scene scene;
    auto *whole = new JournalPart(QStringLiteral("whole"), &scene.journal, scene.shell.get());
    whole->setWidget(scene.window.get());
    // The window belongs to the Scene, so the part must not delete it.
    whole->setAutoDeleteWidget(false);
    scene.manager->addPart(whole, false);

    // The parent of free is the window, so the walk ends at free without finding a part, and b
    // stays active.
    QTest::mousePress(scene.free, Qt::LeftButton);
    QTest::mouseRelease(scene.free, Qt::LeftButton);
    QCOMPARE(scene.manager->activePart(), scene.b.data());

    // The point lies below and to the right of the child widgets: free, the lowest, ends at y 270
    // and x 130. The window itself receives this click.
    QTest::mouseClick(scene.window.get(), Qt::LeftButton, {}, QPoint(250, 280));
    QCOMPARE(scene.manager->activePart(), whole);
    QCOMPARE(scene.manager->activeWidget(), scene.window.get());

    // A sub-window is no window, yet the walk stops below it as well.
    auto *sub = new Pad<>(QStringLiteral("sub"), scene.window.get(), Qt::SubWindow);
    sub->setGeometry(150, 130, 100, 100);
    auto *inner = new Pad<>(QStringLiteral("inner"), sub);
    inner->setGeometry(10, 10, 40, 40);
    sub->show();
    QVERIFY(!sub->isWindow());
    auto *subPart = new JournalPart(QStringLiteral("subPart"), &scene.journal, scene.shell.get());
    subPart->setWidget(sub);
    scene.manager->addPart(subPart, false);
    // The walk looks at inner and stops before sub, so subPart is not found although it is
    // registered. The click on sub itself, further down, does find it.
    QTest::mouseClick(inner, Qt::LeftButton);
    QCOMPARE(scene.manager->activePart(), whole);
    QTest::mouseClick(sub, Qt::LeftButton);
    QCOMPARE(scene.manager->activePart(), subPart);
}

void tst_ActivationFilter::managedWindows()
{
    Scene scene(UnmanagedWindow);
    PartManager &manager = *scene.manager;
    // Reports whether u is active after a click on its widget. The result means something just
    // when u was not active before, which is why b is activated again before the later check.
    const auto pressU = [&] {
        QTest::mouseClick(scene.wu, Qt::LeftButton);
        return manager.activePart() == scene.u.data();
    };

    QVERIFY(!pressU());
    manager.addManagedTopLevelWidget(scene.wu); // not a window
    QVERIFY(!pressU());

    manager.addManagedTopLevelWidget(scene.other.get());
    manager.addManagedTopLevelWidget(scene.other.get()); // kept once
    QVERIFY(pressU());

    // Without this, u would still be active and the next check would fail whatever the removal
    // did.
    manager.setActivePart(scene.b, nullptr);
    // One removal has to be enough after two additions. Had the window been stored twice, it would
    // still be managed and the press would activate u.
    manager.removeManagedTopLevelWidget(scene.other.get());
    QVERIFY(!pressU());

    // The manager's own window, once removed, is ignored too.
    manager.removeManagedTopLevelWidget(scene.window.get());
    QTest::mouseClick(scene.wa, Qt::LeftButton);
    QCOMPARE(manager.activePart(), scene.b.data());

    // A managed window destroyed before the manager: the manager's
    // destructor must not touch it.
    manager.addManagedTopLevelWidget(scene.other.get());
    // The parts go before the window, and the manager has to drop them from its list as they die.
    // The Scene destructor later finds shell and other already null.
    scene.shell.reset();
    scene.other.reset();
    QVERIFY(manager.parts().isEmpty());

    // A manager created for a widget that is not a window manages nothing.
    PartManager childManager(scene.free, nullptr);
    // Parented to the window because shell has been destroyed by now. The local manager is
    // destroyed before the Scene, and so before this part.
    auto *c = new Part(scene.window.get());
    c->setWidget(scene.free);
    childManager.addPart(c, false);
    QTest::mouseClick(scene.free, Qt::LeftButton);
    QVERIFY(!childManager.activePart());
}

void tst_ActivationFilter::nestedParts_data()
{
    QTest::addColumn<bool>("allowNested");
    QTest::addColumn<int>("policy");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("consumed");

    // When nesting is not allowed, the click on waChild skips n and activates the enclosing part a
    // through wa. The policy has no say in that; it just decides whether the click is consumed.
    QTest::newRow("not allowed, Direct") << false << int(PartManager::Direct) << "a" << "wa" << false;
    QTest::newRow("not allowed, TriState") << false << int(PartManager::TriState) << "a" << "wa" << true;
    QTest::newRow("allowed, Direct") << true << int(PartManager::Direct) << "n" << "waChild" << false;
    QTest::newRow("allowed, TriState") << true << int(PartManager::TriState) << "n" << "waChild" << true;
}

void tst_ActivationFilter::nestedParts()
{
    QFETCH(bool, allowNested);
    QFETCH(int, policy);
    QFETCH(QString, part);
    QFETCH(QString, widget);
    QFETCH(bool, consumed);

    Scene scene;
    // Nested in both respects: a is the QObject parent of n, and the widget of n lies inside the
    // widget of a.
    auto *n = new JournalPart(QStringLiteral("n"), &scene.journal, scene.a);
    n->setWidget(scene.waChild);
    scene.manager->addPart(n, false);
    scene.manager->setAllowNestedParts(allowNested);
    scene.manager->setSelectionPolicy(PartManager::SelectionPolicy(policy));

    QTest::mouseClick(scene.waChild, Qt::LeftButton);
    QCOMPARE(nameOf(scene.manager->activePart()), part);
    QCOMPARE(nameOf(scene.manager->activeWidget()), widget);
    // No recorded input on waChild means that the filter consumed the press.
    QCOMPARE(scene.journal.inputsOf(scene.waChild).isEmpty(), consumed);
}

// Activation handlers may move the focus: the nested pass of the filter sees
// the new active part and resets the reason when it activates something.
void tst_ActivationFilter::nestedPass_data()
{
    QTest::addColumn<bool>("focusOtherPart");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("widget");

    // The focus moves to wa while a is already active, so the nested pass changes nothing and the
    // reason of the left press, 100, survives.
    QTest::newRow("handler focuses its own widget")
        << false << QStringList{"changed(a) reason=100"} << "a" << "wa";
    // The press activates a, whose handler focuses wc. The nested pass activates c and announces
    // it with 7, the value of Qt::OtherFocusReason, and resets the reason. The outer pass then
    // makes its own announcement, which names c again, now with 103 instead of 100. There is no
    // announcement for a.
    QTest::newRow("handler focuses another part")
        << true << QStringList{"changed(c) reason=7", "changed(c) reason=103"} << "c" << "wc";
}

void tst_ActivationFilter::nestedPass()
{
    QFETCH(bool, focusOtherPart);
    QFETCH(QStringList, changes);
    QFETCH(QString, part);
    QFETCH(QString, widget);

    Scene scene;
    auto *wc = new Pad<>(QStringLiteral("wc"), scene.window.get());
    wc->setGeometry(150, 40, 100, 40);
    wc->show();
    auto *c = new JournalPart(QStringLiteral("c"), &scene.journal, scene.shell.get());
    c->setWidget(wc);
    scene.manager->addPart(c, false);
    QWidget *focusTarget = focusOtherPart ? static_cast<QWidget *>(wc) : scene.wa.data();
    // Runs while the manager is still activating a, so the focus gain enters the event filter a
    // second time before the first pass has returned.
    scene.a->onActivate = [focusTarget](PartActivateEvent *) { focusTarget->setFocus(Qt::OtherFocusReason); };

    QTest::mousePress(scene.wa, Qt::LeftButton);
    QTest::mouseRelease(scene.wa, Qt::LeftButton);

    QCOMPARE(scene.journal.changes(), changes);
    QCOMPARE(nameOf(scene.manager->activePart()), part);
    QCOMPARE(nameOf(scene.manager->activeWidget()), widget);
    QCOMPARE(QApplication::focusWidget(), focusTarget);
    QCOMPARE(scene.manager->reason(), int(PartManager::NoActivationReason));
}

void tst_ActivationFilter::debugLines_data()
{
    QTest::addColumn<bool>("debugOn");
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("target");
    QTest::addColumn<QStringList>("expected"); // %A stands for part a

    // Logged for a press or double-click whether or not the button matches the mask, but not for a
    // focus gain. The 7 is the mask of a manager whose mask was not set: left 1, right 2 and
    // middle 4.
    const QString mask = QStringLiteral("PartManager::eventFilter button: Qt::LeftButton d->m_activationButtonMask= 7");
    QTest::newRow("off by default") << false << int(PartManager::Direct) << int(LeftPress) << int(PartWidget)
                                    << QStringList{};
    QTest::newRow("Direct press")
        << true << int(PartManager::Direct) << int(LeftPress) << int(PartWidget)
        << QStringList{mask, "Part %A made active because QWidget got event MouseButtonPress"};
    QTest::newRow("TriState press on a child")
        << true << int(PartManager::TriState) << int(LeftPress) << int(PartChild)
        << QStringList{mask, "Part %A (non-selectable) made active because QWidget got event MouseButtonPress"};
    QTest::newRow("TriState double-click")
        << true << int(PartManager::TriState) << int(LeftDoubleClick) << int(PartWidget)
        << QStringList{mask, "PartManager::eventFilter dblclick -> setActivePart %A"};
    // The line says QWidget although a QScrollBar receives the focus: the class named is that of
    // wa, where the walk found the part, not that of the receiver.
    QTest::newRow("TriState scroll bar focus")
        << true << int(PartManager::TriState) << int(CodeFocus) << int(ScrollBar)
        << QStringList{"Part %A (non-selectable) made active because QWidget got event FocusIn"};
    QTest::newRow("press outside any part")
        << true << int(PartManager::Direct) << int(LeftPress) << int(NoPart)
        << QStringList{mask, "No part made active although \"free\" / QWidget got event - loop aborted"};
    // Back is 8, and 8 & 7 is 0, so the filter stops after logging the button and neither the
    // success nor the failure line follows.
    QTest::newRow("press with a button outside the mask")
        << true << int(PartManager::Direct) << int(BackPress) << int(PartWidget)
        << QStringList{"PartManager::eventFilter button: Qt::BackButton d->m_activationButtonMask= 7"};
}

void tst_ActivationFilter::debugLines()
{
    QFETCH(bool, debugOn);
    QFETCH(int, policy);
    QFETCH(int, input);
    QFETCH(int, target);
    QFETCH(QStringList, expected);

    Scene scene(Target(target), isFocusInput(Input(input)));
    scene.manager->setSelectionPolicy(PartManager::SelectionPolicy(policy));
    QWidget *receiver = scene.widget(Target(target));
    {
        // Created after the Scene, so that lines logged while the windows and parts were set up
        // are not captured. The block ends the capture before the Scene is torn down.
        LogCapture log;
        // Debug output is on just while the input is delivered, and is switched off again before
        // the comparisons, so that a failing one cannot leave it on for later rows.
        LogCapture::enableDebug(debugOn);
        scene.perform(Input(input), receiver);
        LogCapture::enableDebug(false);

        QStringList filterLines;
        for (const QString &line : log.debugs()) {
            // Activation logs lines of its own from setActivePart and around the signal. They are
            // dropped here, because the table lists just what the event filter itself writes.
            if (!line.startsWith(QLatin1String("PartManager::setActivePart"))
                && !line.contains(QLatin1String("emitting activePartChanged"))) {
                filterLines.append(line);
            }
        }
        // The text for a part is known just at run time, so the table holds %A and the real text
        // is filled in here.
        const QString partText = debugText(static_cast<const QObject *>(scene.a.data()));
        for (QString &line : expected)
            line.replace(QLatin1String("%A"), partText);
        QCOMPARE(filterLines, expected);
        QCOMPARE(log.warnings(), QStringList());
    }
}

// The class with Q_OBJECT is defined in this source file, not in a header, so the generated moc
// code has to be included after it.
QTEST_MAIN(tst_ActivationFilter)

#include "tst_activationfilter.moc"
