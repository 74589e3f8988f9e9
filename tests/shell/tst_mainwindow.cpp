/*
 * Drives a main window that merges its own menus and toolbars with those of one active part at a
 * time. Test parts and a test window append their activation events to one shared log, and the
 * tests compare that log and text dumps of the window with expected lists. The GUI descriptions
 * are written to a new temporary directory before each test, and the XDG variables point there, so
 * saved edits do not reach the next test. The later tests cover toolbar edits, hidden toolbars and
 * the order in which window, part and manager are destroyed.
 */
#include "guitesthelpers.h"

#include <Lintra/guiactivateevent.h>
#include <Lintra/mainwindow.h>
#include <Lintra/part.h>
#include <Lintra/partactivateevent.h>
#include <Lintra/partmanager.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/guifactory.h>
#include <LintraHost/helpmenu.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMetaMethod>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>

#include <memory>

using namespace Lintra;

namespace {

// Shared by the parts and the window, so one list shows the relative order of their events. init()
// empties it, and tests clear it again before the step they examine.
QStringList g_log;

// A client has a factory while its GUI is merged, so a null factory reads as "out".
QString mergedState(GuiClient *client)
{
    return client->factory() ? QStringLiteral("merged") : QStringLiteral("out");
}

// Records its GUI activation events and whether its GUI was merged then.
class RecordingPart : public Part
{
    Q_OBJECT
public:
    RecordingPart(const QString &name, const QStringList &actions, const QString &xmlFile)
    {
        // The title is made from the last letter of the name: "parta" becomes "Part A". The
        // toolbar editor test looks for that text.
        setComponentName(name, QStringLiteral("Part ") + name.right(1).toUpper());
        // As parts do: the actions are children of the part.
        for (const QString &action : actions)
            actionCollection()->addAction(action, new QAction(action, this));
        setXMLFile(xmlFile);
    }
    // Emitting the part's own signals from public methods lets a test play a part that reports a
    // caption or a status text.
    void caption(const QString &text) { Q_EMIT setWindowCaption(text); }
    void status(const QString &text) { Q_EMIT setStatusBarText(text); }
    // When set, the part emits a status text in the middle of its deactivation, which during
    // window destruction reaches a window that is being torn down.
    bool statusWhenDeactivated = false;

protected:
    void partActivateEvent(PartActivateEvent *event) override
    {
        if (statusWhenDeactivated && !event->activated())
            status(QStringLiteral("bye"));
    }
    void guiActivateEvent(GUIActivateEvent *event) override
    {
        // An entry reads like "parta:on merged". The state is taken at the moment of the event,
        // which is how the tests tell whether the event comes before or after merging.
        g_log << QStringLiteral("%1:%2 %3").arg(componentName(), event->activated() ? QStringLiteral("on") : QStringLiteral("off"),
                                                mergedState(this));
    }
};

// Opens protected members of the main window to the tests, counts caption and status calls, and
// logs shell activation before passing the work on to the base class.
class Window : public MainWindow
{
    Q_OBJECT
public:
    Window()
    {
        // The shell's description file name follows from this component name: without an explicit
        // file the window reads lintrashellui.rc.
        setComponentName(QStringLiteral("lintrashell"), QStringLiteral("Lintra Shell"));
        for (const char *name : {"file_open", "file_quit", "window_new"})
            actionCollection()->addAction(QLatin1String(name), new QAction(QLatin1String(name), this));
    }
    using MainWindow::createGUI;
    using MainWindow::saveNewToolbarConfig;
    using MainWindow::setCaption;
    using MainWindow::setWindowTitleHandling;
    // Counters rather than flags, because a signal connected twice would show the right text but
    // count 2.
    int captions = 0;
    int statuses = 0;

    void createShellGUI(bool create) override
    {
        // Logged before the base call, so this entry precedes the events which that call sends.
        g_log << QStringLiteral("createShellGUI(%1)").arg(create ? QStringLiteral("true") : QStringLiteral("false"));
        MainWindow::createShellGUI(create);
    }

