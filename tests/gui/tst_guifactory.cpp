/*
 * Merges the descriptions of several clients into a real window and checks the resulting menus and
 * tool bars, above all that removing a client puts the window back as it was. init() builds a
 * window with the shell client already merged, and the tests add further clients on top of it.
 * Most tests dump the window as text, add and remove clients, then compare with the first dump;
 * some also compare object counts to find leftovers. Clients created in a test are gone before
 * cleanup() destroys the window and then the shell.
 */
#include "guitesthelpers.h"
#include "logcapture.h"

#include <LintraHost/guifactory.h>
#include <LintraHost/guiwindow.h>

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtXml/QDomDocument>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <memory>

namespace {

// Used only on top of the standard description, which supplies captions such as &File. The tool
// bar's merge point lies between its two actions, so the buttons of a part appear between
// file_open and file_quit.
const char shellXml[] = R"(<gui name="shell" version="1">
 <MenuBar>
  <Menu name="file"><Action name="file_open" group="open_merge"/><Action name="file_quit" group="quit_merge"/></Menu>
  <Menu name="window"><text>&amp;Window</text><Action name="window_new"/></Menu>
 </MenuBar>
 <ToolBar name="mainToolBar"><Action name="file_open"/><Merge/><Action name="file_quit"/></ToolBar>
</gui>)";

// Combines items for standard menus, with and without a group, with a submenu, a menu and a tool
// bar of its own. a_rotate and a_zoom_in occur both in a menu and in the tool bar, so one action
// has to serve two containers.
const char partAXml[] = R"(<gui name="parta" version="1">
 <MenuBar>
  <Menu name="file"><Action name="a_save" group="save_merge"/><Action name="a_export"/></Menu>
  <Menu name="edit"><Action name="a_undo" group="edit_undo_merge"/><Separator/><Action name="a_find"/></Menu>
  <Menu name="view"><Menu name="a_zoom"><text>&amp;Zoom</text><Action name="a_zoom_in"/><Action name="a_zoom_out"/></Menu></Menu>
  <Menu name="a_image"><text>&amp;Image</text><Action name="a_rotate"/></Menu>
 </MenuBar>
 <ToolBar name="mainToolBar"><Action name="a_save"/></ToolBar>
 <ToolBar name="a_bar"><text>Image Toolbar</text><Action name="a_rotate"/><Separator/><Action name="a_zoom_in"/></ToolBar>
</gui>)";

// Touches partly other menus than part A, so that anything left behind by a switch between the two
// stands out in the dump.
const char partBXml[] = R"(<gui name="partb" version="1">
 <MenuBar>
  <Menu name="file"><Action name="b_print" group="print_merge"/></Menu>
  <Menu name="go"><Action name="b_back"/><Action name="b_forward"/></Menu>
  <Menu name="b_doc"><text>&amp;Document</text><Action name="b_info"/></Menu>
 </MenuBar>
 <ToolBar name="mainToolBar"><Action name="b_back"/><Action name="b_forward"/></ToolBar>
</gui>)";

// The standard description has to come first: its groups and merge points decide where the shell's
// items are put when the second description is merged in.
std::unique_ptr<TestClient> makeShell()
{
    auto shell = std::make_unique<TestClient>(QStringLiteral("shell"),
                                              QStringList{QStringLiteral("file_open"), QStringLiteral("file_quit"),
                                                          QStringLiteral("window_new")});
    shell->setXMLFile(GuiClient::standardsXmlFileLocation());
    shell->setXML(QString::fromUtf8(shellXml), true);
    return shell;
}

// The names have to cover the actions used in the description, since an unknown one is skipped
// with a warning.
std::unique_ptr<TestClient> makePartA()
{
    return std::make_unique<TestClient>(
        QStringLiteral("parta"),
        QStringList{QStringLiteral("a_save"), QStringLiteral("a_export"), QStringLiteral("a_undo"), QStringLiteral("a_find"),
                    QStringLiteral("a_zoom_in"), QStringLiteral("a_zoom_out"), QStringLiteral("a_rotate")},
        QString::fromUtf8(partAXml));
}

std::unique_ptr<TestClient> makePartB()
{
    return std::make_unique<TestClient>(QStringLiteral("partb"),
                                        QStringList{QStringLiteral("b_print"), QStringLiteral("b_back"),
                                                    QStringLiteral("b_forward"), QStringLiteral("b_info")},
                                        QString::fromUtf8(partBXml));
}

