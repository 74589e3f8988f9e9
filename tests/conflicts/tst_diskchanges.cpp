/*
 * Rewrites, replaces or deletes a local file behind an open document, then checks what the
 * document shows, which signals it emits, which questions it asks and what a later save leaves on
 * disk. Before a test function or data row runs, init() puts a fresh file in a shared temporary
 * folder. The tests then open the file in a part and usually edit it before changing the disk.
 * Questions are answered either by a helper that drives the real dialogs or by a delegate
 * installed on the part. Many checks are repeated after a short wait, to catch late or doubled
 * notifications.
 */
#include <Lintra/documentuidelegate.h>
#include <Lintra/readwritepart.h>

#include "../documents/testparts.h"
#include "conflicttest.h"

#include <QtCore/QDir>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace Lintra;

namespace {

// An editor that saves by replacing its file, as careful programs do.
class ReplacingEditor : public TestEditor
{
protected:
    bool saveToLocalFile() override
    {
        // QSaveFile writes to a temporary file, and commit() renames that over the target, so the
        // path names a different file after a save. If opening or writing fails, commit() is never
        // reached and the old file stays as it was.
        QSaveFile file(localFilePath());
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
    }
};

// Answers every question of the parts it is given with the same answers,
// and records what was asked.
class AnsweringDelegate : public DocumentUiDelegate
{
public:
    // The defaults decide nothing and refuse to overwrite, so a test that sets no answer can't
    // lose what is on disk.
    OutsideChange change = OutsideChange::Undecided;
    Deletion deletion = Deletion::Undecided;
    bool overwrite = false;
    QStringList asked;

    // Returns at once, without a modal loop. The prefix and name form one string, such as "change
    // delegateAnswers.txt", so the list shows both the kind and the order of the questions.
    OutsideChange askOutsideChange(ReadOnlyPart *, const QString &name) override
    {
        asked.append(QLatin1String("change ") + name);
        return change;
    }
    Deletion askDeletion(ReadOnlyPart *, const QString &name) override
    {
        asked.append(QLatin1String("deletion ") + name);
        return deletion;
    }
    bool askOverwrite(ReadOnlyPart *, const QString &name, bool deleted) override
    {
        // The same callback serves both save questions. The flag picks the prefix, so a changed
        // file and a deleted one stay distinct in the record.
        asked.append(QLatin1String(deleted ? "save deleted " : "overwrite ") + name);
        return overwrite;
    }
};

// How long to give a notification that should not come.
constexpr int quietMs = 300;

} // namespace

// Local documents whose file someone else changes, replaces or deletes.
class tst_DiskChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each data row of it.
    void init();
    void unmodifiedReloads_data();
    void unmodifiedReloads();
    void modifiedAsks_data();
    void modifiedAsks();
    void deletedFile_data();
    void deletedFile();
    void saveAsksBeforeOverwriting_data();
    void saveAsksBeforeOverwriting();
    void ownSavesAskNothing_data();
    void ownSavesAskNothing();
    void samePathTwice();
    void questionsInGerman();
    void questionWaitsForTypingPause();
    void partDeletedWhileAsking_data();
    void partDeletedWhileAsking();
    void delegateAnswers_data();
    void delegateAnswers();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void tst_DiskChanges::init()
{
    QVERIFY(m_dir.isValid());
    // Named after the function and not the row, so the expected question texts can hold a fixed
    // name such as "modifiedAsks.txt". The rows of a function therefore share one path, and the
    // file has to be written anew because an earlier row may have changed or removed it.
    m_path = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QStringLiteral(".txt"));
    QVERIFY(!writeFile(m_path, "original").isEmpty());
}

void tst_DiskChanges::unmodifiedReloads_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<bool>("replace");
    QTest::newRow("viewer, rewritten") << false << false;
    QTest::newRow("viewer, replaced") << false << true;
    QTest::newRow("editor, rewritten") << true << false;
    QTest::newRow("editor, replaced") << true << true;
}

