#include "handbook.h"
#include "icontheme.h"
#include "loadfailureview.h"
#include "shelltestutil.h"

#include <Lintra/navigationextension.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/guifactory.h>
#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>

#include <QtCore/QHash>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeView>

#include <algorithm>
#include <memory>

using namespace ShellTest;

namespace {

// Counts the resize events each watched widget receives.
class ResizeCounter : public QObject
{
public:
    // Watching a widget twice does not count its events twice: Qt moves a filter that is already
    // installed instead of adding it again.
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    // A widget that was not watched, or that has had no resize yet, gives 0, and the lookup adds
    // no entry to the hash.
    int count(QObject *widget) const { return m_counts.value(widget); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // What is counted is delivered events, not calls to resize(). Qt holds back the resize
        // event of a hidden widget until it is shown, so several size changes before that arrive
        // as one.
        if (event->type() == QEvent::Resize)
            ++m_counts[watched];
        // Returning false passes the event on. Returning true would keep the resize from the
        // watched view, which would then not lay itself out again, and the measurement would
        // change what it measures.
        return false;
    }

private:
    // The addresses serve as identities and are not dereferenced here, so an entry may outlive its
    // widget.
    QHash<QObject *, int> m_counts;
};

} // namespace

// lintra-shell as a user drives it: documents opened from the command line's
// entry point, clicks into panes, menus, the keyboard, dialogs and drops.
class ShellTest_ : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls initTestCase() once, and init() and cleanup() around each run of a test
    // function. A function with several data rows therefore gets fresh samples and a fresh window
    // for every row.
    void initTestCase();
    void init();
    void cleanup();

    void opensSampleWithItsPart_data();
    void opensSampleWithItsPart();
    void clickIntoAnotherPaneSwitchesMenus();
    void editSaveAndFindBytesOnDisk();
    void quitAsksForModifiedDocuments_data();
    void quitAsksForModifiedDocuments();
    void closeAsksAndRemovesThePane();
    void followLinkAndComeBack();
    void folderEntryOpensInTheSamePane();
    void openWithSwitchesThePart();
    void failedOpenShowsRetryInPane_data();
    void failedOpenShowsRetryInPane();
    void failedLinkKeepsTheWayBack();
    void linkToOpenDocumentActivatesIt();
    void panesNeverWidenTheWindow_data();
    void panesNeverWidenTheWindow();
    void firstOfSeveralStaysActive();
    void keyboardSwitchesPanes_data();
    void keyboardSwitchesPanes();
    void tabCloseButtonClosesThePane();
    void documentsNamedTogether_data();
    void documentsNamedTogether();
    void windowComesBackAsLeft();
    void longStatusMessageKeepsClearOfItems();
    void handbookOpensInAPane();
    void handbookIsFoundFromTheProgram_data();
    void handbookIsFoundFromTheProgram();
    void failedSaveShowsMessage();
    void folderContextMenuOpensEntries_data();
    void folderContextMenuOpensEntries();
    void folderContextMenuOffersThePartsEdits();
    void shiftF10OpensTheContextMenu_data();
    void shiftF10OpensTheContextMenu();
    void openDocumentIsActivatedNotOpenedTwice_data();
    void openDocumentIsActivatedNotOpenedTwice();
    void droppedFilesOpen();
    void editMenuFollowsTheActivePart();
    void forcedPartOpensEveryDocument();
    void openAndSaveAsThroughDialogs();
    void tabsFollowTheActivePart();
    void tabsAreReorderedByDragging();
    void toolBarActionsHaveIcons_data();
    void toolBarActionsHaveIcons();
    void textsOpenedTogetherAreLaidOutOnce_data();
    void textsOpenedTogetherAreLaidOutOnce();

private:
    // Opens a local file or folder in m_window and returns its new pane, or null unless exactly
    // one pane was added.
    DocumentPane *open(const QString &path);
    // Rows of a test that runs side by side and in tabs.
    static void addModeRows()
    {
        QTest::addColumn<bool>("tabs");
        QTest::newRow("side by side") << false;
        QTest::newRow("tabs") << true;
    }
    // A second window, 1000 × 700, active; null when it did not come up.
    static std::unique_ptr<ShellWindow> showWindow(bool tabs)
    {
        ShellWindow::Options options;
        options.mode = tabs ? PaneArea::Tabs : PaneArea::SideBySide;
        return ShellTest::showWindow(options);
    }
    // Joins the name to the scratch folder without looking at the disk, so it also serves for
    // files that are yet to be written or are meant to be missing.
    QString sample(const QString &name) const { return m_dir.filePath(name); }
    QPlainTextEdit *editorOf(DocumentPane *pane) const
    {
        // Null for a null pane, for a pane without a part, and for a part whose widget is not
        // itself a QPlainTextEdit. Checking the result therefore also checks that a plain text
        // editor took the document.
        return pane && pane->part() ? qobject_cast<QPlainTextEdit *>(pane->part()->widget()) : nullptr;
    }

    // Lives as long as the test object. init() deletes and recreates the folder on disk, but the
    // path stays the same throughout.
    QTemporaryDir m_dir;
    // Owned here through a plain pointer: made in init(), deleted in cleanup(). A test may replace
    // it, as toolBarActionsHaveIcons() does, provided it deletes the old window first.
    ShellWindow *m_window = nullptr;
};

void ShellTest_::initTestCase()
{
    // Comes before the first ShellWindow is built, because later tests store a window's state and
    // create the generic data folder that the trash needs.
    isolateUserFolders();
    // The constructor of QTemporaryDir does not report failure, and every sample path depends on
    // this folder.
    QVERIFY(m_dir.isValid());
    // Quitting the shell's window must not end the test's own event loops.
    QApplication::setQuitOnLastWindowClosed(false);
}