// Empty lines are dropped, but leading blanks are kept because the indentation expresses the
// nesting.
QStringList lines(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The form of GuiDump::visible(): no separators, and no standard menus that are still empty, such
// as edit, view and go.
const char shellVisible[] = R"(menubar
  menu file &File
    file_open
    file_quit
  menu window &Window
    window_new
toolbar mainToolBar
  file_open
  file_quit)";

// Order follows the groups and merge points, not the part's own text: file_quit stays last in the
// file menu. a_image comes after window because the shell was merged at that merge point earlier.
const char partAVisible[] = R"(menubar
  menu file &File
    file_open
    a_save
    a_export
    file_quit
  menu edit &Edit
    a_undo
    a_find
  menu view &View
    menu a_zoom &Zoom
      a_zoom_in
      a_zoom_out
  menu window &Window
    window_new
  menu a_image &Image
    a_rotate
toolbar mainToolBar
  file_open
  a_save
  file_quit
toolbar a_bar
  a_rotate
  a_zoom_in)";

// "go" was absent from the shell's picture and appears in its standard place, before window, as
// soon as it has items.
const char partBVisible[] = R"(menubar
  menu file &File
    file_open
    b_print
    file_quit
  menu go &Go
    b_back
    b_forward
  menu window &Window
    window_new
  menu b_doc &Document
    b_info
toolbar mainToolBar
  file_open
  b_back
  b_forward
  file_quit)";

} // namespace

class tst_GuiFactory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void partsMergedInTurn();
    void separatorsStayWithTheirClient();
    void addThenRemoveRestores_data();
    void addThenRemoveRestores();
    void childClientsGoWithTheirParent();
    void problemsWarnOnceAndAreSkipped_data();
    void problemsWarnOnceAndAreSkipped();
    void clientDestroyedWhileMerged();
    void actionsDestroyedBeforeTheirClient();
    void containerCreatorLeavesFirst();
    void noLeaksAfterManySwitches();
    void containerLookup();
    void actionPropertiesAndTexts();
    void deeplyNestedMenus_data();
    void deeplyNestedMenus();

private:
    // Destroyed before the shell by cleanup(), not by the order of the members.
    std::unique_ptr<GuiWindow> m_window;
    std::unique_ptr<TestClient> m_shell;
};

// The shell is merged first, so it heads the client list in each test and its items precede those
// of later clients at a shared merge point.
void tst_GuiFactory::init()
{
    m_window = std::make_unique<GuiWindow>();
    m_shell = makeShell();
    m_window->guiFactory()->addClient(m_shell.get());
}

// The window goes while the shell is still merged, so each test also ends by taking down a window
// that has a client in it.
void tst_GuiFactory::cleanup()
{
    m_window.reset();
    m_shell.reset();
}

void tst_GuiFactory::partsMergedInTurn()
{
    GuiFactory *factory = m_window->guiFactory();
    // The full dump is kept, separators and hidden parts included; it is a stricter reference for
    // the end of the test than the visible lines.
    const QStringList shellOnly = GuiDump::window(m_window.get());
    QCOMPARE(GuiDump::visible(shellOnly), lines(shellVisible));

    auto a = makePartA();
    auto b = makePartB();
    factory->addClient(a.get());
    QCOMPARE(GuiDump::visible(GuiDump::window(m_window.get())), lines(partAVisible));
    QCOMPARE(a->factory(), factory);

    // Removal comes before the next addition, as when a shell switches from one part to another.
    factory->removeClient(a.get());
    factory->addClient(b.get());
    QCOMPARE(GuiDump::visible(GuiDump::window(m_window.get())), lines(partBVisible));
    // A removed client no longer points to the factory, which is how a caller can tell whether it
    // is merged.
    QCOMPARE(a->factory(), nullptr);

    factory->removeClient(b.get());
    // The same object is merged a second time and must give the same picture, so removal may not
    // use up anything in the client.
    factory->addClient(a.get());
    QCOMPARE(GuiDump::visible(GuiDump::window(m_window.get())), lines(partAVisible));

    factory->removeClient(a.get());
    // Compared in full, so a stray separator counts as a difference even where it would not be
    // seen.
    QCOMPARE(GuiDump::window(m_window.get()), shellOnly);
    QCOMPARE(factory->clients(), QList<GuiClient *>{m_shell.get()});
}

