/*
 * Opens sample documents in a shell window and checks what the whole window offers: unique
 * mnemonics, accessible names, handover from a second process, colours after a palette change and
 * splitter keys. initTestCase copies the samples into a temporary folder that the tests open
 * documents from. The mnemonic and accessibility tests share their rows through addPartRows and
 * their opening steps through openDocument. Both collect every finding in a list and check it
 * once, so that one failure names them all.
 */
#include "shelltestutil.h"

#include "loadfailureview.h"
#include "singleinstance.h"

#include <LintraHost/actioncollection.h>
#include <LintraHost/guifactory.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtGui/QTextBlock>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QTextBrowser>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace ShellTest;

// What a desktop asks of the shell's window with each sample part in it:
// menus a keyboard can reach by their mnemonics, and objects a screen reader
// can name. Runs in English and, as a second test, in German.
class ShellDesktopTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mnemonicsDoNotClash_data();
    void mnemonicsDoNotClash();
    void accessibleTree_data();
    void accessibleTree();
    void secondStartHandsOver();
    void themeChangeIsFollowed();
    void splittersMoveFromTheKeyboard();

private:
    void addPartRows();
    std::unique_ptr<ShellWindow> openDocument(const QString &document);
    QString sample(const QString &name) const { return m_dir.filePath(name); }

    // The tests open copies here, so the samples in the source tree stay untouched. The folder
    // goes away with the test object.
    QTemporaryDir m_dir;
};

void ShellDesktopTest::initTestCase()
{
    isolateUserFolders();
    QVERIFY(m_dir.isValid());
    QApplication::setQuitOnLastWindowClosed(false);
    const QDir source(QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples"));
    const QStringList names = source.entryList(QDir::Files);
    for (const QString &name : names)
        QVERIFY(QFile::copy(source.filePath(name), m_dir.filePath(name)));
    // Its pane shows Retry and Close.
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("broken.png")), "not an image"));
}

// The rows for both data-driven tests. An empty document stands for the sample folder itself. The
// failed load still expects imageviewer: the part is chosen although the content turns out to be
// no image.
void ShellDesktopTest::addPartRows()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("plugin");
    QTest::newRow("text editor") << QStringLiteral("notes.txt") << QStringLiteral("texteditor");
    QTest::newRow("image viewer") << QStringLiteral("sunset.png") << QStringLiteral("imageviewer");
    QTest::newRow("Markdown viewer") << QStringLiteral("index.md") << QStringLiteral("markdownviewer");
    QTest::newRow("folder view") << QString() << QStringLiteral("folderview");
    QTest::newRow("failed load") << QStringLiteral("broken.png") << QStringLiteral("imageviewer");
}

// Returns null on failure and leaves the verdict to the caller's QVERIFY: that macro returns
// without a value, so it cannot be used in a function that has to return one.
std::unique_ptr<ShellWindow> ShellDesktopTest::openDocument(const QString &document)
{
    std::unique_ptr<ShellWindow> window = showWindow();
    if (!window)
        return nullptr;
    window->openAddresses({document.isEmpty() ? m_dir.path() : sample(document)});
    if (!waitIdle(window.get()) || window->panes().size() != 1)
        return nullptr;
    return window;
}

namespace {

// The letter after a single '&', lower-cased; null when there is none.
QChar mnemonic(const QString &text)
{
    // A doubled '&' is a literal one and both characters are skipped: "Save && &Quit" passes over
    // the pair and gives 'q'. Stopping one short of the end keeps a trailing '&' from reading past
    // the text.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) != QLatin1Char('&'))
            return text.at(i + 1).toLower();
        ++i;
    }
    return QChar();
}

// Entries that share a mnemonic in one menu, as "menu: A / B (x)".
void collectClashes(QMenu *menu, const QString &where, QStringList *clashes)
{
    // Menus filled when they open (Open Recent, Open With) are filled now.
    Q_EMIT menu->aboutToShow();
    // One map for each menu: a letter may come back in a submenu, which is checked by a call of
    // its own.
    QHash<QChar, QString> seen;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QChar key = mnemonic(action->text());
        if (!key.isNull()) {
            // The first holder of a letter stays in the map, so three entries on one letter give
            // two lines, each naming the first.
            if (seen.contains(key))
                clashes->append(QStringLiteral("%1: %2 / %3 (%4)").arg(where, seen.value(key), plain(action->text()), key));
            else
                seen.insert(key, plain(action->text()));
        }
        if (action->menu())
            collectClashes(action->menu(), where + QStringLiteral(" > ") + plain(action->text()), clashes);
    }
}

