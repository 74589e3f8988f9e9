/*
 * Drives a ShellWindow with simulated keys, mouse clicks and menu clicks, then checks its titles,
 * pane headers, action states and the bytes left on disk. Before every test function and data row,
 * init() refills one temporary folder with the samples and shows a new window in m_window;
 * cleanup() deletes it. Tests open files with open(), look actions up by name with action(), and
 * call waitIdle() before judging the result of an asynchronous step. Helpers that answer a dialog
 * are installed before the key, click or file change that raises it.
 */
#include "nginxfixture.h"
#include "shelltestutil.h"

#include <Lintra/readwritepart.h>
#include <LintraHost/actioncollection.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>

#include <memory>

using namespace ShellTest;

// The File menu of lintra-shell as users of desktop editors know it: the
// modified marker, when Save applies, New, Reload, Print and Print to PDF,
// and the keys of them all.
class tst_ShellFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void shortcuts_data();
    void shortcuts();
    void menusShowKeysOfTheKeyboard();
    void noShortcutIsAmbiguous_data();
    void noShortcutIsAmbiguous();
    void modifiedMarker_data();
    void modifiedMarker();
    void saveOnlyWhenNeeded_data();
    void saveOnlyWhenNeeded();
    void newDocument();
    void declinedSaveIsNoError();
    void unsavedNewDocumentIsAskedAbout();
    void declinedOverwriteWhileClosing();
    void reload_data();
    void reload();
    void printToPdf_data();
    void printToPdf();
    void printDialog_data();
    void printDialog();
    void printPreview_data();
    void printPreview();

private:
    // Counts the panes before and after, so it returns null unless the document got exactly one
    // new pane of its own. The new pane is taken from the end of the list, which relies on the
    // window appending panes.
    DocumentPane *open(const QString &path)
    {
        const int before = m_window->panes().size();
        m_window->openUrl(QUrl::fromLocalFile(path));
        if (!waitIdle(m_window) || m_window->panes().size() != before + 1)
            return nullptr;
        return m_window->panes().last();
    }
    // Replaces the current window, so pane pointers taken before the call are dead afterwards;
    // call it before open(). Deleting is harmless when m_window is null, as it is after cleanup().
    // The wait for activation matters because shortcuts and focus work only in an active window.
    void showWindow(bool tabs)
    {
        delete m_window;
        ShellWindow::Options options;
        options.mode = tabs ? PaneArea::Tabs : PaneArea::SideBySide;
        m_window = new ShellWindow(options);
        m_window->resize(1000, 700);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }
    // Asks the window's own collection first and then that of the active pane's part, so the
    // answer depends on which pane is active. It is null when neither knows the name.
    QAction *action(const char *name) const
    {
        const QString wanted = QLatin1String(name);
        if (QAction *own = m_window->actionCollection()->action(wanted))
            return own;
        Lintra::ReadOnlyPart *part = m_window->activePane() ? m_window->activePane()->part() : nullptr;
        return part ? part->actionCollection()->action(wanted) : nullptr;
    }
    // Null without a pane or part, and also when the part's widget is not itself a plain text
    // editor, as a text edit nested deeper does not count.
    static QPlainTextEdit *editorOf(DocumentPane *pane)
    {
        return pane && pane->part() ? qobject_cast<QPlainTextEdit *>(pane->part()->widget()) : nullptr;
    }
    // Needs a pane. Without a title label the text is empty, so a check for the file name fails
    // instead of crashing.
    static QString header(DocumentPane *pane)
    {
        auto *label = pane->findChild<QLabel *>(QStringLiteral("paneTitle"));
        return label ? label->text() : QString();
    }
    // Null for a missing pane and for a part that can only read, since qobject_cast passes null
    // through.
    static Lintra::ReadWritePart *writable(DocumentPane *pane)
    {
        return qobject_cast<Lintra::ReadWritePart *>(pane ? pane->part() : nullptr);
    }
    // Types text at the start of the pane's editor, as a user would.
    static void type(DocumentPane *pane, const char *text)
    {
        // The click goes to the viewport, where a scroll area takes its mouse events, and gives
        // the editor the focus. Ctrl+Home then moves the cursor to the start wherever the click
        // landed, so "x" typed into "Notes" gives "xNotes".
        QPlainTextEdit *editor = editorOf(pane);
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    }
    // Only builds the path. The file need not exist, so save and print targets are named with it
    // too.
    QString sample(const QString &name) const { return m_dir.filePath(name); }

    // One folder for the whole run; init() replaces its contents.
    QTemporaryDir m_dir;
    // Owned by the test and deleted by showWindow() or cleanup().
    ShellWindow *m_window = nullptr;
    // Filled only by the remote row of saveOnlyWhenNeeded(), and null in the other tests.
    std::unique_ptr<NginxFixture> m_nginx;
};