void tst_DiskChanges::unmodifiedReloads()
{
    QFETCH(bool, editor);
    QFETCH(bool, replace);
    TestViewer viewer;
    TestEditor edit;
    // The cast gives both branches a common type. Pointers to the two sibling classes don't
    // convert to each other.
    ReadOnlyPart *part = editor ? static_cast<ReadOnlyPart *>(&edit) : &viewer;
    // Captures by reference and reads the text at each call, so a wait on it sees a reload that
    // happens later.
    auto shown = [&] { return editor ? edit.text : viewer.contents; };
    QVERIFY(part->openUrl(QUrl::fromLocalFile(m_path)));
    QSignalSpy changed(part, &ReadOnlyPart::fileChangedOnDisk);
    // This answer would only matter if a dialog came up. None should, since an unmodified document
    // has nothing to lose, and the count at the end proves it.
    Questions questions("cancel");

    // Twice: the watch must survive a replaced file.
    QVERIFY(changeOutside(m_path, "second version", replace));
    WAIT_FOR(shown() == "second version");
    QVERIFY(changeOutside(m_path, "third", replace));
    WAIT_FOR(shown() == "third");
    QCOMPARE(changed.count(), 2);
    QCOMPARE(part->url(), QUrl::fromLocalFile(m_path));
    // The count was already right above. Waiting and comparing again catches a second notification
    // for the same change, which a replacement could cause by touching both the file and its
    // folder.
    QTest::qWait(quietMs);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(questions.count(), 0);
}

void tst_DiskChanges::modifiedAsks_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("modified");
    // How many more questions the save asks after the one about the change. It is 0 where the user
    // has already chosen a version, and 1 where the first question was closed without a choice.
    QTest::addColumn<int>("questionsForSave");
    QTest::addColumn<QByteArray>("onDiskAfterSave");

    // After the reload the text is "outside" and unmodified. The test then marks it edited and
    // saves it, so "outside" is written back without another question.
    QTest::newRow("reload") << QByteArray("primaryAction") << QByteArray("outside") << false << 0 << QByteArray("outside");
    QTest::newRow("keep my version") << QByteArray("secondaryAction") << QByteArray("mine") << true << 0 << QByteArray("mine");
    // A key typed into the document as the question appears keeps the edits.
    QTest::newRow("Return") << QByteArray("return") << QByteArray("mine") << true << 0 << QByteArray("mine");
    QTest::newRow("space") << QByteArray("space") << QByteArray("mine") << true << 0 << QByteArray("mine");
    // Undecided: the save asks (and is refused by closing that question too).
    QTest::newRow("closed") << QByteArray() << QByteArray("mine") << true << 1 << QByteArray("outside");
}

void tst_DiskChanges::modifiedAsks()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, text);
    QFETCH(bool, modified);
    QFETCH(int, questionsForSave);
    QFETCH(QByteArray, onDiskAfterSave);

    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    // The edit has to come before the outside change. An unmodified document would simply reload,
    // and no question would appear.
    part.edit("mine");
    QSignalSpy changed(&part, &ReadOnlyPart::fileChangedOnDisk);
    Questions questions(answer);
    QVERIFY(changeOutside(m_path, "outside", true));
    WAIT_FOR(questions.count() == 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(questions.titles.first(), QStringLiteral("File Changed on Disk"));
    QCOMPARE(questions.texts.first(), QStringLiteral("The file \"modifiedAsks.txt\" has been changed on disk by another program.\n"
                                                     "Do you want to reload it and lose your changes, or keep your version?"));
    QCOMPARE(questions.buttons.first(), (QStringList{QStringLiteral("Reload"), QStringLiteral("Keep my version")}));
    // The question is counted as soon as its dialog is shown, before it has been answered and
    // acted on, so the resulting text has to be waited for.
    WAIT_FOR(part.text == text);
    QCOMPARE(part.isModified(), modified);

    // Sets the same text again to mark the document modified. Without this the "reload" row would
    // have no edits to save. The result of save() is not checked here because it differs by row;
    // the file and the modified state show it.
    part.edit(part.text);
    part.save();
    QCOMPARE(questions.count(), 1 + questionsForSave);
    QCOMPARE(readFile(m_path), onDiskAfterSave);
    QCOMPARE(part.isModified(), questionsForSave != 0);
    // The part's own save also touches the file. The wait shows that this raises no further
    // question.
    QTest::qWait(quietMs);
    QCOMPARE(questions.count(), 1 + questionsForSave);
}

