/*
 * Drives the text editor part through its actions, key events and dialogs, and checks the editor's
 * state as well as the bytes on disk. Each data row gets a new temporary folder and a new part
 * from init(); the usual path is writeFile(), open(), typeAt() or key clicks, save(), and
 * readFile() to compare. Modal dialogs block the call that opens them, so a ModalDriver is set up
 * beforehand to answer from inside. Line numbers, find options and font size outlive a part, so
 * the tests that change them set them back or start from a reset.
 */
#include "modaldriver.h"
#include "nginxfixture.h"
#include "sampleparts.h"
#include "savefaults.h"
#include "../documents/memoryhandler.h"

#include <Lintra/navigationextension.h>
#include <Lintra/readwritepart.h>
#include <Lintra/statusbarextension.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/protocolinfo.h>
#include <LintraHost/job.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextBlock>
#include <QtGui/QWheelEvent>
#include <QtGui/QFontMetrics>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStatusBar>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

using Lintra::ReadWritePart;

class TextEditorPartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void editingFollowsUndoAndModified();
    void saveKeepsFormat_data();
    void saveKeepsFormat();
    void saveWritesEdits();
    void editKeepsOtherBytes_data();
    void editKeepsOtherBytes();
    void unrepresentableTextAsksFirst_data();
    void unrepresentableTextAsksFirst();
    void remoteDocumentIsReadOnlyWhileLoading();
    void failedLoadLeavesNothingToSave_data();
    void failedLoadLeavesNothingToSave();
    void readWriteModeIsKeptAcrossLoads();
    void longWordsWrapAnywhere_data();
    void longWordsWrapAnywhere();
    void saveKeepsPermissions();
    void saveThroughSymlinkReplacesTarget();
    void readOnlyFileIsMarkedAndNotSaved();
    void fullDiskLeavesOldFile();
    void saveFaults_data();
    void saveFaults();
    void remoteSaveOnFullDiskUploadsNothing();
    void streams();
    void saveAfterPathWentStale_data();
    void saveAfterPathWentStale();
    void findWrapsAround_data();
    void findWrapsAround();
    void replaceAllIsOneStep();
    void goToLine();
    void dialogsHaveRoomForTheirTitles_data();
    void dialogsHaveRoomForTheirTitles();
    void statusBarShowsCursor();
    void navigationActionsFollowSelectionAndClipboard();
    void viewActions();
    void lineNumbersAreRemembered();
    void findOptionsAndMarkedMatches_data();
    void findOptionsAndMarkedMatches();
    void cursorLineIsMarked();
    void zoomByWheelAndKeys();
    void newLineKeepsIndentation_data();
    void newLineKeepsIndentation();

private:
    QString writeFile(const QString &name, const QByteArray &data);
    QByteArray readFile(const QString &path);
    bool open(const QString &path);
    // Types at a line and column: '\n' is Return, '\r' Shift+Return, '\b' Backspace.
    void typeAt(int line, int column, const QString &text);
    // Looked up anew on each call, so it follows m_part when a test replaces the part. A pointer
    // kept from an earlier call dangles once that part is deleted.
    QPlainTextEdit *editor() const { return qobject_cast<QPlainTextEdit *>(m_part->widget()); }

    QTemporaryDir *m_dir = nullptr;
    ReadWritePart *m_part = nullptr;
};

void TextEditorPartTest::initTestCase()
{
    isolateUserFolders();
}

void TextEditorPartTest::init()
{
    // A new folder for each row lets tests compare its full listing to find files left behind by a
    // save.
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_part = createSamplePart<ReadWritePart>(QStringLiteral("texteditor"));
    QVERIFY(m_part);
    QVERIFY(editor());
}

void TextEditorPartTest::cleanup()
{
    // The part goes first, while the folder of its open document still exists.
    delete m_part;
    m_part = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

QString TextEditorPartTest::writeFile(const QString &name, const QByteArray &data)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // QVERIFY returns without a value and cannot be used in a function that returns a path, so a
    // failure here ends the program.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray TextEditorPartTest::readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be read from comparing equal to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Tests look at the editor straight after this call, so they rely on a local file being loaded by
// the time it returns.
bool TextEditorPartTest::open(const QString &path)
{
    return m_part->openUrl(QUrl::fromLocalFile(path));
}

void TextEditorPartTest::typeAt(int line, int column, const QString &text)
{
    // Lines and columns count from 0. Moving right does not stop at the line's end but goes on
    // into the next line, so a column too large lands further down.
    QTextCursor cursor(editor()->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    editor()->setTextCursor(cursor);
    // Characters are sent as text with an unknown key, so that ones like the euro sign, which have
    // no plain key code for the test, arrive as well. With an empty text only the cursor moves, as
    // cursorLineIsMarked() uses it.
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            QTest::keyClick(editor(), Qt::Key_Return);
        else if (c == QLatin1Char('\r'))
            QTest::keyClick(editor(), Qt::Key_Return, Qt::ShiftModifier);
        else if (c == QLatin1Char('\b'))
            QTest::keyClick(editor(), Qt::Key_Backspace);
        else
            QTest::sendKeyEvent(QTest::Click, editor(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void TextEditorPartTest::editingFollowsUndoAndModified()
{
    QVERIFY(open(writeFile(QStringLiteral("a.txt"), "hello\n")));
    QCOMPARE(editor()->toPlainText(), QStringLiteral("hello\n"));
    QVERIFY(!m_part->isModified());
    QAction *undo = m_part->actionCollection()->action(QStringLiteral("edit_undo"));
    QAction *redo = m_part->actionCollection()->action(QStringLiteral("edit_redo"));
    QVERIFY(undo && redo);
    QVERIFY(!undo->isEnabled());

    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), "world");
    QCOMPARE(editor()->toPlainText(), QStringLiteral("hello\nworld"));
    QVERIFY(m_part->isModified());
    QVERIFY(undo->isEnabled());

    // The five letters typed in a row form one undo step, so a single undo brings back the loaded
    // text.
    undo->trigger();
    QCOMPARE(editor()->toPlainText(), QStringLiteral("hello\n"));
    QVERIFY2(!m_part->isModified(), "undoing back to the saved text clears modified");
    QVERIFY(redo->isEnabled());
    redo->trigger();
    QVERIFY(m_part->isModified());

    // Opening another document starts clean, whatever the last one was.
    QVERIFY(m_part->closeUrl(false));
    QVERIFY(open(writeFile(QStringLiteral("b.txt"), "other")));
    QVERIFY(!m_part->isModified());
    // The undo history must not reach back into the document before.
    QVERIFY(!undo->isEnabled());
}

void TextEditorPartTest::saveKeepsFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The literal is split because a hex escape takes in all hex digits that follow: written
    // together, the "e" would become part of \x9F.
    QTest::newRow("utf-8") << QByteArray("gr\xC3\xBC\xC3\x9F"
                                         "e\nzwei\n");
    QTest::newRow("crlf") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFmarked\n");
    // The second mark is text (U+FEFF), not the file's mark again.
    QTest::newRow("two UTF-8 byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFhello\n");
    // The length is given because the text holds zero bytes, at the first of which the constructor
    // would otherwise stop.
    QTest::newRow("two UTF-16LE byte-order marks") << QByteArray("\xFF\xFE\xFF\xFEh\0i\0\n\0", 10);
    QTest::newRow("two UTF-16BE byte-order marks") << QByteArray("\xFE\xFF\xFE\xFF\0h\0i\0\n", 10);
    // 0xE9 followed by a space is not valid UTF-8, so these bytes survive only if the part falls
    // back to a single-byte encoding and saves in it again.
    QTest::newRow("latin-1") << QByteArray("caf\xE9 cr\xE8me\n");
    QTest::newRow("no final newline") << QByteArray("last line");
    QTest::newRow("empty") << QByteArray();
    // One line end of another kind in a long LF text, in each place a
    // search through the text may look at last.
    const QByteArray lines = QByteArray("a line of text\n").repeated(40);
    // QPlainTextEdit's plain text gives U+2029, U+FDD0 and U+FDD1 back as ordinary line ends, so a
    // save built on that text alone would lose them.
    const std::pair<const char *, QByteArray> others[] = {{"CR", "\r"},
                                                          {"paragraph separator", "\xE2\x80\xA9"},
                                                          {"U+FDD0", "\xEF\xB7\x90"},
                                                          {"U+FDD1", "\xEF\xB7\x91"}};
    for (const auto &[name, other] : others) {
        // The 40 lines of 15 bytes make 600. At 0 the odd character comes first, at 599 it stands
        // before the last LF, where a CR forms a CRLF, and at 600 it follows the last line end.
        for (int at : {0, 17, 301, 590, 598, 599, 600}) {
            QByteArray bytes = lines.left(600);
            bytes.insert(at, other);
            QTest::addRow("%s at %d of 600", name, at) << bytes;
        }
    }
}

void TextEditorPartTest::saveKeepsFormat()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeFile(QStringLiteral("round.txt"), bytes);
    QVERIFY(open(path));
    // Nothing was typed, so whatever differs afterwards was lost in loading or saving.
    QVERIFY(m_part->save());
    QCOMPARE(readFile(path), bytes);
}

void TextEditorPartTest::saveWritesEdits()
{
    const QString path = writeFile(QStringLiteral("edit.txt"), "one\r\ntwo\r\n");
    QVERIFY(open(path));
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), "three");
    // Created after the load, so the one completed counted below is the save's.
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QVERIFY(m_part->save());
    QCOMPARE(completed.count(), 1);
    QVERIFY(!m_part->isModified());
    QVERIFY(!editor()->document()->isModified());
    // The editor works with single line ends, but the file's CRLFs come back, and "three" gets no
    // line end that was not typed.
    QCOMPARE(readFile(path), QByteArray("one\r\ntwo\r\nthree"));
}

