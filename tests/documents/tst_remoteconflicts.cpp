/*
 * Saves documents over a version the part has not seen and checks when the user is asked, what
 * each answer does and what ends up on the server. The usual path is openAndEdit(), which leaves
 * "ours" in the part, then putElsewhere(), which stores "theirs" without the part knowing, then a
 * save whose outcome comes from waitSaveComplete(). answerQuestions() has to be set up before the
 * save, because the modal question would otherwise wait for a click. The Apache and nginx fixtures
 * are started once and shared, so each case uses its own document name. ScriptedPutServer gives
 * answers chosen by the test and records the request heads.
 */
#include <Lintra/readwritepart.h>
#include <Lintra/recoverycopy.h>

#include <LintraHost/filecopyjob.h>

#include "apachefixture.h"
#include "modaldriver.h"
#include "nginxfixture.h"
#include "scriptedputserver.h"
#include "testparts.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Lintra;

namespace {

// What the conflict question showed.
struct Question {
    // File dialogs are not counted, so answering with Save As… still leaves this at 1.
    int shown = 0;
    QString text;
    // Button texts without their mnemonic marks, in the order primary, secondary, cancel.
    QStringList buttons;
};

// Answers every question with the named button; Save As… then gets path
// typed into the file dialog.
QPointer<ModalDriver> answerQuestions(Question *seen, const char *button, const QString &path = QString())
{
    // The driver writes to seen whenever a dialog comes up, so seen must outlive it. The tests
    // delete the driver before they check the count.
    return ModalDriver::whenShown<QDialog>(
        [seen, button, path](QDialog *dialog) {
            // A file dialog is a QDialog as well and has to be sorted out first, or it would be
            // counted as a question.
            if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
                // These are object names inside Qt's own file dialog; a native one has no such
                // children.
                auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                auto *box = files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                // Rejecting ends the modal dialog, so a missing path or widget shows up as a
                // failed save and not as a test that hangs.
                if (path.isEmpty() || !edit || !box) {
                    files->reject();
                    return;
                }
                edit->setText(path);
                box->button(QDialogButtonBox::Save)->click();
                return;
            }
            ++seen->shown;
            if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("text")))
                seen->text = label->text();
            seen->buttons.clear();
            // The order here fixes the order of the list that conflict() compares. A button that
            // is missing is left out, which makes that comparison fail.
            for (const char *name : {"primaryAction", "secondaryAction", "cancel"}) {
                // A text such as "&Overwrite" becomes "Overwrite", so the expected texts do not
                // depend on the choice of shortcut letters.
                if (auto *b = dialog->findChild<QPushButton *>(QLatin1String(name)))
                    seen->buttons.append(b->text().remove(QLatin1Char('&')));
            }
            ModalDriver::click(dialog, button);
        },
        true);
}

// Someone else's upload, as with curl -T.
bool putElsewhere(const QUrl &url, const QByteArray &data, const QString &scratch)
{
    if (writeFile(scratch, data).isEmpty())
        return false;
    // The copy runs as a job of its own, past any part, so an open part still takes the version it
    // loaded for the current one.
    Fetch::FileCopyJob *job = Fetch::file_copy(QUrl::fromLocalFile(scratch), url, -1, Fetch::Overwrite | Fetch::HideProgressInfo);
    // A value of -1 means that no result has come yet. An error of 0 ends the wait with true, a
    // positive one ends it with false.
    int error = -1;
    QObject::connect(job, &Fetch::Job::result, job, [&error](Fetch::Job *j) { error = j->error(); });
    return QTest::qWaitFor([&error] { return error >= 0; }, 60000) && error == 0;
}

} // namespace

// Saves of remote documents that someone else changed, against a server
// that honours conditional uploads (Apache) and one that ignores them (nginx).
class tst_RemoteConflicts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void conflict_data();
    void conflict();
    void savesWithinASecondAreNoConflict();
    void serverIgnoringConditions_data();
    void serverIgnoringConditions();
    void unmodifiedSince_data();
    void unmodifiedSince();
    void serverWithoutLocks_data();
    void serverWithoutLocks();

private:
    bool openAndEdit(TestEditor *part, const QUrl &url);

    ApacheFixture m_apache;
    // Someone else cannot change a document we hold a lock on.
    ApacheFixture m_unlocking{ApacheFixture::WithoutLocks};
    NginxFixture m_nginx;
    QTemporaryDir m_dir;
};

void tst_RemoteConflicts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Qt Test runs no test function after a failed initTestCase(), so a server that does not start
    // stops the whole test here with its own message.
    QVERIFY2(m_apache.start(), qPrintable(m_apache.errorString()));
    QVERIFY2(m_unlocking.start(), qPrintable(m_unlocking.errorString()));
    QVERIFY2(m_nginx.start(), qPrintable(m_nginx.errorString()));
}