// Runs once, before the first window is made, so that the user folders are set apart before any
// window could use them.
void tst_ShellFile::initTestCase()
{
    isolateUserFolders();
    QVERIFY(m_dir.isValid());
    // Every test destroys its window while the application has to run on for the next one.
    QApplication::setQuitOnLastWindowClosed(false);
}

// Starts each test from the same files, so nothing saved, changed or printed earlier is left over.
// printToPdf() counts the files in the folder and depends on this.
void tst_ShellFile::init()
{
    const QDir source(QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples"));
    // Removes the folder itself as well as its contents, which is why it has to be made again on
    // the next line.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
    // Only plain files are copied, not subfolders. QFile::copy() refuses to overwrite, so this
    // step also needs the emptied folder.
    for (const QString &name : source.entryList(QDir::Files))
        QVERIFY(QFile::copy(source.filePath(name), sample(name)));
    showWindow(false);
}

// Also runs after a failed test. Without the null, the delete in showWindow() would hit the dead
// window when the next init() calls it.
void tst_ShellFile::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

// Pairs the name of an action with a key that has to be among its shortcuts; the action may have
// others besides.
void tst_ShellFile::shortcuts_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QKeySequence>("key");
    // Keys that every platform theme gets, also those without a binding of
    // their own for the action (Save As and Quit under the generic ones).
    QTest::newRow("new") << QByteArray("file_new") << QKeySequence(Qt::CTRL | Qt::Key_N);
    QTest::newRow("open") << QByteArray("file_open") << QKeySequence(Qt::CTRL | Qt::Key_O);
    QTest::newRow("save") << QByteArray("file_save") << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("save as") << QByteArray("file_save_as") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    QTest::newRow("reload") << QByteArray("file_reload") << QKeySequence(Qt::Key_F5);
    QTest::newRow("print") << QByteArray("file_print") << QKeySequence(Qt::CTRL | Qt::Key_P);
    QTest::newRow("close") << QByteArray("file_close") << QKeySequence(Qt::CTRL | Qt::Key_W);
    QTest::newRow("quit") << QByteArray("file_quit") << QKeySequence(Qt::CTRL | Qt::Key_Q);
    QTest::newRow("back") << QByteArray("go_back") << QKeySequence(Qt::ALT | Qt::Key_Left);
    QTest::newRow("forward") << QByteArray("go_forward") << QKeySequence(Qt::ALT | Qt::Key_Right);
}

// A document is opened first, so that action() can also find the actions of its part. The key may
// stand anywhere in the list, since a platform theme can put keys of its own before it.
void tst_ShellFile::shortcuts()
{
    QFETCH(QByteArray, name);
    QFETCH(QKeySequence, key);
    QVERIFY(open(sample(QStringLiteral("notes.txt"))));
    QAction *found = action(name.constData());
    QVERIFY2(found, name.constData());
    QVERIFY2(found->shortcuts().contains(key), qPrintable(QKeySequence::listToString(found->shortcuts())));
}

// Looks at the entries directly below each top-level menu; those inside submenus are not visited.
// The action's name is part of the failure message because the key alone would not tell which
// entry is wrong.
void tst_ShellFile::menusShowKeysOfTheKeyboard()
{
    QVERIFY(open(sample(QStringLiteral("notes.txt"))));
    const QList<QAction *> tops = m_window->menuBar()->actions();
    for (QAction *top : tops) {
        if (!top->menu())
            continue;
        const QList<QAction *> entries = top->menu()->actions();
        for (QAction *entry : entries) {
            // A menu shows the first key; Backtab is no key a user finds.
            const QString shown = entry->shortcut().toString(QKeySequence::NativeText);
            QVERIFY2(!shown.contains(QLatin1String("Backtab")), qPrintable(entry->objectName() + u' ' + shown));
        }
    }
}