void TextEditorPartTest::editKeepsOtherBytes_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("undo");
    QTest::addColumn<QByteArray>("expected"); // empty: the original

    // All 256 values together are no valid UTF-8. As Latin-1 each byte is one character, and zero,
    // CR, LF and the no-break space are among them.
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));

    QTest::newRow("no-break space, edit undone")
        << QByteArray("a\xC2\xA0"
                      "b\nsecond\n")
        << 1 << 3 << QStringLiteral("xyz") << true << QByteArray();
    QTest::newRow("no-break space, edit kept") << QByteArray("a\xC2\xA0"
                                                             "b\nsecond\n")
                                               << 1 << 0 << QStringLiteral("x") << false
                                               << QByteArray("a\xC2\xA0"
                                                             "b\nxsecond\n");
    // Every line end in this file is a CR, so the one typed becomes a CR too, not the platform's
    // LF.
    QTest::newRow("lone CR, new line") << QByteArray("one\rtwo\rthree") << 1 << 1 << QStringLiteral("\n") << false
                                       << QByteArray("one\rt\rwo\rthree");
    QTest::newRow("CRLF, new line") << QByteArray("one\r\ntwo\r\n") << 0 << 3 << QStringLiteral("\nx") << false
                                    << QByteArray("one\r\nx\r\ntwo\r\n");
    // Shift+Return puts a line separator, not a new paragraph, into the editor; in the file it has
    // to be a CRLF like the others.
    QTest::newRow("CRLF, Shift+Return") << QByteArray("a\r\nb\r\n") << 0 << 1 << QStringLiteral("\r") << false
                                        << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("mixed, edit between") << QByteArray("lf\ncrlf\r\ncr\rlf\n") << 1 << 0 << QStringLiteral("X")
                                         << false << QByteArray("lf\nXcrlf\r\ncr\rlf\n");
    // The line "crlf" is split after "cr". Its second half keeps the CRLF it had, and the new end
    // between the halves is an LF.
    QTest::newRow("mixed, line split") << QByteArray("lf\ncrlf\r\nend\n") << 1 << 2 << QStringLiteral("\n") << false
                                       << QByteArray("lf\ncr\nlf\r\nend\n");
    QTest::newRow("mixed, lines joined") << QByteArray("a\nb\r\nc\rd\n") << 2 << 0 << QStringLiteral("\b") << false
                                         << QByteArray("a\nbc\rd\n");
    QTest::newRow("mixed, edit undone") << QByteArray("a\nb\r\nc\rd\n") << 1 << 1 << QStringLiteral("xy") << true
                                        << QByteArray();
    QTest::newRow("separator characters") << QByteArray("p\xE2\x80\xA9q\xE2\x80\xA8r\n") << 0 << 0
                                          << QStringLiteral("x") << true << QByteArray();
    QTest::newRow("UTF-16LE") << QByteArray("\xFF\xFE"
                                            "a\0\r\0\n\0b\0",
                                            10)
                              << 1 << 0 << QStringLiteral("\u00e9") << false
                              << QByteArray("\xFF\xFE"
                                            "a\0\r\0\n\0\xE9\0b\0",
                                            12);
    // The euro sign is U+20AC and is written high byte first, as 20 AC, between "a" and the line
    // end.
    QTest::newRow("UTF-16BE") << QByteArray("\xFE\xFF\0a\0\n", 6) << 0 << 1 << QStringLiteral("\u20ac") << false
                              << QByteArray("\xFE\xFF\0a\x20\xAC\0\n", 8);
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFx\n") << 0 << 1 << QStringLiteral("\u00fc") << false
                                    << QByteArray("\xEF\xBB\xBFx\xC3\xBC\n");
    QTest::newRow("Latin-1, every byte") << everyByte << 0 << 0 << QStringLiteral("x") << true << QByteArray();
    // The typed character exists in Latin-1 as E0, so the file keeps its encoding and the save
    // needs no question.
    QTest::newRow("Latin-1, edit kept") << QByteArray("caf\xE9\xA0!\n") << 0 << 0 << QStringLiteral("\u00e0")
                                        << false << QByteArray("\xE0"
                                                               "caf\xE9\xA0!\n");
}

