#include "sampleparts.h"
#include "savefaults.h"
#include "../documents/memoryhandler.h"

#include <Lintra/navigationextension.h>
#include <Lintra/readwritepart.h>
#include <Lintra/statusbarextension.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/protocolinfo.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStatusBar>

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
    void saveKeepsPermissions();
    void saveThroughSymlinkReplacesTarget();
    void readOnlyFileIsAnError();
    void fullDiskLeavesOldFile();
    void saveFaults_data();
    void saveFaults();
    void remoteSaveOnFullDiskUploadsNothing();
    void streams();
    void saveAfterPathWentStale_data();
    void saveAfterPathWentStale();
    void statusBarShowsCursor();
    void navigationActionsFollowSelectionAndClipboard();
    void viewActions();

private:
    QString writeFile(const QString &name, const QByteArray &data);
    QByteArray readFile(const QString &path);
    bool open(const QString &path);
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
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_part = createSamplePart<ReadWritePart>(QStringLiteral("texteditor"));
    QVERIFY(m_part);
    QVERIFY(editor());
}

void TextEditorPartTest::cleanup()
{
    delete m_part;
    m_part = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

QString TextEditorPartTest::writeFile(const QString &name, const QByteArray &data)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray TextEditorPartTest::readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool TextEditorPartTest::open(const QString &path)
{
    return m_part->openUrl(QUrl::fromLocalFile(path));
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
    QVERIFY(!undo->isEnabled());
}

void TextEditorPartTest::saveKeepsFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("utf-8") << QByteArray("gr\xC3\xBC\xC3\x9F"
                                         "e\nzwei\n");
    QTest::newRow("crlf") << QByteArray("one\r\ntwo\r\n");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFmarked\n");
    QTest::newRow("latin-1") << QByteArray("caf\xE9 cr\xE8me\n");
    QTest::newRow("no final newline") << QByteArray("last line");
    QTest::newRow("empty") << QByteArray();
}

void TextEditorPartTest::saveKeepsFormat()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeFile(QStringLiteral("round.txt"), bytes);
    QVERIFY(open(path));
    QVERIFY(m_part->save());
    QCOMPARE(readFile(path), bytes);
}

void TextEditorPartTest::saveWritesEdits()
{
    const QString path = writeFile(QStringLiteral("edit.txt"), "one\r\ntwo\r\n");
    QVERIFY(open(path));
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), "three");
    QSignalSpy completed(m_part, &Lintra::ReadOnlyPart::completed);
    QVERIFY(m_part->save());
    QCOMPARE(completed.count(), 1);
    QVERIFY(!m_part->isModified());
    QVERIFY(!editor()->document()->isModified());
    QCOMPARE(readFile(path), QByteArray("one\r\ntwo\r\nthree"));
}

void TextEditorPartTest::saveKeepsPermissions()
{
    const QString path = writeFile(QStringLiteral("private.txt"), "secret\n");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(open(path));
    QTest::keyClicks(editor(), "x");
    QVERIFY(m_part->save());
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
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
    QVERIFY2(QFileInfo(link).isSymLink(), "the link stays a link");
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(target).absoluteFilePath());
    QCOMPARE(readFile(target), QByteArray("new target\n"));
}

void TextEditorPartTest::readOnlyFileIsAnError()
{
    const QString path = writeFile(QStringLiteral("locked.txt"), "locked\n");
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    QVERIFY(open(path));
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
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("locked.txt")});
}

void TextEditorPartTest::fullDiskLeavesOldFile()
{
    // A file-size limit makes the write fail the way a full disk does.
    const QString path = writeFile(QStringLiteral("big.txt"), "small old content\n");
    QVERIFY(open(path));
    editor()->selectAll();
    editor()->insertPlainText(QString(64 * 1024, QLatin1Char('x')));
    QVERIFY(m_part->isModified());

    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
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
    QTest::newRow("read-only folder") << Fault::ReadOnlyFolder << true << QString();
}

