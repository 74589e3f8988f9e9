/*
 * Drives NavigationExtension::pasteRequest() through the selection clipboard and checks what it
 * asks and which URL it requests. A test first installs a driver with answer(), because a dialog
 * opens and closes inside the paste() call, and then pastes. Dialog details land in the shared
 * m_seen, while two signal spies record direct and delayed open requests. Delayed requests arrive
 * from the event loop, so tests wait with QTRY_COMPARE for an expected one and call
 * drainZeroTimers() before claiming that none came. init() and cleanup() rebuild the part, spies
 * and stored answers around each test row.
 */
#include <Lintra/navigationextension.h>
#include <Lintra/readonlypart.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>

#include "modaldriver.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace Lintra;

namespace {

// Expected start of the URL for plain search words. Rows append text that is already
// percent-encoded, so a blank is written as %20.
const QString searchPrefix = QStringLiteral("https://duckduckgo.com/?q=");

// What the test saw of a dialog before answering it.
struct Seen {
    // Dialogs answered since init(). Tests compare it to prove both that a question came and that
    // none did.
    int count = 0;
    QString title;
    QString text;
    QWidget *parent = nullptr;
    QString primaryText;
    QString primaryIcon;
    QString secondaryText;
    bool hasDontAskAgain = false;
};

// Answers every dialog that opens: records it, optionally ticks "Do not ask
// again" and clicks the named button ("escape" presses Escape).
QPointer<ModalDriver> answer(Seen *seen, const char *button, bool tick = false,
                             std::function<void()> before = nullptr)
{
    // The lambda copies the pointers, not what they point to, so seen and the button string must
    // stay alive for as long as a dialog can still open.
    return ModalDriver::whenShown<QDialog>(
        [=](QDialog *dialog) {
            ++seen->count;
            seen->title = dialog->windowTitle();
            seen->parent = dialog->parentWidget();
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("text")))
                seen->text = label->text();
            if (auto *primary = dialog->findChild<QPushButton *>(QStringLiteral("primaryAction"))) {
                seen->primaryText = primary->text();
                seen->primaryIcon = primary->icon().name();
            }
            if (auto *secondary = dialog->findChild<QPushButton *>(QStringLiteral("secondaryAction")))
                seen->secondaryText = secondary->text();
            auto *check = dialog->findChild<QCheckBox *>(QStringLiteral("dontAskAgain"));
            // Stores whether the check box was found; the pointer converts to bool.
            seen->hasDontAskAgain = check;
            if (check && tick)
                check->setChecked(true);
            // Runs while the dialog is still open and before it is answered, so the code that
            // opened it resumes with the effects of this callback already in place.
            if (before)
                before();
            if (qstrcmp(button, "escape") == 0)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                ModalDriver::click(dialog, button);
        },
        true);
}

