/*
 * Opens documents in several ways and checks which widget then receives the keyboard. Keys go to
 * the native window, not to a chosen widget, so the focus decides where they arrive and a wrong
 * focus shows up as text in the wrong editor. Each test owns its window, waits until it is idle,
 * and compares the focus widget before typing. On platforms other than xcb all tests are skipped.
 */
#include "shelltestutil.h"

#include <Lintra/partmanager.h>
#include <Lintra/readwritepart.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTreeView>

#include <memory>

using namespace ShellTest;

// Where the keyboard goes in lintra-shell's window on a real X server: keys
// are given to the window, as the server gives them, and reach whatever has
// the focus there.
class ShellFocusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void openedDocumentTakesTheKeyboard_data();
    void openedDocumentTakesTheKeyboard();
    void documentsNamedAtStartTakeTheKeyboard_data();
    void documentsNamedAtStartTakeTheKeyboard();
    void tabStaysInsideThePane();

private:
    // Sends one key at a time to the window handle. Typing into the editor directly would succeed
    // even without the focus. The characters have to be Latin-1, as toLatin1() cannot carry
    // others.
    static void typeInto(QWidget *window, const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(window->windowHandle(), c.toLatin1());
    }
    // Goes through the window handle for the same reason, so shortcuts and Tab take their normal
    // way.
    static void press(QWidget *window, const QKeySequence &keys)
    {
        QTest::keySequence(window->windowHandle(), keys);
    }
    // Null if there is no pane or part, or if the part shows something other than a plain text
    // editor.
    static QPlainTextEdit *editorOf(DocumentPane *pane)
    {
        return pane && pane->part() ? qobject_cast<QPlainTextEdit *>(pane->part()->widget()) : nullptr;
    }
    // Finds a pane by its address, so the tests do not depend on the order of panes. Null means
    // that the file is not open, which is also how a closed document is recognised.
    DocumentPane *paneFor(ShellWindow *window, const QString &path) const
    {
        const QList<DocumentPane *> panes = window->panes();
        for (DocumentPane *pane : panes) {
            if (pane->url() == QUrl::fromLocalFile(path))
                return pane;
        }
        return nullptr;
    }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void ShellFocusTest::initTestCase()
{
    isolateUserFolders();
    QVERIFY(m_dir.isValid());
    QApplication::setQuitOnLastWindowClosed(false);
    // Skipping here, before the first test, skips all the tests of the class.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs a real X server (run under Xvfb).");
}

// Written anew for every row, since the text comparisons build on exactly these contents.
void ShellFocusTest::init()
{
    QVERIFY(writeFile(file(QStringLiteral("a.txt")), "first\n"));
    QVERIFY(writeFile(file(QStringLiteral("b.txt")), "second\n"));
}

void ShellFocusTest::openedDocumentTakesTheKeyboard_data()
{
    QTest::addColumn<bool>("tabs");
    QTest::addColumn<QString>("how");
    // Two modes with three ways each give six rows, such as "tabs, recent".
    for (const bool tabs : {false, true}) {
        const char *mode = tabs ? "tabs" : "side by side";
        for (const char *how : {"open", "location", "recent"})
            QTest::addRow("%s, %s", mode, how) << tabs << QString::fromLatin1(how);
    }
}