void TextEditorPartTest::editKeepsOtherBytes()
{
    QFETCH(QByteArray, original);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(bool, undo);
    QFETCH(QByteArray, expected);
    if (expected.isEmpty())
        expected = original;

    const QString path = writeFile(QStringLiteral("bytes.txt"), original);
    QVERIFY(open(path));
    typeAt(line, column, typed);
    QVERIFY(m_part->isModified());
    // Typed text can make up several undo steps, so undo runs until the history is empty. Rows
    // that keep their edit skip the loop.
    while (undo && editor()->document()->isUndoAvailable())
        editor()->undo();
    // A change of the view does not count as an edit of the lines.
    m_part->actionCollection()->action(QStringLiteral("view_font_larger"))->trigger();
    QVERIFY(m_part->save());
    QCOMPARE(readFile(path), expected);
}

void TextEditorPartTest::unrepresentableTextAsksFirst_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("saved"); // empty: the user refuses

    // The mark declares UTF-8, yet FF can never occur in it. It is loaded as U+FFFD, which an
    // accepted save writes as EF BF BD, so the original byte is lost and the user is asked.
    const QByteArray invalidUtf8("\xEF\xBB\xBFok \xFF\n");
    // After the mark and "a" one byte is left over, half a character. It loads as U+FFFD and is
    // saved as FD FF, which makes the accepted file 8 bytes with the typed "x".
    const QByteArray oddUtf16("\xFF\xFE"
                              "a\0b",
                              5);
    const QByteArray latin1("caf\xE9\n");
    QTest::newRow("invalid UTF-8 after a BOM, refused") << invalidUtf8 << QStringLiteral("x") << QByteArray();
    QTest::newRow("invalid UTF-8 after a BOM, accepted") << invalidUtf8 << QStringLiteral("x")
                                                         << QByteArray("\xEF\xBB\xBFxok \xEF\xBF\xBD\n");
    QTest::newRow("odd-length UTF-16, refused") << oddUtf16 << QStringLiteral("x") << QByteArray();
    QTest::newRow("odd-length UTF-16, accepted") << oddUtf16 << QStringLiteral("x")
                                                 << QByteArray("\xFF\xFE"
                                                               "x\0a\0\xFD\xFF",
                                                               8);
    // Latin-1 has no euro sign. Accepting moves the whole file to UTF-8, so the old E9 also
    // changes, to C3 A9; that is why the answer is the user's.
    QTest::newRow("Latin-1 gets a euro sign, refused") << latin1 << QStringLiteral("\u20ac") << QByteArray();
    QTest::newRow("Latin-1 gets a euro sign, accepted") << latin1 << QStringLiteral("\u20ac")
                                                        << QByteArray("\xE2\x82\xAC"
                                                                      "caf\xC3\xA9\n");
}

void TextEditorPartTest::unrepresentableTextAsksFirst()
{
    QFETCH(QByteArray, original);
    QFETCH(QString, typed);
    QFETCH(QByteArray, saved);
    // The expected bytes double as the answer: rows without any are those where the user refuses.
    const bool accept = !saved.isEmpty();

    const QString path = writeFile(QStringLiteral("odd.txt"), original);
    QVERIFY(open(path));
    typeAt(0, 0, typed);
    QString question;
    // Set up before save(), which does not return until the question is answered.
    const std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QDialog>(
        [&](QDialog *box) {
            if (auto *text = box->findChild<QLabel *>(QStringLiteral("text")))
                question = text->text();
            ModalDriver::click(box, accept ? "primaryAction" : "secondaryAction");
        },
        true));
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    // The return value follows the answer: a refusal counts as a save that did not happen.
    QCOMPARE(m_part->save(), accept);
    QCOMPARE(driver->count(), 1);
    QVERIFY2(question.contains(QLatin1String("odd.txt")), qPrintable(question));
    if (!accept) {
        // After a refusal the file is untouched and the edit still counts as unsaved, so nothing
        // is lost either way.
        QCOMPARE(readFile(path), original);
        QVERIFY(m_part->isModified());
        QVERIFY(!canceled.isEmpty());
        // The user's own answer is no error to show.
        for (const QList<QVariant> &arguments : std::as_const(canceled))
            QCOMPARE(arguments.value(0).toString(), QString());
        return;
    }
    QCOMPARE(readFile(path), saved);
    // What the file holds now is what the editor shows: no second question.
    typeAt(0, 0, QStringLiteral("y"));
    QVERIFY(m_part->save());
    QCOMPARE(driver->count(), 1);
    // Opening the file again shows that the saved bytes decode to just the text the editor had,
    // the second edit included.
    const QString shown = editor()->toPlainText();
    QVERIFY(open(path));
    QCOMPARE(editor()->toPlainText(), shown);
}

void TextEditorPartTest::saveKeepsPermissions()
{
    const QString path = writeFile(QStringLiteral("private.txt"), "secret\n");
    // Group-readable and closed to others, a mode that differs from what a new file usually gets,
    // so a save that replaces the file has to carry it over.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(open(path));
    QTest::keyClicks(editor(), "x");
    QVERIFY(m_part->save());
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
    // The mask drops the file type from st_mode and keeps the permission, set-id and sticky bits.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(readFile(path), QByteArray("xsecret\n"));
}

void TextEditorPartTest::saveThroughSymlinkReplacesTarget()
{
    const QString target = writeFile(QStringLiteral("target.txt"), "target\n");
    const QString link = m_dir->filePath(QStringLiteral("link.txt"));
    QVERIFY(QFile::link(target, link));
    QVERIFY(open(link));
    QTest::keyClicks(editor(), "new ");
    QVERIFY(m_part->save());
    // A save that renames a new file over the opened path would put a plain file in the link's
    // place and leave the target with the old text.
    QVERIFY2(QFileInfo(link).isSymLink(), "the link stays a link");
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    QCOMPARE(readFile(target), QByteArray("new target\n"));
}

void TextEditorPartTest::readOnlyFileIsMarkedAndNotSaved()
{
    const QString path = writeFile(QStringLiteral("locked.txt"), "locked\n");
    // The folder stays writable, so replacing the file by a rename would succeed; the part has to
    // refuse because of the file's own mode.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    QVERIFY(open(path));
    HostWindow window;
    window.host(m_part);
    auto *marker = window.statusBar()->findChild<QLabel *>(QStringLiteral("readOnlyMarker"));
    QVERIFY(marker);
    QCOMPARE(marker->text(), QStringLiteral("Read-only"));
    // Typing is still accepted. The refusal comes only with save(), which keeps the edit and the
    // modified state.
    QTest::keyClicks(editor(), "change ");
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QVERIFY(!m_part->save());
    QVERIFY(completed.isEmpty());
    QVERIFY(!canceled.isEmpty());
    QVERIFY2(canceled.first().first().toString().contains(QLatin1String("read-only")),
             qPrintable(canceled.first().first().toString()));
    QVERIFY(m_part->isModified());
    QCOMPARE(readFile(path), QByteArray("locked\n"));
    // A refused save leaves no temporary file beside the document.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("locked.txt")});

    QVERIFY(m_part->closeUrl(false));
    QVERIFY(open(writeFile(QStringLiteral("open.txt"), "open\n")));
    // The marker belongs to the document, not to the part: it empties once a writable file is
    // open.
    QVERIFY(marker->text().isEmpty());
    // Takes the part's GUI out of the window, which is destroyed at the end of this function while
    // the part lives until cleanup().
    window.createGUI(nullptr);
}

