// Switching the merged part of a shell window between two parts, each with
// 60 actions in 4 menus and 2 tool bars, against the same menus and tool
// bars built and torn down directly with Qt.

#include <Lintra/mainwindow.h>
#include <Lintra/part.h>
#include <LintraHost/actioncollection.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The counts depend on each other. The first two menus are the shared ones, so there must be at
// least two. Tool bar t reuses the first actions of menu t, so toolBars may not exceed menus, nor
// perToolBar exceed perMenu.
constexpr int menus = 4;
constexpr int perMenu = 15;
constexpr int toolBars = 2;
constexpr int perToolBar = 8;
// Two of the part's menus go into the shell's own menus, two are new.
const char *const sharedMenus[] = {"edit", "view"};

// Builds names such as a_2_7 for item 7 of menu 2. The XML and the action collection both get
// their names here, which is what ties an entry in the XML to its action.
QString actionName(const QString &prefix, int menu, int item)
{
    return QStringLiteral("%1_%2_%3").arg(prefix).arg(menu).arg(item);
}

QString partXml(const QString &prefix)
{
    QString xml = QStringLiteral("<gui name=\"%1\" version=\"1\"><MenuBar>").arg(prefix);
    for (int m = 0; m < menus; ++m) {
        // For prefix "a" the four menus are edit, view, a_menu2 and a_menu3. The prefix keeps the
        // new menus of the two parts apart.
        const QString name = m < 2 ? QString::fromLatin1(sharedMenus[m]) : QStringLiteral("%1_menu%2").arg(prefix).arg(m);
        xml += QStringLiteral("<Menu name=\"%1\"><text>Menu %2</text>").arg(name).arg(m);
        for (int i = 0; i < perMenu; ++i)
            xml += QStringLiteral("<Action name=\"%1\"/>").arg(actionName(prefix, m, i));
        xml += QStringLiteral("</Menu>");
    }
    xml += QStringLiteral("</MenuBar>");
    for (int t = 0; t < toolBars; ++t) {
        xml += QStringLiteral("<ToolBar name=\"%1_bar%2\"><text>Bar %2</text>").arg(prefix).arg(t);
        // A tool bar has no actions of its own: bar 1 of part "a" lists a_1_0 to a_1_7, which are
        // also the first eight entries of its menu 1.
        for (int i = 0; i < perToolBar; ++i)
            xml += QStringLiteral("<Action name=\"%1\"/>").arg(actionName(prefix, t, i));
        xml += QStringLiteral("</ToolBar>");
    }
    return xml + QStringLiteral("</gui>");
}

// A part with nothing but a GUI: its 60 actions, and the XML that places them in menus and tool
// bars.
class BenchPart : public Lintra::Part
{
public:
    explicit BenchPart(const QString &prefix)
    {
        setComponentName(prefix, prefix);
        for (int m = 0; m < menus; ++m) {
            for (int i = 0; i < perMenu; ++i) {
                const QString name = actionName(prefix, m, i);
                // The part is the parent of its actions, so they live through every switch. Only
                // their places in the window are made and removed.
                actionCollection()->addAction(name, new QAction(name, this));
            }
        }
        setXML(partXml(prefix));
    }
};

class Window : public Lintra::MainWindow
{
public:
    using Lintra::MainWindow::createGUI;
};

// The same additions made by hand: actions into the shell's menus before
// their last item, new menus before the Settings menu, new tool bars.
struct PlainPart {
    QString prefix;
    // All menus in one row, item i of menu m at m * perMenu + i. add() and remove() both rely on
    // this order.
    std::vector<QAction *> actions;
    // Filled by add() and emptied by remove(), like ownBars. Both lists are empty while the part
    // is not in the window.
    std::vector<QMenu *> ownMenus;
    std::vector<QToolBar *> ownBars;
};

// The plain Qt counterpart of the shell window. It keeps pointers to the places where a part's
// actions go, so that add() needs no search by name.
struct PlainShell {
    QMainWindow window;
    // Index 0 is the edit menu and 1 the view menu, the same order as in sharedMenus.
    QMenu *shared[2] = {};
    QAction *sharedAnchor[2] = {};
    QAction *settings = nullptr;

