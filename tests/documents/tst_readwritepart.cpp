/*
 * Exercises how a ReadWritePart saves and closes: plain saves, saving under another URL with its
 * rollback, saving a copy, and the question asked before a modified document is closed. TestEditor
 * plays the editor: edit() changes the text and marks it modified, saveMode decides how a write
 * ends, and savedTo lists the paths it was told to write to, failed attempts included. The dialogs
 * block the call that opens them, so a ModalDriver must be set up beforehand; its count() tells
 * how many dialogs it answered. init() gives each run a file reading "original" to compare
 * against.
 */
#include <Lintra/readwritepart.h>
#include <LintraHost/messagebox.h>

#include "logcapture.h"
#include "modaldriver.h"
#include "testparts.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Lintra;

namespace {

// Copies of what the close dialog showed, taken while it is open, so that the test can compare
// them after queryClose() has returned.
struct CloseQuestion {
    QString title;
    QString text;
    // Filled in the order primary, secondary, cancel. A button that is not found is left out,
    // which makes the list too short and the comparison fail.
    QStringList buttons;
};

// Answers the close question with the named button and records it.
QPointer<ModalDriver> answerCloseQuestion(CloseQuestion *seen, const char *button)
{
    // The driver keeps the pointer and fills the struct when the dialog appears, so seen must live
    // until then. The caller deletes the driver.
    return ModalDriver::whenShown<QDialog>([seen, button](QDialog *dialog) {
        seen->title = dialog->windowTitle();
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("text")))
            seen->text = label->text();
        for (const char *name : {"primaryAction", "secondaryAction", "cancel"}) {
            if (auto *b = dialog->findChild<QPushButton *>(QLatin1String(name)))
                seen->buttons.append(b->text());
        }
        // The click comes last because it ends the dialog; title, text and buttons must be
        // recorded by then.
        ModalDriver::click(dialog, button);
    });
}

// Types path into the non-native file dialog and accepts it; an empty path
// cancels the dialog.
QPointer<ModalDriver> answerFileDialog(const QString &path)
{
    return ModalDriver::whenShown<QFileDialog>([path](QFileDialog *dialog) {
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // Both names belong to the widgets of Qt's own file dialog. A native dialog does not offer
        // them to the test, so the caller has to switch native dialogs off first.
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (!edit || !buttons) {
            // Just returning would leave the modal dialog open and the test hanging in it, so a
            // dialog that cannot be filled in is cancelled.
            dialog->reject();
            return;
        }
        edit->setText(path);
        buttons->button(QDialogButtonBox::Save)->click();
    });
}

} // namespace

class tst_ReadWritePart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void modifiedFlag();
    void saveLocal();
    void saveFails();
    void saveAsLocal();
    void saveAsSameUrl();
    void saveAsMalformed();
    void saveAsRollback_data();
    void saveAsRollback();
    void saveAfterPathWentStale_data();
    void saveAfterPathWentStale();
    void queryCloseWithoutQuestion();
    void closeQuestion_data();
    void closeQuestion();
    void untitledAsksForTarget_data();
    void untitledAsksForTarget();
    void sigQueryCloseTakesOver_data();
    void sigQueryCloseTakesOver();
    void closeUrlAsksOrNot();
    void refusedCloseKeepsDocument();
    void destroyAsksNothing();
    void closeQuestionGerman();
    void saveCopyLeavesTheDocument_data();
    void saveCopyLeavesTheDocument();

private:
    QTemporaryDir m_dir;
    // The document of the running test, written anew by init().
    QString m_path;
};

void tst_ReadWritePart::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void tst_ReadWritePart::init()
{
    // Runs before each data row too, so no row sees what an earlier one wrote. The file is named
    // after the test function, and closeQuestion() relies on that when it expects
    // "closeQuestion.txt" in the dialog text.
    m_path = writeFile(m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1String(".txt")),
                       "original");
    QVERIFY(!m_path.isEmpty());
}

