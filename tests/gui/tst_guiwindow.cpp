/*
 * Tests a main window from outside: its caption, its close question, shortcut clashes, saved
 * settings, session restore and the tool-bar editor. A small subclass records which virtual hooks
 * the window calls, and further clients are added to its factory to stand in for parts that come
 * and go. The persistence tests mostly build one window, change it, let it go out of scope, and
 * then check that a second one picks up the stored state. That state travels through configuration
 * and XML files below a temporary directory, which is replaced before a test runs so that nothing
 * carries over on disk.
 */
#include "guitesthelpers.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "savefaults.h"

#include <LintraHost/configgroup.h>
#include <LintraHost/guifactory.h>
#include <LintraHost/guiwindow.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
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
#include <QtWidgets/QToolBar>

#include <memory>

namespace {

class Window : public GuiWindow
{
    Q_OBJECT
public:
    // The text is the name in upper case, which keeps the two apart: the editor's lists are
    // searched for "A", while a dump of a tool bar is compared with "a".
    explicit Window(const QStringList &actions = {})
    {
        // The first name is also the folder and file stem of the user's XML copy,
        // editorapp/editorappui.rc, and the second is what the editor shows in its combo box.
        setComponentName(QStringLiteral("editorapp"), QStringLiteral("Editor App"));
        for (const QString &name : actions)
            actionCollection()->addAction(name)->setText(name.toUpper());
    }
    bool allowClose = true;
    int queries = 0;
    int toolbarConfigsSaved = 0;
    QString globalRead;

protected:
    bool queryClose() override
    {
        ++queries;
        return allowClose;
    }
    // Counts the call and still runs the base version, so Ok in the editor has its normal effect
    // and the tests can tell a save from a cancel.
    void saveNewToolbarConfig() override
    {
        ++toolbarConfigsSaved;
        GuiWindow::saveNewToolbarConfig();
    }
    void saveGlobalProperties(ConfigGroup &config) override
    {
        config.writeEntry(QStringLiteral("Document"), QStringLiteral("letter.txt"));
    }
    // Reads back what saveGlobalProperties() wrote. The default is a null string, so globalRead
    // stays empty unless the entry was really stored.
    void readGlobalProperties(const ConfigGroup &config) override
    {
        globalRead = config.readEntry(QStringLiteral("Document"), QString());
    }
};

// Three tool bars with different roles: mainToolBar is edited, extra shows that its neighbour is
// left alone, and spare has no actions and so must stay out of sight. The version number is looked
// for later in the user's saved copy.
const char shellXml[] = R"(<gui name="editorapp" version="4">
 <MenuBar><Menu name="file"><Action name="a"/></Menu></MenuBar>
 <ToolBar name="mainToolBar"><Action name="a"/><Action name="b"/></ToolBar>
 <ToolBar name="extra"><text>Extra</text><Action name="c"/></ToolBar>
 <ToolBar name="spare"><text>Spare</text></ToolBar>
</gui>)";

// A client merged after the window is shown, as a part is.
class LateClient : public GuiClient
{
public:
    LateClient(const QString &name, const QStringList &actions, const char *xml)
    {
        // The name serves as both component name and display name. Unlike in Window, the action
        // texts below equal the action names.
        setComponentName(name, name);
        for (const QString &action : actions)
            actionCollection()->addAction(action)->setText(action);
        setXML(QString::fromUtf8(xml));
    }
};

// One bar has an action and the other has none, so a single client covers both the bar that must
// appear and the one that must stay hidden.
const char lateXml[] = R"(<gui name="late" version="1">
 <ToolBar name="lateBar"><text>Late</text><Action name="l"/></ToolBar>
 <ToolBar name="lateEmpty"><text>Late Empty</text></ToolBar>
</gui>)";

// Names the same lateEmpty bar as lateXml, so adding this client puts an action into a bar that
// another client declared, and removing it empties that bar again.
const char fillerXml[] = R"(<gui name="filler" version="1">
 <ToolBar name="lateEmpty"><Action name="f"/></ToolBar>