void TextEditorPartTest::fullDiskLeavesOldFile()
{
    // A file-size limit makes the write fail the way a full disk does.
    const QString path = writeFile(QStringLiteral("big.txt"), "small old content\n");
    QVERIFY(open(path));
    editor()->selectAll();
    // 65536 bytes, sixteen times the limit set below, so the write is cut off partway.
    editor()->insertPlainText(QString(64 * 1024, QLatin1Char('x')));
    QVERIFY(m_part->isModified());

    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    // Declared outside the block, so that the limit is gone before the results are checked and
    // anything else is written.
    bool saved;
    {
        SaveFaults::FileSizeLimit limit(4096);
        QVERIFY(limit.isActive());
        saved = m_part->save();
    }

    QVERIFY(!saved);
    QVERIFY(!canceled.isEmpty());
    QVERIFY(!canceled.first().first().toString().isEmpty());
    QVERIFY(m_part->isModified());
    QCOMPARE(readFile(path), QByteArray("small old content\n"));
    // Hidden files are listed too, since a temporary file's name may start with a dot.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.txt")});
}

void TextEditorPartTest::saveFaults_data()
{
    using SaveFaults::Fault;
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << Fault::FullDisk << false << QStringLiteral("not enough space");
    QTest::newRow("hard link") << Fault::HardLink << true << QString();
    QTest::newRow("foreign owner") << Fault::ForeignOwner << true << QString();
    QTest::newRow("now a folder") << Fault::NowAFolder << false << QStringLiteral("it is a folder");
    // In a read-only folder no file can be created or renamed, so a save by replacement cannot
    // work there; the row still expects the text to be saved.
    QTest::newRow("read-only folder") << Fault::ReadOnlyFolder << true << QString();
}

void TextEditorPartTest::saveFaults()
{
    QFETCH(SaveFaults::Fault, fault);
    QFETCH(bool, saved);
    QFETCH(QString, reason);
    SaveFaults::FaultFixture fixture;
    // A machine that cannot produce the condition skips the row with the fixture's reason instead
    // of failing it.
    if (!fixture.setUp(fault, m_dir->filePath(QStringLiteral("files")), QStringLiteral("doc.txt"), "old text\n"))
        QSKIP(qPrintable(fixture.skip()));
    QVERIFY(open(fixture.path()));
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), "typed");
    // The condition arises only after loading and typing, so it is the save alone that meets it.
    QVERIFY(fixture.strike());

    // A file replaced on disk makes the save ask first: the user overwrites.
    QPointer<ModalDriver> overwrite = ModalDriver::whenShown<QDialog>(
        [](QDialog *dialog) { ModalDriver::click(dialog, "primaryAction"); }, true);
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    QCOMPARE(m_part->save(), saved);
    // Deleted right after the save, so that it answers no later dialog. The QPointer is null if
    // the driver is already gone, and deleting null does nothing.
    delete overwrite;
    QCOMPARE(m_part->isModified(), !saved);
    if (!saved) {
        QVERIFY(!canceled.isEmpty());
        const QString shown = canceled.first().first().toString();
        // The message has to name the cause and the file, so that the user can tell which document
        // was not saved.
        QVERIFY2(shown.contains(reason) && shown.contains(fixture.path()), qPrintable(shown));
    }
    // An empty answer means that all is as expected. The cursor at the end stood after the final
    // line end, so "typed" forms a line of its own.
    const QString wrong = fixture.verify(saved ? "old text\ntyped" : "old text\n");
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TextEditorPartTest::remoteSaveOnFullDiskUploadsNothing()
{
    // The downloaded copy lives in the temporary folder: make that a full disk.
    SaveFaults::ScratchMount disk;
    const QString skip = disk.mount(m_dir->filePath(QStringLiteral("tmp")));
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // Set before the document is opened, so that its downloaded copy lands on the small disk.
    qputenv("TMPDIR", QFile::encodeName(disk.path()));
    auto memory = std::make_shared<MemoryHandler>(QStringLiteral(":internet"));
    memory->content = "remote text\n";
    memory->mimeType = QStringLiteral("text/plain");
    ProtocolInfo::registerHandler(QStringLiteral("mem"), memory);
    // Closes the document while its handler and disk are still there. The guard is declared after
    // the disk and so runs before the disk is destroyed, also when a check fails.
    auto restore = qScopeGuard([&] {
        m_part->closeUrl(false);
        ProtocolInfo::unregisterHandler(QStringLiteral("mem"));
        qputenv("TMPDIR", tmpdir);
    });

    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QVERIFY(m_part->openUrl(QUrl(QStringLiteral("mem://h/doc.txt"))));
    QVERIFY(completed.wait());
    QCOMPARE(editor()->toPlainText(), QStringLiteral("remote text\n"));
    QTest::keyClicks(editor(), "typed ");
    // Filled only now: the download needed the space, and just the save is to run out of it.
    QVERIFY(disk.fill());

    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    QVERIFY(!m_part->save());
    // A remote save can go on after save() returns, so the wait has to report the failure as well.
    QVERIFY(!m_part->waitSaveComplete());
    QVERIFY(m_part->isModified());
    QVERIFY(!canceled.isEmpty());
    const QString shown = canceled.first().first().toString();
    QVERIFY2(shown.contains(QLatin1String("mem://h/doc.txt")) && shown.contains(QLatin1String("not enough space")),
             qPrintable(shown));
    QVERIFY2(memory->stored.isEmpty(), "nothing is uploaded");
}

void TextEditorPartTest::streams()
{
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    // A type the part does not handle is turned down at the start, before any data is written.
    QVERIFY(!m_part->openStream(QStringLiteral("image/png"), QUrl(QStringLiteral("mem:/x.png"))));

    // No handler for this scheme is registered here: the data comes from writeStream(), and the
    // URL just names the document.
    QVERIFY(m_part->openStream(QStringLiteral("text/x-csrc"), QUrl(QStringLiteral("mem:/x.c"))));
    // The multi-byte character is split between two chunks.
    QVERIFY(m_part->writeStream("int caf\xC3"));
    QVERIFY(m_part->writeStream("\xA9;\n"));
    // Chunks alone do not complete the document; closeStream() does, and only once.
    QVERIFY(completed.isEmpty());
    QVERIFY(m_part->closeStream());
    QCOMPARE(completed.count(), 1);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("int caf\u00e9;\n"));
    QCOMPARE(m_part->url(), QUrl(QStringLiteral("mem:/x.c")));
    QVERIFY(!m_part->isModified());
    // After closeStream() there is no stream to write to, and the finished document must not grow.
    QVERIFY(!m_part->writeStream("late"));
}

void TextEditorPartTest::saveAfterPathWentStale_data()
{
    QTest::addColumn<bool>("stream");
    QTest::newRow("stream of another file") << true;
    QTest::newRow("document closed") << false;
}