void tst_GuiFactory::separatorsStayWithTheirClient()
{
    auto a = makePartA();
    m_window->guiFactory()->addClient(a.get());
    auto *bar = qobject_cast<QToolBar *>(m_window->guiFactory()->container(QStringLiteral("a_bar"), a.get()));
    QVERIFY(bar);
    QStringList items;
    // This dump keeps separators as "-", which the visible form would drop.
    GuiDump::actions(bar, QString(), items);
    QCOMPARE(items, (QStringList{QStringLiteral("a_rotate"), QStringLiteral("-"), QStringLiteral("a_zoom_in")}));

    // The part's separator sits between its own two items, after the
    // standard groups of the edit menu.
    auto *edit = qobject_cast<QMenu *>(m_window->guiFactory()->container(QStringLiteral("edit"), a.get()));
    QVERIFY(edit);
    items.clear();
    GuiDump::actions(edit, QString(), items);
    QCOMPARE(items.first(), QStringLiteral("a_undo"));
    // Only a_undo names a group. The part's separator and a_find have none, so both go to the
    // merge point; the first of the two dashes belongs to the standard menu, the second to the
    // part.
    QCOMPARE(items.mid(items.size() - 3), (QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("a_find")}));
}

void tst_GuiFactory::addThenRemoveRestores_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("actions");
    // All rows get the same three actions. Those a description does not use simply stay in the
    // collection.
    const QStringList names{QStringLiteral("x1"), QStringLiteral("x2"), QStringLiteral("x3")};
    QTest::newRow("new top-level menu")
        << QStringLiteral("<gui><MenuBar><Menu name=\"mine\"><text>Mine</text><Action name=\"x1\"/><Separator/>"
                          "<Action name=\"x2\"/></Menu></MenuBar></gui>")
        << names;
    // Items go into a standard menu and into one that the shell itself added, so both kinds have
    // to be restored.
    QTest::newRow("items in shell menus")
        << QStringLiteral("<gui><MenuBar><Menu name=\"file\"><Action name=\"x1\" group=\"close_merge\"/><Separator/>"
                          "<Action name=\"x2\"/></Menu><Menu name=\"window\"><Action name=\"x3\"/></Menu></MenuBar></gui>")
        << names;
    QTest::newRow("unknown group falls back to the merge point")
        << QStringLiteral("<gui><MenuBar><Menu name=\"edit\"><Action name=\"x1\" group=\"nowhere\"/></Menu></MenuBar></gui>")
        << names;
    // Two levels of new menus inside a standard one: the inner menu has to go along with the outer
    // one, and x2 beside them too.
    QTest::newRow("nested menus in a shell menu")
        << QStringLiteral("<gui><MenuBar><Menu name=\"tools\"><Menu name=\"sub\"><text>Sub</text><Menu name=\"subsub\">"
                          "<text>Deeper</text><Action name=\"x1\"/></Menu></Menu><Action name=\"x2\"/></Menu></MenuBar></gui>")
        << names;
    // The shared bar must survive and lose only x1 and its separator, while the new one has to
    // disappear altogether.
    QTest::newRow("tool bars new and shared")
        << QStringLiteral("<gui><ToolBar name=\"mainToolBar\"><Action name=\"x1\"/><Separator/></ToolBar>"
                          "<ToolBar name=\"extra\" position=\"left\"><Action name=\"x2\"/></ToolBar></gui>")
        << names;
    // The client brings a merge point and a group into a menu it does not own, so its removal has
    // to undo more than the visible items.
    QTest::newRow("own merge point and group")
        << QStringLiteral("<gui><MenuBar><Menu name=\"edit\"><Action name=\"x1\"/><Merge/><DefineGroup name=\"g\"/>"
                          "<Action name=\"x2\" group=\"g\"/></Menu></MenuBar></gui>")
        << names;
    // The action sits in two menus and a tool bar, and removal has to reach all three.
    QTest::newRow("one action in several containers")
        << QStringLiteral("<gui><MenuBar><Menu name=\"file\"><Action name=\"x1\"/></Menu><Menu name=\"view\">"
                          "<Action name=\"x1\"/></Menu></MenuBar><ToolBar name=\"mainToolBar\"><Action name=\"x1\"/>"
                          "</ToolBar></gui>")
        << names;
    // A menu at the top level is not part of the window's dump; the test makes an exception for it
    // by its name.
    QTest::newRow("pop-up menu") << QStringLiteral("<gui><Menu name=\"context\"><Action name=\"x1\"/></Menu></gui>")
                                 << names;
    // The menu exists in the standard description but is not shown while empty, so its visibility
    // has to be restored as well as its content.
    QTest::newRow("hidden standard menu shown, then hidden again")
        << QStringLiteral("<gui><MenuBar><Menu name=\"go\"><Action name=\"x1\"/></Menu></MenuBar></gui>") << names;
    // A client without any description can be added and removed, and changes nothing.
    QTest::newRow("empty description") << QString() << names;
}