void tst_DiskChanges::deletedFile_data()
{
    QTest::addColumn<bool>("editor");
    QTest::addColumn<QByteArray>("answer");
    // Whether the document still has a URL at the end; an empty one means that the part was
    // closed.
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QStringList>("titles");

    const QString deleted = QStringLiteral("File Deleted on Disk");
    QTest::newRow("save") << true << QByteArray("primaryAction") << true << QByteArray("mine") << QStringList{deleted};
    // Closing still asks before the edits go (and Discard lets them go).
    QTest::newRow("close") << true << QByteArray("secondaryAction") << false << QByteArray("<missing>")
                           << QStringList{deleted, QStringLiteral("Close Document")};
    // A viewer keeps what it shows and asks nothing.
    QTest::newRow("viewer") << false << QByteArray() << true << QByteArray("<missing>") << QStringList();
}

void tst_DiskChanges::deletedFile()
{
    QFETCH(bool, editor);
    QFETCH(QByteArray, answer);
    QFETCH(bool, open);
    QFETCH(QByteArray, onDisk);
    QFETCH(QStringList, titles);

    TestViewer viewer;
    TestEditor edit;
    ReadOnlyPart *part = editor ? static_cast<ReadOnlyPart *>(&edit) : &viewer;
    QVERIFY(part->openUrl(QUrl::fromLocalFile(m_path)));
    // In the viewer row this editor has no file open and isn't the part being tested, so the edit
    // has no bearing on the result.
    edit.edit("mine");
    QSignalSpy deleted(part, &ReadOnlyPart::fileDeletedOnDisk);
    Questions questions(answer);
    QVERIFY(QFile::remove(m_path));
    WAIT_FOR(deleted.count() == 1);
    if (editor) {
        WAIT_FOR(questions.count() >= 1);
        QCOMPARE(questions.titles.first(), QStringLiteral("File Deleted on Disk"));
        QCOMPARE(questions.texts.first(), QStringLiteral("The file \"deletedFile.txt\" has been deleted on disk by another program.\n"
                                                         "Do you want to save your version again or close the document?"));
        QCOMPARE(questions.buttons.first(), (QStringList{QStringLiteral("&Save"), QStringLiteral("Close")}));
    }
    // Gives the follow-up dialog time to appear. In the "close" row the driver answers twice with
    // "secondaryAction": first Close, then Discard in the "Close Document" question. That is why
    // the full list of titles is compared only after the wait.
    QTest::qWait(quietMs);
    QCOMPARE(questions.titles, titles);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(part->url().isEmpty(), !open);
    QCOMPARE(readFile(m_path), onDisk);
    if (!editor)
        QCOMPARE(viewer.contents, QByteArray("original"));
}

void tst_DiskChanges::saveAsksBeforeOverwriting_data()
{
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("onDisk");

    const QString changedText = QStringLiteral("The file \"saveAsksBeforeOverwriting.txt\" has been changed on disk since it "
                                               "was opened or last saved.\nDo you want to overwrite it with your version?");
    const QString deletedText = QStringLiteral("The file \"saveAsksBeforeOverwriting.txt\" has been deleted on disk since it "
                                               "was opened or last saved.\nDo you want to save it again?");
    QTest::newRow("changed, overwrite") << false << QByteArray("primaryAction") << true << changedText << QByteArray("mine");
    QTest::newRow("changed, cancel") << false << QByteArray("secondaryAction") << false << changedText << QByteArray("outside");
    QTest::newRow("deleted, save") << true << QByteArray("primaryAction") << true << deletedText << QByteArray("mine");
    QTest::newRow("deleted, cancel") << true << QByteArray("secondaryAction") << false << deletedText << QByteArray("<missing>");
}