    void setCaption(const QString &caption) override
    {
        ++captions;
        MainWindow::setCaption(caption);
    }

protected:
    void slotSetStatusBarText(const QString &text) override
    {
        ++statuses;
        MainWindow::slotSetStatusBarText(text);
    }
    void customEvent(QEvent *event) override
    {
        // The state is read before the base class handles the event. A shell being switched on
        // logs "out", one being switched off logs "merged".
        if (GUIActivateEvent::test(event))
            g_log << QStringLiteral("shell:%1 %2").arg(static_cast<GUIActivateEvent *>(event)->activated() ? QStringLiteral("on")
                                                                                                           : QStringLiteral("off"),
                                                      mergedState(this));
        MainWindow::customEvent(event);
    }
};

// The two file actions carry merge groups. They let a part place its own action between them
// instead of after the whole menu.
const char shellXml[] = R"(<gui name="lintrashell" version="1">
 <MenuBar>
  <Menu name="file"><Action name="file_open" group="open_merge"/><Action name="file_quit" group="quit_merge"/></Menu>
  <Menu name="window"><text>&amp;Window</text><Action name="window_new"/></Menu>
 </MenuBar>
 <ToolBar name="mainToolBar"><Action name="file_open"/></ToolBar>
</gui>)";

// Covers three ways to merge: an action put into the shell's file menu by group, new menus, and a
// toolbar of the part's own.
const char partAXml[] = R"(<gui name="parta" version="1">
 <MenuBar>
  <Menu name="file"><Action name="a_save" group="save_merge"/></Menu>
  <Menu name="view"><Action name="a_zoom"/></Menu>
  <Menu name="a_image"><text>&amp;Image</text><Action name="a_rotate"/><Action name="a_flip"/></Menu>
 </MenuBar>
 <ToolBar name="a_bar"><text>Image Toolbar</text><Action name="a_rotate"/><Action name="a_zoom"/></ToolBar>
</gui>)";

// Unlike the first part, this one adds its action to the shell's mainToolBar, so taking the part
// out must leave that toolbar in place with file_open alone.
const char partBXml[] = R"(<gui name="partb" version="1">
 <MenuBar>
  <Menu name="edit"><Action name="b_find"/></Menu>
  <Menu name="go"><Action name="b_back"/></Menu>
 </MenuBar>
 <ToolBar name="mainToolBar"><Action name="b_back"/></ToolBar>
</gui>)";

// The Help menu that the standard description and the help menu give every
// window, in the standard description's order.
const char helpMenu[] = R"(  menu help &Help
    help_contents
    help_whats_this
    help_report_bug
    switch_application_language
    help_homepage
    help_about_app
    help_about_lintra)";

// The lines of an expected dump; "@HELP@" stands for the Help menu.
QStringList lines(const char *text)
{
    // The placeholder is expanded before the split, so the help text turns into separate lines
    // that compare one to one with a dump.
    return QString::fromUtf8(text)
        .replace(QLatin1String("@HELP@"), QLatin1String(helpMenu))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const char shellOnly[] = R"(menubar
  menu file &File
    file_open
    file_quit
  menu window &Window
    window_new
@HELP@
toolbar mainToolBar
  file_open)";

// The group of a_save puts it between file_open and file_quit. The view menu lands before the
// window menu, while a_image comes after it and before help.
const char withA[] = R"(menubar
  menu file &File
    file_open
    a_save
    file_quit
  menu view &View
    a_zoom
  menu window &Window
    window_new
  menu a_image &Image
    a_rotate
    a_flip
@HELP@
toolbar mainToolBar
  file_open
toolbar a_bar
  a_rotate
  a_zoom)";

// Edit and go take their places between file and window, and b_back follows the shell's own
// toolbar action.
const char withB[] = R"(menubar
  menu file &File
    file_open
    file_quit
  menu edit &Edit
    b_find
  menu go &Go
    b_back
  menu window &Window
    window_new
