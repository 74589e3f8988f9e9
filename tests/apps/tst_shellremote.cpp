#include "nginxfixture.h"
#include "loadfailureview.h"
#include "shelltestutil.h"

#include <Lintra/readwritepart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/jobstatuswidget.h>
#include <LintraHost/jobuidelegate.h>
#include <LintraHost/passworddialog.h>

#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolButton>

using namespace ShellTest;

// lintra-shell with documents on a local nginx: open, edit, save back,
// failures and the progress display.
class ShellRemoteTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void editRemoteDocumentAndSaveBack();
    void editDuringUploadStaysModified();
    void passwordForOpenAndSave();
    void failedDownloadShowsRetry_data();
    void failedDownloadShowsRetry();
    void remoteTypeFromTheServer();
    void progressWithCancelInStatusBar();

private:
    // Null when there is no pane, no part yet, or a part whose widget is no plain text editor.
    // Callers use the result unchecked, so they call it on panes that hold a text document.
    QPlainTextEdit *editorOf(DocumentPane *pane) const
    {
        return pane && pane->part() ? qobject_cast<QPlainTextEdit *>(pane->part()->widget()) : nullptr;
    }

    NginxFixture m_nginx;
    ShellWindow *m_window = nullptr;
};

void ShellRemoteTest::initTestCase()
{
    // Comes before the first window, so that no window is created while the user's own folders are
    // still in use.
    isolateUserFolders();
    // The last window goes away after each test. With the default setting that could ask the
    // application to quit and end the event loops of the tests that follow.
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
}

void ShellRemoteTest::init()
{
    m_window = new ShellWindow;
    m_window->resize(1200, 800);
    m_window->show();
    m_window->activateWindow();
    // Window shortcuts such as Save fire only in the active window, so tests that send key
    // sequences depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void ShellRemoteTest::cleanup()
{
    // Done here and not at the end of each test, because a failed QVERIFY returns from the test at
    // once. Deleting sends no close event, so a window with unsaved edits, as
    // editDuringUploadStaysModified() leaves it, goes without a question.
    delete m_window;
    m_window = nullptr;
}

void ShellRemoteTest::editRemoteDocumentAndSaveBack()
{
    QVERIFY(m_nginx.writeFile(QStringLiteral("doc.txt"), "remote line\n"));
    const QUrl url = m_nginx.url(NginxFixture::WebDav, QStringLiteral("doc.txt"));
    m_window->openUrl(url);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 1);
    DocumentPane *pane = m_window->panes().first();
    QCOMPARE(pluginOf(pane), QStringLiteral("texteditor"));
    QCOMPARE(pane->loadState(), DocumentPane::LoadState::Loaded);
    QPlainTextEdit *editor = editorOf(pane);
    QCOMPARE(editor->toPlainText(), QStringLiteral("remote line\n"));

    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, "typed in the shell");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keySequence(editor, QKeySequence::Save);
    QVERIFY(waitIdle(m_window));
    QVERIFY(!qobject_cast<Lintra::ReadWritePart *>(pane->part())->isModified());
    QCOMPARE(m_nginx.readFile(QStringLiteral("doc.txt")), QByteArray("remote line\ntyped in the shell\n"));

    // Asked for again under another spelling, the open pane is the one shown.
    QUrl spelledOtherwise = url;
    spelledOtherwise.setFragment(QStringLiteral("end"));
    m_window->openUrl(spelledOtherwise);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 1);

    // Fetched again once closed.
    m_window->fileClose();
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 0);
    m_window->openUrl(url);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 1);
    QCOMPARE(editorOf(m_window->panes().last())->toPlainText(), QStringLiteral("remote line\ntyped in the shell\n"));
}

// The save must upload the text as it was when Save was pressed, and its end must not mark later
// typing as saved. Here "first\nsaved" is uploaded while the editor already holds "first\nsaved
// later".
void ShellRemoteTest::editDuringUploadStaysModified()
{
    QVERIFY(m_nginx.writeFile(QStringLiteral("busy.txt"), "first\n"));
    m_window->openUrl(m_nginx.url(NginxFixture::WebDav, QStringLiteral("busy.txt")));
    QVERIFY(waitIdle(m_window));
    DocumentPane *pane = m_window->panes().first();
    QPlainTextEdit *editor = editorOf(pane);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, "saved");
    QTest::keySequence(editor, QKeySequence::Save);
    // The upload ends from the event loop, so this edit comes before its end.
    QVERIFY(m_window->isBusy());
    QTest::keyClicks(editor, " later");
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_nginx.readFile(QStringLiteral("busy.txt")), QByteArray("first\nsaved"));
    QVERIFY2(qobject_cast<Lintra::ReadWritePart *>(pane->part())->isModified(),
             "the edit made during the upload is not on the server yet");
}

