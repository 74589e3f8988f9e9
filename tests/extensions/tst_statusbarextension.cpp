/*
 * Checks how a StatusBarExtension puts a part's widgets into the main window's status bar and
 * takes them out again as GUI activation moves between parts. init() gives each test a fresh
 * window, and a part whose widget sits in its central area lets the extension find the bar.
 * Activation comes from createGUI() or from an event sent straight to the part, and the bar is
 * read back as object names from left to right. Ownership is the second theme: a listed widget
 * dies with the extension, a removed one is left to the caller.
 */
#include <Lintra/guiactivateevent.h>
#include <Lintra/mainwindow.h>
#include <Lintra/readonlypart.h>
#include <Lintra/statusbarextension.h>

#include "logcapture.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QStatusBar>

#include <algorithm>

using namespace Lintra;

namespace {

class Window : public MainWindow
{
    Q_OBJECT
public:
    // The window can be shown, so that isVisible() holds for its children, without appearing on
    // the desktop. visibleInBar() depends on that: in a window never shown it would return an
    // empty list.
    Window() { setAttribute(Qt::WA_DontShowOnScreen); }
    using MainWindow::createGUI;
};

// A part whose widget sits in the window's central area.
struct HostedPart {
    HostedPart(QWidget *area, const QString &name)
        : part(new ReadOnlyPart)
    {
        // The view is created inside the area, so the extension can reach the window's status bar
        // through the part's widget. The area needs its layout by now; init() sets one.
        auto *view = new QLabel(name, area);
        area->layout()->addWidget(view);
        part->setWidget(view);
        part->setObjectName(name);
        extension = new StatusBarExtension(part);
    }
    // removeItems() deletes the part itself; the QPointer is null by then and this delete does
    // nothing.
    ~HostedPart() { delete part.data(); }

    QLabel *add(const QString &name, bool permanent = false)
    {
        auto *label = new QLabel(name);
        label->setObjectName(name);
        extension->addStatusBarItem(label, 0, permanent);
        return label;
    }

    QPointer<ReadOnlyPart> part;
    StatusBarExtension *extension;
};

// The names of the status bar's visible widgets, left to right.
QStringList visibleInBar(QStatusBar *bar)
{
    // Adding or removing a widget only schedules a new layout, so the x positions used for sorting
    // may be stale until the layout is activated.
    bar->layout()->activate();
    QList<QWidget *> widgets;
    for (QWidget *w : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isVisible() && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            widgets.append(w);
    }
    std::sort(widgets.begin(), widgets.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
    QStringList names;
    for (QWidget *w : widgets)
        names.append(w->objectName());
    return names;
}

void sendGuiActivation(QObject *part, bool activated)
{
    GUIActivateEvent event(activated);
    QCoreApplication::sendEvent(part, &event);
}

} // namespace

class tst_StatusBarExtension : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void followsCreateGUI();
    void addedWhileInactiveWaitsForActivation();
    void lookupAndSetStatusBar();
    void noStatusBarChangesNothing();
    void removeItems();
    void destructionDeletesListedWidgetsLater();
    void statusBarDestroyedFirst();

private:
    Window *m_window = nullptr;
    QWidget *m_area = nullptr;
};

void tst_StatusBarExtension::init()
{
    m_window = new Window;
    m_area = new QWidget;
    new QHBoxLayout(m_area);
    // The window takes ownership of the area, so deleting m_window in cleanup() deletes the area
    // too. Both are made anew for the next test.
    m_window->setCentralWidget(m_area);
    m_window->statusBar(); // created before the window is shown, as a shell does
    m_window->resize(900, 500);
    m_window->show();
}

void tst_StatusBarExtension::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