void ShellTest_::init()
{
    // A fresh copy of the samples for every test, which may change them.
    const QDir source(QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples"));
    // The wipe is needed as well as the copy: QFile::copy() refuses to overwrite, so a file left
    // by the previous test would make the loop below fail. It also removes what tests add, such as
    // "copies", "sub" or "link.txt".
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
    // QDir::Files lists the files at the top of the samples folder; subfolders are not copied.
    for (const QString &name : source.entryList(QDir::Files))
        QVERIFY(QFile::copy(source.filePath(name), sample(name)));

    m_window = new ShellWindow;
    m_window->resize(1200, 800);
    m_window->show();
    // Clicks move the keyboard focus only in the active window.
    m_window->activateWindow();
    // The window system grants activation some time after the request, so the test waits for it.
    // Going on too early would let the focus checks fail at random.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void ShellTest_::cleanup()
{
    // Destroying a widget sends it no close event, so a test may end with modified documents
    // without a question box holding up the run. The pointer is then cleared so that it cannot be
    // deleted twice.
    delete m_window;
    m_window = nullptr;
}

DocumentPane *ShellTest_::open(const QString &path)
{
    // The count is compared rather than the list. A path that is already open only activates its
    // pane, which leaves the count as it was and gives null. A missing file still gets a pane, so
    // a result that is not null does not mean that the document was loaded; loadState tells that.
    const int before = m_window->panes().size();
    m_window->openUrl(QUrl::fromLocalFile(path));
    if (!waitIdle(m_window) || m_window->panes().size() != before + 1)
        return nullptr;
    // Relies on new panes being added at the end of the list, the order that droppedFilesOpen()
    // checks.
    return m_window->panes().last();
}

void ShellTest_::opensSampleWithItsPart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pluginId");
    QTest::newRow("text") << QStringLiteral("notes.txt") << QStringLiteral("texteditor");
    QTest::newRow("image") << QStringLiteral("sunset.png") << QStringLiteral("imageviewer");
    QTest::newRow("markdown") << QStringLiteral("index.md") << QStringLiteral("markdownviewer");
    // An empty name stands for the scratch folder itself.
    QTest::newRow("folder") << QString() << QStringLiteral("folderview");
}

void ShellTest_::opensSampleWithItsPart()
{
    QFETCH(QString, name);
    QFETCH(QString, pluginId);
    const QString path = name.isEmpty() ? m_dir.path() : sample(name);
    DocumentPane *pane = open(path);
    QVERIFY(pane);
    QCOMPARE(pluginOf(pane), pluginId);
    QCOMPARE(pane->loadState(), DocumentPane::LoadState::Loaded);
    QCOMPARE(m_window->partManager()->activePart(), pane->part());
    QVERIFY2(m_window->windowTitle().contains(QFileInfo(path).fileName()), qPrintable(m_window->windowTitle()));
}

// Goes from text to image and back, looking at both what appears and what disappears. Menus that
// merely gathered the entries of both parts would pass the first kind of check but not the second.
void ShellTest_::clickIntoAnotherPaneSwitchesMenus()
{
    DocumentPane *text = open(sample(QStringLiteral("notes.txt")));
    DocumentPane *image = open(sample(QStringLiteral("sunset.png")));
    QVERIFY(text && image);
    // The pane opened last is the active one, so the click on the text below is a real change.
    QCOMPARE(m_window->partManager()->activePart(), image->part());
    QVERIFY(menuTexts(m_window, QStringLiteral("View")).contains(QStringLiteral("Zoom In")));
    QVERIFY(!menuTexts(m_window, QStringLiteral("View")).contains(QStringLiteral("Word Wrap")));

    // The click goes to the viewport, the child widget on which a scroll area receives its mouse
    // events. QTest delivers the event to exactly the widget it is given.
    QTest::mouseClick(editorOf(text)->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(m_window->partManager()->activePart(), text->part());
    QVERIFY(text->isActive() && !image->isActive());
    const QStringList view = menuTexts(m_window, QStringLiteral("View"));
    QVERIFY2(view.contains(QStringLiteral("Word Wrap")), qPrintable(view.join(QLatin1Char(','))));
    QVERIFY(!view.contains(QStringLiteral("Zoom In")));
    QVERIFY(menuTexts(m_window, QStringLiteral("Edit")).contains(QStringLiteral("Undo")));
    QVERIFY(m_window->windowTitle().contains(QLatin1String("notes.txt")));
    auto *position = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("cursorPosition"));
    auto *size = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("imageSize"));
    QVERIFY(position && position->isVisible());
    // The image's item may be hidden or not exist at all at this moment; both count as not shown.
    QVERIFY(!size || !size->isVisible());

    QTest::mouseClick(image->part()->widget(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(m_window->partManager()->activePart(), image->part());
    QVERIFY(menuTexts(m_window, QStringLiteral("View")).contains(QStringLiteral("Zoom In")));
    QVERIFY(!menuTexts(m_window, QStringLiteral("Edit")).contains(QStringLiteral("Undo")));
    QVERIFY(m_window->windowTitle().contains(QLatin1String("sunset.png")));
    // Looked up again, because the first search may have found nothing.
    size = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("imageSize"));
    QVERIFY(size && size->isVisible());
    // The label found earlier is used again after its part has lost the activation. The check thus
    // also relies on the item being hidden and not deleted.
    QVERIFY(!position->isVisible());

    // The keyboard focus moving into a pane (Tab, say) makes its part active too.
    editorOf(text)->setFocus(Qt::TabFocusReason);
    QCOMPARE(m_window->partManager()->activePart(), text->part());
    QVERIFY(menuTexts(m_window, QStringLiteral("View")).contains(QStringLiteral("Word Wrap")));
}

// Saves twice, by shortcut and by menu, and compares whole files as bytes. A changed line ending
// or encoding anywhere in the file would fail the test, not just a missing addition.
void ShellTest_::editSaveAndFindBytesOnDisk()
{
    const QString path = sample(QStringLiteral("notes.txt"));
    const QByteArray before = readFile(path);
    DocumentPane *pane = open(path);
    QPlainTextEdit *editor = editorOf(pane);
    QVERIFY(editor);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // Ctrl+End puts the caret after the last character, so the expected file is the old bytes
    // followed by the typed text.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, "Added by hand.");
    QVERIFY(qobject_cast<Lintra::ReadWritePart *>(pane->part())->isModified());

    // Ctrl+S, as the user presses it.
    QTest::keySequence(editor, QKeySequence::Save);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(readFile(path), before + "Added by hand.");
    // The flag must fall after the save; typing then has to make the document modified again, so
    // that the second save through the menu writes the longer text.
    QVERIFY(!qobject_cast<Lintra::ReadWritePart *>(pane->part())->isModified());

    // And once more through the menu.
    QTest::keyClicks(editor, " Again.");
    QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Save")}));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(readFile(path), before + "Added by hand. Again.");
}

// Each row names the button to press in the question box, then whether the window closes and
// whether the files are written. Cancel is the one answer that keeps the window open.
void ShellTest_::quitAsksForModifiedDocuments_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("discard") << QByteArray("secondaryAction") << true << false;
    QTest::newRow("save") << QByteArray("primaryAction") << true << true;
    QTest::newRow("cancel") << QByteArray("cancel") << false << false;
}

void ShellTest_::quitAsksForModifiedDocuments()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    const QString first = sample(QStringLiteral("notes.txt"));
    const QString second = sample(QStringLiteral("about.md"));
    const QByteArray firstBefore = readFile(first);
    const QByteArray secondBefore = readFile(second);
    // An unmodified document among the modified ones. It must raise no question, which is why two
    // questions are expected below for three panes.
    QVERIFY(open(sample(QStringLiteral("sunset.png"))));
    DocumentPane *a = open(first);
    QVERIFY(a);
    QTest::keyClicks(editorOf(a), "A");
    m_window->openUrl(QUrl::fromLocalFile(second));
    QVERIFY(waitIdle(m_window));
    // A Markdown file opens in the viewer first; switching its part gives an editor to type in.
    // The part changes inside the pane, so that pane is still the last in the list.
    m_window->openActiveWith(QStringLiteral("texteditor"));
    QVERIFY(waitIdle(m_window));
    DocumentPane *b = m_window->panes().last();
    QCOMPARE(pluginOf(b), QStringLiteral("texteditor"));
    QTest::keyClicks(editorOf(b), "B");

    // Created before the click, as the box may come up while clickMenu() is still running. This
    // one has to answer two boxes in the rows that close the window.
    MessageBoxAnswer answer(button.constData(), true);
    QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Quit")}));
    // Polled, because saving and closing may go on after the menu click has returned.
    QTRY_COMPARE(m_window->isVisible(), !closed);
    // Cancel stops at the first question; the other answers go through both.
    QCOMPARE(answer.count(), closed ? 2 : 1);
    // The questions come in the order of the panes: notes.txt was opened before about.md.
    QVERIFY(answer.texts().first().contains(QLatin1String("notes.txt")));
    // The typing went to the start of each document.
    QCOMPARE(readFile(first) == "A" + firstBefore && readFile(second) == "B" + secondBefore, saved);
    // When nothing should be saved, the comparison above would also pass if just one of the two
    // files had been written. Comparing each file by itself rules that out.
    if (!saved) {
        QCOMPARE(readFile(first), firstBefore);
        QCOMPARE(readFile(second), secondBefore);
    }
}