void tst_ReadWritePart::modifiedFlag()
{
    TestEditor part;
    QVERIFY(part.isReadWrite());
    QVERIFY(!part.isModified());
    part.setModified();
    QVERIFY(part.isModified());
    // Becoming read-only does not clear the flag, so a part can be modified and read-only at once.
    part.setReadWrite(false);
    QVERIFY(part.isModified());
    // Clearing the flag is still allowed on a read-only part; only setting it is refused, with a
    // critical message.
    part.setModified(false);
    QVERIFY(!part.isModified());

    LogCapture capture;
    part.setModified(true);
    QVERIFY(!part.isModified());
    QCOMPARE(capture.criticals(), QStringList{QStringLiteral("Can't set a read-only document to 'modified' !")});
}

void tst_ReadWritePart::saveLocal()
{
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("changed");
    SignalLog log(&part);
    QVERIFY(part.save());
    // A local save logs only "completed". There is no "started", and the URL and caption do not
    // change.
    QCOMPARE(log.entries, QStringList{QStringLiteral("completed")});
    QVERIFY(!part.isModified());
    QVERIFY(part.waitSaveComplete());
    QCOMPARE(readFile(m_path), QByteArray("changed"));
}

void tst_ReadWritePart::saveFails()
{
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("changed");
    part.saveMode = TestEditor::Fail;
    SignalLog log(&part);
    QVERIFY(!part.save());
    QCOMPARE(log.entries, QStringList{QStringLiteral("canceled ")});
    QVERIFY(part.isModified());
    // waitSaveComplete() passes on the outcome of the last save: false here, true in saveLocal().
    QVERIFY(!part.waitSaveComplete());
}

void tst_ReadWritePart::saveAsLocal()
{
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("copy");
    const QString target = m_dir.filePath(QStringLiteral("saveAsLocal-target.txt"));
    const QUrl targetUrl = QUrl::fromLocalFile(target);
    SignalLog log(&part);
    QVERIFY(part.saveAs(targetUrl));
    // The write is finished first, and only then are the new URL and caption announced. A listener
    // hears nothing of the new URL when the write fails.
    QCOMPARE(log.entries, (QStringList{QStringLiteral("completed"), QLatin1String("urlChanged ") + targetUrl.toString(),
                                       QLatin1String("caption ") + target}));
    QCOMPARE(part.url(), targetUrl);
    QCOMPARE(part.localFilePath(), target);
    QCOMPARE(readFile(target), QByteArray("copy"));
    QCOMPARE(readFile(m_path), QByteArray("original"));
    QVERIFY(!part.isModified());

    // Neither file is the part's to delete.
    QVERIFY(part.closeUrl());
    QVERIFY(QFile::exists(target));
    QVERIFY(QFile::exists(m_path));
}

void tst_ReadWritePart::saveAsSameUrl()
{
    TestEditor part;
    const QUrl url = QUrl::fromLocalFile(m_path);
    QVERIFY(part.openUrl(url));
    part.edit("again");
    SignalLog log(&part);
    QVERIFY(part.saveAs(url));
    // Compared with saveAsLocal(), only "urlChanged" is absent, because the URL stays the same.
    QCOMPARE(log.entries, (QStringList{QStringLiteral("completed"), QLatin1String("caption ") + m_path}));
}

void tst_ReadWritePart::saveAsMalformed()
{
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    LogCapture capture;
    SignalLog log(&part);
    QVERIFY(!part.saveAs(QUrl(QStringLiteral("http://[::1"))));
    // The URL fails to parse, so the message prints it as empty. It is turned down before any
    // write, hence no signals and an empty savedTo.
    QCOMPARE(capture.criticals(), QStringList{QStringLiteral("saveAs: Malformed URL QUrl(\"\")")});
    QVERIFY(log.entries.isEmpty());
    QVERIFY(part.savedTo.isEmpty());
}