    PlainShell()
    {
        QMenuBar *bar = window.menuBar();
        for (const char *name : {"file", "edit", "view", "go", "tools", "settings", "help"}) {
            auto *menu = new QMenu(QString::fromLatin1(name), bar);
            menu->setObjectName(QLatin1String(name));
            menu->addAction(QStringLiteral("%1 item").arg(QLatin1String(name)));
            bar->addMenu(menu);
            if (qstrcmp(name, "edit") == 0 || qstrcmp(name, "view") == 0) {
                const int i = qstrcmp(name, "edit") == 0 ? 0 : 1;
                shared[i] = menu;
                // The separator stays last in the menu. A part's actions are inserted before it,
                // so they come after the shell's own item.
                sharedAnchor[i] = menu->addSeparator();
            }
            if (qstrcmp(name, "settings") == 0)
                settings = menu->menuAction();
        }
        window.addToolBar(QStringLiteral("main"))->addAction(QStringLiteral("open"));
    }

    // Expects a part that is not in the window now and whose actions are all created. Calling it
    // twice without remove() in between would create the part's menus and bars twice.
    void add(PlainPart &part)
    {
        for (int m = 0; m < menus; ++m) {
            QMenu *target;
            QAction *before;
            if (m < 2) {
                target = shared[m];
                before = sharedAnchor[m];
            } else {
                target = new QMenu(QStringLiteral("Menu %1").arg(m), window.menuBar());
                target->setObjectName(QStringLiteral("%1_menu%2").arg(part.prefix).arg(m));
                // Each new menu goes right before Settings, so menu 2 and then menu 3 end up
                // between Tools and Settings in that order.
                window.menuBar()->insertAction(settings, target->menuAction());
                part.ownMenus.push_back(target);
                // With no action to insert before, insertAction() appends, which keeps the items
                // of a new menu in order.
                before = nullptr;
            }
            // Item 3 of menu 2 is action 2 * 15 + 3 = 33.
            for (int i = 0; i < perMenu; ++i)
                target->insertAction(before, part.actions[size_t(m * perMenu + i)]);
        }
        for (int t = 0; t < toolBars; ++t) {
            auto *bar = new QToolBar(QStringLiteral("Bar %1").arg(t), &window);
            bar->setObjectName(QStringLiteral("%1_bar%2").arg(part.prefix).arg(t));
            // The step is perMenu and not perToolBar, because bar t takes the first actions of
            // menu t: bar 1 gets actions 15 to 22, the same choice as in partXml().
            for (int i = 0; i < perToolBar; ++i)
                bar->addAction(part.actions[size_t(t * perMenu + i)]);
            window.addToolBar(bar);
            part.ownBars.push_back(bar);
        }
    }

    // Undoes add() and leaves the actions alive for the next time. Deleting a menu or tool bar
    // does not delete the actions added to it, as these belong to actionOwner in main().
    void remove(PlainPart &part)
    {
        for (QToolBar *bar : part.ownBars) {
            // removeToolBar() only takes the bar out of the layout and hides it, so it still has
            // to be deleted.
            window.removeToolBar(bar);
            delete bar;
        }
        part.ownBars.clear();
        for (QMenu *menu : part.ownMenus)
            delete menu;
        part.ownMenus.clear();
        // The shared menus belong to the shell and stay, so the part's 30 actions in them are
        // taken out one by one.
        for (int m = 0; m < 2; ++m) {
            for (int i = 0; i < perMenu; ++i)
                shared[m]->removeAction(part.actions[size_t(m * perMenu + i)]);
        }
    }
};

// Events are processed after every switch, so layout and painting that a switch leaves to the
// event loop count towards it. 200 switches in 0.4 s give 2000 microseconds each. count must not
// be 0.
template<typename Switch>
double microsecondsPerSwitch(int count, Switch doSwitch)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        doSwitch(i);
        QCoreApplication::processEvents();
    }
    return double(timer.nsecsElapsed()) / 1000.0 / count;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The shell's own GUI, into which the parts are merged. Its action names have to match those that