// Closes the same modified pane twice: Cancel must keep both panes, and discarding must remove the
// text pane without writing the file.
void ShellTest_::closeAsksAndRemovesThePane()
{
    const QString path = sample(QStringLiteral("notes.txt"));
    DocumentPane *pane = open(path);
    QVERIFY(open(sample(QStringLiteral("sunset.png"))));
    QTest::mouseClick(editorOf(pane)->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // The Close entry works on the active pane, so the click must have brought the focus back from
    // the image to the editor.
    QCOMPARE(QApplication::focusWidget(), editorOf(pane));
    QTest::keyClicks(editorOf(pane), "changed ");
    {
        // The block ends the life of this answerer before the next one is made. Otherwise two of
        // them would wait for the second box, one to cancel and one to discard.
        MessageBoxAnswer keep("cancel");
        QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Close")}));
        QTRY_COMPARE(keep.count(), 1);
        QCOMPARE(m_window->panes().size(), 2);
    }
    MessageBoxAnswer discard("secondaryAction");
    QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Close")}));
    QTRY_COMPARE(m_window->panes().size(), 1);
    QCOMPARE(discard.count(), 1);
    QCOMPARE(pluginOf(m_window->panes().first()), QStringLiteral("imageviewer"));
    // The remaining image has to become active by itself; nothing in the test clicks on it.
    QTRY_COMPARE(m_window->partManager()->activePart(), m_window->panes().first()->part());
    // Compared with the sample in the source tree, which no test writes to, and so with the
    // content the scratch copy started from.
    QCOMPARE(readFile(path), readFile(QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples/notes.txt")));
}

// Follows a link from a Markdown page to a text file and returns. The pane has to change its part
// in both directions and also bring back the scroll position, not just the address.
void ShellTest_::followLinkAndComeBack()
{
    // A page long enough to scroll, with its link at the end.
    QByteArray page = "# Long page\n\n";
    for (int i = 0; i < 150; ++i)
        page += "Paragraph " + QByteArray::number(i) + " of the long page.\n\n";
    page += "The end: [the notes](notes.txt).\n";
    const QString path = sample(QStringLiteral("long.md"));
    QVERIFY(writeFile(path, page));
    DocumentPane *pane = open(path);
    QVERIFY(pane);
    QCOMPARE(pluginOf(pane), QStringLiteral("markdownviewer"));
    auto *browser = qobject_cast<QTextBrowser *>(pane->part()->widget());
    QVERIFY(browser);
    // clickMenu() gives false here because a pane that has shown one document has nowhere to go
    // back to.
    QVERIFY(!clickMenu(m_window, {QStringLiteral("Go"), QStringLiteral("Back")}));

    browser->verticalScrollBar()->setValue(browser->verticalScrollBar()->maximum());
    const int offset = browser->verticalScrollBar()->value();
    // With an offset of 0 the check after going back would pass even if no position were restored.
    QVERIFY(offset > 0);
    QTextCursor cursor = browser->document()->find(QStringLiteral("the notes"));
    QVERIFY(!cursor.isNull());
    // find() returns the match as a selection. Placing the caret two characters in, between "th"
    // and "e", makes the click below land inside the link and not on its edge.
    cursor.setPosition(cursor.selectionStart() + 2);
    // cursorRect() is in viewport coordinates and depends on the scroll position, so it is read
    // after scrolling to the end.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, browser->cursorRect(cursor).center());
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("texteditor"));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 1);
    QCOMPARE(pane->part()->url(), QUrl::fromLocalFile(sample(QStringLiteral("notes.txt"))));

    QVERIFY(clickMenu(m_window, {QStringLiteral("Go"), QStringLiteral("Back")}));
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("markdownviewer"));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(pane->part()->url(), QUrl::fromLocalFile(path));
    // The first part was replaced when the link was followed, so the old browser pointer must not
    // be used any more. The widget is fetched again from the part now in the pane.
    browser = qobject_cast<QTextBrowser *>(pane->part()->widget());
    // Polled, as the position can be restored only once the page is laid out again and long enough
    // to scroll that far.
    QTRY_COMPARE(browser->verticalScrollBar()->value(), offset);

    QVERIFY(clickMenu(m_window, {QStringLiteral("Go"), QStringLiteral("Forward")}));
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("texteditor"));
    // At the newest entry of the history Forward must not be available.
    QVERIFY(!clickMenu(m_window, {QStringLiteral("Go"), QStringLiteral("Forward")}));
}

void ShellTest_::folderEntryOpensInTheSamePane()
{
    DocumentPane *pane = open(m_dir.path());
    QVERIFY(pane);
    // Here the view is searched among the children of the part's widget, unlike the text and
    // Markdown parts, whose widget is the view itself.
    auto *view = pane->part()->widget()->findChild<QTreeView *>();
    QVERIFY(view);
    QModelIndex entry;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->model()->index(row, 0).data().toString() == QLatin1String("sunset.png"))
            entry = view->model()->index(row, 0);
    }
    // Checked before the click: the rectangle of an invalid index is empty, and its centre would
    // point at no entry.
    QVERIFY(entry.isValid());
    const QPoint at = view->visualRect(entry).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // The click before it selects the entry, and the double click opens it, as a user's hand would
    // do.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("imageviewer"));
    QCOMPARE(m_window->panes().size(), 1);
    QVERIFY(menuTexts(m_window, QStringLiteral("View")).contains(QStringLiteral("Zoom In")));

    // Alt+Left goes to the image viewer's widget, not to the window, so the shortcut for going
    // back must get past the part's own handling of arrow keys.
    QTest::keyClick(pane->part()->widget(), Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("folderview"));
    QCOMPARE(pane->part()->url(), QUrl::fromLocalFile(m_dir.path()));
}

// Changes the part of an open document from viewer to editor and back. The pane, the address and
// the activation must survive the exchange; only the part is replaced.
void ShellTest_::openWithSwitchesThePart()
{
    const QString path = sample(QStringLiteral("index.md"));
    DocumentPane *pane = open(path);
    QVERIFY(pane);
    QCOMPARE(pluginOf(pane), QStringLiteral("markdownviewer"));
    QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Open With"), QStringLiteral("Text Editor")}));
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("texteditor"));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 1);
    QCOMPARE(pane->part()->url(), QUrl::fromLocalFile(path));
    // The leading "# " shows that the raw source is on view; a rendered heading would have lost
    // it.
    QVERIFY(editorOf(pane)->toPlainText().startsWith(QLatin1String("# Lintra samples")));
    QCOMPARE(m_window->partManager()->activePart(), pane->part());

    QVERIFY(
        clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Open With"), QStringLiteral("Markdown Viewer")}));
    QTRY_COMPARE(pluginOf(pane), QStringLiteral("markdownviewer"));
}

void ShellTest_::failedOpenShowsRetryInPane_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("fixed");
    QTest::addColumn<QString>("pluginId");
    // Empty content means that the file is not written at all, so opening it fails. The test
    // writes the "fixed" bytes before it retries.
    QTest::newRow("missing file") << QStringLiteral("gone.txt") << QByteArray() << QStringLiteral("does not exist")
                                  << QByteArray("back again\n") << QStringLiteral("texteditor");
    // The length is given because the data begins with a zero byte, which would otherwise end it
    // at once. Five bytes and the seven of " binary" make 12, so 13 also takes in the literal's
    // closing zero. The empty "fixed" column marks a row in which retrying cannot help.
    QTest::newRow("type without part")
        << QStringLiteral("data.bin") << QByteArray("\x00\x01\x02\xff\xfe binary", 13)
        << QStringLiteral("No part was found for mimeType application/octet-stream") << QByteArray() << QString();
}

void ShellTest_::failedOpenShowsRetryInPane()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(QByteArray, fixed);
    QFETCH(QString, pluginId);
    const QString path = sample(name);
    if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    MessageBoxAnswer noMessage("ok");
    QSignalSpy reported(m_window, &ShellWindow::errorReported);
    m_window->openUrl(QUrl::fromLocalFile(path));
    QVERIFY(waitIdle(m_window));

    // One pane that says what failed; no box to click away.
    QCOMPARE(m_window->panes().size(), 1);
    DocumentPane *pane = m_window->panes().first();
    QCOMPARE(pane->loadState(), DocumentPane::LoadState::Failed);
    LoadFailureView *failure = pane->failureView();
    QVERIFY(failure && failure->isVisible());
    QVERIFY2(failure->headline().contains(name), qPrintable(failure->headline()));
    QVERIFY2(failure->reason().contains(reason), qPrintable(failure->reason()));
    QCOMPARE(reported.size(), 1);
    QCOMPARE(noMessage.count(), 0);
    QCOMPARE(m_window->activePane(), pane);
    QVERIFY(!m_window->actionCollection()->action(QStringLiteral("file_save"))->isEnabled());

    auto *retry = failure->findChild<QPushButton *>(QStringLiteral("retryLoad"));
    QVERIFY(retry);
    if (!fixed.isEmpty()) {
        QVERIFY(writeFile(path, fixed));
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(waitIdle(m_window));
        QCOMPARE(m_window->panes().size(), 1);
        QCOMPARE(pluginOf(pane), pluginId);
        QCOMPARE(pane->loadState(), DocumentPane::LoadState::Loaded);
        QVERIFY(!pane->failureView());
        QCOMPARE(editorOf(pane)->toPlainText(), QString::fromUtf8(fixed));
        QVERIFY(editorOf(pane)->isVisible());
        return;
    }
    // Retrying what cannot work fails the same way, in the same pane.
    QTest::mouseClick(retry, Qt::LeftButton);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 1);
    QVERIFY(pane->failureView());
    QCOMPARE(reported.size(), 2);
    QTest::mouseClick(pane->failureView()->findChild<QPushButton *>(QStringLiteral("closePane")), Qt::LeftButton);
    QTRY_VERIFY(m_window->panes().isEmpty());
    QVERIFY(!m_window->activePane());
}

