#include "shelltestutil.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStatusBar>

using namespace ShellTest;

namespace {

// Every log line of the process, of any category.
QStringList g_logLines;
QtMessageHandler g_previousHandler = nullptr;

void collectLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_logLines.append(message);
    g_previousHandler(type, context, message);
}

} // namespace

// What the user types into Open Location becomes a document to open as a
// pasted address would, and no password of it is ever shown or logged.
class ShellAddressTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void typedAddressOpens_data();
    void typedAddressOpens();
    void passwordNeverShown_data();
    void passwordNeverShown();

private:
    QStringList typeIntoOpenLocation(const QString &text);

    QTemporaryDir m_dir;
    QString m_homeFile;
    QString m_previousCurrent;
    ShellWindow *m_window = nullptr;
};

void ShellAddressTest::initTestCase()
{
    isolateUserFolders();
    QVERIFY(m_dir.isValid());
    QApplication::setQuitOnLastWindowClosed(false);
    const QByteArray notes = readFile(QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples/notes.txt"));
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("notes.txt")), notes));
    m_homeFile = QDir::home().filePath(QStringLiteral("lintra-typed-notes.txt"));
    QVERIFY(writeFile(m_homeFile, notes));
    m_previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    g_previousHandler = qInstallMessageHandler(collectLine);
}

void ShellAddressTest::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    QDir::setCurrent(m_previousCurrent);
    QFile::remove(m_homeFile);
}

void ShellAddressTest::init()
{
    g_logLines.clear();
    m_window = new ShellWindow;
    m_window->resize(900, 600);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void ShellAddressTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
}

// Through the real dialog, as a user enters an address; the message boxes
// that follow are answered and their texts returned.
QStringList ShellAddressTest::typeIntoOpenLocation(const QString &text)
{
    QStringList messages;
    QPointer<ModalDriver> driver = ModalDriver::whenShown<QDialog>(
        [text, &messages](QDialog *dialog) {
            if (qobject_cast<QInputDialog *>(dialog)) {
                auto *edit = dialog->findChild<QLineEdit *>();
                if (!edit) {
                    dialog->reject();
                    return;
                }
                edit->setFocus();
                QTest::keyClicks(edit, text);
                QTest::keyClick(edit, Qt::Key_Return);
                return;
            }
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("text")))
                messages.append(label->text());
            ModalDriver::click(dialog, "ok");
        },
        true);
    if (!clickMenu(m_window, {QStringLiteral("File"), QStringLiteral("Open Location…")}))
        messages.append(QStringLiteral("<no Open Location>"));
    waitIdle(m_window);
    // Errors of a failed load are shown from the event loop, in the pane.
    QTest::qWait(50);
    delete driver.data();
    const QList<QLabel *> failures = m_window->findChildren<QLabel *>(QStringLiteral("failureReason"));
    for (QLabel *label : failures)
        messages.append(label->text());
    return messages;
}

void ShellAddressTest::typedAddressOpens_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path"); // of the document opened
    const QString home = QStringLiteral("~/lintra-typed-notes.txt");
    QTest::newRow("home folder") << home << QString();
    QTest::newRow("current folder") << QStringLiteral("notes.txt") << QStringLiteral("notes.txt");
    QTest::newRow("file url") << QStringLiteral("file://%1/notes.txt").arg(m_dir.path()) << QStringLiteral("notes.txt");
    QTest::newRow("blanks around") << QStringLiteral("  notes.txt ") << QStringLiteral("notes.txt");
}

void ShellAddressTest::typedAddressOpens()
{
    QFETCH(QString, typed);
    QFETCH(QString, path);
    const QString expected = path.isEmpty() ? m_homeFile : m_dir.filePath(path);
    QCOMPARE(typeIntoOpenLocation(typed), QStringList());
    QCOMPARE(m_window->panes().size(), 1);
    QCOMPARE(m_window->panes().first()->part()->url(), QUrl::fromLocalFile(expected));
}

void ShellAddressTest::passwordNeverShown_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // a piece of the address that the message keeps
    QTest::newRow("blank in the host") << "http://user:s3cretPW@exa mple.com/notes.txt" << "exa mple.com";
    QTest::newRow("@ in the password") << "http://user:s3cret@PW@ho st/" << "ho st";
    QTest::newRow("/ in the password") << "http://user:s3cret/PW@ho st/" << QString();
    QTest::newRow("unreachable server") << "http://user:s3cretPW@127.0.0.1:1/notes.txt" << "127.0.0.1";
    QTest::newRow("no scheme") << "user:s3cretPW@127.0.0.1:1/notes.txt" << QString();
    QTest::newRow("no scheme, / in the password") << "user:s3cret/PW@ho st" << QString();
}

void ShellAddressTest::passwordNeverShown()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const QStringList messages = typeIntoOpenLocation(typed);
    QVERIFY(!messages.isEmpty());

    QStringList seen = messages;
    seen << m_window->windowTitle() << m_window->statusBar()->currentMessage();
    const QList<DocumentPane *> panes = m_window->panes();
    for (DocumentPane *pane : panes)
        seen << pane->title();
    seen << g_logLines;
    for (const QString &text : std::as_const(seen))
        QVERIFY2(!text.contains(QLatin1String("s3cret")), qPrintable(text));
    if (!shown.isEmpty())
        QVERIFY2(messages.join(QLatin1Char('\n')).contains(shown), qPrintable(messages.join(QLatin1Char('\n'))));
}

QTEST_MAIN(ShellAddressTest)
#include "tst_shelladdresses.moc"