void tst_GuiFactory::addThenRemoveRestores()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, actions);
    GuiFactory *factory = m_window->guiFactory();
    const QStringList before = GuiDump::window(m_window.get());
    // The dump finds wrong content, the counts find objects that are left over without being
    // listed.
    const GuiDump::Counts countsBefore = GuiDump::count(m_window.get());

    TestClient part(QStringLiteral("part"), actions, xml);
    factory->addClient(&part);
    // Guards against a row that passes because nothing was merged. The empty description and the
    // pop-up menu leave the dump unchanged and are exempt.
    if (!xml.isEmpty() && !xml.contains(QLatin1String("context")))
        QVERIFY(GuiDump::window(m_window.get()) != before);
    factory->removeClient(&part);

    QCOMPARE(GuiDump::window(m_window.get()), before);
    QCOMPARE(GuiDump::count(m_window.get()), countsBefore);
    // The client outlives its removal and must no longer refer to the factory.
    QCOMPARE(part.factory(), nullptr);
}

void tst_GuiFactory::childClientsGoWithTheirParent()
{
    GuiFactory *factory = m_window->guiFactory();
    const QStringList before = GuiDump::window(m_window.get());
    TestClient parent(QStringLiteral("parent"), {QStringLiteral("p1"), QStringLiteral("p2")},
                      QStringLiteral("<gui><MenuBar><Menu name=\"edit\"><Action name=\"p1\"/><Merge/>"
                                     "<Action name=\"p2\"/></Menu></MenuBar></gui>"));
    TestClient child(QStringLiteral("child"), {QStringLiteral("c1")},
                     QStringLiteral("<gui><MenuBar><Menu name=\"edit\"><Action name=\"c1\"/></Menu></MenuBar></gui>"));
    // Joined before the parent is merged, so adding the parent alone has to bring the child in
    // after it.
    parent.insertChildClient(&child);

    factory->addClient(&parent);
    QCOMPARE(factory->clients(), (QList<GuiClient *>{m_shell.get(), &parent, &child}));
    auto *edit = qobject_cast<QMenu *>(factory->container(QStringLiteral("edit"), &parent));
    QVERIFY(edit);
    // Dumps the single menu and then filters it, which removes the separators of the standard edit
    // menu from the comparison.
    QStringList items = GuiDump::visible([&] {
        QStringList l;
        GuiDump::actions(edit, QString(), l);
        return l;
    }());
    // The child's item goes at its parent's merge point.
    QCOMPARE(items, (QStringList{QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("p2")}));

    // Only the parent is removed by name; the child has to leave with it.
    factory->removeClient(&parent);
    QCOMPARE(child.factory(), nullptr);
    QCOMPARE(GuiDump::window(m_window.get()), before);

    // A child that joins or leaves a merged parent is merged or taken out at once.
    factory->addClient(&parent);
    TestClient late(QStringLiteral("late"), {QStringLiteral("l1")},
                    QStringLiteral("<gui><MenuBar><Menu name=\"edit\"><Action name=\"l1\"/></Menu></MenuBar></gui>"));
    parent.insertChildClient(&late);
    QCOMPARE(late.factory(), factory);
    // The pointer from the first round is still good: the edit menu comes from the shell's
    // description, so it outlived the removal of the parent.
    QVERIFY(edit->actions().contains(late.action(QStringLiteral("l1"))));
    parent.removeChildClient(&late);
    QCOMPARE(late.factory(), nullptr);
    QVERIFY(!edit->actions().contains(late.action(QStringLiteral("l1"))));
    // The first child is still attached and was merged again along with its parent, so the last
    // dump also checks that it leaves a second time.
    factory->removeClient(&parent);
    QCOMPARE(GuiDump::window(m_window.get()), before);
}