// A link that leads nowhere must behave like a step in the history: the pane shows the failure,
// the old part stays alive but hidden, and Back brings the page into view again.
void ShellTest_::failedLinkKeepsTheWayBack()
{
    DocumentPane *pane = open(sample(QStringLiteral("index.md")));
    QVERIFY(pane);
    auto *navigation = Lintra::NavigationExtension::childObject(pane->part());
    QVERIFY(navigation);
    // Emits the part's own request signal, as following a link would, so the test needs no page
    // with a broken link in it.
    Q_EMIT navigation->openUrlRequestDelayed(QUrl::fromLocalFile(sample(QStringLiteral("nowhere.md"))), {});
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 1);
    QVERIFY(pane->failureView());
    QVERIFY(!pane->part()->widget()->isVisible());
    QVERIFY(pane->failureView()->headline().contains(QLatin1String("nowhere.md")));
    // One step back must lead to the page that held the link, not to something before it. The
    // failed target therefore counts as an entry of its own.
    QVERIFY(clickMenu(m_window, {QStringLiteral("Go"), QStringLiteral("Back")}));
    QVERIFY(waitIdle(m_window));
    QVERIFY(!pane->failureView());
    QCOMPARE(pane->part()->url(), QUrl::fromLocalFile(sample(QStringLiteral("index.md"))));
    QVERIFY(pane->part()->widget()->isVisible());
}

// A link to a document that another pane shows goes to that pane: two
// editable panes on one file would let one's save undo the other's.
void ShellTest_::linkToOpenDocumentActivatesIt()
{
    DocumentPane *notes = open(sample(QStringLiteral("notes.txt")));
    QVERIFY(notes);
    DocumentPane *index = open(sample(QStringLiteral("index.md")));
    QVERIFY(index);
    auto *navigation = Lintra::NavigationExtension::childObject(index->part());
    QVERIFY(navigation);
    Q_EMIT navigation->openUrlRequestDelayed(QUrl::fromLocalFile(sample(QStringLiteral("notes.txt"))), {});
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 2);
    QCOMPARE(m_window->activePane(), notes);
    QCOMPARE(index->part()->url(), QUrl::fromLocalFile(sample(QStringLiteral("index.md"))));
}

void ShellTest_::panesNeverWidenTheWindow_data()
{
    addModeRows();
}

// Opens far more documents than fit comfortably and then checks that the window has kept its size.
// The minimum widths of many panes side by side, or of many tabs, must not push it wider.
void ShellTest_::panesNeverWidenTheWindow()
{
    QFETCH(bool, tabs);
    const std::unique_ptr<ShellWindow> shown = showWindow(tabs);
    QVERIFY(shown);
    ShellWindow &window = *shown;
    // The list includes a file that does not exist, which gives a pane with a failure view, and an
    // empty name, which stands for the folder.
    const QStringList names{QStringLiteral("notes.txt"), QStringLiteral("sunset.png"), QStringLiteral("index.md"),
                            QStringLiteral("about.md"), QStringLiteral("missing.txt"), QString()};
    // The second round opens copies: a document already open is not opened twice.
    const QString copies = sample(QStringLiteral("copies"));
    QVERIFY(QDir().mkpath(copies));
    for (const QString &name : names) {
        // Both conditions are needed: missing.txt has nothing to copy, and the empty name leads to
        // the folder, which exists but is no file for QFile::copy().
        if (QFileInfo::exists(sample(name)) && !name.isEmpty())
            QVERIFY(QFile::copy(sample(name), copies + QLatin1Char('/') + name));
    }
    for (const QString &folder : {m_dir.path(), copies}) {
        for (const QString &name : names)
            window.openUrl(QUrl::fromLocalFile(name.isEmpty() ? folder : folder + QLatin1Char('/') + name));
    }
    QVERIFY(waitIdle(&window));
    // Six names in two folders make 12 panes. The missing file counts in both rounds, because the
    // two paths differ.
    QCOMPARE(window.panes().size(), 12);
    // The size that showWindow() gave the window before anything was opened.
    QCOMPARE(window.size(), QSize(1000, 700));
}

// A save that fails must raise one message, keep the document modified so that the typed text can
// still be saved elsewhere, and leave the file as it was.
void ShellTest_::failedSaveShowsMessage()
{
    const QString path = sample(QStringLiteral("notes.txt"));
    // The write permission is taken away before the document is opened; typing into it is still
    // possible, and the failure comes at the save.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    DocumentPane *pane = open(path);
    QVERIFY(pane);
    QTest::mouseClick(editorOf(pane)->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClicks(editorOf(pane), "lost? ");
    MessageBoxAnswer ok("ok");
    QTest::keySequence(editorOf(pane), QKeySequence::Save);
    QTRY_COMPARE(ok.count(), 1);
    QVERIFY2(ok.texts().first().contains(QLatin1String("read-only")), qPrintable(ok.texts().first()));
    QVERIFY(waitIdle(m_window));
    // Counted again once the window is idle, so that a second box arriving late for the same
    // failure would be noticed.
    QCOMPARE(ok.count(), 1);
    QVERIFY(qobject_cast<Lintra::ReadWritePart *>(pane->part())->isModified());
    QCOMPARE(readFile(path), readFile(QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples/notes.txt")));
}

void ShellTest_::folderContextMenuOpensEntries_data()
{
    QTest::addColumn<bool>("alreadyOpen");
    QTest::newRow("not open yet") << false;
    // Asked for explicitly, a document may be shown twice.
    QTest::newRow("open already") << true;
}

void ShellTest_::folderContextMenuOpensEntries()
{
    QFETCH(bool, alreadyOpen);
    DocumentPane *pane = open(m_dir.path());
    QVERIFY(pane);
    if (alreadyOpen)
        QVERIFY(open(sample(QStringLiteral("about.md"))));
    // Taken after the optional second document, so the same "one more" holds for both rows: from 1
    // to 2, or from 2 to 3.
    const int before = m_window->panes().size();
    auto *view = pane->part()->widget()->findChild<QTreeView *>();
    QModelIndex entry;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        if (view->model()->index(row, 0).data().toString() == QLatin1String("about.md"))
            entry = view->model()->index(row, 0);
    }
    QVERIFY(entry.isValid());
    const QPoint at = view->visualRect(entry).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // The event is built by hand because a right click made by QTest does not produce a context
    // menu event. It carries the position twice, in viewport and in screen coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu *menu = nullptr;
    // The assignment inside the check runs again at each poll, so menu holds the popup as soon as
    // there is one.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QCOMPARE(menu->objectName(), QStringLiteral("itemMenu"));
    QAction *newPane = findAction(menu, QStringLiteral("Open in New Pane"));
    QVERIFY(newPane);
    // The entry is clicked at its place in the open menu, so the menu closes and triggers the
    // action the way it does for a user.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(newPane).center());
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), before + 1);
    QCOMPARE(pluginOf(m_window->panes().last()), QStringLiteral("markdownviewer"));
    // The folder pane must keep its part: opening from this menu adds a pane, while a double click
    // replaces what the pane shows.
    QCOMPARE(pluginOf(pane), QStringLiteral("folderview"));
}