// Walks the tree from iface downwards and notes each visible, focusable object without a name, by
// its path and role. The depth limit ends the walk even if an interface turns up again among its
// own descendants.
void walkAccessible(QAccessibleInterface *iface, const QString &path, QStringList *nameless, int depth = 0)
{
    if (!iface || depth > 40)
        return;
    const QAccessible::State state = iface->state();
    // Only what the keyboard focus can land on needs a name here. One made of spaces counts as
    // none, as a screen reader would have nothing to say. Children are visited whatever the
    // outcome.
    if (state.focusable && !state.invisible && iface->text(QAccessible::Name).trimmed().isEmpty())
        nameless->append(path + QStringLiteral(" (role %1)").arg(int(iface->role())));
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child)
            continue;
        // The path is for the failure message: the object name, or else the class name. Interfaces
        // without a QObject, as the items of a view can be, leave an empty step.
        QString name = child->object() ? child->object()->objectName() : QString();
        if (name.isEmpty() && child->object())
            name = QString::fromLatin1(child->object()->metaObject()->className());
        walkAccessible(child, path + QLatin1Char('/') + name, nameless, depth + 1);
    }
}

} // namespace

void ShellDesktopTest::mnemonicsDoNotClash_data()
{
    addPartRows();
}

void ShellDesktopTest::mnemonicsDoNotClash()
{
    QFETCH(QString, document);
    QFETCH(QString, plugin);
    std::unique_ptr<ShellWindow> window = openDocument(document);
    QVERIFY(window);
    // Without this check a row could pass while another part than the one it is meant for is in
    // the pane.
    QCOMPARE(pluginOf(window->panes().first()), plugin);

    QStringList clashes;
    // The menu bar's titles share Alt+letter with every button in the window.
    QHash<QChar, QString> top;
    // Records one letter at window level. The titles are added before the buttons, so a button
    // that clashes with a title is reported as the second of the two.
    auto addTop = [&](const QString &text, const QString &what) {
        const QChar key = mnemonic(text);
        if (key.isNull())
            return;
        if (top.contains(key))
            clashes.append(QStringLiteral("window: %1 / %2 (%3)").arg(top.value(key), what, key));
        else
            top.insert(key, what);
    };
    const QList<QAction *> menus = window->menuBar()->actions();
    for (QAction *action : menus) {
        if (!action->isVisible())
            continue;
        addTop(action->text(), plain(action->text()));
        if (action->menu())
            collectClashes(action->menu(), plain(action->text()), &clashes);
    }
    const QList<QAbstractButton *> buttons = window->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        // Hidden buttons cannot be triggered by their letter. Visibility is asked relative to the
        // window, so the answer does not depend on whether the window itself is on screen.
        if (button->isVisibleTo(window.get()))
            addTop(button->text(), QStringLiteral("button ") + plain(button->text()));
    }
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1String("; "))));
}

void ShellDesktopTest::accessibleTree_data()
{
    addPartRows();
}

void ShellDesktopTest::accessibleTree()
{
    QFETCH(QString, document);
    QFETCH(QString, plugin);
    std::unique_ptr<ShellWindow> window = openDocument(document);
    QVERIFY(window);
    // A second pane, so that an inactive one is in the tree too.
    window->openAddresses({sample(QStringLiteral("about.md"))});
    QVERIFY(waitIdle(window.get()));
    QCOMPARE(window->panes().size(), 2);
    DocumentPane *first = window->panes().first();
    // The document of the row becomes the active pane again, which leaves about.md as the inactive
    // one.
    window->activatePane(first);

    QStringList nameless;
    walkAccessible(QAccessible::queryAccessibleInterface(window.get()), QStringLiteral("window"), &nameless);
    QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(QLatin1String("; "))));

    // Each pane is named after its document and tells whether it is active.
    for (DocumentPane *pane : window->panes()) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(pane);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Pane);
        QVERIFY2(iface->text(QAccessible::Name).contains(pane->title()), qPrintable(iface->text(QAccessible::Name)));
        // The state's members are bit-fields; the cast gives QCOMPARE two values of the same type.
        QCOMPARE(bool(iface->state().active), pane == first);
    }
    // The part's main widget says what it is.
    if (first->part() && !first->hasFailure()) {
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(first->part()->widget());
        QVERIFY(view);
        QVERIFY(!view->text(QAccessible::Name).isEmpty());
    }
}

void ShellDesktopTest::secondStartHandsOver()
{
    // What a killed shell leaves: a socket nobody answers on.
    const QByteArray path = QFile::encodeName(SingleInstance::socketPath());
    {
        // Binding creates the socket file, and closing the descriptor does not remove it. As
        // listen() is never called on it, a later connection is refused.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly smaller, so that at least one zero byte of the cleared address remains as the
        // end of the path.
        QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    std::unique_ptr<ShellWindow> window = showWindow();
    QVERIFY(window);
    SingleInstance instance;
    // Has to succeed although the path is already taken by the dead socket.
    QVERIFY(instance.serve(window.get()));
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(path)).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // A second start, with a name relative to its own folder, hands it over and ends.
    QProcess second;
    second.setWorkingDirectory(m_dir.path());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(LINTRA_SHELL), {QStringLiteral("notes.txt")});
    // Polled, not waited for with waitForFinished(): that would block this thread's event loop
    // while the second process wants an answer from the instance served here.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(window->panes().size(), 1);
    QVERIFY(waitIdle(window.get()));
    // The bare name was relative to the second process's working folder, not to this one's, so the
    // right URL shows that it was resolved before or during the handover.
    QCOMPARE(window->panes().first()->url(), QUrl::fromLocalFile(sample(QStringLiteral("notes.txt"))));
    QCOMPARE(pluginOf(window->panes().first()), QStringLiteral("texteditor"));

    // --new-window keeps its own window and hands nothing over.
    QProcess own;
    own.setProcessChannelMode(QProcess::ForwardedChannels);
    own.start(QStringLiteral(LINTRA_SHELL), {QStringLiteral("--new-window"), sample(QStringLiteral("index.md"))});
    QVERIFY(own.waitForStarted());
    // Nothing announces that a handover did not happen, so the test gives it time. A process that
    // had handed over would have ended by itself, and the window here would have a second pane.
    QTest::qWait(1500);
    QCOMPARE(own.state(), QProcess::Running);
    QCOMPARE(window->panes().size(), 1);
    own.kill();
    own.waitForFinished();
}