void tst_StatusBarExtension::followsCreateGUI()
{
    QStatusBar *bar = m_window->statusBar();
    auto *shellLabel = new QLabel(QStringLiteral("shell"));
    shellLabel->setObjectName(QStringLiteral("shell"));

    HostedPart a(m_area, QStringLiteral("a"));
    HostedPart b(m_area, QStringLiteral("b"));
    m_window->createGUI(a.part);
    // Placed at once: the part's widget is in a main window and its GUI is active.
    QLabel *a1 = a.add(QStringLiteral("a1"));
    QLabel *a2 = a.add(QStringLiteral("a2"), true);
    QLabel *a3 = a.add(QStringLiteral("a3"));
    QCOMPARE(a1->parentWidget(), bar);
    QCOMPARE(visibleInBar(bar), (QStringList{"a1", "a3", "a2"})); // permanent ones on the right

    m_window->createGUI(b.part);
    QCOMPARE(visibleInBar(bar), QStringList());
    // isHidden() looks at the widget's own state, not at its parents, so this checks more than
    // being invisible.
    for (QLabel *label : {a1, a2, a3})
        QVERIFY(label->isHidden());
    b.add(QStringLiteral("b1"));
    bar->addWidget(shellLabel);
    QCOMPARE(visibleInBar(bar), (QStringList{"b1", "shell"}));

    // Back to a: its widgets return in the order of addition, behind what is there now.
    m_window->createGUI(a.part);
    QCOMPARE(visibleInBar(bar), (QStringList{"shell", "a1", "a3", "a2"}));

    m_window->createGUI(nullptr);
    QCOMPARE(visibleInBar(bar), QStringList{"shell"});
}

void tst_StatusBarExtension::addedWhileInactiveWaitsForActivation()
{
    QStatusBar *bar = m_window->statusBar();
    HostedPart a(m_area, QStringLiteral("a"));
    // An extension that has had no activation event places widgets at once, as
    // noStatusBarChangesNothing() shows. Switching a on and off again brings it into the inactive
    // state this test needs.
    m_window->createGUI(a.part);
    m_window->createGUI(nullptr);
    QLabel *late = a.add(QStringLiteral("late"));
    QVERIFY(!late->isVisible());
    QVERIFY(late->parentWidget() != bar);
    QCOMPARE(visibleInBar(bar), QStringList());
    m_window->createGUI(a.part);
    QCOMPARE(visibleInBar(bar), QStringList{"late"});
}

void tst_StatusBarExtension::lookupAndSetStatusBar()
{
    auto *part = new ReadOnlyPart;
    auto *ext = new StatusBarExtension(part);
    QCOMPARE(StatusBarExtension::childObject(part), ext);
    QCOMPARE(ext->statusBar(), nullptr); // no widget

    auto *loose = new QLabel;
    part->setWidget(loose);
    QCOMPARE(ext->statusBar(), nullptr); // not in a main window
    loose->setParent(m_area);
    QCOMPARE(ext->statusBar(), m_window->statusBar()); // tried again, then kept

    QStatusBar other;
    ext->setStatusBar(&other);
    QCOMPARE(ext->statusBar(), &other);
    ext->setStatusBar(nullptr);
    QCOMPARE(ext->statusBar(), m_window->statusBar());

    // A plain Part works too, and only direct children are found.
    Part plain;
    // holder is declared after plain and so destroyed first, taking nested with it and leaving
    // plain's child list in time. In the other order plain would delete an object that lives on
    // the stack.
    QObject holder(&plain);
    auto *nested = new StatusBarExtension(&plain);
    nested->setParent(&holder);
    QCOMPARE(StatusBarExtension::childObject(&plain), nullptr);
    QCOMPARE(StatusBarExtension::childObject(nullptr), nullptr);
    delete part;
}

void tst_StatusBarExtension::noStatusBarChangesNothing()
{
    auto *part = new ReadOnlyPart;
    auto *view = new QLabel;
    part->setWidget(view);
    auto *ext = new StatusBarExtension(part);
    QLabel *early = new QLabel;
    ext->addStatusBarItem(early, 0, false);
    QVERIFY(early->parentWidget() == nullptr);

    // Without a bar the deactivation is ignored altogether, so the part still counts as active.
    sendGuiActivation(part, false);
    view->setParent(m_area);
    QLabel *later = new QLabel;
    later->setObjectName(QStringLiteral("later"));
    ext->addStatusBarItem(later, 0, false);
    QCOMPARE(later->parentWidget(), m_window->statusBar());
    QVERIFY(later->isVisible());
    QVERIFY(!early->isVisible()); // recorded earlier, shown at the next activation
    sendGuiActivation(part, true);
    QCOMPARE(early->parentWidget(), m_window->statusBar());
    delete part;
}