void tst_DiskChanges::saveAsksBeforeOverwriting()
{
    QFETCH(bool, remove);
    QFETCH(QByteArray, answer);
    QFETCH(bool, saved);
    QFETCH(QString, text);
    QFETCH(QByteArray, onDisk);

    TestEditor part;
    // With the reaction off, the change itself raises no question, so the one counted later can
    // only come from save().
    part.setDiskChangeReactionEnabled(false);
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("mine");
    // Both signals have the same signature, so one spy can watch whichever of them the row
    // expects.
    QSignalSpy changed(&part, remove ? &ReadOnlyPart::fileDeletedOnDisk : &ReadOnlyPart::fileChangedOnDisk);
    QSignalSpy canceled(&part, &ReadOnlyPart::canceled);
    Questions questions(answer);
    QVERIFY(remove ? QFile::remove(m_path) : changeOutside(m_path, "outside", false));
    // Without the reaction the part only tells.
    WAIT_FOR(changed.count() == 1);
    QTest::qWait(quietMs);
    QCOMPARE(questions.count(), 0);

    // Refusing the question makes save() return false, emits canceled once and leaves the document
    // modified. Accepting it does the reverse: the file gets "mine", and the document is
    // unmodified.
    QCOMPARE(part.save(), saved);
    QCOMPARE(questions.count(), 1);
    QCOMPARE(questions.texts.first(), text);
    QCOMPARE(readFile(m_path), onDisk);
    QCOMPARE(part.isModified(), !saved);
    QCOMPARE(canceled.count(), saved ? 0 : 1);
    QCOMPARE(part.waitSaveComplete(), saved);
    QTest::qWait(quietMs);
    // Still 1 after the save. The part's own write must not be reported as another change from
    // outside.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(questions.count(), 1);
}

void tst_DiskChanges::ownSavesAskNothing_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("written in place") << false;
    QTest::newRow("replaced") << true;
}

void tst_DiskChanges::ownSavesAskNothing()
{
    QFETCH(bool, replacing);
    ReplacingEditor replacer;
    TestEditor writer;
    // Binding to the base class lets both ways of saving run through the same steps. Only the
    // chosen editor opens the file.
    TestEditor &part = replacing ? replacer : writer;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    QSignalSpy changed(&part, &ReadOnlyPart::fileChangedOnDisk);
    QSignalSpy deleted(&part, &ReadOnlyPart::fileDeletedOnDisk);
    Questions questions("cancel");

    for (const QByteArray &text : {QByteArray("one"), QByteArray("two, longer"), QByteArray("three")}) {
        part.edit(text);
        QVERIFY(part.save());
        // The pause of 100 ms lets notifications from the first save arrive before the next edit.
        // The second save of a round is followed by the next round without a pause, so both spaced
        // and back-to-back saves are covered, six in all: "one", "one!", and so on up to "three!".
        QTest::qWait(quietMs / 3);
        part.edit(text + "!");
        QVERIFY(part.save());
    }
    // The watch follows the document to its new file.
    const QString other = m_dir.filePath(QStringLiteral("ownSavesAskNothing-copy.txt"));
    QVERIFY(part.saveAs(QUrl::fromLocalFile(other)));
    QTest::qWait(quietMs);
    QCOMPARE(questions.count(), 0);
    QCOMPARE(changed.count() + deleted.count(), 0);
    QCOMPARE(readFile(m_path), QByteArray("three!"));

    // The old path is changed first. Once the text from the new path has arrived, a count of
    // exactly 1 shows that the old file is no longer watched.
    QVERIFY(changeOutside(m_path, "old name changed", false));
    QVERIFY(changeOutside(other, "new name changed", false));
    WAIT_FOR(part.text == "new name changed");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(questions.count(), 0);
    // Both rows save to this same name, so it has to be gone before the next row starts.
    QVERIFY(QFile::remove(other));
}

// Two documents on one file (and on its folder): each sees the change, and
// closing one leaves the other watching.
void tst_DiskChanges::samePathTwice()
{
    TestViewer first;
    // On the heap because it is destroyed halfway through, while the other two documents stay
    // alive.
    auto *second = new TestViewer;
    TestViewer sibling;
    const QString siblingPath = m_dir.filePath(QStringLiteral("samePathTwice-sibling.txt"));
    QVERIFY(!writeFile(siblingPath, "sibling").isEmpty());
    QVERIFY(first.openUrl(QUrl::fromLocalFile(m_path)));
    QVERIFY(second->openUrl(QUrl::fromLocalFile(m_path)));
    QVERIFY(sibling.openUrl(QUrl::fromLocalFile(siblingPath)));

    QVERIFY(changeOutside(m_path, "both see it", false));
    WAIT_FOR(first.contents == "both see it" && second->contents == "both see it");
    // A count of 1 means that the sibling was opened once and never reloaded: a change to one file
    // must not spread to others in the same folder.
    QCOMPARE(sibling.openCount, 1);

    delete second;
    // Now no document has m_path open, yet the sibling in the same folder must still notice its
    // own file being replaced. Opening m_path again afterwards must start a working watch for it.
    QVERIFY(first.closeUrl());
    QVERIFY(changeOutside(siblingPath, "sibling changed", true));
    WAIT_FOR(sibling.contents == "sibling changed");
    QVERIFY(first.openUrl(QUrl::fromLocalFile(m_path)));
    QVERIFY(changeOutside(m_path, "after closing", true));
    WAIT_FOR(first.contents == "after closing");
    QVERIFY(QFile::remove(siblingPath));
}