@HELP@
toolbar mainToolBar
  file_open
  b_back)";

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void metaObjectData();
    void firstCreateGUIWithoutPart();
    void eventOrder();
    void shellGUITakenOutAndBack();
    void captionAndStatus();
    void destroyedPartIsForgotten();
    void xmlFileRule();
    void helpMenu_data();
    void helpMenu();
    void switchingPartsChangesOnlyTheirItems();
    void saveNewToolbarConfigWithoutPart();
    void toolBarEditSurvivesRestart();
    void hiddenPartToolBarStaysHidden();
    void destroyingTheWindow_data();
    void destroyingTheWindow();

private:
    // The caller owns the part, which has no QObject parent yet. The description file it names is
    // written by init(), so the part must be made after that.
    std::unique_ptr<RecordingPart> makeA() const
    {
        return std::make_unique<RecordingPart>(QStringLiteral("parta"),
                                               QStringList{QStringLiteral("a_save"), QStringLiteral("a_zoom"),
                                                           QStringLiteral("a_rotate"), QStringLiteral("a_flip")},
                                               m_dir->filePath(QStringLiteral("parta.rc")));
    }
    std::unique_ptr<RecordingPart> makeB() const
    {
        return std::make_unique<RecordingPart>(QStringLiteral("partb"),
                                               QStringList{QStringLiteral("b_find"), QStringLiteral("b_back")},
                                               m_dir->filePath(QStringLiteral("partb.rc")));
    }
    void write(const QString &path, const char *content);
    // Replaced in init(), which deletes the previous directory along with anything a test saved in
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_MainWindow::initTestCase()
{
    // The display name is appended to window captions, and captionAndStatus() compares the full
    // title.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Lintra Shell"));
}

void tst_MainWindow::write(const QString &path, const char *content)
{
    // The shell's description lies two folders deep, and QFile does not create missing folders
    // itself.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

void tst_MainWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Data, system data and configuration get separate folders, so a file the window saves is kept
    // apart from the shell description that it reads.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir->filePath(QStringLiteral("sys"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("config"))));
    write(m_dir->filePath(QStringLiteral("sys/lintrashell/lintrashellui.rc")), shellXml);
    write(m_dir->filePath(QStringLiteral("parta.rc")), partAXml);
    write(m_dir->filePath(QStringLiteral("partb.rc")), partBXml);
    g_log.clear();
}

void tst_MainWindow::metaObjectData()
{
    Window w;
    const QMetaObject &mo = MainWindow::staticMetaObject;
    QCOMPARE(QByteArray(mo.className()), QByteArray("Lintra::MainWindow"));
    QCOMPARE(QByteArray(mo.superClass()->className()), QByteArray("GuiWindow"));
    // A count equal to the offset means that the class adds nothing of its own to what it
    // inherits.
    QCOMPARE(mo.propertyCount(), mo.propertyOffset());
    QCOMPARE(mo.enumeratorCount(), mo.enumeratorOffset());
    QStringList methods;
    // Starting at the offset leaves out inherited methods. The list below fixes the order, the
    // signature and the access of the class's own slots.
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        QCOMPARE(m.methodType(), QMetaMethod::Slot);
        methods << QString::fromLatin1(m.methodSignature())
                + (m.access() == QMetaMethod::Public ? QStringLiteral(" public") : QStringLiteral(" protected"));
    }
    QCOMPARE(methods, (QStringList{QStringLiteral("configureToolbars() public"),
                                   QStringLiteral("createGUI(Lintra::Part*) protected"),
                                   QStringLiteral("setWindowTitleHandling(bool) protected"),
                                   QStringLiteral("slotSetStatusBarText(QString) protected"),
                                   QStringLiteral("saveNewToolbarConfig() protected")}));
    QObject *object = &w;
    // The cast by name returns a void pointer that must already be adjusted to the PartBase
    // subobject. With several base classes its address can differ from that of the QObject, hence
    // the comparison with the compiler's own cast.
    auto *base = static_cast<PartBase *>(object->qt_metacast("PartBase"));
    QCOMPARE(base, static_cast<PartBase *>(&w));
    QCOMPARE(base->partObject(), object);
    QCOMPARE(static_cast<GuiClient *>(base), static_cast<GuiClient *>(&w));
    QCOMPARE(w.guiFactory()->clients(), QList<GuiClient *>());
}

