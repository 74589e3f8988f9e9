// What lintra-shell keeps for the user: the recent documents it shares with
// the desktop, settings from one run to the next, and copies of documents.
#include "nginxfixture.h"
#include "recentdocuments.h"
#include "shelltestutil.h"

#include <Lintra/readwritepart.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>
#include <LintraHost/actioncollection.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>

#include <memory>

using namespace ShellTest;

class ShellStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Runs before each test and each data row, so changes one test makes to a sample do not reach
    // the next.
    void init();

    void openRecentIsSharedWithTheDesktop();
    void saveCopyWritesTheDocumentAsItIs_data();
    void saveCopyWritesTheDocumentAsItIs();
    void settingsComeBackInTheNextWindow();
    void settingsFailureToldOnce();
    void sessionComesBackAtTheNextStart();

private:
    QString sample(const QString &name) const { return m_dir.filePath(name); }
    // The entries as the user reads them, in menu order and without separators. Commands such as
    // Clear List are included, so callers compare the first entries or search the list. Empty when
    // the menu is not found.
    static QStringList recentMenuTexts(ShellWindow *window)
    {
        QStringList texts;
        if (auto *menu = window->findChild<QMenu *>(QStringLiteral("openRecentMenu"))) {
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator())
                    texts.append(plain(action->text()));
            }
        }
        return texts;
    }

    QTemporaryDir m_dir;
    NginxFixture m_nginx;
};

void ShellStateTest::initTestCase()
{
    isolateUserFolders();
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
}