void TextEditorPartTest::saveAfterPathWentStale()
{
    QFETCH(bool, stream);

    // A later save never writes into the file of the document before.
    const QString first = writeFile(QStringLiteral("a.txt"), "text of a\n");
    // Only the path is made up here; the file does not exist until a save creates it.
    const QString second = m_dir->filePath(QStringLiteral("b.txt"));
    QVERIFY(open(first));
    if (stream) {
        // The stream brings a new URL but no load from a file, so a local path remembered from
        // a.txt would be out of date.
        QVERIFY(m_part->openStream(QStringLiteral("text/plain"), QUrl::fromLocalFile(second)));
        QVERIFY(m_part->writeStream("text of b\n"));
        QVERIFY(m_part->closeStream());
    } else {
        QVERIFY(m_part->closeUrl(false));
    }
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), "typed");
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);

    // The streamed document has a file URL to save to. After closeUrl() there is none, so the save
    // has to fail rather than fall back on a.txt.
    QCOMPARE(m_part->save(), stream);
    QCOMPARE(readFile(first), QByteArray("text of a\n"));
    if (stream) {
        QCOMPARE(readFile(second), QByteArray("text of b\ntyped"));
        QVERIFY(!m_part->isModified());
    } else {
        QVERIFY(!QFile::exists(second));
        // The failure is reported once and with a text, and the typed words stay marked as
        // unsaved.
        QCOMPARE(canceled.count(), 1);
        QVERIFY(!canceled.first().first().toString().isEmpty());
        QVERIFY(m_part->isModified());
    }
}

void TextEditorPartTest::remoteDocumentIsReadOnlyWhileLoading()
{
    NginxFixture nginx;
    QVERIFY2(nginx.start(), qPrintable(nginx.errorString()));
    // About two seconds at the slow location's rate.
    const QByteArray content = QByteArray(128 * 1024, 'r') + "\nend\n";
    QVERIFY(nginx.writeFile(QStringLiteral("big.txt"), content));

    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    // The call returns while the download still runs; the checks up to the wait below look at the
    // part in that state.
    QVERIFY(m_part->openUrl(nginx.url(NginxFixture::RateLimited, QStringLiteral("big.txt"))));
    QVERIFY(completed.isEmpty());
    QVERIFY(!m_part->isReadWrite());
    QVERIFY(editor()->isReadOnly());
    QTest::keyClicks(editor(), "typed");
    QVERIFY(editor()->toPlainText().isEmpty());
    QVERIFY(!m_part->isModified());
    // A save at this point would put the still empty editor over the document on the server, so it
    // is refused with a reason.
    QVERIFY(!m_part->save());
    QVERIFY(!canceled.isEmpty());
    QVERIFY2(canceled.first().first().toString().contains(QLatin1String("loading")),
             qPrintable(canceled.first().first().toString()));

    QVERIFY(completed.wait(30000));
    QVERIFY(m_part->isReadWrite());
    QVERIFY(!editor()->isReadOnly());
    QCOMPARE(editor()->toPlainText().toLatin1(), content);
    QVERIFY(!m_part->isModified());
    // The server's copy is compared too, in case the refused save reached it.
    QCOMPARE(nginx.readFile(QStringLiteral("big.txt")), content);
    // The server is local to this function and gone before cleanup(), so the document is closed
    // while the server still runs.
    QVERIFY(m_part->closeUrl(false));
}

void TextEditorPartTest::failedLoadLeavesNothingToSave_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("server answers 404") << QStringLiteral("404");
    QTest::newRow("download cancelled") << QStringLiteral("cancel");
    QTest::newRow("local file missing") << QStringLiteral("missing");
}