void tst_ShellFile::noShortcutIsAmbiguous_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("text") << QStringLiteral("notes.txt");
    QTest::newRow("image") << QStringLiteral("sunset.png");
    QTest::newRow("markdown") << QStringLiteral("index.md");
    // Without a name the test opens the sample folder itself.
    QTest::newRow("folder") << QString();
}

// Gathers the keys of the window's actions and of the active part's actions in one map from key to
// action name, since both sets are live at the same time.
void tst_ShellFile::noShortcutIsAmbiguous()
{
    QFETCH(QString, name);
    // Two actions on one key and neither runs.
    QVERIFY(open(name.isEmpty() ? m_dir.path() : sample(name)));
    // With an entry selected, the folder view's edits are live too.
    if (name.isEmpty()) {
        auto *view = m_window->activePane()->part()->widget()->findChild<QAbstractItemView *>();
        QVERIFY(view);
        // The folder's entries can arrive after the pane is idle, and the selection below needs a
        // first row under the view's root.
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) > 0);
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 0, view->rootIndex()));
        // action() may return null, hence the test of the pointer before isEnabled(). Waiting here
        // makes sure that the edit actions are enabled before the keys are gathered, as disabled
        // ones are passed over.
        QTRY_VERIFY(action("edit_delete") && action("edit_delete")->isEnabled());
    }
    QHash<QKeySequence, QString> owners;
    QList<QAction *> all = m_window->actionCollection()->actions();
    all += m_window->activePane()->part()->actionCollection()->actions();
    for (QAction *each : std::as_const(all)) {
        // Qt passes over the keys of disabled actions.
        if (!each->isEnabled())
            continue;
        for (const QKeySequence &key : each->shortcuts()) {
            // Empty while the key is free. If "file_print" has Ctrl+P and a part's action with
            // another name has it too, this is "file_print" at the second one and the check fails.
            // The same name met twice is accepted.
            const QString other = owners.value(key);
            QVERIFY2(other.isEmpty() || other == each->objectName(),
                     qPrintable(key.toString() + QLatin1Char(' ') + other + QLatin1Char(' ') + each->objectName()));
            owners.insert(key, each->objectName());
        }
    }
}

void tst_ShellFile::modifiedMarker_data()
{
    QTest::addColumn<bool>("tabs");
    QTest::newRow("side by side") << false;
    QTest::newRow("tabs") << true;
}