void TextEditorPartTest::saveFaults()
{
    QFETCH(SaveFaults::Fault, fault);
    QFETCH(bool, saved);
    QFETCH(QString, reason);
    SaveFaults::FaultFixture fixture;
    if (!fixture.setUp(fault, m_dir->filePath(QStringLiteral("files")), QStringLiteral("doc.txt"), "old text\n"))
        QSKIP(qPrintable(fixture.skip()));
    QVERIFY(open(fixture.path()));
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), "typed");
    QVERIFY(fixture.strike());

    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    QCOMPARE(m_part->save(), saved);
    QCOMPARE(m_part->isModified(), !saved);
    if (!saved) {
        QVERIFY(!canceled.isEmpty());
        const QString shown = canceled.first().first().toString();
        QVERIFY2(shown.contains(reason) && shown.contains(fixture.path()), qPrintable(shown));
    }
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
    qputenv("TMPDIR", QFile::encodeName(disk.path()));
    auto memory = std::make_shared<MemoryHandler>(QStringLiteral(":internet"));
    memory->content = "remote text\n";
    memory->mimeType = QStringLiteral("text/plain");
    ProtocolInfo::registerHandler(QStringLiteral("mem"), memory);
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
    QVERIFY(disk.fill());

    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);
    QVERIFY(!m_part->save());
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
    QVERIFY(!m_part->openStream(QStringLiteral("image/png"), QUrl(QStringLiteral("mem:/x.png"))));

    QVERIFY(m_part->openStream(QStringLiteral("text/x-csrc"), QUrl(QStringLiteral("mem:/x.c"))));
    // The multi-byte character is split between two chunks.
    QVERIFY(m_part->writeStream("int caf\xC3"));
    QVERIFY(m_part->writeStream("\xA9;\n"));
    QVERIFY(completed.isEmpty());
    QVERIFY(m_part->closeStream());
    QCOMPARE(completed.count(), 1);
    QCOMPARE(editor()->toPlainText(), QStringLiteral("int caf\u00e9;\n"));
    QCOMPARE(m_part->url(), QUrl(QStringLiteral("mem:/x.c")));
    QVERIFY(!m_part->isModified());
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
    const QString second = m_dir->filePath(QStringLiteral("b.txt"));
    QVERIFY(open(first));
    if (stream) {
        QVERIFY(m_part->openStream(QStringLiteral("text/plain"), QUrl::fromLocalFile(second)));
        QVERIFY(m_part->writeStream("text of b\n"));
        QVERIFY(m_part->closeStream());
    } else {
        QVERIFY(m_part->closeUrl(false));
    }
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), "typed");
    QSignalSpy canceled(m_part, &Lintra::ReadOnlyPart::canceled);

    QCOMPARE(m_part->save(), stream);
    QCOMPARE(readFile(first), QByteArray("text of a\n"));
    if (stream) {
        QCOMPARE(readFile(second), QByteArray("text of b\ntyped"));
        QVERIFY(!m_part->isModified());
    } else {
        QVERIFY(!QFile::exists(second));
        QCOMPARE(canceled.count(), 1);
        QVERIFY(!canceled.first().first().toString().isEmpty());
        QVERIFY(m_part->isModified());
    }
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
    QGuiApplication::clipboard()->clear();
    QVERIFY(!navigation->isActionEnabled("copy"));
    QVERIFY(!navigation->isActionEnabled("cut"));
    QVERIFY(!navigation->isActionEnabled("paste"));

    editor()->selectAll();
    QVERIFY(navigation->isActionEnabled("copy"));
    QVERIFY(navigation->isActionEnabled("cut"));
    QVERIFY(QMetaObject::invokeMethod(navigation, "copy"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("some text\n"));
    QVERIFY2(navigation->isActionEnabled("paste"), "text on the clipboard enables paste");

    m_part->setReadWrite(false);
    QVERIFY(navigation->isActionEnabled("copy"));
    QVERIFY(!navigation->isActionEnabled("cut"));
    QVERIFY(!navigation->isActionEnabled("paste"));
    QVERIFY(editor()->isReadOnly());
    m_part->setReadWrite(true);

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

    const int size = editor()->font().pointSize();
    actions->action(QStringLiteral("view_font_larger"))->trigger();
    QCOMPARE(editor()->font().pointSize(), size + 1);
    actions->action(QStringLiteral("view_font_smaller"))->trigger();
    actions->action(QStringLiteral("view_font_smaller"))->trigger();
    QCOMPARE(editor()->font().pointSize(), size - 1);
    actions->action(QStringLiteral("view_font_reset"))->trigger();
    QCOMPARE(editor()->font().pointSize(), size);
}

QTEST_MAIN(TextEditorPartTest)
#include "tst_texteditorpart.moc"