void TextEditorPartTest::failedLoadLeavesNothingToSave()
{
    QFETCH(QString, how);
    NginxFixture nginx;
    QVERIFY2(nginx.start(), qPrintable(nginx.errorString()));
    QVERIFY(nginx.writeFile(QStringLiteral("slow.txt"), QByteArray(256 * 1024, 's')));

    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    // WebDAV can take uploads, so a save let through by mistake would show as absent.txt on the
    // server, which is looked for below.
    QUrl url = nginx.url(NginxFixture::WebDav, QStringLiteral("absent.txt"));
    if (how == QLatin1String("cancel")) {
        url = nginx.url(NginxFixture::RateLimited, QStringLiteral("slow.txt"));
        // As a user does from the progress display.
        connect(m_part, &Lintra::ReadOnlyPart::started, this, [](Fetch::Job *job) {
            // The job is the timer's context, so a job destroyed before the 100 ms are over takes
            // the pending kill with it. EmitResult lets the part hear of the end and emit
            // canceled.
            if (job)
                QTimer::singleShot(100, job, [job] { job->kill(Fetch::Job::EmitResult); });
        });
    } else if (how == QLatin1String("missing")) {
        url = QUrl::fromLocalFile(m_dir->filePath(QStringLiteral("absent.txt")));
    }
    // The result is not checked, because a failure may show at once or after a while; the canceled
    // signal covers both.
    m_part->openUrl(url);
    QTRY_VERIFY_WITH_TIMEOUT(!canceled.isEmpty(), 30000);
    disconnect(m_part, &Lintra::ReadOnlyPart::started, this, nullptr);

    QVERIFY(!m_part->isReadWrite());
    QVERIFY(editor()->isReadOnly());
    QTest::keyClicks(editor(), "typed");
    // Neither a part of the download nor the typed text is left in the editor.
    QVERIFY(editor()->toPlainText().isEmpty());
    QVERIFY(!m_part->save());
    QVERIFY(!QFile::exists(nginx.localPath(QStringLiteral("absent.txt"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("absent.txt"))));
    QCOMPARE(nginx.readFile(QStringLiteral("slow.txt")), QByteArray(256 * 1024, 's'));

    // Closing the failed document leaves an empty one to write into.
    QVERIFY(m_part->closeUrl(false));
    QVERIFY(m_part->isReadWrite());
    QVERIFY(!editor()->isReadOnly());
}

void TextEditorPartTest::readWriteModeIsKeptAcrossLoads()
{
    const QString path = writeFile(QStringLiteral("mode.txt"), "text\n");
    // Set before there is a document. A load makes the editor read-only for a time and afterwards
    // has to return to the mode the host chose, not simply to read-write.
    m_part->setReadWrite(false);
    QVERIFY(open(path));
    QVERIFY(!m_part->isReadWrite());
    QVERIFY(editor()->isReadOnly());
    m_part->setReadWrite(true);
    QVERIFY(!editor()->isReadOnly());
    QVERIFY(open(path));
    QVERIFY(m_part->isReadWrite());
}

void TextEditorPartTest::longWordsWrapAnywhere_data()
{
    QTest::addColumn<QByteArray>("opened");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("anywhere");
    // A single line of 24000 characters, but no run without a space longer than the five letters
    // of "words". It is the run that decides, not the length of the line.
    const QByteArray prose = QByteArray("a few words ").repeated(2000);
    const QString run(6000, QLatin1Char('b'));
    QTest::newRow("prose") << prose << QString() << false;
    QTest::newRow("long run in the file") << QByteArray("start ") + run.toLatin1() << QString() << true;
    // The prose ends in a space, so the pasted run counts by itself, 6000 characters against the
    // limit of 5000.
    QTest::newRow("long run pasted") << prose << run << true;
    QTest::newRow("long line of short words") << prose << QStringLiteral("more words") << false;
    // Up to 5000 characters without a space wrap at word boundaries.
    const QByteArray longest(5000, 'c');
    QTest::newRow("longest short run at the end") << QByteArray("x ") + longest << QString() << false;
    QTest::newRow("one more at the end") << QByteArray("x ") + longest + 'c' << QString() << true;
    // A line end and a tab both end a run, so three runs of exactly 5000 stay below the switch
    // although the text has about 15000 characters.
    QTest::newRow("longest short runs") << longest + '\n' + longest + '\t' + longest << QString() << false;
    // The count has to start again after the tab: 4999 is short enough, the next run is 5001, and
    // the space after it must not hide it.
    QTest::newRow("one more after a shorter run")
        << longest.first(4999) + '\t' + longest + 'c' + ' ' << QString() << true;
}

void TextEditorPartTest::longWordsWrapAnywhere()
{
    QFETCH(QByteArray, opened);
    QFETCH(QString, typed);
    QFETCH(bool, anywhere);
    QVERIFY(open(writeFile(QStringLiteral("wrap.txt"), opened)));
    if (!typed.isEmpty()) {
        editor()->moveCursor(QTextCursor::End);
        // Pasting brings the run in as one change instead of thousands of key events, which is
        // also how such text usually arrives.
        QGuiApplication::clipboard()->setText(typed);
        editor()->paste();
    }
    QCOMPARE(editor()->wordWrapMode(),
             anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    QVERIFY(m_part->closeUrl(false));
    // The mode belongs to the text: a short document opened next in the same part wraps at words
    // again.
    QVERIFY(open(writeFile(QStringLiteral("short.txt"), "short words\n")));
    QCOMPARE(editor()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void TextEditorPartTest::findWrapsAround_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("steps"); // n: Find Next, p: Find Previous
    QTest::addColumn<QList<int>>("found"); // where each step selects, -1: nothing found
    // In "one two one two\none" the word starts at 0, 8 and 16. The first number is Find's own
    // result, the others belong to the steps, so found has one entry more than steps.
    QTest::newRow("forward, then from the start again") << QStringLiteral("one") << QStringLiteral("nnn")
                                                        << QList<int>{0, 8, 16, 0};
    // From the match at 0 there is nothing further back, so the search goes on from the end, finds
    // 16 and then 8.
    QTest::newRow("backward, from the end again") << QStringLiteral("one") << QStringLiteral("pp")
                                                  << QList<int>{0, 16, 8};
    // The text does hold these characters in this order, but a match does not reach over a line
    // end.
    QTest::newRow("across a line end") << QStringLiteral("two\none") << QString() << QList<int>{-1};
    QTest::newRow("missing") << QStringLiteral("zzz") << QStringLiteral("n") << QList<int>{-1, -1};
}

void TextEditorPartTest::findWrapsAround()
{
    QFETCH(QString, search);
    QFETCH(QString, steps);
    QFETCH(QList<int>, found);
    QVERIFY(open(writeFile(QStringLiteral("find.txt"), "one two one two\none")));
    ActionCollection *actions = m_part->actionCollection();
    QAction *find = actions->action(QStringLiteral("edit_find"));
    QVERIFY(find);
    QCOMPARE(find->shortcut(), QKeySequence(QKeySequence::Find));
    QCOMPARE(actions->action(QStringLiteral("edit_find_next"))->shortcut(), QKeySequence(QKeySequence::FindNext));
    QSignalSpy status(m_part, &Lintra::Part::setStatusBarText);

    const std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QInputDialog>([&](QInputDialog *dialog) {
        dialog->setTextValue(search);
        dialog->accept();
    }));
    auto check = [&](int expected) {
        const QTextCursor cursor = editor()->textCursor();
        // A failed search leaves no selection behind, not even the one from the search before.
        if (expected < 0)
            return !cursor.hasSelection();
        return cursor.selectionStart() == expected && cursor.selectedText() == search;
    };
    find->trigger();
    QCOMPARE(driver->count(), 1);
    QVERIFY(check(found.at(0)));
    for (int i = 0; i < steps.size(); ++i) {
        const bool next = steps.at(i) == QLatin1Char('n');
        actions->action(next ? QStringLiteral("edit_find_next") : QStringLiteral("edit_find_prev"))->trigger();
        QVERIFY2(check(found.at(i + 1)), qPrintable(QString::number(i)));
    }
    if (found.last() < 0) {
        QVERIFY(!status.isEmpty());
        QVERIFY(status.last().first().toString().contains(search));
    }
    // A later search that finds its text takes the "not found" back.
    if (found.last() < 0) {
        const std::unique_ptr<ModalDriver> again(ModalDriver::whenShown<QInputDialog>([](QInputDialog *dialog) {
            dialog->setTextValue(QStringLiteral("two"));
            dialog->accept();
        }));
        find->trigger();
        QCOMPARE(again->count(), 1);
        QCOMPARE(editor()->textCursor().selectedText(), QStringLiteral("two"));
        QCOMPARE(status.last().first().toString(), QString());
    }
}

void TextEditorPartTest::replaceAllIsOneStep()
{
    QVERIFY(open(writeFile(QStringLiteral("replace.txt"), "cat dog cat\ncat")));
    QAction *replace = m_part->actionCollection()->action(QStringLiteral("edit_replace"));
    QVERIFY(replace);
    QCOMPARE(replace->shortcut(), QKeySequence(QKeySequence::Replace));
    QSignalSpy status(m_part, &Lintra::Part::setStatusBarText);
    const std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QDialog>([](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("find"))->setText(QStringLiteral("cat"));
        dialog->findChild<QLineEdit *>(QStringLiteral("replacement"))->setText(QStringLiteral("a cat"));
        // The replacement contains the searched word, so text already replaced must not be
        // searched again; otherwise "a cat" would turn into "a a cat" and so on.
        ModalDriver::click(dialog, "replaceAll");
    }));
    replace->trigger();
    QCOMPARE(driver->count(), 1);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("a cat dog a cat\na cat"));
    QVERIFY(m_part->isModified());
    QVERIFY(!status.isEmpty());
    // The status text gives the number of replacements, two in the first line and one in the
    // second.
    QVERIFY(status.last().first().toString().contains(QLatin1Char('3')));
    // One undo has to restore all three places together.
    editor()->undo();
    QCOMPARE(editor()->toPlainText(), QStringLiteral("cat dog cat\ncat"));
    QVERIFY(!m_part->isModified());
}

void TextEditorPartTest::dialogsHaveRoomForTheirTitles_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("find") << QStringLiteral("edit_find");
    QTest::newRow("replace") << QStringLiteral("edit_replace");
    QTest::newRow("go to line") << QStringLiteral("go_goto_line");
}

void TextEditorPartTest::dialogsHaveRoomForTheirTitles()
{
    QFETCH(QString, action);
    QVERIFY(open(writeFile(QStringLiteral("lines.txt"), "1\n2\n")));
    int width = 0;
    int needed = 0;
    const std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QDialog>([&](QDialog *dialog) {
        // A window manager draws the title bold beside its buttons.
        QFont bold = dialog->font();
        bold.setBold(true);
        // The 100 pixels stand for the window's buttons beside the title.
        needed = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 100;
        width = dialog->width();
        // The sizes are read while the dialog is open; rejecting it ends trigger() without
        // changing the document.
        dialog->reject();
    }));
    m_part->actionCollection()->action(action)->trigger();
    QCOMPARE(driver->count(), 1);
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