// main() adds to the window's collection.
const char shellXml[] = R"(<gui name="benchgui" version="1">
 <MenuBar><Menu name="file"><Action name="file_open" group="open_merge"/><Action name="file_quit" group="quit_merge"/></Menu></MenuBar>
 <ToolBar name="mainToolBar"><Action name="file_open"/></ToolBar>
</gui>)";

QtMessageHandler previousHandler = nullptr;

// The offscreen platform complains about every tool bar it lays out.
void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Drops only messages that begin with this text. All others go on to the handler that was
    // installed before.
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    // Installed before the application object exists, so that messages from the start of the
    // platform plugin pass through it too.
    previousHandler = qInstallMessageHandler(quietHandler);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("benchgui"));
    QTemporaryDir dir;
    const QString shellFile = dir.filePath(QStringLiteral("benchguiui.rc"));
    {
        // The file object lives only in this block. Leaving it closes the file, so the XML is on
        // disk before setXMLFile() is given its name.
        QFile f(shellFile);
        if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(shellXml) < 0) {
            std::fprintf(stderr, "bench_gui: cannot write %s\n", qPrintable(shellFile));
            return 1;
        }
    }
    const int rounds = 7;
    // Keep this even. A run starts with part a shown and switches to b first, and an even count
    // ends on a again. After an odd count, the first switch of the next run would replace b by b.
    const int switches = 200;

    Window window;
    window.setHelpMenuEnabled(false);
    for (const char *name : {"file_open", "file_quit"})
        window.actionCollection()->addAction(QLatin1String(name), new QAction(QLatin1String(name), &window));
    window.setXMLFile(shellFile, false, false);
    BenchPart a(QStringLiteral("a"));
    BenchPart b(QStringLiteral("b"));
    window.show();
    window.createGUI(&a);

    PlainShell plain;
    std::vector<QAction *> owners;
    PlainPart pa{QStringLiteral("a"), {}, {}, {}};
    PlainPart pb{QStringLiteral("b"), {}, {}, {}};
    // Owns the plain actions of both parts, so that they outlive the menus and tool bars deleted
    // at each switch.
    QObject actionOwner;
    for (PlainPart *p : {&pa, &pb}) {
        for (int m = 0; m < menus; ++m) {
            for (int i = 0; i < perMenu; ++i)
                p->actions.push_back(new QAction(actionName(p->prefix, m, i), &actionOwner));
        }
    }
    plain.window.show();
    plain.add(pa);
    // Has to name the part that is in the plain window now, because the next switch removes that
    // one first.
    PlainPart *plainCurrent = &pa;

    // Even steps show b and odd steps a, so every step changes the part as long as a run begins
    // with a.
    auto lintraSwitch = [&](int i) { window.createGUI(i % 2 ? &a : &b); };
    auto plainSwitch = [&](int) {
        plain.remove(*plainCurrent);
        plainCurrent = plainCurrent == &pa ? &pb : &pa;
        plain.add(*plainCurrent);
    };

    // Warm up both, then alternate rounds so that both see the same machine.
    microsecondsPerSwitch(50, lintraSwitch);
    // The same 50 switches for the plain window, with the results thrown away. Being even, the
    // count leaves part a shown in both windows.
    microsecondsPerSwitch(50, plainSwitch);
    std::vector<double> lintraTimes;
    std::vector<double> plainTimes;
    for (int r = 0; r < rounds; ++r) {
        lintraTimes.push_back(microsecondsPerSwitch(switches, lintraSwitch));
        plainTimes.push_back(microsecondsPerSwitch(switches, plainSwitch));
    }
    const double lintra = median(lintraTimes);
    const double reference = median(plainTimes);
    std::printf("gui.switch: %.0f us (ratio %.2f vs plain Qt)\n", lintra, lintra / reference);
    return 0;
}