// Takes one document through an edit, its undo, a second edit and a save, and calls check() after
// each step.
void tst_ShellFile::modifiedMarker()
{
    QFETCH(bool, tabs);
    // init() has already shown a window side by side; this one replaces it in the mode of the row.
    showWindow(tabs);
    DocumentPane *pane = open(sample(QStringLiteral("notes.txt")));
    QVERIFY(pane);
    auto *tabWidget = m_window->findChild<QTabWidget *>(QStringLiteral("paneTabs"));
    // The tab widget exists only in tabs mode. The pointer is null otherwise, and check() uses it
    // only when tabs is set.
    QCOMPARE(tabWidget != nullptr, tabs);
    const QString marker = QStringLiteral("notes.txt [modified]");
    // Title and header may hold more than the file name, so they are searched; the tab's text has
    // to match exactly.
    auto check = [&](bool modified) {
        QCOMPARE(m_window->windowTitle().contains(marker), modified);
        QCOMPARE(header(pane).contains(marker), modified);
        QVERIFY(header(pane).contains(QLatin1String("notes.txt")));
        if (tabs)
            QCOMPARE(tabWidget->tabText(0), modified ? marker : QStringLiteral("notes.txt"));
    };
    check(false);

    type(pane, "x");
    check(true);
    // Undone back to what is on disk.
    QTest::keyClick(editorOf(pane), Qt::Key_Z, Qt::ControlModifier);
    check(false);

    type(pane, "y");
    check(true);
    QTest::keyClick(editorOf(pane), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(waitIdle(m_window));
    // The sample begins with "Notes", so the "y" typed at its start must be the first byte on
    // disk.
    QVERIFY(readFile(sample(QStringLiteral("notes.txt"))).startsWith("yNotes"));
    check(false);
}

void tst_ShellFile::saveOnlyWhenNeeded_data()
{
    QTest::addColumn<QString>("document");
    // Whether Save is expected to be enabled while the document has no changes.
    QTest::addColumn<bool>("savedUnmodified");
    QTest::newRow("local") << QStringLiteral("local") << false;
    // Uploading it again could only replace what the server holds by now.
    QTest::newRow("remote") << QStringLiteral("remote") << false;
    // Save asks for its name.
    QTest::newRow("new") << QStringLiteral("new") << true;
}

// Gets the document in one of three ways, then puts all of them through the same checks: Save
// before an edit, after it, and after its undo.
void tst_ShellFile::saveOnlyWhenNeeded()
{
    QFETCH(QString, document);
    QFETCH(bool, savedUnmodified);
    if (document == QLatin1String("local")) {
        QVERIFY(open(sample(QStringLiteral("notes.txt"))));
    } else if (document == QLatin1String("remote")) {
        // The server has to live until the checks are done, so it is a member and is reset only at
        // the end of the test.
        m_nginx = std::make_unique<NginxFixture>();
        QVERIFY2(m_nginx->start(), qPrintable(m_nginx->errorString()));
        QVERIFY(m_nginx->writeFile(QStringLiteral("doc.txt"), "served\n"));
        // open() takes local paths only, so the remote address goes to the window directly. The
        // pane count checked below covers all three branches.
        m_window->openUrl(m_nginx->url(NginxFixture::WebDav, QStringLiteral("doc.txt")));
        QVERIFY(waitIdle(m_window));
    } else {
        // No pane exists yet, so the key goes to the window.
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(waitIdle(m_window));
    }
    QCOMPARE(m_window->panes().size(), 1);
    DocumentPane *pane = m_window->panes().first();
    QCOMPARE(m_window->activePane(), pane);
    QVERIFY(writable(pane) && !writable(pane)->isModified());
    QCOMPARE(action("file_save")->isEnabled(), savedUnmodified);
    QVERIFY(action("file_save_as")->isEnabled());

    type(pane, "z");
    // No wait comes before this check: the action has to follow the edit at once.
    QVERIFY(action("file_save")->isEnabled());
    QTest::keyClick(editorOf(pane), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!writable(pane)->isModified());
    // Undo brings back the starting state: disabled again for the local and the remote document,
    // still enabled for the new one.
    QCOMPARE(action("file_save")->isEnabled(), savedUnmodified);
    m_nginx.reset();
}

// The byte 0xE9 before a line end is "é" in Latin-1 but not valid UTF-8, and Latin-1 has no euro
// sign. Once one is typed, saving needs another encoding, and the test declines that question.
void tst_ShellFile::declinedSaveIsNoError()
{
    const QString path = sample(QStringLiteral("latin1.txt"));
    QVERIFY(writeFile(path, "caf\xE9\n"));
    DocumentPane *pane = open(path);
    QVERIFY(pane);
    type(pane, "");
    // A key whose text is the euro sign, as a keyboard layout with one sends it.
    QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20ac)));
    // sendEvent() returns after the editor has handled the key, so the modified state can be
    // checked directly.
    QApplication::sendEvent(editorOf(pane), &euro);
    QVERIFY(writable(pane)->isModified());
    QStringList asked;
    // Keeps answering after the first dialog, so a second box would be recorded in asked and
    // closed instead of blocking the test.
    QPointer<ModalDriver> driver = ModalDriver::whenShown<QDialog>(
        [&asked](QDialog *box) {
            if (auto *text = box->findChild<QLabel *>(QStringLiteral("text")))
                asked.append(text->text());
            ModalDriver::click(box, "secondaryAction");
        },
        true);
    QTest::keyClick(editorOf(pane), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(waitIdle(m_window));
    // Gives an unwanted second box time to show before the driver goes away.
    QTest::qWait(50);
    // The QPointer is null if the driver is already gone, and deleting null does nothing.
    delete driver.data();
    // The question about UTF-8, and no box telling of a failure after it.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().contains(QLatin1String("UTF-8")), qPrintable(asked.first()));
    QVERIFY(m_window->statusBar()->currentMessage().contains(QLatin1String("latin1.txt was not saved.")));
    QVERIFY(writable(pane)->isModified());
    // The declined save must not have touched the file, so the single byte 0xE9 is still there.
    QCOMPARE(readFile(path), QByteArray("caf\xE9\n"));
}