void TextEditorPartTest::goToLine()
{
    QVERIFY(open(writeFile(QStringLiteral("lines.txt"), "1\n2\n3\n4\n")));
    int maximum = 0;
    const std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QInputDialog>(
        [&](QInputDialog *dialog) {
            maximum = dialog->intMaximum();
            dialog->setIntValue(3);
            dialog->accept();
        }));
    m_part->actionCollection()->action(QStringLiteral("go_goto_line"))->trigger();
    QCOMPARE(driver->count(), 1);
    // The final line end starts a fifth, empty line, and that one can be reached too.
    QCOMPARE(maximum, 5);
    QCOMPARE(editor()->textCursor().blockNumber(), 2);
    QCOMPARE(editor()->textCursor().positionInBlock(), 0);
}

void TextEditorPartTest::statusBarShowsCursor()
{
    QVERIFY(open(writeFile(QStringLiteral("pos.txt"), "first\nsecond line\n")));
    HostWindow window;
    window.host(m_part);
    window.show();
    auto *label = window.statusBar()->findChild<QLabel *>(QStringLiteral("cursorPosition"));
    QVERIFY(label);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("Line 1, Column 1"));

    QTextCursor cursor = editor()->textCursor();
    cursor.movePosition(QTextCursor::NextBlock);
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 3);
    editor()->setTextCursor(cursor);
    QCOMPARE(label->text(), QStringLiteral("Line 2, Column 4"));

    window.createGUI(nullptr);
    QVERIFY2(!label->isVisible(), "the label leaves with the part's GUI");
}

void TextEditorPartTest::navigationActionsFollowSelectionAndClipboard()
{
    QVERIFY(open(writeFile(QStringLiteral("nav.txt"), "some text\n")));
    Lintra::NavigationExtension *navigation = Lintra::NavigationExtension::childObject(m_part);
    QVERIFY(navigation);
    // The clipboard is shared by the whole process, and other tests put text on it, which would
    // enable paste.
    QGuiApplication::clipboard()->clear();
    QVERIFY(!navigation->isActionEnabled("copy"));
    QVERIFY(!navigation->isActionEnabled("cut"));
    QVERIFY(!navigation->isActionEnabled("paste"));

    editor()->selectAll();
    QVERIFY(navigation->isActionEnabled("copy"));
    QVERIFY(navigation->isActionEnabled("cut"));
    // Called by name through the meta-object, so these must stay invokable methods with exactly
    // these names.
    QVERIFY(QMetaObject::invokeMethod(navigation, "copy"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("some text\n"));
    QVERIFY2(navigation->isActionEnabled("paste"), "text on the clipboard enables paste");

    m_part->setReadWrite(false);
    // Copying changes nothing and stays possible in a read-only document; cut and paste do not.
    QVERIFY(navigation->isActionEnabled("copy"));
    QVERIFY(!navigation->isActionEnabled("cut"));
    QVERIFY(!navigation->isActionEnabled("paste"));
    QVERIFY(editor()->isReadOnly());
    m_part->setReadWrite(true);

    // Moving the cursor drops the selection, and copy is switched off with it. The paste then adds
    // to the end instead of replacing the text.
    editor()->moveCursor(QTextCursor::End);
    QVERIFY(!navigation->isActionEnabled("copy"));
    QVERIFY(QMetaObject::invokeMethod(navigation, "paste"));
    QCOMPARE(editor()->toPlainText(), QStringLiteral("some text\nsome text\n"));
    QVERIFY(m_part->isModified());
}

void TextEditorPartTest::viewActions()
{
    ActionCollection *actions = m_part->actionCollection();
    QAction *wrap = actions->action(QStringLiteral("view_word_wrap"));
    QVERIFY(wrap && wrap->isCheckable());
    wrap->setChecked(false);
    QCOMPARE(editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
    wrap->setChecked(true);
    QCOMPARE(editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    // A new editor starts at the size last set (by the tests before this one).
    actions->action(QStringLiteral("view_font_reset"))->trigger();
    // The starting size depends on the platform's font, so the steps are compared with it and not
    // with fixed numbers.
    const int size = editor()->font().pointSize();
    actions->action(QStringLiteral("view_font_larger"))->trigger();
    QCOMPARE(editor()->font().pointSize(), size + 1);
    actions->action(QStringLiteral("view_font_smaller"))->trigger();
    // Two steps down from size + 1 give size - 1, which shows that the font can also go below its
    // starting size.
    actions->action(QStringLiteral("view_font_smaller"))->trigger();
    QCOMPARE(editor()->font().pointSize(), size - 1);
    actions->action(QStringLiteral("view_font_reset"))->trigger();
    QCOMPARE(editor()->font().pointSize(), size);
}


void TextEditorPartTest::lineNumbersAreRemembered()
{
    QVERIFY(open(writeFile(QStringLiteral("numbers.txt"), "a\nb\nc\n")));
    editor()->resize(400, 300);
    editor()->show();
    QAction *numbers = m_part->actionCollection()->action(QStringLiteral("view_line_numbers"));
    QVERIFY(numbers && numbers->isCheckable());
    QVERIFY(!numbers->isChecked());
    // Taken before the numbers are turned on, to see that the text area moves right by at least
    // the margin's width and is not covered by it.
    const int left = editor()->viewport()->geometry().left();
    numbers->trigger();
    auto *margin = editor()->findChild<QWidget *>(QStringLiteral("lineNumbers"));
    QVERIFY(margin && margin->isVisible());
    QVERIFY(editor()->viewport()->geometry().left() >= left + margin->width());
    // The next editor shows them too, until they are turned off.
    delete m_part;
    m_part = createSamplePart<ReadWritePart>(QStringLiteral("texteditor"));
    // The action is looked up again: numbers and margin belonged to the deleted part and must not
    // be used from here on.
    QVERIFY(m_part->actionCollection()->action(QStringLiteral("view_line_numbers"))->isChecked());
    QVERIFY(editor()->findChild<QWidget *>(QStringLiteral("lineNumbers")));
    m_part->actionCollection()->action(QStringLiteral("view_line_numbers"))->trigger();
    QVERIFY(!editor()->findChild<QWidget *>(QStringLiteral("lineNumbers")));
    delete m_part;
    // A third editor shows that turning the numbers off is remembered as well, which also leaves
    // them off for other tests.
    m_part = createSamplePart<ReadWritePart>(QStringLiteral("texteditor"));
    QVERIFY(!m_part->actionCollection()->action(QStringLiteral("view_line_numbers"))->isChecked());
}

void TextEditorPartTest::findOptionsAndMarkedMatches_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<int>>("starts"); // of every match marked; the first is selected
    // "Cat cat concat cat.\nCAT\n"
    QTest::newRow("any case") << QStringLiteral("cat") << QStringList() << QList<int>{0, 4, 11, 15, 20};
    QTest::newRow("match case") << QStringLiteral("cat") << QStringList{"edit_find_match_case"}
                                << QList<int>{4, 11, 15};
    // The match at 11 lies inside "concat" and drops out; the one at 15 stays, since the full stop
    // after it is no part of a word.
    QTest::newRow("whole words") << QStringLiteral("cat") << QStringList{"edit_find_whole_words"}
                                 << QList<int>{0, 4, 15, 20};
    // The ^ matches at the start of each line, so the second line gives a match at 20, and case is
    // still ignored.
    QTest::newRow("regular expression") << QStringLiteral("^c.t") << QStringList{"edit_find_regular_expression"}
                                        << QList<int>{0, 20};
    // Without the option the dot is just a dot: only the "t." at 17 matches, not each "t" with
    // some character after it.
    QTest::newRow("characters of expressions, plainly") << QStringLiteral("t.") << QStringList() << QList<int>{17};
    QTest::newRow("invalid expression") << QStringLiteral("(") << QStringList{"edit_find_regular_expression"}
                                        << QList<int>();
}

void TextEditorPartTest::findOptionsAndMarkedMatches()
{
    QFETCH(QString, search);
    QFETCH(QStringList, options);
    QFETCH(QList<int>, starts);
    QVERIFY(open(writeFile(QStringLiteral("cats.txt"), "Cat cat concat cat.\nCAT\n")));
    editor()->resize(500, 300);
    editor()->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor()));
    ActionCollection *actions = m_part->actionCollection();
    // The options are set before the search, which uses their state when it starts.
    for (const QString &option : options)
        actions->action(option)->trigger();
    QSignalSpy status(m_part, &Lintra::Part::setStatusBarText);
    const std::unique_ptr<ModalDriver> driver(ModalDriver::whenShown<QInputDialog>([&](QInputDialog *dialog) {
        dialog->setTextValue(search);
        dialog->accept();
    }));
    actions->action(QStringLiteral("edit_find"))->trigger();
    QCOMPARE(driver->count(), 1);
    // The marks besides the cursor's line, which comes first.
    auto marked = [this] {
        QList<int> found;
        const QList<QTextEdit::ExtraSelection> marks = editor()->extraSelections();
        // Starts at 1 because entry 0 is the cursor line's mark, which is there with or without
        // matches.
        for (qsizetype i = 1; i < marks.size(); ++i)
            found.append(marks.at(i).cursor.selectionStart());
        return found;
    };
    QCOMPARE(marked(), starts);
    // An expression that cannot be used marks and selects nothing and is explained in the status
    // bar, which differs from a search that finds nothing.
    if (starts.isEmpty()) {
        QVERIFY(!editor()->textCursor().hasSelection());
        QVERIFY(!status.isEmpty() && status.last().first().toString().contains(QLatin1String("not valid")));
    } else {
        QCOMPARE(editor()->textCursor().selectionStart(), starts.first());
        // Escape ends the marking.
        QTest::keyClick(editor(), Qt::Key_Escape);
        QVERIFY(marked().isEmpty());
    }
    // The options stay as set for the next editor; set back for the next rows.
    for (const QString &option : options) {
        delete m_part;
        m_part = createSamplePart<ReadWritePart>(QStringLiteral("texteditor"));
        QVERIFY2(m_part->actionCollection()->action(option)->isChecked(), qPrintable(option));
        // Triggering switches the option off again. The pointers taken from the first part, such
        // as actions, are no longer valid in this loop.
        m_part->actionCollection()->action(option)->trigger();
    }
}