void ShellTest_::folderContextMenuOffersThePartsEdits()
{
    // The trash goes into the user's data folder, which must exist.
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    QFile file(sample(QStringLiteral("old.txt")));
    // Checks the write as well as the opening, and the file is closed before the folder is listed,
    // so the view finds it complete.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    file.close();
    DocumentPane *pane = open(m_dir.path());
    QVERIFY(pane && pane->part());
    auto *view = pane->part()->widget()->findChild<QTreeView *>();
    QVERIFY(view);
    // Sends a context menu event to the view at the given viewport position and returns the popup
    // that follows, or null when none appears in time. It is used for an entry and for the empty
    // area.
    auto menuAt = [&](const QPoint &at) -> QMenu * {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        QMenu *menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }))
            return nullptr;
        return menu;
    };
    QModelIndex entry;
    // The lambda is called at each poll until the listing contains old.txt. It sets entry anew on
    // each match, as a plain QModelIndex may not be kept while the model is still changing.
    QTRY_VERIFY([&] {
        // Rows are counted below the view's root index, so the search covers what the view shows
        // even if the model reaches further up.
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
            if (index.data().toString() == QLatin1String("old.txt"))
                entry = index;
        }
        return entry.isValid();
    }());
    const QPoint at = view->visualRect(entry).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QMenu *menu = menuAt(at);
    QVERIFY(menu);
    QVERIFY(findAction(menu, QStringLiteral("Rename")));
    QVERIFY(findAction(menu, QStringLiteral("Delete Permanently")));
    QAction *trash = findAction(menu, QStringLiteral("Move to Trash"));
    QVERIFY(trash);
    QVERIFY(trash->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(trash).center());
    // Polled, since the file may leave the folder some time after the menu click returns.
    QTRY_VERIFY(!QFileInfo::exists(sample(QStringLiteral("old.txt"))));

    // Below the last entry the menu is about the folder itself.
    menu = menuAt(QPoint(5, view->viewport()->height() - 5));
    QVERIFY(menu);
    QVERIFY(findAction(menu, QStringLiteral("New Folder")));
    // The entry was selected a moment ago, but a menu opened on empty space must not offer to
    // trash anything.
    QVERIFY(!findAction(menu, QStringLiteral("Move to Trash")));
    // An open popup takes the mouse and keyboard input, so it is closed before the test ends and
    // the window is deleted.
    menu->close();
}

void ShellTest_::shiftF10OpensTheContextMenu_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("text editor") << QStringLiteral("notes.txt");
    QTest::newRow("markdown view") << QStringLiteral("index.md");
    QTest::newRow("folder view") << QString();
}

void ShellTest_::shiftF10OpensTheContextMenu()
{
    QFETCH(QString, name);
    DocumentPane *pane = open(name.isEmpty() ? m_dir.path() : sample(name));
    QVERIFY(pane && pane->part());
    QWidget *view = pane->part()->widget();
    if (auto *tree = view->findChild<QTreeView *>()) {
        view = tree;
        QTRY_VERIFY(tree->model()->rowCount(tree->rootIndex()) > 0);
        tree->setCurrentIndex(tree->model()->index(0, 0, tree->rootIndex()));
    }
    view->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(QApplication::focusWidget() == view || view->isAncestorOf(QApplication::focusWidget()));
    // A widget's own menu runs a loop of its own until it closes: it is
    // looked at, and closed, from a timer. Closed, it is deleted.
    bool shown = false;
    QString menuName;
    QPointer<QWidget> menuParent;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            shown = true;
            menuName = menu->objectName();
            menuParent = menu->parentWidget();
            poll.stop();
            QTimer::singleShot(0, menu, &QMenu::close);
        }
    });
    poll.start(20);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(shown);
    // The menu of the widget with the focus, not the window's tool-bar menu.
    if (name.isEmpty())
        QCOMPARE(menuName, QStringLiteral("itemMenu"));
    else
        QVERIFY(menuParent && (menuParent == view || view->isAncestorOf(menuParent)));
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void ShellTest_::openDocumentIsActivatedNotOpenedTwice_data()
{
    // What the user types or names on the command line; %1 is the folder,
    // which is also the current one.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("same path") << QStringLiteral("%1/notes.txt") << false;
    QTest::newRow("symlink") << QStringLiteral("%1/link.txt") << true;
    // Needs the folder "sub" on disk and the scratch folder as the current one; the test sets up
    // both.
    QTest::newRow("relative path") << QStringLiteral("./sub/../notes.txt") << false;
    QTest::newRow("file URL") << QStringLiteral("file://%1//notes.txt") << false;
}

// Opens two documents, then names the first in another spelling. The pane count must stay at 2 and
// the first pane must become active, so spellings are compared by the file they lead to, not as
// text.
void ShellTest_::openDocumentIsActivatedNotOpenedTwice()
{
    QFETCH(QString, address);
    QFETCH(bool, throughLink);
    QVERIFY(QDir().mkpath(sample(QStringLiteral("sub"))));
    if (throughLink)
        QVERIFY(QFile::link(sample(QStringLiteral("notes.txt")), sample(QStringLiteral("link.txt"))));
    const QString previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    // The current directory belongs to the whole process. The guard also puts it back when a
    // failing QVERIFY returns early, which would otherwise leave later tests in the scratch
    // folder.
    const auto restoreCurrent = qScopeGuard([&previousCurrent] { QDir::setCurrent(previousCurrent); });

    DocumentPane *text = open(sample(QStringLiteral("notes.txt")));
    QVERIFY(text);
    DocumentPane *page = open(sample(QStringLiteral("index.md")));
    QVERIFY(page);
    // The other document has to be in front, or the activation checked at the end would prove
    // nothing.
    QCOMPARE(m_window->activePane(), page);

    m_window->openAddress(address.arg(m_dir.path()));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 2);
    QCOMPARE(m_window->activePane(), text);
    QCOMPARE(m_window->partManager()->activePart(), text->part());
}

// Sends the drag and drop events straight to the widgets, first to the window's central area and
// then to an editor that already shows a document.
void ShellTest_::droppedFilesOpen()
{
    QWidget *target = m_window->centralWidget();
    // The events hold just a pointer to this data, so it has to outlive both the enter and the
    // drop.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(sample(QStringLiteral("notes.txt"))),
                  QUrl::fromLocalFile(sample(QStringLiteral("sunset.png")))});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(m_window->panes().size(), 2);
    QVERIFY(waitIdle(m_window));
    // The panes must follow the order of the dropped list.
    QCOMPARE(pluginOf(m_window->panes().at(0)), QStringLiteral("texteditor"));
    QCOMPARE(pluginOf(m_window->panes().at(1)), QStringLiteral("imageviewer"));

    // Dropped onto the editor, a file is opened too, not pasted as text.
    QPlainTextEdit *editor = editorOf(m_window->panes().at(0));
    // Mime data with URLs also offers itself as text, so an editor that handled the drop itself
    // could insert the address. The text is kept here to show that it did not.
    const QString before = editor->toPlainText();
    QMimeData more;
    more.setUrls({QUrl::fromLocalFile(sample(QStringLiteral("index.md")))});
    QDragEnterEvent enterEditor(QPoint(20, 20), Qt::CopyAction, &more, Qt::LeftButton, {});
    QApplication::sendEvent(editor->viewport(), &enterEditor);
    QDropEvent dropEditor(QPointF(20, 20), Qt::CopyAction, &more, Qt::LeftButton, {});
    QApplication::sendEvent(editor->viewport(), &dropEditor);
    QTRY_COMPARE(m_window->panes().size(), 3);
    QCOMPARE(editor->toPlainText(), before);
}

// One shared Copy action serves whichever part is active: text from the editor, a picture from the
// image viewer. Whether it is enabled follows the active part too.
void ShellTest_::editMenuFollowsTheActivePart()
{
    DocumentPane *pane = open(sample(QStringLiteral("notes.txt")));
    QPlainTextEdit *editor = editorOf(pane);
    QVERIFY(editor);
    QAction *copy = m_window->actionCollection()->action(QStringLiteral("edit_copy"));
    QVERIFY(copy);
    // With nothing selected in the editor there is nothing to copy.
    QVERIFY(!copy->isEnabled());
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home and then Shift+End select the first line, which is "Notes" without its line break.
    QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
    QVERIFY(copy->isEnabled());
    // Emptied first, so that text left in the clipboard from before cannot make the check pass.
    QGuiApplication::clipboard()->clear();
    QVERIFY(clickMenu(m_window, {QStringLiteral("Edit"), QStringLiteral("Copy")}));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Notes"));

    DocumentPane *image = open(sample(QStringLiteral("sunset.png")));
    QVERIFY(image);
    QVERIFY2(copy->isEnabled(), "the image viewer copies its image");
    // Paste must be disabled for the image although the clipboard holds text at this point.
    QVERIFY(!m_window->actionCollection()->action(QStringLiteral("edit_paste"))->isEnabled());
    QVERIFY(clickMenu(m_window, {QStringLiteral("Edit"), QStringLiteral("Copy")}));
    // The copied picture has the pixel size of the file, whatever the zoom in the pane is.
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(480, 320));
}