// Goes through New, the first Save, a second New and Close in one window. The pane pointer stays
// on the first new document throughout. The image opened beforehand shows that New adds a pane and
// does not take over the active one.
void tst_ShellFile::newDocument()
{
    QVERIFY(open(sample(QStringLiteral("sunset.png"))));
    QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("New")}));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 2);
    DocumentPane *pane = m_window->panes().last();
    QCOMPARE(m_window->activePane(), pane);
    QCOMPARE(pluginOf(pane), QStringLiteral("texteditor"));
    // Without an address yet, Save has to ask for one.
    QVERIFY(pane->part()->url().isEmpty());
    QVERIFY(editorOf(pane)->toPlainText().isEmpty());
    QVERIFY(header(pane).contains(QLatin1String("Untitled")));
    QVERIFY(editorOf(pane)->hasFocus());
    // Where the cursor is shows at once, as for an opened document.
    auto *position = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("cursorPosition"));
    QVERIFY(position);
    QVERIFY(position->isVisible());
    QCOMPARE(position->text(), QStringLiteral("Line 1, Column 1"));

    // Save asks for the name; the document is then the file.
    QTest::keyClicks(editorOf(pane), "first line");
    QVERIFY(header(pane).contains(QLatin1String("Untitled [modified]")));
    QVERIFY(m_window->windowTitle().contains(QLatin1String("Untitled [modified]")));
    const QString target = sample(QStringLiteral("new.txt"));
    {
        QPointer<ModalDriver> driver = answerFileDialog(target);
        QTest::keyClick(editorOf(pane), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(waitIdle(m_window));
        // One dialog for one Save: the name is not asked for twice.
        QCOMPARE(driver->count(), 1);
        delete driver.data();
    }
    // Exactly the typed text; saving adds no line end.
    QCOMPARE(readFile(target), QByteArray("first line"));
    QCOMPARE(pane->part()->url(), QUrl::fromLocalFile(target));
    QVERIFY(!writable(pane)->isModified());
    QVERIFY(header(pane).contains(QLatin1String("new.txt")));
    QVERIFY(!header(pane).contains(QLatin1String("[modified]")));
    // The document is now an unmodified local file, so Save has nothing to do, while Reload has a
    // file to read.
    QVERIFY(!action("file_save")->isEnabled());
    QVERIFY(action("file_reload")->isEnabled());

    // A second New is a pane of its own; closed unedited, it asks nothing.
    // (Keys reach the window's shortcuts once it is active again.)
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::keyClick(editorOf(pane), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 3);
    // The second new document is the active one and has no file to reload.
    QVERIFY(!action("file_reload")->isEnabled());
    // Here to catch a box that should not come. The count of 0 below proves that Close asked
    // nothing.
    MessageBoxAnswer none("cancel");
    QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Close")}));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(none.count(), 0);
    QCOMPARE(m_window->panes().size(), 2);
}

void tst_ShellFile::unsavedNewDocumentIsAskedAbout()
{
    QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(waitIdle(m_window));
    // value() yields null for an empty list, where first() would not be allowed.
    DocumentPane *pane = m_window->panes().value(0);
    QVERIFY(pane);
    QTest::keyClicks(editorOf(pane), "keep me");
    {
        // Cancel keeps the document and its text.
        MessageBoxAnswer keep("cancel");
        // close() returns false when the window refuses to close, which is what Cancel has to
        // bring about.
        QVERIFY(!m_window->close());
        QCOMPARE(keep.count(), 1);
        QVERIFY2(keep.texts().value(0).contains(QLatin1String("Untitled")), qPrintable(keep.texts().value(0)));
    }
    QCOMPARE(m_window->panes().size(), 1);
    QCOMPARE(editorOf(pane)->toPlainText(), QStringLiteral("keep me"));
    // Made after the block above has ended the life of the first answerer, so the two never wait
    // for the same box.
    MessageBoxAnswer discard("secondaryAction");
    QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Close")}));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(discard.count(), 1);
    QCOMPARE(m_window->panes().size(), 0);
}