void tst_MainWindow::firstCreateGUIWithoutPart()
{
    Window w;
    // The menu bar does not exist until a GUI is created.
    QVERIFY(!w.menuWidget());
    w.createGUI(nullptr);
    // The shell hears of its activation before it is merged, unlike a part, which hears of it
    // afterwards.
    QCOMPARE(g_log, (QStringList{QStringLiteral("createShellGUI(true)"), QStringLiteral("shell:on out")}));
    QCOMPARE(w.guiFactory()->clients(), QList<GuiClient *>{&w});
    QCOMPARE(GuiDump::visible(GuiDump::window(&w)), lines(shellOnly));
}

void tst_MainWindow::eventOrder()
{
    Window w;
    auto a = makeA();
    auto b = makeB();
    w.createGUI(a.get());
    // The shell is built and activated first, so a part finds the shell's menus in place when it
    // is merged.
    QCOMPARE(g_log, (QStringList{QStringLiteral("createShellGUI(true)"), QStringLiteral("shell:on out"),
                                 QStringLiteral("parta:on merged")}));
    g_log.clear();
    w.createGUI(b.get());
    // The old part hears of it while its GUI is still in the window.
    QCOMPARE(g_log, (QStringList{QStringLiteral("parta:off merged"), QStringLiteral("partb:on merged")}));
    g_log.clear();
    // Passing the part that is already active is not skipped: it is taken out and merged again,
    // with both events.
    w.createGUI(b.get());
    QCOMPARE(g_log, (QStringList{QStringLiteral("partb:off merged"), QStringLiteral("partb:on merged")}));
    QCOMPARE(w.guiFactory()->clients(), (QList<GuiClient *>{&w, b.get()}));
    g_log.clear();
    w.createGUI(nullptr);
    // A null part removes the current one and leaves the shell alone, so no shell event appears in
    // the log.
    QCOMPARE(g_log, QStringList{QStringLiteral("partb:off merged")});
    QCOMPARE(w.guiFactory()->clients(), QList<GuiClient *>{&w});
    QCOMPARE(b->factory(), nullptr);
}

void tst_MainWindow::shellGUITakenOutAndBack()
{
    // A window that has shown just the second part provides the reference dump for the rebuilt
    // window further down.
    Window fresh;
    auto b = makeB();
    fresh.createGUI(b.get());
    const QStringList expected = GuiDump::window(&fresh);
    // Takes the part out of this window, because the same part is merged into the other window
    // below.
    fresh.createGUI(nullptr);

    Window w;
    auto a = makeA();
    w.createGUI(a.get());
    g_log.clear();
    w.createShellGUI(false);
    QCOMPARE(g_log, (QStringList{QStringLiteral("createShellGUI(false)"), QStringLiteral("shell:off merged")}));
    // Removing the shell leaves the part merged, so the part is the sole client for the moment.
    QCOMPARE(w.guiFactory()->clients(), QList<GuiClient *>{a.get()});
    g_log.clear();
    w.createGUI(b.get());
    // createGUI() brings a missing shell back by itself. The old part leaves first, then the shell
    // returns, and the new part comes last.
    QCOMPARE(g_log, (QStringList{QStringLiteral("parta:off merged"), QStringLiteral("createShellGUI(true)"),
                                 QStringLiteral("shell:on out"), QStringLiteral("partb:on merged")}));
    // Compares the unfiltered dumps, so hidden entries and the order have to agree as well.
    QCOMPARE(GuiDump::window(&w), expected);
}