void ShellStateTest::init()
{
    // The macro has to expand to a string literal, since it is joined with the rest of the path at
    // compile time.
    const QDir source(QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples"));
    for (const QString &name : source.entryList(QDir::Files)) {
        // QFile::copy() does not overwrite, so an old copy has to go first. The result is not
        // checked, because on the first run there is nothing to remove.
        QFile::remove(sample(name));
        QVERIFY(QFile::copy(source.filePath(name), sample(name)));
    }
}

// Writes a recent documents file as another program would leave it, then follows it through two
// windows: the first adds a document, the second lists, opens and clears.
void ShellStateTest::openRecentIsSharedWithTheDesktop()
{
    // Another program's list: one document that is there, one that is gone.
    const QString recentFile = RecentDocuments::defaultPath();
    // The isolated user folders may not contain this one yet; mkpath() also succeeds when it
    // exists.
    QVERIFY(QDir().mkpath(QFileInfo(recentFile).absolutePath()));
    const QByteArray foreign =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\"\n"
        "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
        "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
        "  <bookmark href=\"" + QUrl::fromLocalFile(sample(QStringLiteral("sunset.png"))).toEncoded()
        + "\" added=\"2026-01-01T10:00:00Z\" modified=\"2026-01-01T10:00:00Z\" visited=\"2026-01-01T10:00:00Z\">\n"
          "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
          "        <mime:mime-type type=\"image/png\"/>\n"
          "        <bookmark:applications>\n"
          "          <bookmark:application name=\"painter\" exec=\"&apos;painter %u&apos;\" "
          "modified=\"2026-01-01T10:00:00Z\" count=\"1\"/>\n"
          "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n"
          "  <bookmark href=\"file:///nowhere/gone.txt\" modified=\"2026-01-02T10:00:00Z\">\n"
          "    <info>\n      <metadata owner=\"http://freedesktop.org\">\n"
          "        <bookmark:applications>\n"
          "          <bookmark:application name=\"painter\" exec=\"&apos;painter %u&apos;\" "
          "modified=\"2026-01-02T10:00:00Z\" count=\"1\"/>\n"
          "        </bookmark:applications>\n      </metadata>\n    </info>\n  </bookmark>\n"
          "</xbel>\n";
    // Written before the first window is created, so the shell finds the list already there and
    // has to add to it.
    QVERIFY(writeFile(recentFile, foreign));

    ShellWindow::Options options;
    options.recordRecent = true;
    const QString notes = sample(QStringLiteral("notes.txt"));
    {
        const std::unique_ptr<ShellWindow> window = showWindow(options);
        QVERIFY(window);
        // A folder looked into is no document used.
        window->openUrl(QUrl::fromLocalFile(m_dir.path()));
        window->openUrl(QUrl::fromLocalFile(notes));
        QVERIFY(waitIdle(window.get()));
        // Polled and not read once, so that a list written only after the window has gone idle is
        // accepted too.
        QTRY_VERIFY(readFile(recentFile).contains("notes.txt"));
    }
    // The entries of the other program must survive the shell's own write to the file.
    QVERIFY(readFile(recentFile).contains("painter"));

    // A new window lists it first, the other program's document after it,
    // and opens it from there.
    const std::unique_ptr<ShellWindow> window = showWindow(options);
    QVERIFY(window);
    QVERIFY(clickMenu(window.get(), {QStringLiteral("File"), QStringLiteral("Open Recent"), notes}));
    QVERIFY(waitIdle(window.get()));
    const QStringList texts = recentMenuTexts(window.get());
    // Only the first two entries are compared, as the menu's own commands come later in the list.
    QCOMPARE(texts.mid(0, 2), (QStringList{notes, sample(QStringLiteral("sunset.png"))}));
    // The file behind this entry does not exist, so the menu leaves it out. It is still in the
    // list on disk, as the count after Clear List shows.
    QVERIFY(!texts.join(QLatin1Char('\n')).contains(QLatin1String("gone.txt")));
    QVERIFY(!texts.contains(m_dir.path()));
    QCOMPARE(window->panes().size(), 1);
    QCOMPARE(window->panes().first()->part()->url(), QUrl::fromLocalFile(notes));
    QCOMPARE(pluginOf(window->panes().first()), QStringLiteral("texteditor"));

    // Clear List takes out only the shell's own.
    QVERIFY(clickMenu(window.get(), {QStringLiteral("File"), QStringLiteral("Open Recent"), QStringLiteral("Clear List")}));
    // Parsed from the file and not read from the menu, because the menu hides gone.txt. Two
    // bookmarks must be left, sunset.png and gone.txt, both with "painter" as their only
    // application; notes.txt, which only the shell had used, is gone.
    XbelDocument left;
    QVERIFY(left.parse(readFile(recentFile)));
    QCOMPARE(left.bookmarks().size(), 2);
    for (const XbelBookmark &bookmark : left.bookmarks())
        QCOMPARE(bookmark.applications, QStringList{QStringLiteral("painter")});
    QVERIFY(clickMenu(window.get(), {QStringLiteral("File"), QStringLiteral("Open Recent"),
                                     sample(QStringLiteral("sunset.png"))}));
    QVERIFY(waitIdle(window.get()));
    // Opening the other program's document through the shell moves it to the top of the list.
    QCOMPARE(recentMenuTexts(window.get()).first(), sample(QStringLiteral("sunset.png")));
    QCOMPARE(pluginOf(window->panes().last()), QStringLiteral("imageviewer"));
}

void ShellStateTest::saveCopyWritesTheDocumentAsItIs_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("remote");
    // Typed at the start of a text before the copy is saved.
    QTest::addColumn<QByteArray>("typed");
    // Text rows type something first, so the copy must come from the editor and not from the
    // stored file. Image rows type nothing, and their copy must equal the original byte for byte.
    QTest::newRow("local text, edited") << QStringLiteral("notes.txt") << false << QByteArray("Copy: ");
    QTest::newRow("remote text, edited") << QStringLiteral("notes.txt") << true << QByteArray("Copy: ");
    QTest::newRow("remote image, as downloaded") << QStringLiteral("sunset.png") << true << QByteArray();
    QTest::newRow("local image") << QStringLiteral("sunset.png") << false << QByteArray();
}

void ShellStateTest::saveCopyWritesTheDocumentAsItIs()
{
    QFETCH(QString, document);
    QFETCH(bool, remote);
    QFETCH(QByteArray, typed);

    const QByteArray original = readFile(sample(document));
    QUrl url = QUrl::fromLocalFile(sample(document));
    if (remote) {
        QVERIFY(m_nginx.writeFile(document, original));
        url = m_nginx.url(NginxFixture::WebDav, document);
    }
    const std::unique_ptr<ShellWindow> window = showWindow();
    QVERIFY(window);
    window->openUrl(url);
    QVERIFY(waitIdle(window.get()));
    QCOMPARE(window->panes().size(), 1);
    DocumentPane *pane = window->panes().first();
    QCOMPARE(pane->loadState(), DocumentPane::LoadState::Loaded);
    if (!typed.isEmpty()) {
        auto *editor = qobject_cast<QPlainTextEdit *>(pane->part()->widget());
        QVERIFY(editor);
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QTest::keyClick(editor, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromLatin1(typed));
    }

    QTemporaryDir target;
    QVERIFY(target.isValid());
    const QString copy = target.filePath(QStringLiteral("copy of ") + document);
    {
        QPointer<ModalDriver> driver = answerFileDialog(copy);
        MessageBoxAnswer noError("ok");
        QVERIFY(clickMenu(window.get(), {QStringLiteral("File"), QStringLiteral("Save a Copy…")}));
        QVERIFY(waitIdle(window.get()));
        QCOMPARE(noError.count(), 0);
        delete driver.data();
    }
    QCOMPARE(readFile(copy), typed + original);
    // The document is still the one it was, with its edits unsaved.
    QCOMPARE(pane->part()->url(), url);
    if (auto *writable = qobject_cast<Lintra::ReadWritePart *>(pane->part()))
        QCOMPARE(writable->isModified(), !typed.isEmpty());
    QCOMPARE(remote ? m_nginx.readFile(document) : readFile(sample(document)), original);
    if (!typed.isEmpty())
        qobject_cast<Lintra::ReadWritePart *>(pane->part())->setModified(false);
}