void ShellDesktopTest::themeChangeIsFollowed()
{
    std::unique_ptr<ShellWindow> window = showWindow();
    QVERIFY(window);
    window->openAddresses({sample(QStringLiteral("index.md")), sample(QStringLiteral("broken.png"))});
    QVERIFY(waitIdle(window.get()));
    QCOMPARE(window->panes().size(), 2);
    DocumentPane *page = window->panes().at(0);
    DocumentPane *failed = window->panes().at(1);
    window->activatePane(page);
    auto *view = qobject_cast<QTextBrowser *>(page->part()->widget());
    QVERIFY(view);
    QVERIFY(failed->failureView());

    // A dark theme while the window is up, as a desktop switches it.
    const QPalette before = QApplication::palette();
    // This constructor works out the remaining roles from the button and window colours. Mid,
    // compared below for the inactive pane, comes from there.
    QPalette dark(QColor(45, 45, 48), QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Link, QColor(120, 180, 255));
    dark.setColor(QPalette::Highlight, QColor(255, 160, 40));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();

    auto titleColour = [](DocumentPane *pane) {
        return pane->findChild<QLabel *>(QStringLiteral("paneTitle"))->palette().color(QPalette::WindowText);
    };
    QCOMPARE(titleColour(page), dark.color(QPalette::WindowText));
    QCOMPARE(titleColour(failed), dark.color(QPalette::WindowText));
    // A pane's own WindowText shows its state, Highlight when active and Mid when not, while the
    // title inside it keeps the normal text colour. A theme change has to renew both.
    QCOMPARE(page->palette().color(QPalette::WindowText), dark.color(QPalette::Highlight));
    QCOMPARE(failed->palette().color(QPalette::WindowText), dark.color(QPalette::Mid));
    QCOMPARE(failed->failureView()->palette().color(QPalette::WindowText), dark.color(QPalette::WindowText));
    // The colour of a link is kept in the character format of its text fragments, so a new palette
    // on the widget alone would not show here. The count keeps the loop from passing on a page
    // without links.
    int links = 0;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorHref().isEmpty())
                continue;
            ++links;
            QCOMPARE(it.fragment().charFormat().foreground().color(), dark.color(QPalette::Link));
        }
    }
    QVERIFY(links > 0);
    // The palette belongs to the application and would otherwise carry over into the next test.
    QApplication::setPalette(before);
}

void ShellDesktopTest::splittersMoveFromTheKeyboard()
{
    std::unique_ptr<ShellWindow> window = showWindow();
    QVERIFY(window);
    // Room for both panes to give way.
    window->resize(1600, 700);
    window->openAddresses({sample(QStringLiteral("notes.txt")), sample(QStringLiteral("index.md"))});
    QVERIFY(waitIdle(window.get()));
    DocumentPane *left = window->panes().at(0);
    DocumentPane *right = window->panes().at(1);
    window->activatePane(right);
    QTRY_VERIFY(right->isActive());
    QWidget *view = right->part()->widget();
    // The focus goes into the document's own widget, as the keys have to work from there and not
    // just from the window's frame.
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());
    const int before = right->width();
    const int total = left->width() + right->width();
    const auto press = [view](Qt::Key key) { QTest::keyClick(view, key, Qt::AltModifier | Qt::ShiftModifier); };
    press(Qt::Key_Right);
    QVERIFY2(right->width() > before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(right->width())));
    // Whatever one pane gains the other gives up, so the sum of the widths must not change.
    QCOMPARE(left->width() + right->width(), total);
    // Twice, because the first press may do no more than take back the step to the right.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    QVERIFY2(right->width() < before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(right->width())));
    // Never narrower than a pane may be, and the other never wider than the row.
    for (int i = 0; i < 40; ++i)
        press(Qt::Key_Left);
    // Forty presses are meant to run into the limit, where further ones must change nothing.
    QVERIFY(right->width() >= right->minimumWidth());
    QCOMPARE(left->width() + right->width(), total);
}

QTEST_MAIN(ShellDesktopTest)
#include "tst_shelldesktop.moc"