void tst_ReadWritePart::saveAsRollback_data()
{
    QTest::addColumn<QString>("target");
    // The mode is passed as an int, which needs no registration as a meta type, and is cast back
    // in the test.
    QTest::addColumn<int>("saveMode");
    QTest::addColumn<QStringList>("signalsSeen");

    // A remote target whose server is never reached: the save fails before.
    const QString remote = QStringLiteral("http://127.0.0.1:1/never.txt");
    // The word "local" is turned into a file URL inside the temporary directory by the test body.
    QTest::newRow("local target, write fails") << QStringLiteral("local") << int(TestEditor::Fail)
                                               << QStringList{QStringLiteral("canceled ")};
    QTest::newRow("remote target, write fails") << remote << int(TestEditor::Fail)
                                                << QStringList{QStringLiteral("canceled ")};
    // In this row the part does not report a failed write; its file is gone afterwards instead.
    // saveAs() then returns false without any signal.
    QTest::newRow("remote target, link fails") << remote << int(TestEditor::WriteThenRemove) << QStringList();
}

void tst_ReadWritePart::saveAsRollback()
{
    QFETCH(QString, target);
    QFETCH(int, saveMode);
    QFETCH(QStringList, signalsSeen);

    const QUrl targetUrl = target == QLatin1String("local")
        ? QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("rollback-target.txt")))
        : QUrl(target);
    TestEditor part;
    const QUrl url = QUrl::fromLocalFile(m_path);
    QVERIFY(part.openUrl(url));
    part.edit("edited");
    part.saveMode = TestEditor::SaveMode(saveMode);
    SignalLog log(&part);
    QVERIFY(!part.saveAs(targetUrl));
    QCOMPARE(log.entries, signalsSeen);
    // URL, local path and modified flag must all be back to what they were before the attempt,
    // whichever step failed.
    QCOMPARE(part.url(), url);
    QCOMPARE(part.localFilePath(), m_path);
    QVERIFY(part.isModified());

    // The file the failed save wrote to is gone when it was the part's own.
    QCOMPARE(part.savedTo.size(), 1);
    if (!targetUrl.isLocalFile())
        QVERIFY(!QFile::exists(part.savedTo.first()));

    // Closing, and saving again, keep the user's document where it was.
    part.saveMode = TestEditor::Write;
    // This proves that the old path is really in use again: had the failed target stayed, m_path
    // would still read "original".
    QVERIFY(part.save());
    QCOMPARE(readFile(m_path), QByteArray("edited"));
    QVERIFY(part.closeUrl());
    QVERIFY(QFile::exists(m_path));
}

void tst_ReadWritePart::saveAfterPathWentStale_data()
{
    QTest::addColumn<bool>("stream");
    QTest::newRow("stream of another file") << true;
    QTest::newRow("document closed") << false;
}

void tst_ReadWritePart::saveAfterPathWentStale()
{
    QFETCH(bool, stream);

    // The file of the document before must never receive a later save.
    const QString other = m_dir.filePath(QStringLiteral("streamed.txt"));
    // Any earlier file is removed so that the contents read below can only come from this save.
    QFile::remove(other);
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    SignalLog log(&part);
    if (stream) {
        // The stream has a local file as its URL, so a later save knows where to go: to this file
        // and not to m_path.
        QVERIFY(part.openStream(QStringLiteral("text/plain"), QUrl::fromLocalFile(other)));
        QVERIFY(part.writeStream("streamed"));
        QVERIFY(part.closeStream());
    } else {
        // The document is gone but closing does not clear the local path, so a save that went by
        // the path alone would overwrite m_path.
        QVERIFY(part.closeUrl(false));
    }
    part.edit("new text");
    log.entries.clear();

    // The flag doubles as the expected result: with a stream the save works, after a close it must
    // fail.
    QCOMPARE(part.save(), stream);
    QCOMPARE(readFile(m_path), QByteArray("original"));
    if (stream) {
        QCOMPARE(readFile(other), QByteArray("new text"));
        QCOMPARE(part.localFilePath(), other);
        QCOMPARE(log.entries, QStringList{QStringLiteral("completed")});
        QVERIFY(!part.isModified());
    } else {
        // Nowhere to save to: said so, and nothing written anywhere.
        QVERIFY(part.savedTo.isEmpty());
        QCOMPARE(log.entries.size(), 1);
        QVERIFY(log.entries.first().startsWith(QLatin1String("canceled ")));
        // The message must not be empty here, unlike the bare "canceled " of a write that fails.
        QVERIFY(log.entries.first().size() > QLatin1String("canceled ").size());
        QVERIFY(part.isModified());
        QVERIFY(!part.waitSaveComplete());
    }
}