bool tst_RemoteConflicts::openAndEdit(TestEditor *part, const QUrl &url)
{
    // Created before openUrl() so that it also catches signals emitted during that call.
    SignalLog log(part);
    if (!part->openUrl(url) || !QTest::qWaitFor([&log] { return log.finished(); }, 60000))
        return false;
    part->edit("ours");
    // finished() is also true after a failed load; only the last entry tells whether the document
    // really arrived.
    return log.entries.last() == QLatin1String("completed");
}

void tst_RemoteConflicts::conflict_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QByteArray>("onServer");

    QTest::newRow("changed, overwrite") << false << QByteArray("primaryAction") << true << QByteArray("ours");
    QTest::newRow("changed, cancel") << false << QByteArray("cancel") << false << QByteArray("theirs");
    // Counts as saved although the server keeps "theirs": the text goes to a local file, and the
    // part moves there with it.
    QTest::newRow("changed, save as") << false << QByteArray("secondaryAction") << true << QByteArray("theirs");
    QTest::newRow("save as onto a file, overwrite") << true << QByteArray("primaryAction") << true << QByteArray("ours");
    QTest::newRow("save as onto a file, cancel") << true << QByteArray("cancel") << false << QByteArray("theirs");
}

void tst_RemoteConflicts::conflict()
{
    QFETCH(bool, saveAs);
    QFETCH(QByteArray, button);
    QFETCH(bool, saved);
    QFETCH(QByteArray, onServer);

    // The comma has to be replaced before the blanks: "changed, save as" gives
    // "changed-save_as.txt", while the other order would leave "changed,_save_as.txt".
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1String(", "), QLatin1String("-")).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".txt");
    const QUrl url = m_unlocking.url(name);
    QVERIFY(m_unlocking.writeFile(name, "loaded"));
    TestEditor part;
    QUrl expectedUrl = url;
    if (saveAs) {
        // The part never loads this remote file. The conflict here is that the target of the
        // save-as already exists.
        QVERIFY(putElsewhere(url, "theirs", m_dir.filePath(name + QStringLiteral(".theirs"))));
        const QString local = writeFile(m_dir.filePath(name), "local");
        QVERIFY(part.openUrl(QUrl::fromLocalFile(local)));
        part.edit("ours");
        // A cancelled save-as must put the part back on the local document it came from.
        if (!saved)
            expectedUrl = QUrl::fromLocalFile(local);
    } else {
        QVERIFY(openAndEdit(&part, url));
        QVERIFY(putElsewhere(url, "theirs", m_dir.filePath(name + QStringLiteral(".theirs"))));
    }
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere-") + name);
    // Replaces the URL set above, since this answer moves the document to a local file.
    if (button == "secondaryAction")
        expectedUrl = QUrl::fromLocalFile(elsewhere);

    Question question;
    auto driver = answerQuestions(&question, button.constData(), elsewhere);
    // True only says that the save has started; whether it succeeded, question included, is known
    // after waitSaveComplete().
    QVERIFY(saveAs ? part.saveAs(url) : part.save());
    QCOMPARE(part.waitSaveComplete(), saved);
    delete driver;

    QCOMPARE(question.shown, 1);
    QVERIFY2(question.text.contains(url.toString()), qPrintable(question.text));
    QCOMPARE(question.buttons, (QStringList{QStringLiteral("Overwrite"), QStringLiteral("Save As…"), QStringLiteral("Cancel")}));
    QCOMPARE(m_unlocking.readFile(name), onServer);
    // A cancelled save must leave the edits marked as unsaved.
    QCOMPARE(part.isModified(), !saved);
    QCOMPARE(part.url(), expectedUrl);
    if (button == "secondaryAction")
        QCOMPARE(readFile(elsewhere), QByteArray("ours"));

    // What was saved is now the known version: the next save needs no question.
    if (saved) {
        // In the Save As… row this save goes to the local file, in the two overwrite rows back to
        // the server.
        part.edit("ours again");
        QVERIFY(part.save());
        QVERIFY(part.waitSaveComplete());
        QCOMPARE(question.shown, 1);
    }
}