void tst_GuiFactory::problemsWarnOnceAndAreSkipped_data()
{
    QTest::addColumn<QString>("xml");
    // The complete text of the one warning expected, including the component name "part".
    QTest::addColumn<QString>("warning");
    QTest::newRow("missing action")
        << QStringLiteral("<gui><MenuBar><Menu name=\"file\"><Action name=\"ghost\"/><Action name=\"ok\"/></Menu></MenuBar></gui>")
        << QStringLiteral("XML GUI of part: no action named \"ghost\"");
    // The action "x" inside the nameless menu does not exist either, yet one warning is expected:
    // the content of a skipped menu is not looked at.
    QTest::newRow("menu without name")
        << QStringLiteral("<gui><MenuBar><Menu><Action name=\"x\"/></Menu><Menu name=\"file\"><Action name=\"ok\"/></Menu>"
                          "</MenuBar></gui>")
        << QStringLiteral("XML GUI of part: Menu without a name skipped");
    QTest::newRow("unknown element")
        << QStringLiteral("<gui><MenuBar><Menu name=\"file\"><Gadget/><Action name=\"ok\"/></Menu></MenuBar></gui>")
        << QStringLiteral("XML GUI of part: unknown element <Gadget> skipped");
    // The same action stands at the top level and in a menu. The first place is refused with a
    // warning, the second has to work.
    QTest::newRow("action at the top level")
        << QStringLiteral("<gui><Action name=\"ok\"/><MenuBar><Menu name=\"file\"><Action name=\"ok\"/></Menu></MenuBar></gui>")
        << QStringLiteral("XML GUI of part: element <Action> is not allowed at the top level");
    // Tool bars are accepted only directly below the root, and the item after the misplaced one is
    // still merged.
    QTest::newRow("nested tool bar")
        << QStringLiteral("<gui><MenuBar><Menu name=\"file\"><ToolBar name=\"t\"/><Action name=\"ok\"/></Menu></MenuBar></gui>")
        << QStringLiteral("XML GUI of part: ToolBar \"t\" skipped, it belongs at the top level");
}

void tst_GuiFactory::problemsWarnOnceAndAreSkipped()
{
    QFETCH(QString, xml);
    QFETCH(QString, warning);
    GuiFactory *factory = m_window->guiFactory();
    const QStringList before = GuiDump::window(m_window.get());
    // Starts after init() has merged the shell, so only messages about the part are counted.
    LogCapture log("zel.host");
    TestClient part(QStringLiteral("part"), {QStringLiteral("ok")}, xml);
    // Three rounds, since merging walks the description anew each time; the problem may be
    // reported in the first round only.
    for (int i = 0; i < 3; ++i) {
        factory->addClient(&part);
        // The good item is merged all the same.
        auto *file = qobject_cast<QMenu *>(factory->container(QStringLiteral("file"), &part));
        QVERIFY(file);
        QVERIFY(file->actions().contains(part.action(QStringLiteral("ok"))));
        factory->removeClient(&part);
    }
    QCOMPARE(log.warnings().size(), 1);
    QCOMPARE(log.warnings().first(), warning);
    QCOMPARE(GuiDump::window(m_window.get()), before);
}

void tst_GuiFactory::clientDestroyedWhileMerged()
{
    GuiFactory *factory = m_window->guiFactory();
    const QStringList before = GuiDump::window(m_window.get());
    const GuiDump::Counts countsBefore = GuiDump::count(m_window.get());
    auto parent = makePartA();
    auto child = makePartB();
    parent->insertChildClient(child.get());
    factory->addClient(parent.get());
    // The shell, the parent and the child that came with it.
    QCOMPARE(factory->clients().size(), 3);

    // The destructor alone has to take the client out of the window and let go of its child;
    // removeClient() is not called.
    parent.reset();
    QCOMPARE(factory->clients(), QList<GuiClient *>{m_shell.get()});
    // The child survives, since being a child client does not mean being owned, but it is no
    // longer merged and has no parent.
    QCOMPARE(child->factory(), nullptr);
    QCOMPARE(child->parentClient(), nullptr);
    QCOMPARE(GuiDump::window(m_window.get()), before);
    QCOMPARE(GuiDump::count(m_window.get()), countsBefore);

    // The factory works on normally.
    factory->addClient(child.get());
    QCOMPARE(GuiDump::visible(GuiDump::window(m_window.get())), lines(partBVisible));
    // The same once more for a client that was merged by itself, without a parent or children.
    child.reset();
    QCOMPARE(GuiDump::window(m_window.get()), before);
}