// The splitter that holds the panes of the first row, side by side.
static QSplitter *firstRow(ShellWindow *window)
{
    // The outer splitter holds the rows and each row is expected to be a splitter of its own. Null
    // when there is no row yet or the first is something else.
    auto *rows = window->findChild<QSplitter *>(QStringLiteral("paneRows"));
    return rows && rows->count() > 0 ? qobject_cast<QSplitter *>(rows->widget(0)) : nullptr;
}

void ShellStateTest::settingsComeBackInTheNextWindow()
{
    ShellWindow::Options options;
    options.rememberWindow = true;
    const QList<QUrl> documents{QUrl::fromLocalFile(sample(QStringLiteral("notes.txt"))),
                                QUrl::fromLocalFile(sample(QStringLiteral("sunset.png")))};
    // Declared outside the block, since the second window is compared with what the first one had.
    int fontSize = 0;
    QList<int> widths;
    {
        const std::unique_ptr<ShellWindow> window = showWindow(options);
        QVERIFY(window);
        for (const QUrl &url : documents)
            window->openUrl(url);
        // The image was opened last. The View entries below are meant for the text editor, so its
        // pane is made the active one.
        window->activatePane(window->panes().first());
        QVERIFY(waitIdle(window.get()));
        auto *editor = qobject_cast<QPlainTextEdit *>(window->panes().first()->part()->widget());
        QVERIFY(editor);
        fontSize = editor->font().pointSize();
        QVERIFY(clickMenu(window.get(), {QStringLiteral("View"), QStringLiteral("Larger Font")}));
        QVERIFY(clickMenu(window.get(), {QStringLiteral("View"), QStringLiteral("Larger Font")}));
        QVERIFY(clickMenu(window.get(), {QStringLiteral("View"), QStringLiteral("Word Wrap")}));
        // Each click on Larger Font adds one point: starting from 10, two clicks give 12. Word
        // Wrap is a toggle, and one click from the default turns it off.
        QCOMPARE(editor->font().pointSize(), fontSize + 2);
        QCOMPARE(editor->lineWrapMode(), QPlainTextEdit::NoWrap);

        // The handle between the two panes, dragged to the left.
        QSplitter *row = firstRow(window.get());
        QVERIFY(row);
        QCOMPARE(row->count(), 2);
        const QList<int> before = row->sizes();
        // Handle 1 lies between the first and the second pane. QSplitter also has a handle 0, but
        // that one is always hidden.
        QSplitterHandle *handle = row->handle(1);
        const QPoint center = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, center);
        QTest::mouseMove(handle, center - QPoint(200, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, center - QPoint(200, 0));
        widths = row->sizes();
        // Asks for more than half of the 200 pixels dragged, since a splitter may stop early at a
        // minimum size. With 600 before, the first pane has to end below 500. Without this check
        // an ignored drag would let the comparison at the end pass for nothing.
        QVERIFY2(widths.first() < before.first() - 100, qPrintable(QStringLiteral("%1 -> %2").arg(before.first()).arg(widths.first())));
        // Closed explicitly, because destroying a widget sends no close event. The result is false
        // if the window refuses to close.
        QVERIFY(window->close());
    }

    const std::unique_ptr<ShellWindow> window = showWindow(options);
    QVERIFY(window);
    // The same documents in the same order, so the first pane is the text again and the row has
    // two panes to divide.
    for (const QUrl &url : documents)
        window->openUrl(url);
    QVERIFY(waitIdle(window.get()));
    auto *editor = qobject_cast<QPlainTextEdit *>(window->panes().first()->part()->widget());
    QVERIFY(editor);
    QCOMPARE(editor->font().pointSize(), fontSize + 2);
    QCOMPARE(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    QSplitter *row = firstRow(window.get());
    QVERIFY(row);
    // Polled, as the sizes may settle only after the layout has run. Two pixels of difference are
    // allowed for rounding: a stored width of 400 accepts 398 to 402.
    QTRY_VERIFY2(qAbs(row->sizes().first() - widths.first()) <= 2,
                 qPrintable(QStringLiteral("%1 vs %2").arg(row->sizes().first()).arg(widths.first())));
}

// Settings that cannot be saved are told once per file, not at every write.
void ShellStateTest::settingsFailureToldOnce()
{
    ShellWindow::Options options;
    options.quietErrors = true;
    const std::unique_ptr<ShellWindow> window = showWindow(options);
    QVERIFY(window);
    QSignalSpy reported(window.get(), &ShellWindow::errorReported);
    // A settings file that is a folder can be neither read nor replaced.
    const QString path = m_dir.filePath(QStringLiteral("unwritablerc"));
    QVERIFY(QDir().mkpath(path));
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    for (int i = 0; i < 3; ++i) {
        ConfigGroup(config, QStringLiteral("General")).writeEntry(QStringLiteral("Count"), i);
        QVERIFY(!config->sync());
    }
    QTRY_COMPARE(reported.size(), 1);
    QTest::qWait(50);
    QCOMPARE(reported.size(), 1);
    QVERIFY2(reported.first().first().toString().contains(path), qPrintable(reported.first().first().toString()));
    // The last try, when the last reference goes, is not told again either.
    config.reset();
    QTest::qWait(50);
    QCOMPARE(reported.size(), 1);
}

void ShellStateTest::sessionComesBackAtTheNextStart()
{
    ShellWindow::Options options;
    options.rememberWindow = true;
    options.mode = PaneArea::Tabs;
    QUrl remote = m_nginx.url(NginxFixture::Plain, QStringLiteral("session.txt"));
    QVERIFY(m_nginx.writeFile(QStringLiteral("session.txt"), "served\n"));
    QUrl withPassword = remote;
    withPassword.setUserName(QStringLiteral("reader"));
    withPassword.setPassword(QStringLiteral("secret"));
    const QList<QUrl> documents{QUrl::fromLocalFile(sample(QStringLiteral("notes.txt"))),
                                QUrl::fromLocalFile(sample(QStringLiteral("sunset.png"))), withPassword};
    QVERIFY(ShellWindow::isSessionRestoreEnabled());
    {
        const std::unique_ptr<ShellWindow> window = showWindow(options);
        QVERIFY(window);
        window->openAddresses({documents.at(0).toLocalFile(), documents.at(1).toLocalFile()});
        window->openUrl(documents.at(2));
        QVERIFY(waitIdle(window.get()));
        // A new document without a name is not part of it.
        window->fileNew();
        window->activatePane(window->panes().at(1));
        QVERIFY(window->close());
    }
    const ShellWindow::Session last = ShellWindow::lastSession();
    QVERIFY(last.tabs);
    QCOMPARE(last.active, 1);
    QCOMPARE(last.urls.size(), 3);
    QCOMPARE(last.urls.at(0), documents.at(0));
    QCOMPARE(last.urls.at(1), documents.at(1));
    // The password stays out of the settings.
    QCOMPARE(last.urls.at(2).password(), QString());
    QCOMPARE(last.urls.at(2).userName(), QStringLiteral("reader"));

    {
        const std::unique_ptr<ShellWindow> window = showWindow(options);
        QVERIFY(window);
        window->restoreSession(last);
        QVERIFY(waitIdle(window.get()));
        QCOMPARE(window->panes().size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(window->panes().at(i)->url().adjusted(QUrl::RemoveUserInfo),
                     documents.at(i).adjusted(QUrl::RemoveUserInfo));
        QCOMPARE(window->activePane(), window->panes().at(1));
        // Turned off in the Settings menu, and remembered.
        QVERIFY(clickMenu(window.get(), {QStringLiteral("Settings"), QStringLiteral("Reopen Documents at Start")}));
        QVERIFY(!ShellWindow::isSessionRestoreEnabled());
        QVERIFY(window->close());
    }
    const std::unique_ptr<ShellWindow> window = showWindow(options);
    QAction *restore = window->actionCollection()->action(QStringLiteral("options_restore_session"));
    QVERIFY(restore && !restore->isChecked());
    restore->trigger();
    QVERIFY(ShellWindow::isSessionRestoreEnabled());
}

QTEST_MAIN(ShellStateTest)
#include "tst_shellstate.moc"