// Quit, Save, then Cancel on the question whether to overwrite the file
// that changed on disk: the document stays open, modified and savable, and
// no error is shown for a save the user called off.
void tst_ShellFile::declinedOverwriteWhileClosing()
{
    DocumentPane *pane = open(sample(QStringLiteral("notes.txt")));
    QVERIFY(pane);
    type(pane, "mine ");
    QStringList titles;
    // Object names of the buttons to click, in the order of the dialogs. "none" stands for no
    // button, so that dialog is rejected.
    const QList<QByteArray> answers = {"none", "primaryAction", "cancel"};
    QPointer<ModalDriver> driver = ModalDriver::whenShown<QDialog>([&](QDialog *dialog) {
        titles.append(dialog->windowTitle());
        // The title is appended first, so the first dialog makes the size 1 and takes index 0,
        // "none". A fourth dialog would get the default, be rejected, and show up as an extra
        // title in the comparison below.
        const QByteArray answer = answers.value(titles.size() - 1, "none");
        auto *button = dialog->findChild<QAbstractButton *>(QLatin1String(answer));
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            dialog->reject();
    }, true);
    // Closing the question about the change decides nothing: the save asks.
    QVERIFY(writeFile(sample(QStringLiteral("notes.txt")), "theirs\n"));
    // The change on disk is noticed some time after the write, so the wait is long. The window may
    // be closed only after this first question, or the order of the titles would differ.
    QTRY_COMPARE_WITH_TIMEOUT(titles.size(), 1, 20000);
    QVERIFY(!m_window->close());
    QVERIFY(waitIdle(m_window));
    // Leaves time for a late error box, which would add a title to the list.
    QTest::qWait(200);
    delete driver.data();
    QCOMPARE(titles, (QStringList{QStringLiteral("File Changed on Disk"), QStringLiteral("Close Document"),
                                  QStringLiteral("File Changed on Disk")}));
    QVERIFY(!pane->hasFailure());
    QVERIFY(editorOf(pane)->isVisible());
    QVERIFY(editorOf(pane)->toPlainText().startsWith(QLatin1String("mine ")));
    QVERIFY(writable(pane)->isModified());
    QVERIFY(header(pane).contains(QLatin1String("[modified]")));
    QVERIFY(action("file_save")->isEnabled());
    // Cancel kept the other program's text on disk, while the editor still holds "mine " at its
    // start.
    QCOMPARE(readFile(sample(QStringLiteral("notes.txt"))), QByteArray("theirs\n"));
}

void tst_ShellFile::reload_data()
{
    QTest::addColumn<bool>("edited");
    // The button that answers the question, or empty where no question is expected.
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("reloaded");
    QTest::newRow("unmodified") << false << QByteArray() << true;
    QTest::newRow("modified, reload") << true << QByteArray("primaryAction") << true;
    QTest::newRow("modified, cancel") << true << QByteArray("secondaryAction") << false;
}

void tst_ShellFile::reload()
{
    QFETCH(bool, edited);
    QFETCH(QByteArray, answer);
    QFETCH(bool, reloaded);
    const QString path = sample(QStringLiteral("notes.txt"));
    // Written before opening, so the text the editor starts with is known.
    QVERIFY(writeFile(path, "first\n"));
    DocumentPane *pane = open(path);
    QVERIFY(pane);
    // Changed by another program without the part noticing yet: F5 is how
    // the user asks for the file as it is now.
    writable(pane)->setDiskChangeReactionEnabled(false);
    QVERIFY(writeFile(path, "second\n"));
    if (edited)
        type(pane, "typed ");
    // Taken after the typing: "typed first" with its line end in the modified rows. A cancelled
    // reload has to leave exactly this.
    const QString before = editorOf(pane)->toPlainText();

    // Stays null in the unmodified row, where Reload must not ask.
    std::unique_ptr<MessageBoxAnswer> question;
    if (!answer.isEmpty())
        question = std::make_unique<MessageBoxAnswer>(answer.constData());
    QTest::keyClick(editorOf(pane), Qt::Key_F5);
    QVERIFY(waitIdle(m_window));
    if (question) {
        QCOMPARE(question->count(), 1);
        QVERIFY2(question->texts().value(0).contains(QLatin1String("notes.txt")), qPrintable(question->texts().value(0)));
    }
    QCOMPARE(m_window->panes().size(), 1);
    QCOMPARE(m_window->panes().first(), pane);
    QCOMPARE(editorOf(pane)->toPlainText(), reloaded ? QStringLiteral("second\n") : before);
    // A reload drops the edits and the marker with them; a cancelled one keeps both.
    QCOMPARE(writable(pane)->isModified(), !reloaded);
    // Reload reads and never writes, so the other program's text stays whichever answer was given.
    QCOMPARE(readFile(path), QByteArray("second\n"));
}