void tst_GuiFactory::actionsDestroyedBeforeTheirClient()
{
    // Parts often parent their actions to themselves; those die before the
    // GUI-client side of the part.
    GuiFactory *factory = m_window->guiFactory();
    const QStringList before = GuiDump::window(m_window.get());
    auto owner = std::make_unique<QObject>();
    // Created without actions; the one it uses is added below with an owner outside the
    // collection.
    TestClient part(QStringLiteral("part"), {},
                    QStringLiteral("<gui><MenuBar><Menu name=\"mine\"><text>Mine</text><Action name=\"own\"/></Menu>"
                                   "<Menu name=\"file\"><Action name=\"own\"/></Menu></MenuBar>"
                                   "<ToolBar name=\"mainToolBar\"><Action name=\"own\"/></ToolBar></gui>"));
    // The collection lists the action but does not own it, as it already has a parent.
    part.actionCollection()->addAction(QStringLiteral("own"), new QAction(QStringLiteral("Own"), owner.get()));
    factory->addClient(&part);
    // Destroys the action while it still sits in two menus and a tool bar; Qt takes it off those
    // widgets by itself.
    owner.reset();
    QVERIFY(part.actionCollection()->isEmpty());
    // The factory now removes a client whose action is gone, so it must not rely on pointers
    // remembered from the merge.
    factory->removeClient(&part);
    QCOMPARE(GuiDump::window(m_window.get()), before);
}

void tst_GuiFactory::containerCreatorLeavesFirst()
{
    GuiFactory *factory = m_window->guiFactory();
    const QStringList before = GuiDump::window(m_window.get());
    TestClient first(QStringLiteral("first"), {QStringLiteral("f1")},
                     QStringLiteral("<gui><MenuBar><Menu name=\"shared\"><text>Shared</text><Action name=\"f1\"/><Merge/>"
                                    "</Menu></MenuBar></gui>"));
    TestClient second(QStringLiteral("second"), {QStringLiteral("s1")},
                      QStringLiteral("<gui><MenuBar><Menu name=\"shared\"><Action name=\"s1\"/></Menu></MenuBar></gui>"));
    // The order matters: the first client creates the menu with its caption, the second only adds
    // an item to it.
    factory->addClient(&first);
    factory->addClient(&second);
    auto *shared = qobject_cast<QMenu *>(factory->container(QStringLiteral("shared"), &first));
    QVERIFY(shared);
    // Both clients name the menu "shared" and get the same widget, not one each.
    QCOMPARE(factory->container(QStringLiteral("shared"), &second), shared);

    // The second client's item stays; the menu now belongs to it.
    factory->removeClient(&first);
    // The widget stays the same object; f1 is gone and s1 remains, although the merge point it
    // went to belonged to the first client.
    QCOMPARE(shared->actions(), QList<QAction *>{second.action(QStringLiteral("s1"))});
    QCOMPARE(factory->container(QStringLiteral("shared"), &second), shared);
    // A removed client finds no container, even if the menu it created still exists for others.
    QCOMPARE(factory->container(QStringLiteral("shared"), &first), nullptr);
    // With its last user gone the menu has to disappear too, which the following dump confirms.
    factory->removeClient(&second);
    QCOMPARE(GuiDump::window(m_window.get()), before);
}

void tst_GuiFactory::noLeaksAfterManySwitches()
{
    GuiFactory *factory = m_window->guiFactory();
    auto a = makePartA();
    auto b = makePartB();
    factory->addClient(a.get());
    factory->removeClient(a.get());
    factory->addClient(b.get());
    // Counted only after both parts have been merged once, so that objects created on first use
    // are not mistaken for a leak.
    const GuiDump::Counts afterFirst = GuiDump::count(m_window.get());
    const QStringList dumpFirst = GuiDump::window(m_window.get());
    // Part B is merged at the start: round 0 switches from B to A, round 1 back to B. An even
    // number of rounds ends with B again, as in the reference; an odd one would compare A with B.
    for (int i = 0; i < 1000; ++i) {
        GuiClient *from = i % 2 ? a.get() : b.get();
        GuiClient *to = i % 2 ? b.get() : a.get();
        factory->removeClient(from);
        factory->addClient(to);
    }
    QCOMPARE(GuiDump::count(m_window.get()), afterFirst);
    QCOMPARE(GuiDump::window(m_window.get()), dumpFirst);
    // The seven actions from makePartA(): merging and removing must neither add to the collection
    // nor take from it.
    QCOMPARE(a->actionCollection()->count(), 7);
}