// With a part named in the options, the Markdown files must not go to the viewer they would
// otherwise get.
void ShellTest_::forcedPartOpensEveryDocument()
{
    ShellWindow::Options options;
    options.partId = QStringLiteral("texteditor");
    ShellWindow window(options);
    window.show();
    window.openUrl(QUrl::fromLocalFile(sample(QStringLiteral("index.md"))));
    window.openUrl(QUrl::fromLocalFile(sample(QStringLiteral("about.md"))));
    QVERIFY(waitIdle(&window));
    QCOMPARE(window.panes().size(), 2);
    QCOMPARE(pluginOf(window.panes().at(0)), QStringLiteral("texteditor"));
    QCOMPARE(pluginOf(window.panes().at(1)), QStringLiteral("texteditor"));
}

// Types into the file name field of the next file dialog and accepts it.
void ShellTest_::openAndSaveAsThroughDialogs()
{
    {
        // The driver must be waiting before the menu click, since the dialog may run inside that
        // call. QPointer turns null if the driver has deleted itself, and deleting null does
        // nothing.
        QPointer<ModalDriver> driver = answerFileDialog(sample(QStringLiteral("notes.txt")));
        QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Open…")}));
        QVERIFY(waitIdle(m_window));
        delete driver.data();
    }
    QCOMPARE(m_window->panes().size(), 1);
    QCOMPARE(pluginOf(m_window->panes().first()), QStringLiteral("texteditor"));

    {
        QPointer<ModalDriver> driver = answerFileDialog(sample(QStringLiteral("sunset.png")));
        QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Open Location…")}));
        QVERIFY(waitIdle(m_window));
        delete driver.data();
    }
    QCOMPARE(m_window->panes().size(), 2);
    QCOMPARE(pluginOf(m_window->panes().last()), QStringLiteral("imageviewer"));

    DocumentPane *text = m_window->panes().first();
    QTest::mouseClick(editorOf(text)->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // Ctrl+Home makes the typed text the start of the document, whatever line the click hit.
    QTest::keyClick(editorOf(text), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(editorOf(text), "Copy: ");
    const QString copy = sample(QStringLiteral("copy.txt"));
    {
        QPointer<ModalDriver> driver = answerFileDialog(copy);
        QVERIFY(clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Save As…")}));
        QVERIFY(waitIdle(m_window));
        delete driver.data();
    }
    // Save As moves the open document to the new file: its address and the window title change,
    // while the original keeps its bytes.
    QCOMPARE(text->part()->url(), QUrl::fromLocalFile(copy));
    QVERIFY(readFile(copy).startsWith("Copy: Notes"));
    QCOMPARE(readFile(sample(QStringLiteral("notes.txt"))),
             readFile(QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples/notes.txt")));
    QVERIFY(m_window->windowTitle().contains(QLatin1String("copy.txt")));
}

void ShellTest_::tabsFollowTheActivePart()
{
    ShellWindow::Options options;
    options.mode = PaneArea::Tabs;
    ShellWindow window(options);
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.openUrl(QUrl::fromLocalFile(sample(QStringLiteral("notes.txt"))));
    window.openUrl(QUrl::fromLocalFile(sample(QStringLiteral("sunset.png"))));
    QVERIFY(waitIdle(&window));
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("paneTabs"));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QStringLiteral("notes.txt"));
    // The tab opened last is in front, so the click on the first tab below makes a real change.
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(pluginOf(window.activePane()), QStringLiteral("imageviewer"));

    QTabBar *bar = tabs->tabBar();
    // tabRect() is in the coordinates of the tab bar, so the click is sent to the bar and not to
    // the tab widget around it.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(pluginOf(window.activePane()), QStringLiteral("texteditor"));
    QVERIFY(menuTexts(&window, QStringLiteral("View")).contains(QStringLiteral("Word Wrap")));
}

void ShellTest_::tabsAreReorderedByDragging()
{
    const std::unique_ptr<ShellWindow> shown = showWindow(true);
    QVERIFY(shown);
    ShellWindow &window = *shown;
    window.openAddresses({sample(QStringLiteral("notes.txt")), sample(QStringLiteral("sunset.png")),
                          sample(QStringLiteral("index.md"))});
    QVERIFY(waitIdle(&window));
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("paneTabs"));
    QTabBar *bar = tabs->tabBar();
    QCOMPARE(bar->count(), 3);
    DocumentPane *first = window.panes().first();
    // The first tab dragged past the last one.
    const QPoint from = bar->tabRect(0).center();
    const QPoint to = bar->tabRect(2).center() + QPoint(bar->tabRect(2).width() / 3, 0);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(bar, from + (to - from) * step / 10);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
    QTRY_COMPARE(bar->tabText(2), QStringLiteral("notes.txt"));
    QCOMPARE(tabs->widget(2), first);
    // The panes' order is the tabs' order: Ctrl+Tab goes along it.
    QCOMPARE(window.panes().last(), first);
    window.activatePane(window.panes().first());
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_Tab));
    QTRY_COMPARE(tabs->currentIndex(), 1);
}

void ShellTest_::firstOfSeveralStaysActive()
{
    // As the command line opens them: all at once, then the first activated.
    QVERIFY(QFile::copy(sample(QStringLiteral("notes.txt")), sample(QStringLiteral("more notes.txt"))));
    m_window->openUrl(QUrl::fromLocalFile(sample(QStringLiteral("notes.txt"))));
    m_window->openUrl(QUrl::fromLocalFile(sample(QStringLiteral("more notes.txt"))));
    m_window->openUrl(QUrl::fromLocalFile(sample(QStringLiteral("sunset.png"))));
    m_window->openUrl(QUrl::fromLocalFile(sample(QStringLiteral("index.md"))));
    // Comes before waitIdle() on purpose: documents that finish loading afterwards must not take
    // the activation or the keyboard focus from the first pane.
    m_window->activatePane(m_window->panes().first());
    QVERIFY(waitIdle(m_window));
    DocumentPane *first = m_window->panes().first();
    QCOMPARE(m_window->partManager()->activePart(), first->part());
    QCOMPARE(m_window->activePane(), first);
    QVERIFY(first->part()->widget()->hasFocus());
    // Only the active part's status bar items are shown.
    auto *size = m_window->statusBar()->findChild<QLabel *>(QStringLiteral("imageSize"));
    QVERIFY(!size || !size->isVisible());
    // Each text part has its own label under the same object name, so findChildren() is needed to
    // see them all; only the visible ones are returned.
    auto shownPositions = [this] {
        QList<QLabel *> shown;
        const QList<QLabel *> all = m_window->statusBar()->findChildren<QLabel *>(QStringLiteral("cursorPosition"));
        for (QLabel *label : all) {
            if (label->isVisible())
                shown.append(label);
        }
        return shown;
    };
    const QList<QLabel *> firstPositions = shownPositions();
    QCOMPARE(firstPositions.size(), 1);
    // The second text document's own item takes the first's place.
    DocumentPane *second = m_window->panes().at(1);
    // The rest relies on the second document also being text, with a position label of its own.
    QVERIFY(qobject_cast<QPlainTextEdit *>(second->part()->widget()));
    m_window->activatePane(second);
    const QList<QLabel *> secondPositions = shownPositions();
    QCOMPARE(secondPositions.size(), 1);
    // Comparing the pointers shows that the label itself was exchanged, not just its text.
    QVERIFY(secondPositions.first() != firstPositions.first());
}

void ShellTest_::toolBarActionsHaveIcons_data()
{
    QTest::addColumn<bool>("theme");
    QTest::addColumn<QStringList>("withIcons");
    // The actions that must have an icon in both rows. The editor's undo and redo are added just
    // for the row with a theme.
    const QStringList shells{QStringLiteral("file_open"), QStringLiteral("file_save"), QStringLiteral("go_back"),
                             QStringLiteral("go_forward")};
    QTest::newRow("theme") << true << shells + QStringList{QStringLiteral("edit_undo"), QStringLiteral("edit_redo")};
    // The style's icons stand in for the shell's own actions.
    QTest::newRow("no theme") << false << shells;
}