void tst_RemoteConflicts::savesWithinASecondAreNoConflict()
{
    // Apache gives the weak form of a fresh tag and refuses it in an
    // If-Match for about a second: our own saves must not look like a change.
    const QString name = QStringLiteral("quick.txt");
    QVERIFY(m_apache.writeFile(name, "loaded"));
    TestEditor part;
    QVERIFY(openAndEdit(&part, m_apache.url(name)));
    Question question;
    // No question is expected. Should one come up, cancel makes the save fail at once instead of
    // leaving the dialog open.
    auto driver = answerQuestions(&question, "cancel");
    // There is no pause between the saves, so each can meet the still fresh tag of the one before.
    for (const QByteArray text : {"first", "second", "third"}) {
        part.edit(text);
        // A new log for each save, so that its entries hold the signals of this save alone.
        SignalLog log(&part);
        QVERIFY(part.save());
        QVERIFY(part.waitSaveComplete());
        QCOMPARE(log.entries, QStringList{QStringLiteral("completed")});
        QCOMPARE(m_apache.readFile(name), text);
    }
    delete driver;
    QCOMPARE(question.shown, 0);
    QVERIFY(!part.isModified());
}

void tst_RemoteConflicts::serverIgnoringConditions_data()
{
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("changed elsewhere") << false;
    QTest::newRow("save as onto a file") << true;
}

void tst_RemoteConflicts::serverIgnoringConditions()
{
    // nginx's WebDAV module takes every upload: the document is saved as before.
    QFETCH(bool, saveAs);
    const QString name = saveAs ? QStringLiteral("nginx-saveas.txt") : QStringLiteral("nginx-changed.txt");
    const QUrl url = m_nginx.url(NginxFixture::WebDav, name);
    QVERIFY(m_nginx.writeFile(name, "loaded"));
    TestEditor part;
    if (saveAs) {
        QVERIFY(part.openUrl(QUrl::fromLocalFile(writeFile(m_dir.filePath(name), "local"))));
        part.edit("ours");
    } else {
        QVERIFY(openAndEdit(&part, url));
        QVERIFY(putElsewhere(url, "theirs", m_dir.filePath(name + QStringLiteral(".theirs"))));
    }
    Question question;
    // Cancel would keep "ours" off the server, so a question asked by mistake also shows in the
    // checks below.
    auto driver = answerQuestions(&question, "cancel");
    QVERIFY(saveAs ? part.saveAs(url) : part.save());
    QVERIFY(part.waitSaveComplete());
    delete driver;
    QCOMPARE(question.shown, 0);
    QCOMPARE(m_nginx.readFile(name), QByteArray("ours"));
    QVERIFY(!part.isModified());
}

void tst_RemoteConflicts::unmodifiedSince_data()
{
    QTest::addColumn<bool>("recovered");
    QTest::addColumn<QByteArray>("putAnswer");
    // Queued for the first upload only. The overwrite row sends a second one, which has to be
    // stored for "ours" to be on the server.
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("onServer");
    QTest::newRow("unchanged") << false << QByteArray("204 No Content") << QByteArray("cancel") << 0 << QByteArray("ours");
    QTest::newRow("changed, cancel") << false << QByteArray("412 Precondition Failed") << QByteArray("cancel") << 1
                                     << QByteArray("as served");
    QTest::newRow("changed, overwrite") << false << QByteArray("412 Precondition Failed") << QByteArray("primaryAction")
                                        << 1 << QByteArray("ours");
    QTest::newRow("recovered, unchanged") << true << QByteArray("204 No Content") << QByteArray("cancel") << 0
                                          << QByteArray("ours");
    QTest::newRow("recovered, changed") << true << QByteArray("412 Precondition Failed") << QByteArray("cancel") << 1
                                        << QByteArray("as served");
}