void tst_DiskChanges::questionsInGerman()
{
    if (!qgetenv("LANGUAGE").startsWith("de"))
        QSKIP("runs under LANGUAGE=de");
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("mine");
    // The same button name answers two different questions: "keep my version" when the change is
    // noticed, and "cancel" when the save asks.
    Questions questions("secondaryAction");
    QVERIFY(changeOutside(m_path, "outside", false));
    WAIT_FOR(questions.count() == 1);
    // Keeping one's version covers only the change that was asked about. A newer change has to be
    // asked about again, and since save() follows with no wait in between, it has to find the
    // difference itself.
    QVERIFY(changeOutside(m_path, "outside again", false));
    QCOMPARE(part.save(), false);
    // Both questions have the same title, so their buttons are what tells them apart below.
    QCOMPARE(questions.titles, (QStringList{QStringLiteral("Datei auf der Festplatte geändert"),
                                            QStringLiteral("Datei auf der Festplatte geändert")}));
    QCOMPARE(questions.texts.first(), QStringLiteral("Die Datei „questionsInGerman.txt“ wurde von einem anderen Programm auf "
                                                     "der Festplatte geändert.\nMöchten Sie sie neu laden und Ihre Änderungen "
                                                     "verlieren oder Ihre Fassung behalten?"));
    QCOMPARE(questions.buttons.first(), (QStringList{QStringLiteral("Neu laden"), QStringLiteral("Meine Fassung behalten")}));
    QCOMPARE(questions.buttons.last(), (QStringList{QStringLiteral("Überschreiben"), QStringLiteral("&Abbrechen")}));
}

// While the user types, the question about a change on disk waits: it comes
// once the typing pauses, not in the middle of a word.
void tst_DiskChanges::questionWaitsForTypingPause()
{
    TestEditor part;
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("m");
    Questions questions("secondaryAction");
    QVERIFY(changeOutside(m_path, "outside", true));
    QByteArray typed = "m";
    QTimer typing;
    connect(&typing, &QTimer::timeout, &part, [&] {
        typed += 'x';
        part.edit(typed);
    });
    // An edit every 100 ms for 2.5 seconds makes about 25 keystrokes. The test holds only while
    // the pause that the part waits for is longer than the gap between two of them.
    typing.start(100);
    QTest::qWait(2500);
    typing.stop();
    // Checked straight after the typing stops, before the pause can have passed. The question must
    // not have come up before this point.
    QCOMPARE(questions.count(), 0);
    WAIT_FOR(questions.count() == 1);
    QCOMPARE(questions.titles.first(), QStringLiteral("File Changed on Disk"));
    QCOMPARE(part.text, typed);
    QVERIFY(part.isModified());
}

void tst_DiskChanges::partDeletedWhileAsking_data()
{
    QTest::addColumn<bool>("atSave");
    QTest::newRow("change on disk") << false;
    QTest::newRow("overwrite at save") << true;
}

