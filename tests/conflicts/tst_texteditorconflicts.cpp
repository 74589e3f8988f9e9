/*
 * Types, pastes, undoes and replaces text in the sample editor part and compares the recovery copy
 * on disk with the bytes expected. initTestCase() runs first and shortens the save delay before
 * the first part exists. The tests after it each write their own file in m_dir but look into one
 * shared recovery folder and count the copies there, so each has to leave that folder without
 * copies. Copies are written some time after an edit, so the checks poll for them.
 */
#include "../parts/sampleparts.h"
#include "conflicttest.h"

#include <Lintra/navigationextension.h>
#include <Lintra/readwritepart.h>

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextCursor>
#include <QtWidgets/QPlainTextEdit>

using Lintra::ReadWritePart;

// The sample text editor with an outside change and recovery copies: what a
// user of lintra-shell meets.
class tst_TextEditorConflicts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void reloadAfterRecoveryCopy();
    void menuEditsReachCopy();
    void recoveryCopyBytes_data();
    void recoveryCopyBytes();

private:
    QTemporaryDir m_dir;
};

void tst_TextEditorConflicts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QVERIFY(QDir().mkpath(config));
    QVERIFY(writeContents(config + QStringLiteral("/lintrarc"), "[Recovery]\nSaveDelay=0.1\n"));
}

// A recovery copy is no save: choosing Reload afterwards drops the edits
// without a further question. The edits as they were stay in the recovery
// folder until the next save.
void tst_TextEditorConflicts::reloadAfterRecoveryCopy()
{
    const QString path = m_dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeContents(path, "original\n"));
    std::unique_ptr<ReadWritePart> part(createSamplePart<ReadWritePart>(QStringLiteral("texteditor")));
    QVERIFY(part);
    auto *editor = qobject_cast<QPlainTextEdit *>(part->widget());
    QVERIFY(editor);
    QVERIFY(part->openUrl(QUrl::fromLocalFile(path)));
    QTest::keyClicks(editor, "typed ");
    QVERIFY(part->isModified());
    const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/recovery");
    QTRY_COMPARE_WITH_TIMEOUT(QDir(folder).entryList({QStringLiteral("*.data")}, QDir::Files).size(), 1, 10000);
    QTest::keyClicks(editor, "more ");

    // Set up before the outside change so that it is in place for the question; the titles it
    // gathers must then come to exactly one.
    Questions questions("primaryAction");
    QVERIFY(changeOutside(path, "from elsewhere\n", true));
    QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), QStringLiteral("from elsewhere\n"), 10000);
    QCOMPARE(questions.titles, QStringList{QStringLiteral("File Changed on Disk")});
    QVERIFY(!part->isModified());
    const QStringList kept = QDir(folder).entryList({QStringLiteral("*.data")}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QFile copy(QDir(folder).filePath(kept.first()));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("typed more original\n"));
    // The document is unmodified here, yet the save must clear the folder, whatever suffix the
    // files in it have.
    QVERIFY(part->save());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList());
}