void tst_ReadWritePart::queryCloseWithoutQuestion()
{
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    CloseQuestion seen;
    // No dialog is expected. Should one appear, the driver counts it and cancels it, so the test
    // fails instead of hanging.
    auto driver = answerCloseQuestion(&seen, "cancel");
    QVERIFY(part.queryClose());
    // The order matters: a read-only part refuses to become modified, as modifiedFlag() shows.
    part.setModified(true);
    part.setReadWrite(false);
    QVERIFY(part.queryClose());
    // Gives a late dialog the chance to show up before the count is read.
    QCoreApplication::processEvents();
    QCOMPARE(driver->count(), 0);
    delete driver;
}

void tst_ReadWritePart::closeQuestion_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("modifiedAfter");
    QTest::addColumn<QByteArray>("onDisk");

    QTest::newRow("save") << QByteArray("primaryAction") << true << false << QByteArray("edited");
    // Discarding allows the close but writes nothing and leaves the flag set; only a save clears
    // it.
    QTest::newRow("discard") << QByteArray("secondaryAction") << true << true << QByteArray("original");
    QTest::newRow("cancel") << QByteArray("cancel") << false << true << QByteArray("original");
}

void tst_ReadWritePart::closeQuestion()
{
    QFETCH(QByteArray, button);
    QFETCH(bool, result);
    QFETCH(bool, modifiedAfter);
    QFETCH(QByteArray, onDisk);

    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("edited");
    CloseQuestion seen;
    // Has to be in place before queryClose(), which does not return until the dialog is answered.
    auto driver = answerCloseQuestion(&seen, button.constData());
    QCOMPARE(part.queryClose(), result);
    QCOMPARE(driver->count(), 1);
    delete driver;

    QCOMPARE(seen.title, QStringLiteral("Close Document"));
    // The question names the document by its file name, without the directory.
    QCOMPARE(seen.text, QStringLiteral("The document \"closeQuestion.txt\" has been modified.\n"
                                       "Do you want to save your changes or discard them?"));
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("&Save"), QStringLiteral("&Discard"), QStringLiteral("&Cancel")}));
    QCOMPARE(part.isModified(), modifiedAfter);
    QCOMPARE(readFile(m_path), onDisk);
}

void tst_ReadWritePart::untitledAsksForTarget_data()
{
    QTest::addColumn<bool>("chooseFile");
    QTest::newRow("file chosen") << true;
    QTest::newRow("file dialog cancelled") << false;
}

void tst_ReadWritePart::untitledAsksForTarget()
{
    QFETCH(bool, chooseFile);
    // answerFileDialog() looks for widgets inside the dialog and finds them only in the non-native
    // one.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);

    TestEditor part;
    part.edit("new text");
    const QString target = m_dir.filePath(QStringLiteral("untitled-%1.txt").arg(chooseFile));
    CloseQuestion seen;
    auto question = answerCloseQuestion(&seen, "primaryAction");
    // The question and the file dialog both appear within the one queryClose() call, so both
    // drivers must be waiting before it. This one reacts to a QFileDialog only and leaves the
    // question to the other.
    auto fileDialog = answerFileDialog(chooseFile ? target : QString());
    QCOMPARE(part.queryClose(), chooseFile);
    QCOMPARE(question->count(), 1);
    QCOMPARE(fileDialog->count(), 1);
    delete question;
    delete fileDialog;

    QVERIFY(seen.text.startsWith(QStringLiteral("The document \"Untitled\" has been modified.")));
    if (chooseFile) {
        QCOMPARE(part.url(), QUrl::fromLocalFile(target));
        QCOMPARE(readFile(target), QByteArray("new text"));
        QVERIFY(!part.isModified());
    } else {
        QVERIFY(part.url().isEmpty());
        QVERIFY(part.isModified());
        // Cancelling the file dialog cancels the close as well, and the part is not even asked to
        // write.
        QVERIFY(part.savedTo.isEmpty());
    }
}