// A question runs a modal loop, in which the part may be destroyed.
void tst_DiskChanges::partDeletedWhileAsking()
{
    QFETCH(bool, atSave);
    class DeletingDelegate : public DocumentUiDelegate
    {
    public:
        // Becomes null by itself when the part is destroyed. The test uses this to see that the
        // part is gone, and a second delete through it would do nothing.
        QPointer<ReadOnlyPart> victim;
        int asked = 0;
        OutsideChange askOutsideChange(ReadOnlyPart *, const QString &) override
        {
            ++asked;
            // Destroys the part while one of its own calls is waiting for this answer. The caller
            // has to notice that before it touches any member.
            delete victim.data();
            // An answer that asks for work, so a part that carried on after being destroyed would
            // try to reload. In the save case, true would likewise ask for a write.
            return OutsideChange::Reload;
        }
        bool askOverwrite(ReadOnlyPart *, const QString &, bool) override
        {
            ++asked;
            delete victim.data();
            return true;
        }
    };
    DeletingDelegate delegate;
    // Allocated with new because the delegate deletes it; a part on the stack would be destroyed
    // twice.
    auto *part = new TestEditor;
    delegate.victim = part;
    part->setUiDelegate(&delegate);
    if (atSave)
        part->setDiskChangeReactionEnabled(false);
    QVERIFY(part->openUrl(QUrl::fromLocalFile(m_path)));
    part->edit("mine");
    QVERIFY(changeOutside(m_path, "outside", true));
    if (atSave) {
        QTest::qWait(quietMs);
        // False although the delegate agreed to overwrite: the document no longer exists, so
        // nothing may be written, and the file keeps "outside".
        QVERIFY(!part->save());
    }
    WAIT_FOR(delegate.asked == 1);
    QVERIFY(!delegate.victim);
    QCOMPARE(readFile(m_path), QByteArray("outside"));
}

void tst_DiskChanges::delegateAnswers_data()
{
    // The enum travels through the data table as an int and is cast back in the test, so it needs
    // no registration as a meta type.
    QTest::addColumn<int>("change");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QByteArray>("onDisk");

    QTest::newRow("keep mine") << int(DocumentUiDelegate::OutsideChange::KeepMine)
                               << QStringList{QStringLiteral("change delegateAnswers.txt")} << QByteArray("mine");
    QTest::newRow("undecided, overwrite refused")
        << int(DocumentUiDelegate::OutsideChange::Undecided)
        << QStringList{QStringLiteral("change delegateAnswers.txt"), QStringLiteral("overwrite delegateAnswers.txt")}
        << QByteArray("outside");
    QTest::newRow("reload") << int(DocumentUiDelegate::OutsideChange::Reload)
                            << QStringList{QStringLiteral("change delegateAnswers.txt")} << QByteArray("outside");
}

// The part's delegate answers instead of a dialog. A reload that drops the
// edits leaves them in the recovery folder until the next save.
void tst_DiskChanges::delegateAnswers()
{
    QFETCH(int, change);
    QFETCH(QStringList, asked);
    QFETCH(QByteArray, onDisk);

    AnsweringDelegate delegate;
    delegate.change = DocumentUiDelegate::OutsideChange(change);
    // Here only to count dialogs. With a delegate set on the part, none should ever appear.
    Questions dialogs("cancel");
    TestEditor part;
    part.setUiDelegate(&delegate);
    QCOMPARE(DocumentUiDelegate::of(&part), &delegate);
    QVERIFY(part.openUrl(QUrl::fromLocalFile(m_path)));
    part.edit("mine");
    QVERIFY(changeOutside(m_path, "outside", true));
    WAIT_FOR(!delegate.asked.isEmpty());
    const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/recovery");
    // Read right after the question. Only a reload is expected to have put a copy here by now,
    // because it is what drops the edits.
    const QStringList kept = QDir(folder).entryList({QStringLiteral("*.data")}, QDir::Files);
    if (delegate.change == DocumentUiDelegate::OutsideChange::Reload) {
        WAIT_FOR(part.text == "outside");
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(QDir(folder).filePath(kept.first())), QByteArray("mine"));
        // Marks the reloaded document modified, so that the save below has something to write and
        // clears the kept copy.
        part.edit("outside");
    } else {
        QCOMPARE(kept, QStringList());
    }
    part.save();
    QCOMPARE(delegate.asked, asked);
    QCOMPARE(readFile(m_path), onDisk);
    QCOMPARE(dialogs.count(), 0);
    // "outside" on disk can mean two things. After a reload it is what the part itself saved, but
    // in the undecided row the overwrite was refused, and the part must remember that the save was
    // declined.
    if (onDisk == "outside" && delegate.change != DocumentUiDelegate::OutsideChange::Reload)
        QVERIFY(part.isSaveDeclined());
    else
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

QTEST_MAIN(tst_DiskChanges)
#include "tst_diskchanges.moc"