void TextEditorPartTest::cursorLineIsMarked()
{
    QVERIFY(open(writeFile(QStringLiteral("lines.txt"), "one\ntwo\nthree\n")));
    typeAt(1, 1, QString());
    const QList<QTextEdit::ExtraSelection> marks = editor()->extraSelections();
    QVERIFY(!marks.isEmpty());
    // The full-width property makes the mark span the whole line and not just the characters under
    // its cursor.
    QVERIFY(marks.first().format.property(QTextFormat::FullWidthSelection).toBool());
    QCOMPARE(marks.first().cursor.blockNumber(), 1);
    QTest::keyClick(editor(), Qt::Key_Down);
    QCOMPARE(editor()->extraSelections().first().cursor.blockNumber(), 2);
}

void TextEditorPartTest::zoomByWheelAndKeys()
{
    QVERIFY(open(writeFile(QStringLiteral("zoom.txt"), "text\n")));
    ActionCollection *actions = m_part->actionCollection();
    actions->action(QStringLiteral("view_font_reset"))->trigger();
    const int size = editor()->font().pointSize();
    // Ctrl+= as well as Ctrl++ (which wants Shift on most keyboards).
    QVERIFY(actions->action(QStringLiteral("view_font_larger"))->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Equal)));
    QVERIFY(actions->action(QStringLiteral("edit_replace"))->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_H)));
    auto wheel = [this](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(20, 10);
        // A delta of 120 is one notch of an ordinary wheel, so -240 stands for two notches turned
        // the other way.
        QWheelEvent event(at, editor()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        // Sent to the viewport, the widget inside a scroll area that lies under the pointer and
        // receives its wheel events.
        QApplication::sendEvent(editor()->viewport(), &event);
    };
    wheel(120, Qt::ControlModifier);
    QCOMPARE(editor()->font().pointSize(), size + 1);
    // Two notches in one event count as two steps, from size + 1 down to size - 1.
    wheel(-240, Qt::ControlModifier);
    QCOMPARE(editor()->font().pointSize(), size - 1);
    // Without Ctrl the wheel scrolls.
    wheel(120, Qt::NoModifier);
    QCOMPARE(editor()->font().pointSize(), size - 1);
    // The size is carried over to later editors, so it is set back here.
    actions->action(QStringLiteral("view_font_reset"))->trigger();
}

void TextEditorPartTest::newLineKeepsIndentation_data()
{
    QTest::addColumn<QByteArray>("original");
    QTest::addColumn<int>("column"); // where Return is pressed in the first line
    QTest::addColumn<QString>("expected");
    QTest::newRow("spaces") << QByteArray("    code\n") << 8 << QStringLiteral("    code\n    x\n");
    QTest::newRow("tabs") << QByteArray("\t\tcode\n") << 6 << QStringLiteral("\t\tcode\n\t\tx\n");
    QTest::newRow("none") << QByteArray("code\n") << 4 << QStringLiteral("code\nx\n");
    // Only the indentation before the cursor is repeated: Return after two of four spaces starts
    // the new line with two, then comes the "x", then the two spaces left over and "code".
    QTest::newRow("inside the indentation") << QByteArray("    code\n") << 2 << QStringLiteral("  \n  x  code\n");
}

void TextEditorPartTest::newLineKeepsIndentation()
{
    QFETCH(QByteArray, original);
    QFETCH(int, column);
    QFETCH(QString, expected);
    QVERIFY(open(writeFile(QStringLiteral("indent.txt"), original)));
    QTextCursor cursor(editor()->document()->firstBlock());
    cursor.setPosition(column);
    editor()->setTextCursor(cursor);
    QTest::keyClick(editor(), Qt::Key_Return);
    QTest::keyClicks(editor(), QStringLiteral("x"));
    QCOMPARE(editor()->toPlainText(), expected);
    // One undo takes the new line back whole.
    editor()->undo();
    // The first undo took back the "x". This one has to remove the line end together with the
    // copied indentation, or spaces would be left behind and the comparison fail.
    editor()->undo();
    QCOMPARE(editor()->toPlainText(), QString::fromUtf8(original));
}

QTEST_MAIN(TextEditorPartTest)
#include "tst_texteditorpart.moc"