void tst_MainWindow::captionAndStatus()
{
    Window w;
    auto a = makeA();
    auto b = makeB();
    w.createGUI(a.get());
    // Merging the same part a second time must not double its connections. The counters below
    // would read 2 if it did.
    w.createGUI(a.get());
    a->caption(QStringLiteral("a.png"));
    a->status(QStringLiteral("zoom 100%"));
    QCOMPARE(w.windowTitle(), QStringLiteral("a.png \u2013 Lintra Shell"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("zoom 100%"));
    QCOMPARE(w.captions, 1);
    QCOMPARE(w.statuses, 1);

    w.createGUI(b.get());
    // The part is alive but no longer merged, so what it emits must leave the title and the status
    // bar unchanged.
    a->caption(QStringLiteral("stale"));
    a->status(QStringLiteral("stale"));
    QCOMPARE(w.windowTitle(), QStringLiteral("a.png \u2013 Lintra Shell"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("zoom 100%"));
    b->status(QStringLiteral("found 3"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("found 3"));

    // Only parts merged from now on lose their caption connection.
    w.setWindowTitleHandling(false);
    // This part was merged before the handling was switched off, so its caption still arrives.
    b->caption(QStringLiteral("b.txt"));
    QCOMPARE(w.windowTitle(), QStringLiteral("b.txt \u2013 Lintra Shell"));
    w.createGUI(a.get());
    // Merged after the switch, this part no longer sets the title, while its status text still
    // gets through.
    a->caption(QStringLiteral("a2.png"));
    a->status(QStringLiteral("rotated"));
    QCOMPARE(w.windowTitle(), QStringLiteral("b.txt \u2013 Lintra Shell"));
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("rotated"));
    b->caption(QStringLiteral("stale"));
    QCOMPARE(w.windowTitle(), QStringLiteral("b.txt \u2013 Lintra Shell"));
}

void tst_MainWindow::destroyedPartIsForgotten()
{
    Window w;
    auto a = makeA();
    auto b = makeB();
    w.createGUI(a.get());
    const GuiDump::Counts countsA = GuiDump::count(&w);
    // Deletes the part while it is merged. The window must drop it from the factory's clients
    // without a call to createGUI().
    a.reset();
    QCOMPARE(w.guiFactory()->clients(), QList<GuiClient *>{&w});
    g_log.clear();
    w.createGUI(b.get());
    // No "parta:off" entry appears, since the old part no longer exists when the next one is
    // merged.
    QCOMPARE(g_log, QStringList{QStringLiteral("partb:on merged")});
    QCOMPARE(GuiDump::visible(GuiDump::window(&w)), lines(withB));

    // After 1,000 switches nothing is left over.
    a = makeA();
    w.createGUI(a.get());
    QCOMPARE(GuiDump::count(&w), countsA);
    // Even steps merge the second part and odd steps the first. The last step is 999, so the loop
    // ends with the first part and its counts can be compared with those from the start.
    for (int i = 0; i < 1000; ++i)
        w.createGUI(i % 2 ? a.get() : b.get());
    QCOMPARE(GuiDump::count(&w), countsA);
    QCOMPARE(GuiDump::visible(GuiDump::window(&w)), lines(withA));
}

void tst_MainWindow::xmlFileRule()
{
    {
        Window w;
        w.createGUI(nullptr);
        // No file was set, so the name is derived from the component name "lintrashell".
        QCOMPARE(w.xmlFile(), QStringLiteral("lintrashellui.rc"));
        QVERIFY(w.guiFactory()->container(QStringLiteral("window"), &w));
        QVERIFY(w.guiFactory()->container(QStringLiteral("file"), &w));
    }
    const QString other = m_dir->filePath(QStringLiteral("other.rc"));
    write(other, "<gui><MenuBar><Menu name=\"tools\"><Action name=\"window_new\"/></Menu></MenuBar></gui>");
    Window w;
    // A file set before the first createGUI() is kept. The window menu must then be missing,
    // because it is described in the default file and not in this one.
    w.setXMLFile(other, false, false);
    w.createGUI(nullptr);
    QCOMPARE(w.xmlFile(), other);
    QVERIFY(!w.guiFactory()->container(QStringLiteral("window"), &w));
    auto *tools = qobject_cast<QMenu *>(w.guiFactory()->container(QStringLiteral("tools"), &w));
    QVERIFY(tools);
    QVERIFY(tools->menuAction()->isVisible());
    // Built again from the same files.
    w.createShellGUI(false);
    // With the shell taken out, this builds it again, and the file chosen above must still be in
    // force.
    w.createGUI(nullptr);
    QCOMPARE(w.xmlFile(), other);
    QVERIFY(w.guiFactory()->container(QStringLiteral("tools"), &w));
}

void tst_MainWindow::helpMenu_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

void tst_MainWindow::helpMenu()
{
    QFETCH(bool, enabled);
    Window w;
    const QStringList shellActions{QStringLiteral("file_open"), QStringLiteral("file_quit"), QStringLiteral("window_new")};
    // Set ahead of the first build, so the choice is known when the shell GUI is created.
    w.setHelpMenuEnabled(enabled);
    w.createGUI(nullptr);
    // Taking the shell out and back must not produce a second HelpMenu object or a second set of
    // its actions.
    w.createShellGUI(false);
    w.createShellGUI(true);
    QCOMPARE(int(w.findChildren<HelpMenu *>().size()), enabled ? 1 : 0);
    QStringList names;
    const QList<QAction *> actions = w.actionCollection()->actions();
    for (QAction *a : actions)
        names << a->objectName();
    const QStringList help{QStringLiteral("help_contents"), QStringLiteral("help_whats_this"),
                           QStringLiteral("help_report_bug"), QStringLiteral("switch_application_language"),
                           QStringLiteral("help_about_app"), QStringLiteral("help_about_lintra"),
                           QStringLiteral("help_homepage")};
    // This is the order in the action collection, not in the menu: help_homepage comes last here
    // but stands before help_about_app in the menu.
    QCOMPARE(names, enabled ? shellActions + help : shellActions);
    auto *menu = qobject_cast<QMenu *>(w.guiFactory()->container(QStringLiteral("help"), &w));
    QVERIFY(menu);
    // With the help menu disabled the container still exists, but it stays hidden.
    QCOMPARE(menu->menuAction()->isVisible(), enabled);
}

void tst_MainWindow::switchingPartsChangesOnlyTheirItems()
{
    Window w;
    auto a = makeA();
    auto b = makeB();
    w.createGUI(nullptr);
    // The unfiltered dump is kept as the baseline, so that the final comparison also notices
    // hidden leftovers of a part.
    const QStringList shell = GuiDump::window(&w);
    QCOMPARE(GuiDump::visible(shell), lines(shellOnly));
    w.createGUI(a.get());
    const QStringList dumpA = GuiDump::window(&w);
    QCOMPARE(GuiDump::visible(dumpA), lines(withA));
    w.createGUI(b.get());
    QCOMPARE(GuiDump::visible(GuiDump::window(&w)), lines(withB));
    w.createGUI(a.get());
    // Going from the first part to the second and back must reproduce the same window in full, not
    // just its visible items.
    QCOMPARE(GuiDump::window(&w), dumpA);
    w.createGUI(nullptr);
    QCOMPARE(GuiDump::window(&w), shell);
}

void tst_MainWindow::saveNewToolbarConfigWithoutPart()
{
    ConfigGroup defaults(SharedConfig::openConfig(), QString());
    // Synced to the configuration file before the window exists, so the setting is there when the
    // window reads its settings.
    defaults.writeEntry(QStringLiteral("StatusBar"), QStringLiteral("Disabled"));
    QVERIFY(defaults.sync());
    Window w;
    w.statusBar()->showMessage(QStringLiteral("ready"));
    // The window is not shown in this test, so isVisible() would be false in any case. isHidden()
    // tells whether the bar itself was hidden.
    QVERIFY(!w.statusBar()->isHidden());
    // No GUI has been created yet. The call has to cope with that: it builds the shell without a
    // part and applies the stored status bar setting.
    w.saveNewToolbarConfig();
    QCOMPARE(g_log, (QStringList{QStringLiteral("createShellGUI(true)"), QStringLiteral("shell:on out")}));
    QVERIFY(w.statusBar()->isHidden());
    QCOMPARE(w.guiFactory()->clients(), QList<GuiClient *>{&w});
}

void tst_MainWindow::toolBarEditSurvivesRestart()
{
    {
        // The block destroys the first window and its part before the second pair is made, which
        // stands in for a restart of the program.
        Window w;
        auto a = makeA();
        w.createGUI(a.get());
        g_log.clear();
        w.configureToolbars();
        // The editor can be looked up right after the call, so configureToolbars() opens it
        // without waiting for it to be closed.
        auto *editor = w.findChild<QDialog *>(QStringLiteral("toolBarEditor"));
        QVERIFY(editor);
        auto *combo = editor->findChild<QComboBox *>(QStringLiteral("toolBarCombo"));
        auto *available = editor->findChild<QListWidget *>(QStringLiteral("availableList"));
        auto *current = editor->findChild<QListWidget *>(QStringLiteral("currentList"));
        // The entry joins the toolbar's title with the title of the part that owns it, which tells
        // apart toolbars of different clients.
        const int index = combo->findText(QStringLiteral("Image Toolbar <Part A>"));
        QVERIFY(index >= 0);
        combo->setCurrentIndex(index);
        QCOMPARE(current->count(), 2);
        // Row 0 is a_rotate. Removing it leaves a_zoom, and adding a_flip then gives the list
        // a_zoom, a_flip that is expected below.
        current->setCurrentRow(0);
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("removeButton")), Qt::LeftButton);
        // The lookup yields null when nothing matches, and the check after it stops the test
        // before the add button is clicked.
        available->setCurrentItem(available->findItems(QStringLiteral("a_flip"), Qt::MatchExactly).value(0));
        QVERIFY(available->currentItem());
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("addButton")), Qt::LeftButton);
        auto *box = editor->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);

        QStringList items;
        GuiDump::actions(w.toolBar(QStringLiteral("a_bar")), QString(), items);
        QCOMPARE(items, (QStringList{QStringLiteral("a_zoom"), QStringLiteral("a_flip")}));
        // saveNewToolbarConfig merged the part again.
        QCOMPARE(g_log, (QStringList{QStringLiteral("parta:off merged"), QStringLiteral("parta:on merged")}));
        // The edit is saved as a file of its own in the user's data folder, under the part's
        // component name.
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("data/lintra/parta/parta.rc"))));
    }
    Window w;
    auto a = makeA();
    // The new part names the same description file as before, yet it must come up with the saved
    // toolbar.
    w.createGUI(a.get());
    QStringList items;
    GuiDump::actions(w.toolBar(QStringLiteral("a_bar")), QString(), items);
    QCOMPARE(items, (QStringList{QStringLiteral("a_zoom"), QStringLiteral("a_flip")}));
    // The menus of the part are untouched.
    auto *image = qobject_cast<QMenu *>(w.guiFactory()->container(QStringLiteral("a_image"), a.get()));
    QVERIFY(image);
    // Rotate and flip are both still in the menu, although rotate was removed from the toolbar.
    QCOMPARE(image->actions().size(), 2);
}