void tst_ReadWritePart::sigQueryCloseTakesOver_data()
{
    QTest::addColumn<bool>("abortClosing");
    QTest::addColumn<bool>("lastSaveSucceeded");
    QTest::addColumn<bool>("result");

    QTest::newRow("handled after a good save") << false << true << true;
    // When a slot has handled the query without aborting, the answer is the outcome of the last
    // save. That save failed here, so the close is refused.
    QTest::newRow("handled after a failed save") << false << false << false;
    // The abort wins over the good save before it.
    QTest::newRow("handled and aborted") << true << true << false;
}

void tst_ReadWritePart::sigQueryCloseTakesOver()
{
    QFETCH(bool, abortClosing);
    QFETCH(bool, lastSaveSucceeded);
    QFETCH(bool, result);

    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.saveMode = lastSaveSucceeded ? TestEditor::Write : TestEditor::Fail;
    // The result is ignored on purpose: the call only leaves a good or failed save behind for
    // queryClose() to find.
    part.save();
    part.edit("edited");
    connect(&part, &ReadWritePart::sigQueryClose, this, [abortClosing](bool *handled, bool *abort) {
        *handled = true;
        *abort = abortClosing;
    });
    // Taken after the preparing save, which has already added its own path.
    const int savesBefore = part.savedTo.size();
    CloseQuestion seen;
    // If the question came up in spite of the slot, this answer would save and savedTo would grow,
    // which the last check catches.
    auto driver = answerCloseQuestion(&seen, "primaryAction");
    QCOMPARE(part.queryClose(), result);
    delete driver;
    // The slot took the saving over: the part saved nothing itself.
    QCOMPARE(part.savedTo.size(), savesBefore);
}

void tst_ReadWritePart::closeUrlAsksOrNot()
{
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("edited");
    CloseQuestion seen;
    // The second argument keeps the driver answering after the first dialog; the count is expected
    // to reach 2.
    auto driver = ModalDriver::whenShown<QDialog>([](QDialog *dialog) { ModalDriver::click(dialog, "cancel"); }, true);
    QVERIFY(!part.closeUrl(true));
    QCOMPARE(driver->count(), 1);
    // Without an argument closeUrl() asks, just as it does with true.
    QVERIFY(!part.closeUrl());
    QCOMPARE(driver->count(), 2);
    QCOMPARE(part.url(), QUrl::fromLocalFile(m_path));

    // With false the part closes without asking, although it is modified, and the edits never
    // reach the disk.
    QVERIFY(part.closeUrl(false));
    QCOMPARE(driver->count(), 2);
    delete driver;
    QVERIFY(part.url().isEmpty());
    // Closing does not reset the flag.
    QVERIFY(part.isModified());
    QCOMPARE(readFile(m_path), QByteArray("original"));
}

void tst_ReadWritePart::refusedCloseKeepsDocument()
{
    TestEditor part;
    const QUrl url = QUrl::fromLocalFile(m_path);
    QVERIFY(part.openUrl(url));
    part.edit("edited");
    const QString other = writeFile(m_dir.filePath(QStringLiteral("other.txt")), "other");
    SignalLog log(&part);
    auto driver = ModalDriver::whenShown<QDialog>([](QDialog *dialog) { ModalDriver::click(dialog, "cancel"); });
    // Opening another document has to close the current one first, so the question appears here
    // too. Cancelling must stop the open before anything has changed, signals included.
    QVERIFY(!part.openUrl(QUrl::fromLocalFile(other)));
    QCOMPARE(driver->count(), 1);
    delete driver;
    QVERIFY(log.entries.isEmpty());
    QCOMPARE(part.url(), url);
    QCOMPARE(part.text, QByteArray("edited"));
    QVERIFY(part.isModified());
}