// Puts the focus in a.txt, opens b.txt in the way of the row, and expects the focus, the active
// pane and the active part all to move to b.txt.
void ShellFocusTest::openedDocumentTakesTheKeyboard()
{
    QFETCH(bool, tabs);
    QFETCH(QString, how);
    ShellWindow::Options options;
    options.mode = tabs ? PaneArea::Tabs : PaneArea::SideBySide;
    // The "recent" row needs b.txt to be remembered for the Open Recent menu.
    options.recordRecent = true;
    const std::unique_ptr<ShellWindow> shown = showWindow(options);
    QVERIFY(shown);
    ShellWindow *window = shown.get();
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));

    if (how == QLatin1String("recent")) {
        // b.txt was open once and closed again.
        window->openAddresses({b});
        QVERIFY(waitIdle(window));
        QVERIFY(paneFor(window, b));
        window->fileClose();
        QVERIFY(!paneFor(window, b));
    }
    window->openAddresses({a});
    QVERIFY(waitIdle(window));
    QPlainTextEdit *first = editorOf(paneFor(window, a));
    QVERIFY(first);
    // Puts the focus in the first editor for certain, so that finding it in the second one later
    // can only come from opening b.txt.
    QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    QTRY_COMPARE(QApplication::focusWidget(), first);

    QPointer<ModalDriver> driver;
    if (how == QLatin1String("open")) {
        // Set up before the key is pressed, so the dialog finds its answer waiting.
        driver = answerFileDialog(b);
        press(window, QKeySequence::Open);
    } else if (how == QLatin1String("location")) {
        driver = ModalDriver::whenShown<QInputDialog>([b](QInputDialog *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>();
            // Without an input field the dialog is still closed, and the test fails later at the
            // missing pane instead of hanging.
            if (!edit) {
                dialog->reject();
                return;
            }
            edit->setText(b);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        press(window, QKeySequence(Qt::CTRL | Qt::Key_L));
    } else {
        // The recent entry is looked up by the full path of b.txt.
        QVERIFY(clickMenu(window, {QStringLiteral("File"), QStringLiteral("Open Recent"), b}));
    }
    QVERIFY(waitIdle(window));
    // Still null in the "recent" row, where no dialog was expected; deleting null does nothing.
    delete driver.data();
    DocumentPane *opened = paneFor(window, b);
    QVERIFY(opened);
    QPlainTextEdit *second = editorOf(opened);
    QVERIFY(second);
    // After a dialog the X server activates the window again in its own time, so this and the
    // focus are waited for.
    QTRY_VERIFY(window->isActiveWindow());
    QTRY_COMPARE(QApplication::focusWidget(), second);
    QCOMPARE(window->activePane(), opened);
    QCOMPARE(window->partManager()->activePart(), opened->part());

    typeInto(window, QStringLiteral("12"));
    // The cursor of a freshly opened document is at its start, so "12" comes before "second". The
    // first document must not have received either key.
    QCOMPARE(second->toPlainText(), QStringLiteral("12second\n"));
    QCOMPARE(first->toPlainText(), QStringLiteral("first\n"));
    QTRY_VERIFY2(window->windowTitle().contains(QStringLiteral("b.txt [modified]")), qPrintable(window->windowTitle()));
}

void ShellFocusTest::documentsNamedAtStartTakeTheKeyboard_data()
{
    QTest::addColumn<bool>("tabs");
    QTest::newRow("side by side") << false;
    QTest::newRow("tabs") << true;
}

// With two documents named at once, the first gets the keyboard, not the one opened last.
void ShellFocusTest::documentsNamedAtStartTakeTheKeyboard()
{
    QFETCH(bool, tabs);
    ShellWindow::Options options;
    options.mode = tabs ? PaneArea::Tabs : PaneArea::SideBySide;
    const std::unique_ptr<ShellWindow> shown = showWindow(options);
    QVERIFY(shown);
    ShellWindow *window = shown.get();
    window->openAddresses({file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt"))});
    QVERIFY(waitIdle(window));
    QPlainTextEdit *first = editorOf(paneFor(window, file(QStringLiteral("a.txt"))));
    QVERIFY(first);
    QTRY_COMPARE(QApplication::focusWidget(), first);
    typeInto(window, QStringLiteral("x"));
    QCOMPARE(first->toPlainText(), QStringLiteral("xfirst\n"));

    // F6 goes to the next pane, whose document gets the keys then.
    press(window, QKeySequence(Qt::Key_F6));
    QPlainTextEdit *second = editorOf(paneFor(window, file(QStringLiteral("b.txt"))));
    QTRY_COMPARE(QApplication::focusWidget(), second);
    typeInto(window, QStringLiteral("y"));
    QCOMPARE(second->toPlainText(), QStringLiteral("ysecond\n"));
    QCOMPARE(first->toPlainText(), QStringLiteral("xfirst\n"));
}

// Opens a folder and a text file side by side and checks that Tab moves only among the folder
// pane's widgets, while in the editor it is typed.
void ShellFocusTest::tabStaysInsideThePane()
{
    const std::unique_ptr<ShellWindow> shown = showWindow();
    QVERIFY(shown);
    ShellWindow *window = shown.get();
    window->openAddresses({m_dir.path(), file(QStringLiteral("a.txt"))});
    QVERIFY(waitIdle(window));
    DocumentPane *folder = window->panes().first();
    auto *entries = folder->findChild<QTreeView *>(QStringLiteral("folderEntries"));
    auto *filter = folder->findChild<QLineEdit *>(QStringLiteral("nameFilter"));
    QVERIFY(entries && filter);
    // The folder was named first, so its list of entries has the focus to begin with.
    QTRY_COMPARE(QApplication::focusWidget(), entries);
    QPlainTextEdit *editor = editorOf(paneFor(window, file(QStringLiteral("a.txt"))));
    QVERIFY(editor);

    // Tab and Shift+Tab go round the folder view's own widgets.
    QList<QWidget *> seen;
    // Every press has to stay inside the folder's pane, and four of them have to reach both the
    // list and the filter, in whatever order.
    for (int i = 0; i < 4; ++i) {
        press(window, QKeySequence(Qt::Key_Tab));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && folder->isAncestorOf(focus), focus ? focus->metaObject()->className() : "no focus");
        seen.append(focus);
    }
    QVERIFY(seen.contains(entries));
    QVERIFY(seen.contains(filter));
    // Qt reports Shift+Tab as Backtab, so this is the backward step.
    press(window, QKeySequence(Qt::SHIFT | Qt::Key_Backtab));
    QVERIFY(folder->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(window->activePane(), folder);
    // A Tab that had escaped to the editor would show here as a character or as a modified
    // document.
    QCOMPARE(editor->toPlainText(), QStringLiteral("first\n"));
    QVERIFY(!qobject_cast<Lintra::ReadWritePart *>(paneFor(window, file(QStringLiteral("a.txt")))->part())->isModified());

    // In the editor Tab is a character, and the focus stays.
    press(window, QKeySequence(Qt::Key_F6));
    QTRY_COMPARE(QApplication::focusWidget(), editor);
    press(window, QKeySequence(Qt::Key_Tab));
    // Compared without waiting, as the focus must not have moved at all; the tab then stands
    // before "first".
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(editor->toPlainText(), QStringLiteral("\tfirst\n"));
}

QTEST_MAIN(ShellFocusTest)
#include "tst_shellfocus.moc"