</gui>)";

// Flattens a tool bar into action names in display order, with a separator given as "-", so that a
// whole bar can be compared in one step.
QStringList items(const QWidget *w)
{
    QStringList out;
    GuiDump::actions(w, QString(), out);
    return out;
}

// Opens the tool-bar editor and takes the first item off the first tool bar.
QDialog *removeFirstToolBarItem(Window &w)
{
    // The editor is returned still open with its change pending, so the caller decides between Ok
    // and Cancel. The result is null if no editor was opened.
    w.configureToolbars();
    auto *editor = w.findChild<QDialog *>(QStringLiteral("toolBarEditor"));
    if (!editor)
        return nullptr;
    // The remove button works on the current item, so a row must be selected first. With shellXml,
    // row 0 is a, which leaves only b.
    editor->findChild<QListWidget *>(QStringLiteral("currentList"))->setCurrentRow(0);
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("removeButton")), Qt::LeftButton);
    return editor;
}

// Returns null when nothing matches, which lets the tests check for absence too. With several
// equal texts, such as separators, the first one is returned.
QListWidgetItem *findItem(QListWidget *list, const QString &text)
{
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class tst_GuiWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void captions_data();
    void captions();
    void closeAsksQueryClose();
    void ambiguousShortcutsWarnOncePerClash();
    void windowSettingsRoundTrip();
    void autoSaveOnClose();
    void sessionRestore();
    void toolBarEditorChangesAndPersists();
    void toolBarEditorCancel();
    void emptyToolBarOfALaterClientStaysHidden();
    void hiddenClientToolBarStaysHidden();
    void toolBarEditorFaults_data();
    void toolBarEditorFaults();

private:
    QString writeShellFile();
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_GuiWindow::init()
{
    // Qt Test calls init() before a test function and again for a further data row. The new
    // directory is created before the old one is destroyed, and the old one takes its files with
    // it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // These must be set before a window or configuration is opened, so that lookups land below the
    // temporary directory and not in the home of whoever runs the tests. The "data" part reappears
    // in the expected paths of the user's XML copy.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir->filePath(QStringLiteral("sys"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("config"))));
}

QString tst_GuiWindow::writeShellFile()
{
    // The file lies beside the data folder, not in it, so it plays the part of the installed file
    // and stays distinct from the user's copy. QFile closes on return, so the content is written
    // out before the caller uses the path. An empty path means the file could not be opened.
    const QString path = m_dir->filePath(QStringLiteral("editorappui.rc"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(shellXml);
    return path;
}

void tst_GuiWindow::captions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("kind"); // 0 plain setCaption, 1 modified, 2 setPlainCaption
    QTest::addColumn<QString>("title");
    QTest::newRow("caption") << QStringLiteral("notes.txt") << 0 << QStringLiteral("notes.txt \u2013 Writer");
    QTest::newRow("modified") << QStringLiteral("notes.txt") << 1 << QStringLiteral("notes.txt [modified] \u2013 Writer");
    // Kind 3 is neither 0 nor 2, so captions() ends in the two-argument setCaption() with kind ==
    // 1 being false: an explicit "not modified" must give the same title as the plain call.
    QTest::newRow("unmodified") << QStringLiteral("notes.txt") << 3 << QStringLiteral("notes.txt \u2013 Writer");
    QTest::newRow("empty") << QString() << 0 << QStringLiteral("Writer");
    QTest::newRow("the application's name") << QStringLiteral("Writer") << 0 << QStringLiteral("Writer");
    QTest::newRow("plain") << QStringLiteral("exactly this") << 2 << QStringLiteral("exactly this");
}

void tst_GuiWindow::captions()
{
    QFETCH(QString, caption);
    QFETCH(int, kind);
    QFETCH(QString, title);
    // Set before the window is made, because the title is checked right after construction, with
    // no caption given yet.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Writer"));
    Window w;
    QCOMPARE(w.windowTitle(), QStringLiteral("Writer"));
    if (kind == 0)
        w.setCaption(caption);
    else if (kind == 2)
        w.setPlainCaption(caption);
    else
        w.setCaption(caption, kind == 1);
    QCOMPARE(w.windowTitle(), title);
}

void tst_GuiWindow::closeAsksQueryClose()
{
    Window w;
    w.show();
    w.allowClose = false;
    // A refusal in queryClose() must make close() return false and leave the window on screen.
    // With the accepted close after it, the count of 2 shows that one close asks exactly once.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    w.allowClose = true;
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(w.queries, 2);
    QVERIFY(w.guiFactory());
    QVERIFY(w.isHelpMenuEnabled());
    w.setHelpMenuEnabled(false);
    QVERIFY(!w.isHelpMenuEnabled());
}

void tst_GuiWindow::ambiguousShortcutsWarnOncePerClash()
{
    Window w({QStringLiteral("a"), QStringLiteral("unique")});
    w.action(QStringLiteral("a"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    w.action(QStringLiteral("unique"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    TestClient part(QStringLiteral("part"), {QStringLiteral("b")});
    // Ctrl+K is only the second shortcut of b, so the clash is found only if alternative shortcuts
    // are compared as well as the primary ones. F5 and Ctrl+L have one user each and must not be
    // reported.
    part.action(QStringLiteral("b"))->setShortcuts({QKeySequence(QStringLiteral("F5")), QKeySequence(QStringLiteral("Ctrl+K"))});
    w.guiFactory()->addClient(&w);
    w.guiFactory()->addClient(&part);

    LogCapture log("zel.host");
    w.checkAmbiguousShortcuts();
    // The second check sees the same clash and must stay silent, so the log holds one warning and
    // not two.
    w.checkAmbiguousShortcuts();
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("Ambiguous shortcut \"Ctrl+K\" is used by the actions QList(\"a\", \"b\")")});

    // A third user turns the clash from a, b into a, b, c. That counts as a new clash, so a second
    // warning is due although Ctrl+K was already reported.
    TestClient third(QStringLiteral("third"), {QStringLiteral("c")});
    third.action(QStringLiteral("c"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    w.guiFactory()->addClient(&third);
    w.checkAmbiguousShortcuts();
    QCOMPARE(log.warnings().size(), 2);
    QVERIFY(log.warnings().last().contains(QLatin1String("\"a\", \"b\", \"c\"")));
}

void tst_GuiWindow::windowSettingsRoundTrip()
{
    const QString file = writeShellFile();
    SharedConfig::Ptr config = SharedConfig::openConfig(QStringLiteral("windowtestrc"));
    {
        Window w({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        w.setupGUI(file);
        w.statusBar()->showMessage(QStringLiteral("ready"));
        w.resize(640, 480);
        QVERIFY(w.toolBar(QStringLiteral("extra")));
        w.toolBar(QStringLiteral("extra"))->hide();
        w.toolBar(QStringLiteral("mainToolBar"))->setToolButtonStyle(Qt::ToolButtonTextOnly);
        w.statusBar()->hide();
        // Hidden because it is empty, not because the user hid it.
        QVERIFY(w.toolBar(QStringLiteral("spare"))->isHidden());
        // The changes are written into a named group and synced to disk, and the first window ends
        // with this block, so the second one depends on stored values alone.
        ConfigGroup group(config, QStringLiteral("Window"));
        w.saveMainWindowSettings(group);
        QVERIFY(config->sync());
    }
    const ConfigGroup saved(config, QStringLiteral("Window"));
    QCOMPARE(saved.readEntry(QStringLiteral("StatusBar"), QString()), QStringLiteral("Disabled"));
    // The default passed here is the opposite of the expected value, so a missing entry fails the
    // check. The next line does the same the other way round: spare must have an explicit false,
    // although it was hidden when saved.
    QCOMPARE(saved.group(QStringLiteral("Toolbar extra")).readEntry(QStringLiteral("Hidden"), false), true);
    QCOMPARE(saved.group(QStringLiteral("Toolbar spare")).readEntry(QStringLiteral("Hidden"), true), false);

    Window w({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    w.setupGUI(file);
    // Asking for the status bar creates it, so there is one for the settings to act on.
    w.statusBar();
    w.applyMainWindowSettings(ConfigGroup(SharedConfig::openConfig(QStringLiteral("windowtestrc")), QStringLiteral("Window")));
    QCOMPARE(w.size(), QSize(640, 480));
    QVERIFY(w.statusBar()->isHidden());
    // This window is never shown, so isVisible() would be false for its bars in any case.
    // isHidden() tells whether the bar itself is hidden, whatever the state of its window.
    QVERIFY(w.toolBar(QStringLiteral("extra"))->isHidden());
    QVERIFY(!w.toolBar(QStringLiteral("mainToolBar"))->isHidden());
    QCOMPARE(w.toolBar(QStringLiteral("mainToolBar"))->toolButtonStyle(), Qt::ToolButtonTextOnly);
    // Still empty, so still out of sight.
    QVERIFY(w.toolBar(QStringLiteral("spare"))->isHidden());
}

void tst_GuiWindow::autoSaveOnClose()
{
    {
        Window w;
        w.show();
        // Auto-save is switched on before the resize and nothing is saved by hand, so the 500 by
        // 300 found afterwards must have been stored by the window itself.
        w.setAutoSaveSettings(QStringLiteral("Main"));
        w.resize(500, 300);
        QVERIFY(w.close());
    }
    const ConfigGroup group(SharedConfig::openConfig(), QStringLiteral("Main"));
    QCOMPARE(group.readEntry(QStringLiteral("Size"), QSize()), QSize(500, 300));
    Window w;
    // Naming the group is enough to take over the stored size; no separate call to apply the
    // settings is made.
    w.setAutoSaveSettings(QStringLiteral("Main"));
    QCOMPARE(w.size(), QSize(500, 300));
    QVERIFY(w.autoSaveSettings());
    QCOMPARE(w.autoSaveGroup(), QStringLiteral("Main"));
}

void tst_GuiWindow::sessionRestore()
{
    {
        Window w;
        w.resize(420, 310);
        // The call is static and takes no window, so the window to be saved must still exist at
        // this point. Its block ends only afterwards.
        BaseMainWindow::saveSession();
    }
    // Windows are numbered from 1. One window was alive during the save, so 1 can be restored and
    // 2 cannot, and restore(2) must fail in the same way below.
    QVERIFY(BaseMainWindow::canBeRestored(1));
    QVERIFY(!BaseMainWindow::canBeRestored(2));
    Window w;
    QVERIFY(w.restore(1, false));
    QCOMPARE(w.size(), QSize(420, 310));
    // The text went from saveGlobalProperties() of the first window through the session data to
    // readGlobalProperties() of this one.
    QCOMPARE(w.globalRead, QStringLiteral("letter.txt"));
    QVERIFY(!w.restore(2, false));
}

void tst_GuiWindow::toolBarEditorChangesAndPersists()
{
    const QString file = writeShellFile();
    const QStringList actions{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    {
        Window w(actions);
        w.setupGUI(file);
        QCOMPARE(items(w.toolBar(QStringLiteral("mainToolBar"))), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        w.configureToolbars();
        auto *editor = w.findChild<QDialog *>(QStringLiteral("toolBarEditor"));
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        auto *combo = editor->findChild<QComboBox *>(QStringLiteral("toolBarCombo"));
        auto *available = editor->findChild<QListWidget *>(QStringLiteral("availableList"));
        auto *current = editor->findChild<QListWidget *>(QStringLiteral("currentList"));
        QVERIFY(combo && available && current);
        // The empty spare bar is counted too, since a user must be able to fill a bar that is not
        // on screen.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("Main Toolbar <Editor App>"));
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(current->count(), 2);
        // Actions already on the tool bar are not offered again.
        QVERIFY(!findItem(available, QStringLiteral("A")));
        // C already sits on the extra bar and is still offered here, because only the actions of
        // the selected bar are left out.
        QVERIFY(findItem(available, QStringLiteral("C")));

        // A failed QVERIFY in here returns from the lambda only. The failure is recorded, but the
        // steps after the call still run.
        auto click = [editor](const char *name) {
            auto *button = editor->findChild<QPushButton *>(QLatin1String(name));
            QVERIFY(button);
            QVERIFY(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
        };
        current->setCurrentItem(findItem(current, QStringLiteral("A")));
        click("removeButton");
        QVERIFY(findItem(available, QStringLiteral("A")));
        // Added items go in after the current one and become current. From [B], adding C gives [B,
        // C], moving up gives [C, B], and the separator lands after C: [C, separator, B].
        // Selecting B first therefore matters, as does the order of the clicks.
        available->setCurrentItem(findItem(available, QStringLiteral("C")));
        current->setCurrentItem(findItem(current, QStringLiteral("B")));
        click("addButton");
        click("upButton");
        available->setCurrentItem(findItem(available, QStringLiteral("--- separator ---")));
        click("addButton");
        QCOMPARE(current->count(), 3);

        // The other tool bar keeps its own list.
        combo->setCurrentIndex(1);
        QCOMPARE(current->count(), 1);
        // Coming back must show the three edited entries, not the two of the file: the editor
        // holds unsaved changes while another bar is selected.
        combo->setCurrentIndex(0);
        QCOMPARE(current->count(), 3);

        auto *box = editor->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // One Ok means one save. The open window must show the new order at once, without a
        // restart.
        QCOMPARE(w.toolbarConfigsSaved, 1);
        QCOMPARE(items(w.toolBar(QStringLiteral("mainToolBar"))),
                 (QStringList{QStringLiteral("c"), QStringLiteral("-"), QStringLiteral("b")}));
        QCOMPARE(items(w.toolBar(QStringLiteral("extra"))), QStringList{QStringLiteral("c")});
        // Rebuilding the window's GUI must not leave it registered twice with its factory.
        QCOMPARE(w.guiFactory()->clients().size(), 1);
    }

    const QString local = m_dir->filePath(QStringLiteral("data/lintra/editorapp/editorappui.rc"));
    QVERIFY(QFile::exists(local));
    Window again(actions);
    // The user's copy exists on disk, but a window does not know of it until setupGUI() has run.
    // After that the copy wins over the file passed in.
    QCOMPARE(again.localXMLFile(), QString());
    again.setupGUI(file);
    QCOMPARE(again.xmlFilePath(), local);
    QCOMPARE(items(again.toolBar(QStringLiteral("mainToolBar"))),
             (QStringList{QStringLiteral("c"), QStringLiteral("-"), QStringLiteral("b")}));
    // The rest of the file is the shell's own, not the standard merged in.
    QFile saved(local);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray content = saved.readAll();
    QVERIFY(content.contains("version=\"4\""));
    QVERIFY(!content.contains("help"));
}

void tst_GuiWindow::toolBarEditorCancel()
{
    const QString file = writeShellFile();
    Window w({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    w.setupGUI(file);
    QDialog *editor = removeFirstToolBarItem(w);
    QVERIFY(editor);
    // Confirms that the editor's list really lost an item; otherwise the checks after Cancel would
    // pass with nothing to undo.
    QCOMPARE(editor->findChild<QListWidget *>(QStringLiteral("currentList"))->count(), 1);
    auto *box = editor->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(w.toolbarConfigsSaved, 0);
    QCOMPARE(items(w.toolBar(QStringLiteral("mainToolBar"))), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Cancel must not leave a copy either, since an existing one would take the place of the
    // standard file in later windows.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("data/lintra/editorapp/editorappui.rc"))));
}

void tst_GuiWindow::emptyToolBarOfALaterClientStaysHidden()
{
    Window w({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    w.setupGUI(writeShellFile());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    LateClient late(QStringLiteral("late"), {QStringLiteral("l")}, lateXml);
    w.guiFactory()->addClient(&late);
    // Tool bars added to a shown window are shown from the event loop.
    QTest::qWait(50);
    QVERIFY(w.toolBar(QStringLiteral("lateBar"))->isVisible());
    QVERIFY(w.toolBar(QStringLiteral("lateEmpty"))->isHidden());

    // The filler brings f into the late client's empty bar, so the bar must appear, and it must
    // vanish again once the filler is removed. Visibility follows the present content, not the
    // client that declared the bar.
    LateClient filler(QStringLiteral("filler"), {QStringLiteral("f")}, fillerXml);
    w.guiFactory()->addClient(&filler);
    QTest::qWait(50);
    QVERIFY(w.toolBar(QStringLiteral("lateEmpty"))->isVisible());
    w.guiFactory()->removeClient(&filler);
    QTest::qWait(50);
    QVERIFY(w.toolBar(QStringLiteral("lateEmpty"))->isHidden());

    // Out of sight for want of actions is not hidden by the user.
    SharedConfig::Ptr config = SharedConfig::openConfig(QStringLiteral("windowtestrc"));
    ConfigGroup group(config, QStringLiteral("Window"));
    w.saveMainWindowSettings(group);
    // The bar is out of sight at this moment, yet false must be stored. A stored true would keep
    // it hidden later even when it has actions. The default of true makes a missing entry fail.
    QCOMPARE(group.group(QStringLiteral("Toolbar lateEmpty")).readEntry(QStringLiteral("Hidden"), true), false);
    QCOMPARE(group.group(QStringLiteral("Toolbar lateBar")).readEntry(QStringLiteral("Hidden"), true), false);
    w.guiFactory()->removeClient(&late);
}

// A client's own tool bar that the user hid stays hidden when the client
// comes back, in the same window and, through the window settings, in the
// next one.
void tst_GuiWindow::hiddenClientToolBarStaysHidden()
{
    const QString file = writeShellFile();
    SharedConfig::Ptr config = SharedConfig::openConfig(QStringLiteral("windowtestrc"));
    {
        Window w({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        w.setupGUI(file);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        LateClient late(QStringLiteral("late"), {QStringLiteral("l")}, lateXml);
        w.guiFactory()->addClient(&late);
        QTest::qWait(50);
        // Goes through the toggle action, as a user does from a menu, because the window must tell
        // this choice apart from its own hiding of empty bars.
        w.toolBar(QStringLiteral("lateBar"))->toggleViewAction()->trigger();
        QVERIFY(w.toolBar(QStringLiteral("lateBar"))->isHidden());

        w.guiFactory()->removeClient(&late);
        QVERIFY(!w.toolBar(QStringLiteral("lateBar")));
        // Saved while the client is out.
        ConfigGroup group(config, QStringLiteral("Window"));
        // The bar does not exist at this moment, so the window has to remember the user's choice
        // by name and write it out without a widget to ask.
        w.saveMainWindowSettings(group);
        QVERIFY(config->sync());

        w.guiFactory()->addClient(&late);
        QTest::qWait(50);
        QVERIFY(w.toolBar(QStringLiteral("lateBar"))->isHidden());
        // Shown again by the user, the bar must return visible. The memory follows the latest
        // choice and is not stuck at hidden.
        w.toolBar(QStringLiteral("lateBar"))->toggleViewAction()->trigger();
        w.guiFactory()->removeClient(&late);
        w.guiFactory()->addClient(&late);
        QTest::qWait(50);
        QVERIFY(w.toolBar(QStringLiteral("lateBar"))->isVisible());
        w.guiFactory()->removeClient(&late);
    }
    // Still true although the bar was shown again later, because that happened after the save and
    // nothing was stored since. The next window therefore starts from the hidden state.
    const ConfigGroup saved(config, QStringLiteral("Window"));
    QCOMPARE(saved.group(QStringLiteral("Toolbar lateBar")).readEntry(QStringLiteral("Hidden"), false), true);

    Window w({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    w.setupGUI(file);
    // Applied before the client is added, so the setting concerns a bar that does not exist yet
    // and must be kept until it does.
    w.applyMainWindowSettings(ConfigGroup(SharedConfig::openConfig(QStringLiteral("windowtestrc")), QStringLiteral("Window")));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    LateClient late(QStringLiteral("late"), {QStringLiteral("l")}, lateXml);
    w.guiFactory()->addClient(&late);
    QTest::qWait(50);
    QVERIFY(w.toolBar(QStringLiteral("lateBar"))->isHidden());
    w.guiFactory()->removeClient(&late);
}

void tst_GuiWindow::toolBarEditorFaults_data()
{
    using SaveFaults::Fault;
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("saved");
    // The second column tells whether the save must succeed in spite of the fault. Only the full
    // disk may fail, and then the old file has to survive unchanged.
    QTest::newRow("full disk") << Fault::FullDisk << false;
    QTest::newRow("hard link") << Fault::HardLink << true;
    QTest::newRow("foreign owner") << Fault::ForeignOwner << true;
}

void tst_GuiWindow::toolBarEditorFaults()
{
    QFETCH(SaveFaults::Fault, fault);
    QFETCH(bool, saved);
    const QString file = writeShellFile();
    SaveFaults::FaultFixture fixture;
    // The user's own copy of the shell's file, from an earlier change.
    if (!fixture.setUp(fault, m_dir->filePath(QStringLiteral("data/lintra/editorapp")),
                       QStringLiteral("editorappui.rc"), shellXml))
        QSKIP(qPrintable(fixture.skip()));
    Window w({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    w.setupGUI(file);
    // The window must have loaded the user's copy, since that is the file the save will meet.
    QCOMPARE(w.xmlFilePath(), fixture.path());
    QDialog *editor = removeFirstToolBarItem(w);
    QVERIFY(editor);
    // Comes after the window has read its file and the edit is pending, but before Ok, so the
    // fault meets the save and not the loading.
    QVERIFY(fixture.strike());

    LogCapture log("zel.host");
    QString shown;
    // Must be in place before the click on Ok: a modal message box would hold up that click until
    // something closes it. The name check passes over other dialogs, such as the editor itself,
    // and accept() lets the click return.
    QPointer<ModalDriver> driver = ModalDriver::whenShown<QDialog>(
        [&shown](QDialog *box) {
            if (box->objectName() != QLatin1String("MessageBox"))
                return;
            shown = box->findChild<QLabel *>(QStringLiteral("text"))->text();
            box->accept();
        },
        true);
    auto *box = editor->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Ends the watch before the results are read. The QPointer is null if the driver is already
    // gone, and deleting null does nothing.
    delete driver;
    // Log and message box must agree: a successful save is silent in both, and a failed one is
    // reported in both.
    QCOMPARE(log.warnings().isEmpty(), saved);
    QCOMPARE(shown.isEmpty(), saved);
    if (!saved)
        QVERIFY2(shown.contains(fixture.path()) && shown.contains(QLatin1String("not enough space")), qPrintable(shown));
    const QByteArray now = SaveFaults::readAll(fixture.path());
    // After a failed save the file must equal shellXml byte for byte, not be cut short or emptied.
    // After a good one it must differ, since an item was removed.
    QCOMPARE(now == QByteArray(shellXml), !saved);
    // The fixture gets the content the file should now have, the new text after a save and the old
    // one otherwise. It answers with a description of what is wrong, or an empty string.
    const QString wrong = fixture.verify(saved ? now : QByteArray(shellXml));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// Supplies main() with a QApplication, which the widgets need. The moc include has to follow, as
// the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(tst_GuiWindow)
#include "tst_guiwindow.moc"