void tst_ReadWritePart::destroyAsksNothing()
{
    auto *part = new TestEditor;
    QVERIFY(part->openUrl(QUrl::fromLocalFile(m_path)));
    part->edit("edited");
    QSignalSpy urlChanged(part, &ReadOnlyPart::urlChanged);
    // Rejects a dialog that should not appear, so that a failure ends in a wrong count and not in
    // a hanging test.
    auto driver = ModalDriver::whenShown<QDialog>([](QDialog *dialog) { dialog->reject(); });
    delete part;
    QCoreApplication::processEvents();
    QCOMPARE(driver->count(), 0);
    delete driver;
    // The spy lives longer than the part and keeps its count, so a signal sent during destruction
    // would be seen.
    QCOMPARE(urlChanged.count(), 0);
    QCOMPARE(readFile(m_path), QByteArray("original"));
}

void tst_ReadWritePart::saveCopyLeavesTheDocument_data()
{
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("fails");
    QTest::newRow("edited") << true << false;
    QTest::newRow("unchanged") << false << false;
    // The failing row also edits, to show that the modified flag survives a copy that could not be
    // written.
    QTest::newRow("the part cannot write") << true << true;
}

void tst_ReadWritePart::saveCopyLeavesTheDocument()
{
    QFETCH(bool, edited);
    QFETCH(bool, fails);
    TestEditor part;
    const QUrl url = QUrl::fromLocalFile(m_path);
    QVERIFY(part.openUrl(url));
    if (edited)
        part.edit("changed");
    part.saveMode = fails ? TestEditor::Fail : TestEditor::Write;
    const QString copy = m_dir.filePath(QStringLiteral("saveCopy-target.txt"));
    SignalLog log(&part);
    QCOMPARE(part.saveCopyTo(copy), !fails);
    // The part is given the target path itself, in the failing row as well.
    QCOMPARE(part.savedTo, QStringList{copy});
    QCOMPARE(QFile::exists(copy), !fails);
    if (!fails)
        QCOMPARE(readFile(copy), part.text);
    // Nothing about the document changed, nor was anything said about it.
    QCOMPARE(part.url(), url);
    QCOMPARE(part.localFilePath(), m_path);
    QCOMPARE(part.isModified(), edited);
    QCOMPARE(readFile(m_path), QByteArray("original"));
    // Neither "completed" nor "canceled" is sent; the return value alone tells how the copy went.
    QVERIFY(log.entries.isEmpty());
    QVERIFY(!part.saveCopyTo(QString()));
    // The rows share this target. A copy left by one row would make the failing row find a file
    // that it did not write.
    QFile::remove(copy);
}

void tst_ReadWritePart::closeQuestionGerman()
{
    // The language is taken from the environment of the process, so the German texts can only be
    // checked when the program was started with it; otherwise the test is skipped.
    if (!qgetenv("LANGUAGE").startsWith("de"))
        QSKIP("runs under LANGUAGE=de");
    TestEditor untitled;
    untitled.edit("x");
    CloseQuestion seen;
    auto driver = answerCloseQuestion(&seen, "cancel");
    // Cancelling keeps the file dialog away, which saving an untitled document would bring up.
    QVERIFY(!untitled.queryClose());
    delete driver;
    QCOMPARE(seen.title, QStringLiteral("Dokument schließen"));
    QCOMPARE(seen.text, QStringLiteral("Das Dokument „Unbenannt“ wurde geändert.\n"
                                       "Möchten Sie die Änderungen speichern oder verwerfen?"));
    QCOMPARE(seen.buttons,
             (QStringList{QStringLiteral("&Speichern"), QStringLiteral("&Verwerfen"), QStringLiteral("&Abbrechen")}));
}

QTEST_MAIN(tst_ReadWritePart)
#include "tst_readwritepart.moc"
