#include "nginxfixture.h"
#include "shelltestutil.h"

#include <Lintra/readwritepart.h>
#include <LintraHost/jobstatuswidget.h>

#include <QtTest/QTest>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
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
    void failedDownloadShowsMessage();
    void remoteTypeFromTheServer();
    void progressWithCancelInStatusBar();

private:
    QPlainTextEdit *editorOf(DocumentPane *pane) const
    {
        return pane && pane->part() ? qobject_cast<QPlainTextEdit *>(pane->part()->widget()) : nullptr;
    }

    NginxFixture m_nginx;
    ShellWindow *m_window = nullptr;
};

void ShellRemoteTest::initTestCase()
{
    isolateUserFolders();
    QApplication::setQuitOnLastWindowClosed(false);
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
}

void ShellRemoteTest::init()
{
    m_window = new ShellWindow;
    m_window->resize(1200, 800);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void ShellRemoteTest::cleanup()
{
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
    QCOMPARE(pane->loadState, DocumentPane::LoadState::Loaded);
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

    // Fetched again, in a pane of its own.
    m_window->openUrl(url);
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 2);
    QCOMPARE(editorOf(m_window->panes().last())->toPlainText(), QStringLiteral("remote line\ntyped in the shell\n"));
}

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

void ShellRemoteTest::failedDownloadShowsMessage()
{
    MessageBoxAnswer ok("ok");
    m_window->openUrl(m_nginx.url(NginxFixture::WebDav, QStringLiteral("missing.txt")));
    QTRY_COMPARE(ok.count(), 1);
    QVERIFY2(ok.texts().first().contains(QLatin1String("missing.txt")), qPrintable(ok.texts().first()));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().first()->loadState, DocumentPane::LoadState::Failed);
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
    // shows, or no document at all.
    QVERIFY(m_nginx.writeFile(QStringLiteral("blob"), QByteArray("\x00\x01\x02", 3)));
    MessageBoxAnswer ok("ok", true);
    m_window->openUrl(m_nginx.url(NginxFixture::WebDav, QStringLiteral("blob")));
    QTRY_COMPARE(ok.count(), 1);
    QVERIFY2(ok.texts().last().contains(QLatin1String("No part was found for mimeType")),
             qPrintable(ok.texts().last()));
    m_window->openUrl(m_nginx.url(NginxFixture::WebDav, QStringLiteral("nothing-here")));
    QTRY_COMPARE(ok.count(), 2);
    QVERIFY2(ok.texts().last().contains(QLatin1String("nothing-here")), qPrintable(ok.texts().last()));
    QVERIFY(waitIdle(m_window));
    QCOMPARE(m_window->panes().size(), 1);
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
    QToolButton *cancel = jobs->findChild<QToolButton *>();
    QVERIFY(cancel && cancel->isVisible());
    QVERIFY(jobs->findChild<QProgressBar *>());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(waitIdle(m_window));
    QTRY_VERIFY(jobs->shownJobs().isEmpty());
    QCOMPARE(m_window->panes().first()->loadState, DocumentPane::LoadState::Failed);
    QVERIFY2(m_window->statusBar()->currentMessage().startsWith(QLatin1String("Stopped loading")),
             qPrintable(m_window->statusBar()->currentMessage()));
    QCOMPARE(noMessage.count(), 0);
}

QTEST_MAIN(ShellRemoteTest)
#include "tst_shellremote.moc"