void tst_MainWindow::hiddenPartToolBarStaysHidden()
{
    Window w;
    // The window has to be on screen, because isVisible() is false for a toolbar in a window that
    // is not shown.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto a = makeA();
    auto b = makeB();
    w.createGUI(a.get());
    // Lets the event loop run for a moment, so work that was put off during merging is done before
    // the check.
    QTest::qWait(20);
    QVERIFY(w.toolBar(QStringLiteral("a_bar"))->isVisible());
    // Hides the toolbar through its toggle action, as a user would from a menu, instead of calling
    // hide().
    w.toolBar(QStringLiteral("a_bar"))->toggleViewAction()->trigger();

    w.createGUI(b.get());
    // The toolbar goes away together with its part, so its hidden state cannot live in the widget
    // and has to be remembered elsewhere.
    QVERIFY(!w.toolBar(QStringLiteral("a_bar")));
    w.createGUI(a.get());
    QTest::qWait(20);
    QVERIFY(w.toolBar(QStringLiteral("a_bar"))->isHidden());
    // This merges the part again by another route, which must respect the hidden state in the same
    // way.
    w.saveNewToolbarConfig();
    QTest::qWait(20);
    QVERIFY(w.toolBar(QStringLiteral("a_bar"))->isHidden());
    // Hiding the part's toolbar must not spill over to the shell's toolbar.
    QVERIFY(w.toolBar(QStringLiteral("mainToolBar"))->isVisible());
}