void tst_StatusBarExtension::removeItems()
{
    QStatusBar *bar = m_window->statusBar();
    HostedPart a(m_area, QStringLiteral("a"));
    QLabel *twice = a.add(QStringLiteral("twice"));
    QLabel *other = a.add(QStringLiteral("other"));
    // The list now reads twice, other, twice: one widget may have several entries. Removal takes
    // out one entry per call, so the calls below leave other, twice and then other alone; the
    // third call for twice finds nothing and warns.
    a.extension->addStatusBarItem(twice, 0, false);

    a.extension->removeStatusBarItem(twice);
    QVERIFY(twice->isHidden());
    QCOMPARE(visibleInBar(bar), QStringList{"other"});
    // The second entry is still listed: activation shows it again.
    sendGuiActivation(a.part, false);
    sendGuiActivation(a.part, true);
    QCOMPARE(visibleInBar(bar), (QStringList{"other", "twice"}));
    a.extension->removeStatusBarItem(twice);

    LogCapture log;
    a.extension->removeStatusBarItem(twice);
    QString expected;
    QDebug(&expected) << "StatusBarExtension::removeStatusBarItem. Widget not found :" << static_cast<QWidget *>(twice);
    QCOMPARE(log.warnings(), QStringList{expected.trimmed()});

    // Null stands for the first item whose widget is gone.
    log.clear();
    // With other alive there is no entry whose widget is gone, hence the warning. Deleting other
    // leaves its entry behind without a widget: the next null call removes that silently, and the
    // one after finds nothing again.
    a.extension->removeStatusBarItem(nullptr);
    QCOMPARE(log.warnings().size(), 1);
    delete other;
    log.clear();
    a.extension->removeStatusBarItem(nullptr);
    QVERIFY(log.warnings().isEmpty());
    a.extension->removeStatusBarItem(nullptr);
    QCOMPARE(log.warnings().size(), 1);

    // A removed widget belongs to the caller again.
    delete a.part;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(twice);
    delete twice;
}

void tst_StatusBarExtension::destructionDeletesListedWidgetsLater()
{
    QStatusBar *bar = m_window->statusBar();
    HostedPart a(m_area, QStringLiteral("a"));
    QPointer<QLabel> shown = a.add(QStringLiteral("shown"));
    QPointer<QLabel> removed = a.add(QStringLiteral("removed"));
    a.extension->removeStatusBarItem(removed);
    m_window->createGUI(a.part);
    m_window->createGUI(nullptr);
    QPointer<QLabel> neverShown = a.add(QStringLiteral("neverShown"));
    m_window->createGUI(a.part);
    m_window->createGUI(nullptr);

    m_window->createGUI(a.part);
    QCOMPARE(visibleInBar(bar), (QStringList{"shown", "neverShown"}));
    // The extension is deleted on its own while active, with its part still alive. HostedPart's
    // destructor uses only the part, so the stale extension pointer is not followed.
    delete a.extension;
    // Taken out at once, deleted through the event loop.
    QCOMPARE(visibleInBar(bar), QStringList());
    QVERIFY(shown);
    QVERIFY(neverShown);
    // Runs the pending deferred deletions without an event loop. removed survives since its entry
    // was taken off the list, so the test deletes it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!shown);
    QVERIFY(!neverShown);
    QVERIFY(removed);
    delete removed.data();
}

void tst_StatusBarExtension::statusBarDestroyedFirst()
{
    auto *part = new ReadOnlyPart;
    auto *ext = new StatusBarExtension(part);
    auto *ownBar = new QStatusBar;
    // The part has no widget, so setting a bar explicitly is the one way to get one here, and once
    // that bar is deleted statusBar() has nothing to fall back on.
    ext->setStatusBar(ownBar);
    QPointer<QLabel> label = new QLabel;
    ext->addStatusBarItem(label, 1, true);
    QCOMPARE(label->parentWidget(), ownBar);
    label->setParent(nullptr); // survives the bar
    delete ownBar;

    QCOMPARE(ext->statusBar(), nullptr);
    // Removing and adding must work on the list alone, with no bar. Adding lists the label again,
    // which is why deleting the part ends up deleting it.
    ext->removeStatusBarItem(label);
    ext->addStatusBarItem(label, 0, false);
    delete part; // the destructor must not touch the gone bar
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!label);
}

QTEST_MAIN(tst_StatusBarExtension)
#include "tst_statusbarextension.moc"
