// XML GUI documents: the input holds two descriptions (split at the first
// NUL byte). Both are merged into a window over a shell's, taken out, merged
// again in the other order and taken out; nothing may be left behind.
#include "fuzzcommon.h"
#include "guitesthelpers.h"

#include <LintraHost/guifactory.h>
#include <LintraHost/guiwindow.h>

#include <QtWidgets/QApplication>

#include <memory>

namespace {

// The file menu and the tool bar have a Merge mark between two actions; the edit menu has a
// DefineGroup and no Merge. Clients thus meet different kinds of merging point.
const char shellXml[] = R"(<gui name="shell" version="1">
 <MenuBar>
  <Menu name="file"><Action name="a0" group="open_merge"/><Merge/><Action name="a1"/></Menu>
  <Menu name="edit"><DefineGroup name="g"/><Action name="a2"/></Menu>
 </MenuBar>
 <ToolBar name="mainToolBar"><Action name="a0"/><Merge/><Action name="a3"/></ToolBar>
</gui>)";

// Actions the descriptions of the corpus name.
QStringList actionNames()
{
    QStringList names;
    for (int i = 0; i < 8; ++i)
        names.append(QStringLiteral("a%1").arg(i));
    return names;
}

// Has its own a0 to a7, so a description can name actions the shell names too (a0 to a3) as well
// as others.
class Client : public GuiClient
{
public:
    explicit Client(const QString &component)
    {
        setComponentName(component, component);
        for (const QString &name : actionNames())
            actionCollection()->addAction(name)->setText(name);
    }
};

// Made once and shared by all inputs: whatever one input leaves in the window would be part of the
// next one's start.
GuiWindow *g_window = nullptr;
Client *g_shell = nullptr;

struct State {
    QStringList dump;
    GuiDump::Counts counts;
    bool operator==(const State &o) const { return dump == o.dump && counts == o.counts; }
};

State state()
{
    return {GuiDump::window(g_window), GuiDump::count(g_window)};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::setUp();
    // After setUp(), since the platform plugin is chosen here from QT_QPA_PLATFORM.
    new QApplication(*argc, *argv);
    g_window = new GuiWindow;
    g_shell = new Client(QStringLiteral("shell"));
    g_shell->setXMLFile(GuiClient::standardsXmlFileLocation());
    g_shell->setXML(QString::fromUtf8(shellXml), true);
    // The shell stays merged from here on, so it is part of each state compared below.
    g_window->guiFactory()->addClient(g_shell);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    // For “<gui/>”, NUL, “x” split is 6: first gets bytes 0 to 5, second starts at byte 7. Without
    // a NUL the whole input is first and second is empty.
    const QString first = QString::fromUtf8(split < 0 ? input : input.left(split));
    const QString second = split < 0 ? QString() : QString::fromUtf8(input.mid(split + 1));

    GuiFactory *factory = g_window->guiFactory();
    const State before = state();
    {
        Client a(QStringLiteral("parta"));
        Client b(QStringLiteral("partb"));
        a.setXML(first);
        b.setXML(second);
        factory->addClient(&a);
        factory->addClient(&b);
        factory->removeClient(&a);
        // b was merged after a, and a is gone again. Merging a anew now puts it after b, and
        // taking it out must lead back to this state.
        const State onlyB = state();
        factory->addClient(&a);
        factory->removeClient(&a);
        Fuzz::check(state() == onlyB, "a client left something behind beside another",
                    onlyB.dump.join(QLatin1Char('\n')).toUtf8() + "\n----\n"
                        + state().dump.join(QLatin1Char('\n')).toUtf8());
        factory->removeClient(&b);
        Fuzz::check(state() == before, "clients left something behind",
                    before.dump.join(QLatin1Char('\n')).toUtf8() + "\n----\n"
                        + state().dump.join(QLatin1Char('\n')).toUtf8());
        // Now b is merged before a. Locals are destroyed in reverse order of declaration, so b,
        // the first merged, is also the first to go.
        factory->addClient(&b);
        factory->addClient(&a);
        // Destroyed while merged: their destructors take them out.
    }
    Fuzz::check(state() == before, "destroyed clients left something behind",
                before.dump.join(QLatin1Char('\n')).toUtf8() + "\n----\n" + state().dump.join(QLatin1Char('\n')).toUtf8());
    return 0;
}