void ShellRemoteTest::passwordForOpenAndSave()
{
    Fetch::JobUiDelegate::forgetCredentials();
    QVERIFY(m_nginx.writeFile(QStringLiteral("private.txt"), "private line\n"));
    const QUrl url = m_nginx.url(NginxFixture::Auth, QStringLiteral("private.txt"));
    // Each password question gets the next answer (null: Cancel); message
    // boxes are confirmed and their texts kept.
    QStringList answers{QStringLiteral("wrong-one"), m_nginx.password()};
    int asked = 0;
    QStringList shownTexts;
    std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QDialog>([&](QDialog *dialog) {
        shownTexts.append(dialog->windowTitle());
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        for (QLabel *label : labels)
            shownTexts.append(label->text());
        if (qobject_cast<PasswordDialog *>(dialog)) {
            const QString reply = asked < answers.size() ? answers.at(asked) : QString();
            ++asked;
            if (reply.isNull()) {
                ModalDriver::click(dialog, "cancel");
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("userName"))->setText(m_nginx.user());
            dialog->findChild<QLineEdit *>(QStringLiteral("password"))->setText(reply);
        }
        ModalDriver::click(dialog, "ok");
    }, true));

    m_window->openUrl(url);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(asked, 2);
    QCOMPARE(m_window->panes().size(), 1);
    DocumentPane *pane = m_window->panes().first();
    QCOMPARE(pane->loadState(), DocumentPane::LoadState::Loaded);
    QPlainTextEdit *editor = editorOf(pane);
    QCOMPARE(editor->toPlainText(), QStringLiteral("private line\n"));

    // Saving back does not ask again.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, "saved");
    QTest::keySequence(editor, QKeySequence::Save);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(asked, 2);
    auto *part = qobject_cast<Lintra::ReadWritePart *>(pane->part());
    QVERIFY2(!part->isModified(), qPrintable(shownTexts.join(QLatin1Char('\n'))));
    QCOMPARE(m_nginx.readFile(QStringLiteral("private.txt")), QByteArray("private line\nsaved"));

    // Once the password is forgotten, a cancelled question fails the save
    // with the server's answer, and the edit stays unsaved.
    Fetch::JobUiDelegate::forgetCredentials();
    answers.append(QString());
    QTest::keyClicks(editor, " again");
    QTest::keySequence(editor, QKeySequence::Save);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(asked, 3);
    QVERIFY(part->isModified());
    QCOMPARE(m_nginx.readFile(QStringLiteral("private.txt")), QByteArray("private line\nsaved"));
    QVERIFY2(shownTexts.join(QLatin1Char('\n')).contains(
                 QStringLiteral("The server answered 401 Unauthorized for %1.").arg(url.toString())),
             qPrintable(shownTexts.join(QLatin1Char('\n'))));
    shownTexts.append(m_window->windowTitle());
    for (const QString &text : std::as_const(shownTexts))
        QVERIFY2(!text.contains(m_nginx.password()) && !text.contains(QLatin1String("wrong-one")), qPrintable(text));
}

namespace {

// Answers every request with the head and the first bytes of a longer body,
// then hangs up.
class CutServer : public QTcpServer
{
public:
    CutServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    // Promises 100000 bytes and sends 20. The status is 200, so the client can
                    // tell the failure only from the connection ending too early.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n"
                                  "Connection: close\r\n\r\nthe first bytes only");
                    socket->flush();
                    // Closes after the bytes still waiting have been written, so the client gets
                    // the head and the partial text before the end.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

// Listening without a port number lets the system choose a free one. The probe closes on return,
// so nothing listens there any more and a connection to it is refused.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

void ShellRemoteTest::failedDownloadShowsRetry_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("not found") << QStringLiteral("nginx");
    QTest::newRow("connection refused") << QStringLiteral("refused");
    QTest::newRow("cut download") << QStringLiteral("cut");
}