// Waits until every zero-delay timer started before the call has fired.
void drainZeroTimers()
{
    // Needed before checking that nothing was emitted: a comparison with zero succeeds at once, so
    // QTRY_COMPARE would return before a pending timer had a chance to fire.
    QEventLoop loop;
    QTimer::singleShot(0, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

class tst_PasteRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensWithoutAsking_data();
    void opensWithoutAsking();
    void missingPathShowsError();
    void otherResultTypesDoNothing_data();
    void otherResultTypesDoNothing();
    void searchQuestion_data();
    void searchQuestion();
    void lineBreaksJoinWords_data();
    void lineBreaksJoinWords();
    void lengthLimit_data();
    void lengthLimit();
    void rememberedAnswer();
    void extensionGoneDuringQuestion();

private:
    // Puts the text in the selection clipboard and calls pasteRequest(). When it returns, a dialog
    // it raised has already been answered.
    void paste(const QString &text);

    QTemporaryDir m_dir;
    ReadOnlyPart *m_part = nullptr;
    // Created on m_part and not deleted separately in cleanup(). One test destroys it early, so it
    // can dangle until it is reset.
    NavigationExtension *m_ext = nullptr;
    std::unique_ptr<QSignalSpy> m_direct;
    std::unique_ptr<QSignalSpy> m_delayed;
    Seen m_seen;
    // Driver of the current test. As a QPointer it turns null if the driver is destroyed
    // elsewhere, which keeps the delete in cleanup() valid.
    QPointer<ModalDriver> m_driver;
};

void tst_PasteRequest::initTestCase()
{
    // Skipping here skips the whole test class, since paste() depends on the selection clipboard.
    if (!QGuiApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no selection clipboard; run the test through its X server wrapper");
    // Must come before the path below is computed; otherwise the removal would hit the user's real
    // configuration instead of the test location.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/lintraurifilterrc"));
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder")));
    QFile file(m_dir.filePath(QStringLiteral("doc.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void tst_PasteRequest::init()
{
    // A remembered answer suppresses the question, so one left by an earlier test would make the
    // dialog counts wrong.
    ConfigGroup(SharedConfig::openConfig(), QStringLiteral("Notification Messages")).deleteGroup();
    m_part = new ReadOnlyPart;
    m_part->setWidget(new QWidget);
    m_ext = new NavigationExtension(m_part);
    m_direct = std::make_unique<QSignalSpy>(m_ext, &NavigationExtension::openUrlRequest);
    m_delayed = std::make_unique<QSignalSpy>(m_ext, &NavigationExtension::openUrlRequestDelayed);
    // Resets the record in place; drivers are given its address.
    m_seen = Seen();
}

void tst_PasteRequest::cleanup()
{
    // Removed first so that a driver whose dialog did not appear cannot answer one in the next
    // test.
    delete m_driver;
    m_direct.reset();
    m_delayed.reset();
    delete m_part;
    m_part = nullptr;
    m_ext = nullptr;
    ConfigGroup(SharedConfig::openConfig(), QStringLiteral("Notification Messages")).deleteGroup();
}

void tst_PasteRequest::paste(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
    // A failed comparison leaves only this helper: pasteRequest() is not called, the failure is
    // recorded, and the calling test carries on to its own checks.
    QCOMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection), text);
    m_ext->pasteRequest();
}

void tst_PasteRequest::opensWithoutAsking_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QUrl>("expected");
    const QString dir = m_dir.path();
    // Blanks around each piece are dropped and the line feed is removed, so "long/ \n  path"
    // becomes "long/path".
    QTest::newRow("url broken over a line") << "  https://www.example.org/very/long/ \n  path/index.html  "
                                            << QUrl(QStringLiteral("https://www.example.org/very/long/path/index.html"));
    QTest::newRow("several line feeds") << "www.exam\n\n\nple.org" << QUrl(QStringLiteral("http://www.example.org"));
    QTest::newRow("address") << "127.0.0.1:8080/x" << QUrl(QStringLiteral("http://127.0.0.1:8080/x"));
    QTest::newRow("local file") << dir + "/doc.txt" << QUrl::fromLocalFile(dir + "/doc.txt");
    // The trailing slash of the selection is absent from the expected URL.
    QTest::newRow("local folder") << dir + "/folder/" << QUrl::fromLocalFile(dir + "/folder");
}

void tst_PasteRequest::opensWithoutAsking()
{
    QFETCH(QString, selection);
    QFETCH(QUrl, expected);
    // No dialog is expected here. If one opens anyway, it is closed and counted, so the test fails
    // on the count instead of hanging in the dialog.
    m_driver = answer(&m_seen, "escape");
    paste(selection);
    QCOMPARE(m_delayed->size(), 0); // from the event loop only
    QTRY_COMPARE(m_delayed->size(), 1);
    QCOMPARE(m_delayed->at(0).at(0).toUrl(), expected);
    const auto arguments = m_delayed->at(0).at(1).value<OpenUrlArguments>();
    QVERIFY(!arguments.reload());
    QVERIFY(arguments.mimeType().isEmpty());
    QVERIFY(arguments.actionRequestedByUser());
    QCOMPARE(m_direct->size(), 0);
    QCOMPARE(m_seen.count, 0);
}

void tst_PasteRequest::missingPathShowsError()
{
    const QString missing = m_dir.filePath(QStringLiteral("gone/away.txt"));
    m_driver = answer(&m_seen, "ok");
    // The message must quote the path without the surrounding blanks and line feed added here.
    paste(QStringLiteral("  ") + missing + QStringLiteral("\n"));
    QCOMPARE(m_seen.count, 1);
    QCOMPARE(m_seen.parent, m_part->widget());
    QCOMPARE(m_seen.text, QStringLiteral("The file or folder %1 does not exist.").arg(missing));
    drainZeroTimers();
    QCOMPARE(m_delayed->size(), 0);
}

void tst_PasteRequest::otherResultTypesDoNothing_data()
{
    QTest::addColumn<QString>("selection");
    QTest::newRow("blocked") << "javascript:alert(document.cookie)";
    QTest::newRow("help") << "man:ls";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks only") << " \n \n ";
}

void tst_PasteRequest::otherResultTypesDoNothing()
{
    QFETCH(QString, selection);
    m_driver = answer(&m_seen, "escape");
    paste(selection);
    drainZeroTimers();
    QCOMPARE(m_seen.count, 0);
    QCOMPARE(m_delayed->size(), 0);
}

void tst_PasteRequest::searchQuestion_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QUrl>("opened"); // empty: nothing

    QTest::newRow("search") << "lintra parts" << QByteArray("primaryAction")
                            << "<qt>Do you want to search the Internet for <b>lintra parts</b>?</qt>"
                            << QUrl(searchPrefix + "lintra%20parts");
    QTest::newRow("cancel") << "lintra parts" << QByteArray("secondaryAction")
                            << "<qt>Do you want to search the Internet for <b>lintra parts</b>?</qt>" << QUrl();
    QTest::newRow("closed") << "lintra parts" << QByteArray("escape")
                            << "<qt>Do you want to search the Internet for <b>lintra parts</b>?</qt>" << QUrl();
    // The question shows the text HTML-escaped, while the URL percent-encodes it. The %1 must
    // survive as plain text in the question and becomes %251 in the URL, because the percent sign
    // itself is encoded as %25.
    QTest::newRow("markup escaped") << "<i>a</i> & \"b\" %1" << QByteArray("primaryAction")
                                    << "<qt>Do you want to search the Internet for <b>&lt;i&gt;a&lt;/i&gt; &amp; "
                                       "&quot;b&quot; %1</b>?</qt>"
                                    << QUrl(searchPrefix + "%3Ci%3Ea%3C%2Fi%3E%20%26%20%22b%22%20%251");
    // The question repeats the whole selection, but the prefix "gg:" selects another search
    // address and only "qt widgets" goes into the query.
    QTest::newRow("keyword") << "gg:qt widgets" << QByteArray("primaryAction")
                             << "<qt>Do you want to search the Internet for <b>gg:qt widgets</b>?</qt>"
                             << QUrl(QStringLiteral("https://www.google.com/search?q=qt%20widgets"));
    // The host-name filter is left out: a known host name is searched for, after asking.
    QTest::newRow("single host word") << "localhost" << QByteArray("primaryAction")
                                      << "<qt>Do you want to search the Internet for <b>localhost</b>?</qt>"
                                      << QUrl(searchPrefix + "localhost");
}

void tst_PasteRequest::searchQuestion()
{
    QFETCH(QString, selection);
    QFETCH(QByteArray, button);
    QFETCH(QString, question);
    QFETCH(QUrl, opened);
    m_driver = answer(&m_seen, button.constData());
    paste(selection);
    QCOMPARE(m_seen.count, 1);
    QCOMPARE(m_seen.text, question);
    QCOMPARE(m_seen.title, QStringLiteral("Internet Search"));
    QCOMPARE(m_seen.parent, m_part->widget());
    QCOMPARE(m_seen.primaryText, QStringLiteral("&Search"));
    QCOMPARE(m_seen.secondaryText, QStringLiteral("&Cancel"));
    QVERIFY(m_seen.hasDontAskAgain);

    drainZeroTimers();
    QCOMPARE(m_direct->size(), 0);
    // Cancel and Escape rows carry an empty URL and must leave the spy empty even after the timers
    // have run.
    if (opened.isEmpty()) {
        QCOMPARE(m_delayed->size(), 0);
    } else {
        QCOMPARE(m_delayed->size(), 1);
        QCOMPARE(m_delayed->at(0).at(0).toUrl(), opened);
    }
}

void tst_PasteRequest::lineBreaksJoinWords_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("searched");
    QTest::newRow("spaces around a line feed") << "two \n words" << "twowords";
    // Only the line feed is removed. The carriage return before it is not treated as a blank to
    // trim, so it reaches the query as %0D; the tab in the next row likewise becomes %09.
    QTest::newRow("carriage return stays") << "two\r\nwords" << "two%0Dwords";
    QTest::newRow("tab stays") << "two\t\n words" << "two%09words";
    QTest::newRow("inner blanks stay") << " two  words \n" << "two%20%20words";
}

void tst_PasteRequest::lineBreaksJoinWords()
{
    QFETCH(QString, selection);
    QFETCH(QString, searched);
    m_driver = answer(&m_seen, "primaryAction");
    paste(selection);
    QCOMPARE(m_seen.count, 1);
    QTRY_COMPARE(m_delayed->size(), 1);
    QCOMPARE(m_delayed->at(0).at(0).toUrl(), QUrl(searchPrefix + searched));
}

void tst_PasteRequest::lengthLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("asked");
    QTest::newRow("249") << 249 << true;
    // The limit is exclusive: 249 characters still raise the question, while 250 give neither a
    // question nor a request.
    QTest::newRow("250") << 250 << false;
    QTest::newRow("1000") << 1000 << false;
}