void tst_GuiFactory::containerLookup()
{
    GuiFactory *factory = m_window->guiFactory();
    TestClient part(QStringLiteral("part"), {QStringLiteral("x")},
                    QStringLiteral("<gui><MenuBar><Menu name=\"edit\"><Action name=\"x\"/></Menu></MenuBar>"
                                   "<Menu name=\"context\"><Action name=\"x\"/></Menu></gui>"));
    factory->addClient(&part);
    QWidget *edit = factory->container(QStringLiteral("edit"), &part);
    QVERIFY(qobject_cast<QMenu *>(edit));
    // The edit menu is shared, so the lookup gives the same widget to whichever of the two clients
    // asks.
    QCOMPARE(edit, factory->container(QStringLiteral("edit"), m_shell.get()));
    auto *context = qobject_cast<QMenu *>(factory->container(QStringLiteral("context"), &part));
    QVERIFY(context);
    QCOMPARE(context->actions(), QList<QAction *>{part.action(QStringLiteral("x"))});
    // The result depends on the client asked for: the pop-up menu exists, but the shell's
    // description does not mention it.
    QCOMPARE(factory->container(QStringLiteral("context"), m_shell.get()), nullptr);
    // The other way round, the window menu is shown but occurs only in the shell's description.
    QCOMPARE(factory->container(QStringLiteral("window"), &part), nullptr);
    QCOMPARE(factory->container(QStringLiteral("nothing"), &part), nullptr);
    // With the last argument true the first one is compared with the tag and not with the name
    // attribute, so an unnamed menu bar can be found.
    QCOMPARE(factory->container(QStringLiteral("MenuBar"), m_shell.get(), true), m_window->menuWidget());
    QCOMPARE(factory->container(QStringLiteral("ToolBar"), m_shell.get(), true), m_window->toolBar(QStringLiteral("mainToolBar")));
    factory->removeClient(&part);
    // Once the part is removed, its own menu cannot be found through it any more.
    QCOMPARE(factory->container(QStringLiteral("context"), &part), nullptr);
}