void tst_MainWindow::destroyingTheWindow_data()
{
    // The three flags vary who is destroyed first and who is still listening at that time.
    QTest::addColumn<bool>("partBeforeCentralWidget");
    QTest::addColumn<bool>("managerInWindow");
    QTest::addColumn<bool>("statusWhenDeactivated");
    QTest::newRow("central widget, then manager") << false << true << false;
    // QObject deletes its children in the order they were added, so a part parented before the
    // central widget goes before its own widget does.
    QTest::newRow("part child of the window, made first") << true << true << false;
    QTest::newRow("manager outside the window") << false << false << false;
    QTest::newRow("part shows a text as it goes") << false << true << true;
    QTest::newRow("part made first, manager outside, text") << true << false << true;
}

// A shell written the obvious way: the manager's activePartChanged drives
// createGUI, and the window is simply deleted with its part in it.
void tst_MainWindow::destroyingTheWindow()
{
    QFETCH(bool, partBeforeCentralWidget);
    QFETCH(bool, managerInWindow);
    QFETCH(bool, statusWhenDeactivated);

    // Made on the heap because its deletion is the step under test. The QPointer turns null once
    // the part is gone.
    auto *w = new Window;
    QPointer<RecordingPart> part;
    if (partBeforeCentralWidget) {
        // Ownership passes from the unique pointer to the window, which deletes the part as its
        // child.
        part = makeA().release();
        part->setParent(w);
    }
    auto *central = new QWidget;
    w->setCentralWidget(central);
    // The one-argument form makes the manager a child of the window. With a null second argument
    // it is not, and it outlives the window.
    QPointer<PartManager> manager = managerInWindow ? new PartManager(w) : new PartManager(w, nullptr);
    // Connected before the part is added, so that activating the part below already calls
    // createGUI().
    connect(manager, &PartManager::activePartChanged, w, &Window::createGUI);
    if (!part)
        part = makeA().release();
    // The part's widget is a child of the central widget and is therefore destroyed with the
    // window, whoever owns the part.
    part->setWidget(new QLabel(QStringLiteral("document"), central));
    part->statusWhenDeactivated = statusWhenDeactivated;
    manager->addPart(part, true);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Two clients, the shell and the part, prove that the connection has merged the part before
    // the window is deleted.
    QCOMPARE(w->guiFactory()->clients().size(), 2);

    delete w;
    // A manager inside the window went with it, while one outside is still there with its window
    // gone.
    QCOMPARE(manager.isNull(), managerInWindow);
    // Has an effect just for the manager outside the window. In the other rows the pointer is null
    // and deleting it does nothing.
    delete manager;
    // A part whose widget went with the window deletes itself later.
    QTRY_VERIFY(part.isNull());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