// Edits made from a menu, not by key presses: the paste of Edit > Paste
// (the navigation extension's paste()), an undo, a replace. Each reaches the
// recovery copy.
void tst_TextEditorConflicts::menuEditsReachCopy()
{
    const QString path = m_dir.filePath(QStringLiteral("menu.txt"));
    QVERIFY(writeContents(path, "original\n"));
    std::unique_ptr<ReadWritePart> part(createSamplePart<ReadWritePart>(QStringLiteral("texteditor")));
    QVERIFY(part);
    auto *editor = qobject_cast<QPlainTextEdit *>(part->widget());
    QVERIFY(editor);
    QVERIFY(part->openUrl(QUrl::fromLocalFile(path)));
    QTest::keyClicks(editor, "typed ");
    const QString folder = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/recovery");
    // Gives an empty array when there is not exactly one copy, since a file without a name does
    // not open, so the polling checks simply try again.
    const auto copy = [&folder] {
        const QStringList data = QDir(folder).entryList({QStringLiteral("*.data")}, QDir::Files);
        QFile file(data.size() == 1 ? QDir(folder).filePath(data.first()) : QString());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(copy(), QByteArray("typed original\n"), 10000);

    QGuiApplication::clipboard()->setText(QStringLiteral("pasted "));
    auto *navigation = Lintra::NavigationExtension::childObject(part.get());
    QVERIFY(navigation);
    // Called by name through the meta-object, which returns false if the extension has no such
    // invokable method. The cursor still stands after "typed ", so the text lands before
    // "original".
    QVERIFY(QMetaObject::invokeMethod(navigation, "paste"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("typed pasted original\n"));
    QTRY_COMPARE_WITH_TIMEOUT(copy(), QByteArray("typed pasted original\n"), 10000);

    editor->undo();
    QCOMPARE(editor->toPlainText(), QStringLiteral("typed original\n"));
    QTRY_COMPARE_WITH_TIMEOUT(copy(), QByteArray("typed original\n"), 10000);

    // A separate cursor edits the document directly, past the widget's key handling; inserting
    // over the selection removes the old text.
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    all.insertText(QStringLiteral("replaced\n"));
    QTRY_COMPARE_WITH_TIMEOUT(copy(), QByteArray("replaced\n"), 10000);
    // The edits were never saved to menu.txt. The next test counts copies in the same folder, so
    // this one's must go now.
    part->closeUrl(false);
}

// contents is the file before the edit, typed goes in at its end, and copy is the whole recovery
// copy expected.
void tst_TextEditorConflicts::recoveryCopyBytes_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("copy");

    QTest::newRow("LF") << QByteArray("one\ntwo\n") << QStringLiteral("x") << QByteArray("one\ntwo\nx");
    QTest::newRow("CRLF") << QByteArray("one\r\ntwo\r\n") << QStringLiteral("x") << QByteArray("one\r\ntwo\r\nx");
    // QTextDocument::toPlainText() turns separators into line feeds and no-break spaces into
    // spaces, so a copy made from that text alone would fail here. The literals are split because
    // a hex escape would swallow a following e or f.
    QTest::newRow("mixed ends, separators, no-break space")
        << QByteArray("a\r\nb\nc\rd\xe2\x80\xa8" "e\xe2\x80\xa9" "f\xc2\xa0g\n\n") << QStringLiteral("x")
        << QByteArray("a\r\nb\nc\rd\xe2\x80\xa8" "e\xe2\x80\xa9" "f\xc2\xa0g\n\nx");
    // The lengths are given because the text holds zero bytes, at which a plain C string would
    // end: a two-byte mark and four two-byte characters make 10, the typed x makes 12.
    QTest::newRow("UTF-16LE") << QByteArray("\xff\xfeo\0n\0\r\0\n\0", 10) << QStringLiteral("x")
                              << QByteArray("\xff\xfeo\0n\0\r\0\n\0x\0", 12);
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf" "caf\xc3\xa9") << QStringLiteral("x")
                                    << QByteArray("\xef\xbb\xbf" "caf\xc3\xa9x");
    QTest::newRow("Latin-1") << QByteArray("caf\xe9\n") << QStringLiteral("x") << QByteArray("caf\xe9\nx");
    // Latin-1 has no euro sign, so the whole copy changes to UTF-8: the accented e grows to two
    // bytes and the euro sign takes three, 9 bytes against the file's 5.
    QTest::newRow("Latin-1 that cannot hold the edit")
        << QByteArray("caf\xe9\n") << QStringLiteral("\u20ac") << QByteArray("caf\xc3\xa9\n\xe2\x82\xac");
}

// A recovery copy holds the document as a save would write it: the
// encoding and every line end as they were.
void tst_TextEditorConflicts::recoveryCopyBytes()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, typed);
    QFETCH(QByteArray, copy);
    const QString path = m_dir.filePath(QStringLiteral("bytes.txt"));
    QVERIFY(writeContents(path, contents));
    std::unique_ptr<ReadWritePart> part(createSamplePart<ReadWritePart>(QStringLiteral("texteditor")));
    QVERIFY(part);
    auto *editor = qobject_cast<QPlainTextEdit *>(part->widget());
    QVERIFY(editor);
    QVERIFY(part->openUrl(QUrl::fromLocalFile(path)));
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    // The text goes in the event itself, as the euro sign has no key in QTest's ASCII mapping.
    QTest::sendKeyEvent(QTest::Press, editor, Qt::Key_unknown, typed, Qt::NoModifier);
    QCOMPARE(editor->toPlainText().right(typed.size()), typed);
    QVERIFY(part->isModified());

    const QDir folder(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/lintra/recovery"));
    QTRY_COMPARE_WITH_TIMEOUT(folder.entryList({QStringLiteral("*.data")}, QDir::Files).size(), 1, 10000);
    QFile file(folder.filePath(folder.entryList({QStringLiteral("*.data")}, QDir::Files).first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), copy);
    QCOMPARE(QFile(path).size(), qint64(contents.size()));
    // Destroying the part without a save must remove its copy too, or the next row would count
    // two.
    part.reset();
    QCOMPARE(folder.entryList(QDir::Files), QStringList());
}

QTEST_MAIN(tst_TextEditorConflicts)
#include "tst_texteditorconflicts.moc"