void tst_RemoteConflicts::unmodifiedSince()
{
    // Without an entity tag the date of the loaded version is the condition.
    QFETCH(bool, recovered);
    QFETCH(QByteArray, putAnswer);
    QFETCH(QByteArray, button);
    QFETCH(int, questions);
    QFETCH(QByteArray, onServer);
    // A server that dates its documents but gives them no entity tag, which
    // Apache cannot be made to do.
    ScriptedPutServer server(ScriptedPutServer::AnswerAsQueued);
    QVERIFY(server.listen());
    server.lastModified = "Tue, 01 Dec 2026 10:00:00 GMT";
    server.putAnswers.append(putAnswer);
    const QUrl url = server.url(QStringLiteral("dated.txt"));
    TestEditor part;
    if (recovered) {
        // What a shell killed while editing the document leaves behind.
        const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/recovery");
        // The path hangs on XDG_STATE_HOME, so that variable must be set for this test; without it
        // the folder would start at the file system root.
        QVERIFY(QDir().mkpath(folder));
        // lastModified is the same moment as the server's date above, while time is half an hour
        // later. The check for 10:00:00 below therefore fails if the wrong one of the two becomes
        // the condition.
        const QJsonObject record{{QStringLiteral("url"), url.toString()},
                                 {QStringLiteral("partId"), QStringLiteral("testeditor")},
                                 {QStringLiteral("time"), QStringLiteral("2026-12-01T10:30:00.000Z")},
                                 {QStringLiteral("lastModified"), QStringLiteral("2026-12-01T10:00:00.000Z")},
                                 {QStringLiteral("pid"), 0x3fffffff}};
        QVERIFY(!writeFile(folder + QStringLiteral("/dated.json"), QJsonDocument(record).toJson()).isEmpty());
        // Shares its base name with the record: the .json file describes the document, the .data
        // file holds the unsaved text.
        QVERIFY(!writeFile(folder + QStringLiteral("/dated.data"), "ours").isEmpty());
        const QList<RecoveryCopy> copies = RecoveryCopy::orphaned();
        QCOMPARE(copies.size(), 1);
        // Stands in for openAndEdit(): the text comes from the copy, and so does the date for the
        // conditional upload.
        QVERIFY(copies.first().recover(&part));
        QVERIFY(QDir(folder).removeRecursively());
    } else {
        QVERIFY(openAndEdit(&part, url));
    }

    Question question;
    auto driver = answerQuestions(&question, button.constData());
    QVERIFY(part.save());
    QCOMPARE(part.waitSaveComplete(), onServer == "ours");
    delete driver;
    QCOMPARE(question.shown, questions);
    // Without an accepted upload committed is still null, and the server holds what it served at
    // first.
    QCOMPARE(server.committed.isNull() ? server.served : server.committed, onServer);
    QCOMPARE(part.isModified(), onServer != "ours");
    QVERIFY(!server.putHeads.isEmpty());
    // The recorded heads are searched in lower case, hence the different spelling of the date set
    // above. The leading line break ties the match to the start of a header line.
    QVERIFY2(server.putHeads.first().contains("\r\nif-unmodified-since: tue, 01 dec 2026 10:00:00 gmt"),
             server.putHeads.first().constData());
    QVERIFY(!server.putHeads.first().contains("if-match"));
    // Overwriting sends the document again without the condition.
    QCOMPARE(server.putHeads.size(), button == "primaryAction" ? 2 : 1);
    if (server.putHeads.size() == 2)
        QVERIFY(!server.putHeads.last().contains("if-unmodified-since"));
    // After a cancel the part still has unsaved edits; they are given up before it goes out of
    // scope.
    if (part.isModified())
        part.setModified(false);
}

void tst_RemoteConflicts::serverWithoutLocks_data()
{
    QTest::addColumn<QByteArray>("optionsAnswer");
    QTest::addColumn<QByteArray>("dav");
    QTest::newRow("no DAV header") << QByteArray("200 OK") << QByteArray();
    // Locks belong to class 2 of WebDAV, so a server that names class 1 alone offers none.
    QTest::newRow("class 1") << QByteArray("200 OK") << QByteArray("1");
    QTest::newRow("404") << QByteArray("404 Not Found") << QByteArray();
    QTest::newRow("405") << QByteArray("405 Method Not Allowed") << QByteArray();
    QTest::newRow("501") << QByteArray("501 Not Implemented") << QByteArray();
    QTest::newRow("connection cut") << QByteArray() << QByteArray();
}

void tst_RemoteConflicts::serverWithoutLocks()
{
    // Asking a server whether it locks must never get in the way of a save,
    // whatever it answers.
    QFETCH(QByteArray, optionsAnswer);
    QFETCH(QByteArray, dav);
    ScriptedPutServer server(ScriptedPutServer::AnswerAsQueued);
    QVERIFY(server.listen());
    // Both answers must be set before the document is opened, as the server may be asked from then
    // on.
    server.optionsAnswer = optionsAnswer;
    server.optionsDav = dav;
    TestEditor part;
    QVERIFY(openAndEdit(&part, server.url(QStringLiteral("plain.txt"))));
    SignalLog log(&part);
    QVERIFY(part.save());
    QVERIFY2(part.waitSaveComplete(), qPrintable(log.entries.join(u'\n')));
    // A failed OPTIONS request must leave no trace in the signals: one completed, and no canceled
    // before it.
    QCOMPARE(log.entries, QStringList{QStringLiteral("completed")});
    QCOMPARE(server.committed, QByteArray("ours"));
    QCOMPARE(server.optionsAsked, 1);
    QCOMPARE(server.putHeads.size(), 1);
    // The If header would carry a lock token, and no lock was obtained. The colon keeps if-match
    // and if-unmodified-since from matching.
    QVERIFY(!server.putHeads.first().contains("\r\nif:"));
    // Asked once: the next save does not ask again.
    part.edit("ours again");
    QVERIFY(part.save());
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(server.committed, QByteArray("ours again"));
    QCOMPARE(server.optionsAsked, 1);
}

QTEST_MAIN(tst_RemoteConflicts)

#include "tst_remoteconflicts.moc"