void tst_PasteRequest::lengthLimit()
{
    QFETCH(int, length);
    QFETCH(bool, asked);
    // Blanks and a line break around it do not count: the limit applies to the working text.
    const QString text = QString(length - 1, QLatin1Char('w')) + QStringLiteral("\u00e9");
    m_driver = answer(&m_seen, "primaryAction");
    // The padding adds nine characters, so the 249 row pastes 258 and must still be asked. Its
    // last letter takes two bytes in UTF-8, making 250 bytes, which shows that characters are
    // counted, not bytes.
    paste(QStringLiteral("   ") + text.left(10) + QStringLiteral("  \n  ") + text.mid(10) + QStringLiteral("\n"));
    QCOMPARE(m_seen.count, asked ? 1 : 0);
    drainZeroTimers();
    QCOMPARE(m_delayed->size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(m_delayed->at(0).at(0).toUrl(),
                 QUrl(searchPrefix + QString(length - 1, QLatin1Char('w')) + QStringLiteral("%C3%A9")));
}

void tst_PasteRequest::rememberedAnswer()
{
    m_driver = answer(&m_seen, "primaryAction", true);
    paste(QStringLiteral("first words"));
    QCOMPARE(m_seen.count, 1);
    QCOMPARE(ConfigGroup(SharedConfig::openConfig(), QStringLiteral("Notification Messages"))
                 .readEntry(QStringLiteral("MiddleClickSearch"), QString()),
             QStringLiteral("primary"));

    // Remembered: searched at once, without a dialog.
    paste(QStringLiteral("second words"));
    QCOMPARE(m_seen.count, 1);
    // Waits for both requests, since the first one may still be pending when the second paste is
    // made. Index 1 is then the later search.
    QTRY_COMPARE(m_delayed->size(), 2);
    QCOMPARE(m_delayed->at(1).at(0).toUrl(), QUrl(searchPrefix + "second%20words"));

    // A remembered "no" opens nothing, also without a dialog.
    ConfigGroup group(SharedConfig::openConfig(), QStringLiteral("Notification Messages"));
    // Replaces the stored "primary" directly, because no dialog appears any more in which the
    // other button could be clicked.
    group.writeEntry(QStringLiteral("MiddleClickSearch"), QStringLiteral("secondary"));
    paste(QStringLiteral("third words"));
    drainZeroTimers();
    QCOMPARE(m_seen.count, 1);
    QCOMPARE(m_delayed->size(), 2);
}

void tst_PasteRequest::extensionGoneDuringQuestion()
{
    QPointer<NavigationExtension> ext(m_ext);
    // Deletes the extension while its own question is open and then accepts the search, so
    // pasteRequest() resumes after its object is gone. Capturing ext by reference works because
    // the dialog runs inside the paste() call below.
    m_driver = answer(&m_seen, "primaryAction", false, [&ext] { delete ext.data(); });
    paste(QStringLiteral("some words"));
    QCOMPARE(m_seen.count, 1);
    QVERIFY(!ext);
    m_ext = nullptr;
    // Gives a request queued before or after the deletion the chance to run, so that a late access
    // to the destroyed extension would happen within this test.
    drainZeroTimers();
}

QTEST_MAIN(tst_PasteRequest)
#include "tst_pasterequest.moc"