void tst_GuiFactory::actionPropertiesAndTexts()
{
    // The root's catalog applies to texts without one of their own, while the submenu's caption
    // names another. All three texts are the same, so the differing results can only come from the
    // catalogs.
    TestClient part(QStringLiteral("part"), {QStringLiteral("x"), QStringLiteral("y")},
                    QStringLiteral("<gui catalog=\"lintratest\"><MenuBar><Menu name=\"doc\"><text>&amp;Document</text>"
                                   "<Action name=\"x\"/><Menu name=\"sub\"><text catalog=\"lintra6\">&amp;Document</text>"
                                   "<Action name=\"y\"/></Menu></Menu></MenuBar>"
                                   "<ActionProperties><Action name=\"x\" shortcut=\"Ctrl+Shift+X; F7\" text=\"&amp;Document\"/>"
                                   "</ActionProperties></gui>"));
    m_window->guiFactory()->addClient(&part);
    auto *doc = qobject_cast<QMenu *>(m_window->guiFactory()->container(QStringLiteral("doc"), &part));
    auto *sub = qobject_cast<QMenu *>(m_window->guiFactory()->container(QStringLiteral("sub"), &part));
    QVERIFY(doc && sub);
    // The test catalog has a German text; lintra6 has none for it.
    QCOMPARE(doc->title(), QStringLiteral("&Dokument"));
    QCOMPARE(sub->title(), QStringLiteral("&Document"));
    QAction *x = part.action(QStringLiteral("x"));
    // The shortcut attribute is a list: "Ctrl+Shift+X; F7" is split at the semicolon into two
    // sequences, in the order written.
    QCOMPARE(x->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Shift+X")), QKeySequence(Qt::Key_F7)}));
    // The text from the properties is translated with the root's catalog, just as the menu caption
    // is.
    QCOMPARE(x->text(), QStringLiteral("&Dokument"));
}

void tst_GuiFactory::deeplyNestedMenus_data()
{
    QTest::addColumn<int>("depth");
    // QtTest stores plain string literals as QString, so the rows below need no conversion.
    QTest::addColumn<QString>("source"); // text, file or document
    QTest::addColumn<bool>("merge"); // over the standard description
    // An index, not a count: the menus are called m0, m1 and so on from the outside in.
    QTest::addColumn<int>("deepestShown"); // -1: all of them

    // Well below the limit, so the whole nest is built, the action is reachable and nothing is
    // logged.
    QTest::newRow("20 levels") << 20 << "text" << false << -1;
    // m0 to m62 are 63 menus; together with the menu bar they make the 64 levels named in the
    // warning.
    QTest::newRow("10000 levels") << 10000 << "text" << false << 62;
    // Merging walks both trees before any menu is built, so that step has to cope with the depth
    // as well.
    QTest::newRow("10000 levels, merged") << 10000 << "text" << true << 62;
    QTest::newRow("10000 levels in a file") << 10000 << "file" << false << 62;
    // Hands over a finished tree, so the limit has to hold without help from the XML parser.
    QTest::newRow("10000 levels in a document") << 10000 << "document" << true << 62;
}

// A damaged local description must not take the application down: menus
// deeper than any real one are left out, with one warning.
void tst_GuiFactory::deeplyNestedMenus()
{
    QFETCH(int, depth);
    QFETCH(QString, source);
    QFETCH(bool, merge);
    QFETCH(int, deepestShown);
    // Built with loops: a depth of 2 gives m0 around m1 around the action, followed by two closing
    // tags.
    QString xml = QStringLiteral("<gui><MenuBar>");
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("<Menu name=\"m%1\"><text>M</text>").arg(i);
    xml += QStringLiteral("<Action name=\"ok\"/>");
    for (int i = 0; i < depth; ++i)
        xml += QStringLiteral("</Menu>");
    xml += QStringLiteral("</MenuBar></gui>");

    GuiFactory *factory = m_window->guiFactory();
    const QStringList before = GuiDump::window(m_window.get());
    LogCapture log("zel.host");
    TestClient part(QStringLiteral("part"), {QStringLiteral("ok")});
    // Loaded first, so that the deep description is merged into an existing one; without it the
    // client starts empty.
    if (merge)
        part.setXMLFile(GuiClient::standardsXmlFileLocation());
    QTemporaryDir dir;
    if (source == QLatin1String("file")) {
        const QString path = dir.filePath(QStringLiteral("partui.rc"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml.toUtf8());
        // Closing writes out buffered data; otherwise the client might read an incomplete file.
        file.close();
        part.setXMLFile(path, merge);
    } else if (source == QLatin1String("document")) {
        QDomDocument doc;
        QDomElement parent = doc.appendChild(doc.createElement(QStringLiteral("gui"))).toElement();
        parent = parent.appendChild(doc.createElement(QStringLiteral("MenuBar"))).toElement();
        for (int i = 0; i < depth; ++i) {
            // Each new menu becomes the parent of the next one, so the tree grows downwards
            // without recursion. Captions are left out, as only the nesting matters.
            parent = parent.appendChild(doc.createElement(QStringLiteral("Menu"))).toElement();
            parent.setAttribute(QStringLiteral("name"), QStringLiteral("m%1").arg(i));
        }
        parent.appendChild(doc.createElement(QStringLiteral("Action"))).toElement().setAttribute(QStringLiteral("name"),
                                                                                                 QStringLiteral("ok"));
        part.setDOMDocument(doc, merge);
    } else {
        part.setXML(xml, merge);
    }
    factory->addClient(&part);
    // For 20 levels this is m19, the innermost menu; for 10000 levels it is m62, the last one
    // inside the limit.
    const int last = deepestShown < 0 ? depth - 1 : deepestShown;
    QVERIFY(factory->container(QStringLiteral("m%1").arg(last), &part));
    // Checks the exact edge: m63 has to be cut off. With 20 levels there is no m20 in the first
    // place.
    QCOMPARE(factory->container(QStringLiteral("m%1").arg(last + 1), &part), nullptr);
    auto *innermost = qobject_cast<QMenu *>(factory->container(QStringLiteral("m%1").arg(depth - 1), &part));
    // Beyond the limit the innermost menu is null, which makes the left side false, as expected.
    // Only with 20 levels must it exist and hold the action.
    QCOMPARE(innermost && innermost->actions().contains(part.action(QStringLiteral("ok"))), deepestShown < 0);
    if (deepestShown < 0)
        QCOMPARE(log.warnings(), QStringList());
    else
        QCOMPARE(log.warnings(),
                 QStringList{QStringLiteral("XML GUI of part: elements nested deeper than 64 levels ignored")});
    factory->removeClient(&part);
    // A description that was cut short still has to be removed completely.
    QCOMPARE(GuiDump::window(m_window.get()), before);
}

// The tests create real windows and menus, which need the QApplication that this macro sets up.
QTEST_MAIN(tst_GuiFactory)
#include "tst_guifactory.moc"