void ShellRemoteTest::failedDownloadShowsRetry()
{
    QFETCH(QString, where);
    CutServer cut;
    QUrl url = m_nginx.url(NginxFixture::WebDav, QStringLiteral("late.txt"));
    if (where == QLatin1String("refused")) {
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/late.txt").arg(freePort()));
    } else if (where == QLatin1String("cut")) {
        QVERIFY(cut.listen(QHostAddress::LocalHost));
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/late.txt").arg(cut.serverPort()));
    }
    MessageBoxAnswer noMessage("ok");
    m_window->openUrl(url);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 1);
    DocumentPane *pane = m_window->panes().first();
    QCOMPARE(pane->loadState(), DocumentPane::LoadState::Failed);
    LoadFailureView *failure = pane->failureView();
    QVERIFY(failure);
    QVERIFY2(failure->headline().contains(QLatin1String("late.txt")), qPrintable(failure->headline()));
    QVERIFY(!failure->reason().isEmpty());
    // Neither the empty nor the partial text is shown, nor can it be saved over the original.
    QVERIFY(!editorOf(pane)->isVisible());
    QVERIFY(!m_window->actionCollection()->action(QStringLiteral("file_save"))->isEnabled());
    QCOMPARE(noMessage.count(), 0);

    if (where == QLatin1String("nginx")) {
        QVERIFY(m_nginx.writeFile(QStringLiteral("late.txt"), "here now\n"));
        QTest::mouseClick(failure->findChild<QPushButton *>(QStringLiteral("retryLoad")), Qt::LeftButton);
        QVERIFY(waitIdle(m_window));
        QVERIFY(!pane->failureView());
        QCOMPARE(pane->loadState(), DocumentPane::LoadState::Loaded);
        QCOMPARE(editorOf(pane)->toPlainText(), QStringLiteral("here now\n"));
        // Loaded now: it can be saved under a name, and again once edited.
        QVERIFY(m_window->actionCollection()->action(QStringLiteral("file_save_as"))->isEnabled());
        QVERIFY(!m_window->actionCollection()->action(QStringLiteral("file_save"))->isEnabled());
        QTest::keyClicks(editorOf(pane), "x");
        QVERIFY(m_window->actionCollection()->action(QStringLiteral("file_save"))->isEnabled());
    }
}

void ShellRemoteTest::remoteTypeFromTheServer()
{
    // The name tells the type, also with a query after it.
    QVERIFY(m_nginx.writeFile(QStringLiteral("page.html"), "<html><body><h1>Served</h1></body></html>"));
    QUrl url = m_nginx.url(NginxFixture::WebDav, QStringLiteral("page.html"));
    url.setQuery(QStringLiteral("view=1"));
    m_window->openUrl(url);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 1);
    QCOMPARE(pluginOf(m_window->panes().first()), QStringLiteral("markdownviewer"));

    // Without a telling name the server's answer decides: a type no part
    // shows, or no document at all; each gets a pane that says so.
    QVERIFY(m_nginx.writeFile(QStringLiteral("blob"), QByteArray("\x00\x01\x02", 3)));
    m_window->openUrl(m_nginx.url(NginxFixture::WebDav, QStringLiteral("blob")));
    m_window->openUrl(m_nginx.url(NginxFixture::WebDav, QStringLiteral("nothing-here")));
    // Both loads were started without a wait between them, so this one waits for the two together.
    // The panes keep the order of opening: page.html is 0, blob is 1 and nothing-here is 2.
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 3);
    LoadFailureView *blob = m_window->panes().at(1)->failureView();
    QVERIFY(blob);
    QVERIFY2(blob->reason().contains(QLatin1String("No part was found for mimeType")), qPrintable(blob->reason()));
    LoadFailureView *nothing = m_window->panes().at(2)->failureView();
    QVERIFY(nothing);
    QVERIFY2(nothing->headline().contains(QLatin1String("nothing-here")), qPrintable(nothing->headline()));
}

void ShellRemoteTest::progressWithCancelInStatusBar()
{
    // Large enough to take seconds from the rate-limited location.
    QVERIFY(m_nginx.writeFile(QStringLiteral("big.txt"), QByteArray(4 * 1024 * 1024, 'x')));
    MessageBoxAnswer noMessage("ok");
    m_window->openUrl(m_nginx.url(NginxFixture::RateLimited, QStringLiteral("big.txt")));
    auto *jobs = m_window->statusBar()->findChild<Fetch::JobStatusWidget *>();
    QVERIFY(jobs);
    QTRY_VERIFY(jobs->isVisible() && !jobs->shownJobs().isEmpty());
    QVERIFY(m_window->isBusy());
    // Nothing to save while the document is on its way.
    QVERIFY(!m_window->actionCollection()->action(QStringLiteral("file_save"))->isEnabled());
    QToolButton *cancel = jobs->findChild<QToolButton *>();
    QVERIFY(cancel && cancel->isVisible());
    QVERIFY(jobs->findChild<QProgressBar *>());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(waitIdle(m_window));
    QTRY_VERIFY(jobs->shownJobs().isEmpty());
    QCOMPARE(m_window->panes().first()->loadState(), DocumentPane::LoadState::Failed);
    QVERIFY2(m_window->statusBar()->currentMessage().startsWith(QLatin1String("Stopped loading")),
             qPrintable(m_window->statusBar()->currentMessage()));
    QCOMPARE(noMessage.count(), 0);
    QVERIFY(m_window->panes().first()->failureView());
    QVERIFY(!m_window->actionCollection()->action(QStringLiteral("file_save"))->isEnabled());
}

// The test class is declared in a .cpp file, so the moc output is included below it; without that
// the functions Q_OBJECT declares would have no definition.
QTEST_MAIN(ShellRemoteTest)
#include "tst_shellremote.moc"