void tst_ShellFile::printToPdf_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("text") << QStringLiteral("notes.txt");
    QTest::newRow("markdown") << QStringLiteral("index.md");
}

// Checks the raw bytes of the PDF: its frame, at least one page, the title, and no stray files
// beside it.
void tst_ShellFile::printToPdf()
{
    QFETCH(QString, name);
    QVERIFY(open(sample(name)));
    const QString target = sample(QStringLiteral("printed.pdf"));
    {
        QPointer<ModalDriver> driver = answerFileDialog(target);
        QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Print to PDF…")}));
        // The file may appear only after the dialog has closed. The end marker checked below shows
        // that it was complete when read.
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(target); }));
        QCOMPARE(driver->count(), 1);
        delete driver.data();
    }
    const QByteArray pdf = readFile(target);
    QVERIFY(pdf.startsWith("%PDF-"));
    QVERIFY(pdf.trimmed().endsWith("%%EOF"));
    // Matches page objects but not the "/Pages" node that groups them. Reading the bytes as
    // Latin-1 keeps one character for each byte.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b(?!s)"));
    QVERIFY(QString::fromLatin1(pdf).count(page) > 0);
    // Named after the document (UTF-16 with a byte-order mark).
    QByteArray title("/Title (\xfe\xff");
    // Two bytes for each character, the high one first: "n" becomes 00 6E. The names used here
    // have no parenthesis or backslash, which a PDF string would escape.
    for (const QChar c : name)
        title += QByteArray(1, char(c.unicode() >> 8)) + QByteArray(1, char(c.unicode() & 0xff));
    QVERIFY(pdf.contains(title));
    // Nothing but the PDF beside the samples.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

void tst_ShellFile::printDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("cancel") << false;
    QTest::newRow("print") << true;
}

// Sets up the dialog's printer before answering, so the accepted row leaves a PDF and the
// cancelled row must leave no file.
void tst_ShellFile::printDialog()
{
    QFETCH(bool, accept);
    QVERIFY(open(sample(QStringLiteral("notes.txt"))));
    // The dialog's printer writes to a file, the only printer a test has.
    const QString target = sample(QStringLiteral("printer.pdf"));
    QPointer<ModalDriver> driver = ModalDriver::whenShown<QPrintDialog>([&](QPrintDialog *dialog) {
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(target);
        // Where the dialog has a file name field of its own, it is given the same path, so that
        // the field and the printer agree.
        if (auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
            file->setText(target);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Print…")}));
    QVERIFY(QTest::qWaitFor([&] { return driver->count() == 1; }));
    // The driver counts the dialog when it is answered; the window still needs a moment to print
    // afterwards.
    QTest::qWait(50);
    delete driver.data();
    QCOMPARE(QFile::exists(target), accept);
    if (accept)
        QVERIFY(readFile(target).startsWith("%PDF-"));
}

void tst_ShellFile::printPreview_data()
{
    QTest::addColumn<QString>("document");
    QTest::newRow("text") << QStringLiteral("notes.txt");
    QTest::newRow("markdown") << QStringLiteral("index.md");
}

void tst_ShellFile::printPreview()
{
    QFETCH(QString, document);
    QVERIFY(open(sample(document)));
    // Stays -1 if the preview dialog or its widget is not found, which the failure message tells
    // apart from a preview with 0 pages.
    int pages = -1;
    QPointer<ModalDriver> driver = ModalDriver::whenShown<QDialog>([&](QDialog *dialog) {
        // The driver takes any QDialog, so the name makes sure that the pages counted are those of
        // the preview.
        if (dialog->objectName() == QLatin1String("printPreviewDialog")) {
            // The pages laid out for the preview.
            if (auto *preview = dialog->findChild<QPrintPreviewWidget *>())
                pages = preview->pageCount();
        }
        // Closes the dialog whether or not it was the expected one, so the test goes on to its
        // checks.
        dialog->reject();
    });
    QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Print Preview…")}));
    QVERIFY(QTest::qWaitFor([&] { return driver->count() == 1; }));
    delete driver.data();
    QVERIFY2(pages >= 1, qPrintable(QString::number(pages)));
}

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(tst_ShellFile)
#include "tst_shellfile.moc"