void ShellTest_::toolBarActionsHaveIcons()
{
    QFETCH(bool, theme);
    QFETCH(QStringList, withIcons);
    // Theme name and search paths apply to the whole application. The guard below restores them on
    // every way out, including a failed check and the skip.
    const QString oldTheme = QIcon::themeName();
    const QStringList oldPaths = QIcon::themeSearchPaths();
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(oldPaths);
        QIcon::setThemeName(oldTheme);
    });
    if (theme) {
        useInstalledIconTheme();
        if (!QIcon::hasThemeIcon(QStringLiteral("document-open")))
            QSKIP("No icon theme of the standard names is installed (scripts/setup-deps installs one)");
    } else {
        // An empty search path and a theme name that does not exist leave nothing to find; the
        // check that follows makes sure of this before the window is built.
        QIcon::setThemeSearchPaths({});
        QIcon::setThemeName(QStringLiteral("no-such-theme"));
        QVERIFY(!QIcon::hasThemeIcon(QStringLiteral("document-open")));
    }
    // The window from init() was built before the theme changed, so it is replaced. cleanup()
    // deletes the new one through the same pointer.
    delete m_window;
    m_window = new ShellWindow;
    m_window->resize(1200, 800);
    m_window->show();
    // A text document is needed for the undo and redo actions, which the row with a theme expects
    // in the tool bar.
    QVERIFY(open(sample(QStringLiteral("notes.txt"))));

    auto *bar = m_window->findChild<QToolBar *>(QStringLiteral("mainToolBar"));
    QVERIFY(bar);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QStringList shown;
    const QList<QAction *> actions = bar->actions();
    for (QAction *action : actions) {
        const int extent = bar->iconSize().height();
        // Asks for an actual pixmap at the tool bar's icon size, as an icon object may exist and
        // still have no picture to draw.
        if (!action->isSeparator() && action->isVisible() && !action->icon().pixmap(extent).isNull())
            shown.append(action->objectName());
    }
    for (const QString &name : std::as_const(withIcons))
        QVERIFY2(shown.contains(name), qPrintable(name + QStringLiteral(" has no icon; with icons: ") + shown.join(u' ')));
}

void ShellTest_::keyboardSwitchesPanes_data()
{
    addModeRows();
}

void ShellTest_::keyboardSwitchesPanes()
{
    QFETCH(bool, tabs);
    const std::unique_ptr<ShellWindow> shown = showWindow(tabs);
    QVERIFY(shown);
    ShellWindow &window = *shown;
    window.openUrl(QUrl::fromLocalFile(sample(QStringLiteral("notes.txt"))));
    window.openUrl(QUrl::fromLocalFile(sample(QStringLiteral("sunset.png"))));
    // The file does not exist, so this pane has a failure view instead of a loaded document. The
    // keyboard has to reach it like the others.
    window.openUrl(QUrl::fromLocalFile(sample(QStringLiteral("gone.txt"))));
    window.activatePane(window.panes().first());
    QVERIFY(waitIdle(&window));
    const QList<DocumentPane *> panes = window.panes();
    QCOMPARE(panes.size(), 3);
    // The key presses below are sent to the widget with the focus, so there has to be one.
    QVERIFY(QApplication::focusWidget());

    // Ctrl+Tab and F6 go forward, round the end; with Shift back.
    const QList<QPair<QKeySequence, int>> steps{{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                                {QKeySequence(Qt::Key_F6), 2},
                                                {QKeySequence(Qt::Key_F6), 0},
                                                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), 2},
                                                {QKeySequence(Qt::SHIFT | Qt::Key_F6), 1}};
    // Starting at pane 0 of 3, the steps visit 1, 2, 0, 2 and 1: forward past the end, then
    // backward past the beginning.
    for (const auto &step : steps) {
        // The focus widget is asked for at each step. The shortcut must therefore work from inside
        // each kind of pane, whatever the widget there does with Tab.
        QTest::keySequence(QApplication::focusWidget(), step.first);
        QTRY_COMPARE(window.activePane(), panes.at(step.second));
        QVERIFY(panes.at(step.second)->isActive());
        if (tabs)
            QCOMPARE(window.findChild<QTabWidget *>()->currentWidget(), panes.at(step.second));
        // The pane that failed to load may have no part, so there is no active part to compare for
        // it.
        if (panes.at(step.second)->part())
            QCOMPARE(window.partManager()->activePart(), panes.at(step.second)->part());
    }
}

void ShellTest_::documentsNamedTogether_data()
{
    QTest::addColumn<bool>("tabs");
    QTest::newRow("side by side") << false;
    QTest::newRow("tabs") << true;
}

void ShellTest_::documentsNamedTogether()
{
    // As on the command line: the first named is the one the user starts
    // with, and the window is as it would be after opening each in turn.
    QFETCH(bool, tabs);
    ShellWindow::Options options;
    options.mode = tabs ? PaneArea::Tabs : PaneArea::SideBySide;
    ShellWindow window(options);
    window.resize(1000, 700);
    window.show();
    // Hands over the whole list at once, unlike the single openUrl() calls elsewhere; the window
    // itself has to choose the first as active.
    window.openAddresses({sample(QStringLiteral("notes.txt")), sample(QStringLiteral("index.md")),
                          sample(QStringLiteral("about.md"))});
    QVERIFY(waitIdle(&window));
    const QList<DocumentPane *> panes = window.panes();
    QCOMPARE(panes.size(), 3);
    QCOMPARE(pluginOf(panes.first()), QStringLiteral("texteditor"));
    QCOMPARE(window.activePane(), panes.first());
    QCOMPARE(window.partManager()->activePart(), panes.first()->part());
    // The panes carry their own active flag, so an earlier activation that was not taken back
    // would show up here as a count above 1.
    QCOMPARE(std::count_if(panes.cbegin(), panes.cend(), [](DocumentPane *pane) { return pane->isActive(); }), 1);
    // Only the active part may have its menus and tool bars merged into the window. This is
    // polled, as merging can follow after loading; after that the others can be checked directly.
    QTRY_VERIFY(window.guiFactory()->clients().contains(panes.first()->part()));
    for (DocumentPane *pane : panes.mid(1))
        QVERIFY(!window.guiFactory()->clients().contains(pane->part()));
    ActionCollection *actions = window.actionCollection();
    QVERIFY(actions->action(QStringLiteral("file_close"))->isEnabled());
    QVERIFY(actions->action(QStringLiteral("window_next_pane"))->isEnabled());
    QVERIFY(actions->action(QStringLiteral("file_reload"))->isEnabled());
    // Unmodified and on disk: nothing to save yet.
    QVERIFY(!actions->action(QStringLiteral("file_save"))->isEnabled());
    if (tabs)
        QTRY_COMPARE(window.findChild<QTabWidget *>()->currentWidget(), panes.first());
}

void ShellTest_::tabCloseButtonClosesThePane()
{
    ShellWindow::Options options;
    options.mode = PaneArea::Tabs;
    ShellWindow window(options);
    window.resize(1000, 700);
    window.show();
    window.openUrl(QUrl::fromLocalFile(sample(QStringLiteral("notes.txt"))));
    window.openUrl(QUrl::fromLocalFile(sample(QStringLiteral("index.md"))));
    QVERIFY(waitIdle(&window));
    QTabBar *bar = window.findChild<QTabWidget *>()->tabBar();
    // The style decides on which side of a tab its close button sits, so the left side is tried
    // when the right one is empty.
    const auto closeButton = [bar](int index) {
        QWidget *close = bar->tabButton(index, QTabBar::RightSide);
        return close ? close : bar->tabButton(index, QTabBar::LeftSide);
    };
    // Tabs opened together and a tab opened on its own get one each.
    window.openUrl(QUrl::fromLocalFile(sample(QStringLiteral("about.md"))));
    QVERIFY(waitIdle(&window));
    QTRY_COMPARE(bar->count(), 3);
    for (int i = 0; i < bar->count(); ++i) {
        QWidget *close = closeButton(i);
        QVERIFY2(close, qPrintable(QString::number(i)));
        // Each tab is made the current one for its check, so the test does not ask that the
        // buttons of the other tabs be visible at the same time.
        bar->setCurrentIndex(i);
        QTRY_VERIFY2(close->isVisible(), qPrintable(QString::number(i)));
    }
    QTest::mouseClick(closeButton(0), Qt::LeftButton);
    QTRY_COMPARE(window.panes().size(), 2);
    // The first tab held notes.txt, so after it is closed index.md has moved up to first place.
    QCOMPARE(pluginOf(window.panes().first()), QStringLiteral("markdownviewer"));
}

void ShellTest_::windowComesBackAsLeft()
{
    ShellWindow::Options options;
    options.rememberWindow = true;
    {
        // The first window lives in its own block: it has to be closed and gone before the second
        // one reads what was stored.
        ShellWindow window(options);
        // Holds as long as no earlier window has stored a size.
        QVERIFY(!window.isWindowSizeRemembered());
        window.show();
        window.resize(910, 610);
        QTRY_COMPARE(window.size(), QSize(910, 610));
        window.toolBar(QStringLiteral("mainToolBar"))->hide();
        QVERIFY(window.close());
    }
    ShellWindow again(options);
    QVERIFY(again.isWindowSizeRemembered());
    // Checked before show(), so the size must already be restored while the window is being
    // constructed.
    QCOMPARE(again.size(), QSize(910, 610));
    again.show();
    // Checked after show(), because a tool bar in a window not yet shown is invisible in any case
    // and the check would prove nothing.
    QVERIFY(!again.toolBar(QStringLiteral("mainToolBar"))->isVisible());
}

void ShellTest_::longStatusMessageKeepsClearOfItems()
{
    DocumentPane *pane = open(sample(QStringLiteral("notes.txt")));
    QVERIFY(pane);
    // A narrow window makes sure that the message cannot fit: the sentence is 42 characters long,
    // and four times that is 168.
    m_window->resize(700, 300);
    QTRY_COMPARE(m_window->width(), 700);
    const QString text = QStringLiteral("A long status message that goes on and on ").repeated(4);
    Q_EMIT Lintra::NavigationExtension::childObject(pane->part())->infoMessage(text);
    QStatusBar *bar = m_window->statusBar();
    const QString shown = bar->currentMessage();
    // The character 0x2026 is the ellipsis: the bar shows a shortened message and keeps the full
    // text in its tool tip.
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QCOMPARE(bar->toolTip(), text);
    QLabel *position = nullptr;
    for (QLabel *label : bar->findChildren<QLabel *>()) {
        if (label->isVisible() && label->text().startsWith(QLatin1String("Line ")))
            position = label;
    }
    QVERIFY(position);
    // The width of the shortened text plus 6 pixels must end before the position label begins.
    QVERIFY(6 + bar->fontMetrics().horizontalAdvance(shown) < position->x());
    // An empty message ends the display and has to take the tool tip with it.
    Q_EMIT Lintra::NavigationExtension::childObject(pane->part())->infoMessage(QString());
    QCOMPARE(bar->toolTip(), QString());
}

void ShellTest_::handbookOpensInAPane()
{
    MessageBoxAnswer noMessage("ok");
    // Named after the application: "tst_shell Handbook" here.
    const QStringList help = menuTexts(m_window, QStringLiteral("Help"));
    const auto handbook = std::find_if(help.cbegin(), help.cend(),
                                       [](const QString &text) { return text.endsWith(QLatin1String(" Handbook")); });
    // Checked before the iterator is dereferenced for the menu path below.
    QVERIFY(handbook != help.cend());
    QVERIFY(clickMenu(m_window, {QStringLiteral("Help"), *handbook}));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(noMessage.count(), 0);
    QCOMPARE(m_window->panes().size(), 1);
    DocumentPane *pane = m_window->panes().first();
    QCOMPARE(pluginOf(pane), QStringLiteral("markdownviewer"));
    QVERIFY(pane->part()->url().fileName() == QLatin1String("handbook.md"));
    // Asked again, the same pane comes to the front.
    open(sample(QStringLiteral("notes.txt")));
    QTest::keyClick(m_window, Qt::Key_F1);
    QVERIFY(waitIdle(m_window));
    // The handbook and notes.txt make two panes; F1 must add no third but bring the first one
    // forward.
    QCOMPARE(m_window->panes().size(), 2);
    QCOMPARE(m_window->activePane(), pane);
}

void ShellTest_::handbookIsFoundFromTheProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    const QString source = QStringLiteral(LINTRA_SOURCE_DIR "/docs/handbook.md");
    const QString prefix = m_dir.filePath(QStringLiteral("opt"));
    QTest::newRow("installed in a prefix of its own")
        << prefix + QStringLiteral("/bin") << prefix + QStringLiteral("/share/help/lintra-shell/handbook.md");
    // The source tree may still be there: an installed program does not look.
    QTest::newRow("installed without it") << m_dir.filePath(QStringLiteral("bare/bin")) << QString();
    QTest::newRow("build tree") << QCoreApplication::applicationDirPath() << source;
}

void ShellTest_::handbookIsFoundFromTheProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QVERIFY(QDir().mkpath(program));
    if (!expected.isEmpty() && expected.startsWith(m_dir.path())) {
        QVERIFY(QDir().mkpath(QFileInfo(expected).path()));
        QVERIFY(writeFile(expected, "# Handbook\n"));
    }
    QCOMPARE(locateHandbook(program), expected);
}

void ShellTest_::textsOpenedTogetherAreLaidOutOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("grid") << 7;
}

// Opens count documents without waiting, then one more after they have settled. With a count of 2,
// text0 and text1 come together and text2 later, so the loop runs count + 1 times.
void ShellTest_::textsOpenedTogetherAreLaidOutOnce()
{
    // Each resize of a text view wraps its whole text again: documents
    // opened together side by side are shown at their final size, not at
    // each step of their arrangement.
    QFETCH(int, count);
    const std::unique_ptr<ShellWindow> shown = showWindow(false);
    QVERIFY(shown);
    ShellWindow &window = *shown;
    const QByteArray text = QByteArray("a line of words that wraps in a narrow pane\n").repeated(200);
    // Declared after the window, so it is destroyed first; Qt then drops the event filter from
    // views that still exist.
    ResizeCounter resizes;
    QList<QPlainTextEdit *> editors;
    for (int i = 0; i <= count; ++i) {
        const QString path = sample(QStringLiteral("text%1.txt").arg(i));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        // The last one comes later, on its own.
        if (i == count) {
            QVERIFY(waitIdle(&window));
            for (QPlainTextEdit *editor : std::as_const(editors)) {
                QVERIFY2(resizes.count(editor->viewport()) <= 1, qPrintable(editor->documentTitle()));
                QCOMPARE(editor->horizontalScrollBar()->isVisible(), false);
            }
        }
        window.openUrl(QUrl::fromLocalFile(path));
        // The pane and its editor must exist as soon as openUrl() returns, before the window is
        // idle. Only then can the counter be installed ahead of the first resize.
        QCOMPARE(window.panes().size(), i + 1);
        QPlainTextEdit *editor = editorOf(window.panes().last());
        QVERIFY(editor);
        resizes.watch(editor->viewport());
        editors.append(editor);
    }
    QVERIFY(waitIdle(&window));
    // Every view is resized once more at most for the newcomer.
    for (QPlainTextEdit *editor : std::as_const(editors)) {
        // At most one resize for the first arrangement and one when the newcomer takes its share
        // of the space, hence 2.
        QVERIFY(resizes.count(editor->viewport()) <= 2);
        QCOMPARE(editor->horizontalScrollBar()->isVisible(), false);
    }
    // The newcomer must get exactly one resize, so it is put at its final size straight away.
    QCOMPARE(resizes.count(editors.last()->viewport()), 1);
}

// Supplies main() with a QApplication and runs the slots. The include after it is needed because a
// class with Q_OBJECT is defined in a source file, so its generated code must be compiled here.
QTEST_MAIN(ShellTest_)
#include "tst_shell.moc"
