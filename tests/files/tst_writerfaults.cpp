// Every writer of user data against system calls that fail (the fault shim,
// loaded with LD_PRELOAD): one row per writer and fault. Whatever fails, the
// old file is whole, nothing is left beside it, and the failure is told.
#include "../parts/sampleparts.h"
#include "faultinjection.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "savefaults.h"

#include <Lintra/readwritepart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/confignotifier.h>
#include <LintraHost/configgroup.h>
#include <LintraHost/filecopyjob.h>
#include <LintraHost/guiwindow.h>
#include <LintraHost/job.h>
#include <LintraHost/safesavefile.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <memory>

namespace {

// Both prepare() and run() switch over these values, so a new writer needs a case in each of them
// besides its entry in the table of faults_data().
enum class Writer { SafeSaveFile, Settings, TextEditor, FileCopy, ToolBarEditor };

// What a writer told about its failure, and whether it claimed success.
struct Result {
    // An early return leaves false and an empty text. That cannot pass for a handled fault,
    // because faults() also wants a hit counted and a message told.
    bool succeeded = false;
    QString told;
};

// With 3000 keys this makes 75788 bytes. The first 1000 are the 8 of the group line, ten lines of
// 20 and 36 lines of 22, so a read cut there ends exactly after the key45 line: what arrived looks
// like a well-formed, shorter settings file, and nothing but the read error gives it away.
QByteArray settingsContent(int keys)
{
    QByteArray data = "[Group]\n";
    for (int i = 0; i < keys; ++i)
        data += "key" + QByteArray::number(i) + "=value number " + QByteArray::number(i) + "\n";
    return data;
}

// The 4000 lines come to 174890 bytes, more than the 65536 or 100000 bytes that run() writes over
// them, so a replaced or cut-off file already differs from this one in size.
QByteArray textContent()
{
    QByteArray data;
    for (int i = 0; i < 4000; ++i)
        data += "line " + QByteArray::number(i) + " of a document the user would miss\n";
    return data;
}

const char toolBarXml[] = R"(<gui name="faultapp" version="3">
 <MenuBar><Menu name="file"><text>File</text><Action name="a"/><Action name="b"/></Menu></MenuBar>
 <ToolBar name="mainToolBar"><Action name="a"/><Action name="b"/></ToolBar>
 <ToolBar name="other"><text>Other</text><Action name="c"/></ToolBar>
</gui>)";

// Its component name matches the gui name in toolBarXml and the folder and file name that
// prepare() uses for the user's copy; its three actions are the ones the tool bars there refer to.
// Change these together, or the window loads another file or shows bars without actions.
class ToolWindow : public GuiWindow
{
public:
    ToolWindow()
    {
        setComponentName(QStringLiteral("faultapp"), QStringLiteral("Fault App"));
        for (const char *name : {"a", "b", "c"})
            actionCollection()->addAction(QLatin1String(name))->setText(QLatin1String(name));
    }
};

} // namespace

// Needed for the Writer column of the data tables and for QFETCH. The macro specialises a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Writer)

class tst_WriterFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void faults_data();
    void faults();
    void settingsFailureIsAnnounced();
    void renameIsSyncedToDisk_data();
    void renameIsSyncedToDisk();

private:
    // The file the writer works on, with its content before the write.
    QString prepare(Writer writer, QByteArray *content);
    Result run(Writer writer, const QString &path, const char *call, const QString &pattern, qint64 after, int errnum,
               int *hits);
    // Held by pointer because init() replaces it for each row; replacing it deletes the previous
    // folder with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A failure here makes Qt Test skip the test functions. Without the shim no call would fail, and
// the rows would stop one by one at the check for hits.
void tst_WriterFaults::initTestCase()
{
    if (!InjectedFault::shimLoaded())
        QFAIL("the fault shim is not loaded (LD_PRELOAD)");
    // run-test gives the binary a HOME of its own; the data folder is set per row.
}

// Qt Test calls this before each data row, not just once per function, so a row never sees files
// that an earlier one left.
void tst_WriterFaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/faults-XXXXXX"));
    QVERIFY(m_dir->isValid());
    // Tool-bar files go below the data folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir->filePath(QStringLiteral("data"))));
}

// Six faults for each of the five writers and two more for the three that read the file first make
// 36 rows.
void tst_WriterFaults::faults_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("call");
    // Whose calls fail: the target itself, or the new file beside it.
    QTest::addColumn<bool>("newFile");
    // How much is let through before the failure: 0 strikes at the first matching call, while 100
    // for a write or 1000 for a read lets the start of the data pass.
    QTest::addColumn<qint64>("after");
    QTest::addColumn<int>("errnum");

    const struct {
        const char *name;
        Writer writer;
    } writers[] = {
        {"safe save", Writer::SafeSaveFile},
        {"settings", Writer::Settings},
        {"text editor", Writer::TextEditor},
        {"file copy", Writer::FileCopy},
        {"tool-bar editor", Writer::ToolBarEditor},
    };
    for (const auto &w : writers) {
        // The row is returned by reference so that the values can be streamed in. They have to
        // come in the order of the columns and with exactly their types, which Qt Test checks at
        // run time; hence qint64(0) and QStringLiteral rather than a plain 0 and a plain literal.
        const auto row = [&](const char *fault) -> QTestData & { return QTest::addRow("%s: %s", w.name, fault); };
        row("write fails part-way") << w.writer << QStringLiteral("write") << true << qint64(100) << EIO;
        row("disk full at once") << w.writer << QStringLiteral("write") << true << qint64(0) << ENOSPC;
        row("fsync fails") << w.writer << QStringLiteral("fsync") << true << qint64(0) << EIO;
        row("close fails") << w.writer << QStringLiteral("close") << true << qint64(0) << EIO;
        // The rename is picked out by the target's name, unlike the write, fsync and close before
        // it, which are picked out by the name of the new file.
        row("rename fails") << w.writer << QStringLiteral("rename") << false << qint64(0) << EIO;
        row("new file cannot be made") << w.writer << QStringLiteral("open") << true << qint64(0) << EMFILE;
        if (w.writer != Writer::SafeSaveFile && w.writer != Writer::FileCopy) {
            // Writers that read the file first: the read that stops part-way
            // must not be taken for its end, nor the file made anew.
            row("read fails part-way") << w.writer << QStringLiteral("read") << false << qint64(1000) << EIO;
            // EMFILE means that the process has no descriptor left, not that the file is missing,
            // so a writer may not start from empty content here.
            row("file cannot be opened") << w.writer << QStringLiteral("open") << false << qint64(0) << EMFILE;
        }
    }
}

// Creates the file with its old content and hands back the same bytes for the comparison
// afterwards. An empty path means that the setup failed; the callers check for it before they run
// the writer.
QString tst_WriterFaults::prepare(Writer writer, QByteArray *content)
{
    QString path;
    switch (writer) {
    case Writer::SafeSaveFile:
    case Writer::FileCopy:
        path = m_dir->filePath(QStringLiteral("victim.bin"));
        *content = textContent();
        break;
    case Writer::Settings:
        path = m_dir->filePath(QStringLiteral("victimrc"));
        *content = settingsContent(3000);
        break;
    case Writer::TextEditor:
        path = m_dir->filePath(QStringLiteral("victim.txt"));
        *content = textContent();
        break;
    case Writer::ToolBarEditor:
        // The user's own copy of the window's file, from an earlier change.
        path = m_dir->filePath(QStringLiteral("data/lintra/faultapp/faultappui.rc"));
        // The temporary folder starts out empty, so the folders below it are made here. The
        // description is far shorter than 1000 bytes and is followed by 4000 spaces, so a read cut
        // at 1000 bytes still yields complete XML: the missing end shows in the read error alone.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!SaveFaults::writeAll(m_dir->filePath(QStringLiteral("faultappui.rc")), toolBarXml))
            return QString();
        *content = QByteArray(toolBarXml) + QByteArray(4000, ' ') + "\n<!-- the user's -->\n";
        break;
    }
    return SaveFaults::writeAll(path, *content) ? path : QString();
}

// Performs one write with the fault armed just around the step under test. Faults of reading are
// armed before the file is loaded, others after it, so that a load meant to succeed is not hit.
// The hits are added to *hits, which the caller has to set to zero first.
Result tst_WriterFaults::run(Writer writer, const QString &path, const char *call, const QString &pattern,
                             qint64 after, int errnum, int *hits)
{
    // An open can belong to either side, and the pattern tells which: one that begins with a dot
    // names the new file, as in ".victim.txt.", while "/victim.txt" names the target and so the
    // loading of it.
    const bool readFault = qstrcmp(call, "read") == 0 || (qstrcmp(call, "open") == 0 && !pattern.startsWith(QLatin1Char('.')));
    Result result;
    std::unique_ptr<InjectedFault> fault;
    const auto arm = [&] { fault = std::make_unique<InjectedFault>(call, pattern, after, errnum); };
    // Reads the hits before the fault object goes, as they go with it. A second call finds no
    // fault and adds nothing, so the call after the switch does no harm to cases that have already
    // disarmed.
    const auto disarm = [&] {
        if (fault)
            *hits += fault->hits();
        fault.reset();
    };

    switch (writer) {
    case Writer::SafeSaveFile: {
        arm();
        result.succeeded = SafeSaveFile::writeFile(path, QByteArray(65536, 'n'), &result.told);
        break;
    }
    case Writer::Settings: {
        if (readFault)
            arm();
        SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
        // The faulty read is over; what the program writes now must not
        // go over settings it never saw.
        disarm();
        // The load went well for these rows; from here on the fault can only strike while the
        // changed settings are written.
        if (!readFault)
            arm();
        ConfigGroup(config, QStringLiteral("Group")).writeEntry(QStringLiteral("added"), QStringLiteral("yes"));
        // Read well now, the file still does not get what was written over
        // the settings the program could not see.
        if (readFault)
            config->reparseConfiguration();
        result.succeeded = config->sync();
        result.told = config->errorString();
        disarm();
        {
            // The change stays pending and would be written when the last
            // reference goes; the fault keeps it off the file here.
            InjectedFault keep("rename", QFileInfo(path).fileName());
            // The reference is dropped inside the braces, while the second fault still holds. Its
            // hits are not added to *hits, so they cannot stand in for a row's own fault that
            // never struck.
            config.reset();
        }
        break;
    }
    case Writer::TextEditor: {
        std::unique_ptr<Lintra::ReadWritePart> part(createSamplePart<Lintra::ReadWritePart>(QStringLiteral("texteditor")));
        if (!part)
            return result;
        // The part tells its errors through this signal, with the text as first argument, so the
        // spy has to be there before the file is opened.
        QSignalSpy canceled(part.get(), &Lintra::ReadOnlyPart::canceled);
        if (readFault)
            arm();
        const bool opened = part->openUrl(QUrl::fromLocalFile(path));
        disarm();
        // Expected for the faults of reading. The fault is already off, so the save below is
        // refused because the load failed and not because a call fails again.
        if (!opened) {
            result.told = canceled.isEmpty() ? QString() : canceled.first().first().toString();
            // Nothing that was not loaded can be saved over the file.
            auto *editor = qobject_cast<QPlainTextEdit *>(part->widget());
            editor->moveCursor(QTextCursor::End);
            editor->insertPlainText(QStringLiteral("appended\n"));
            result.succeeded = part->save();
            part->closeUrl(false);
            break;
        }
        auto *editor = qobject_cast<QPlainTextEdit *>(part->widget());
        editor->moveCursor(QTextCursor::End);
        editor->insertPlainText(QStringLiteral("appended\n"));
        // Drops what loading may have signalled, so that a text found later belongs to the save.
        canceled.clear();
        arm();
        result.succeeded = part->save();
        disarm();
        for (const QList<QVariant> &args : std::as_const(canceled)) {
            if (!args.first().toString().isEmpty())
                result.told = args.first().toString();
        }
        // After a failed save the document has to stay modified, or the user could close it and
        // lose the change. The text set here begins with "the document", which faults() looks for
        // and rejects.
        if (!part->isModified() && !result.succeeded)
            result.told = QStringLiteral("the document is no longer modified after a failed save");
        part->closeUrl(false);
        break;
    }
    case Writer::FileCopy: {
        const QString source = m_dir->filePath(QStringLiteral("source.bin"));
        // Written before the fault is armed, so that making the source cannot use up the fault.
        SaveFaults::writeAll(source, QByteArray(100000, 'n'));
        arm();
        Fetch::FileCopyJob *job = Fetch::file_copy(QUrl::fromLocalFile(source), QUrl::fromLocalFile(path), -1,
                                                   Fetch::Overwrite | Fetch::HideProgressInfo);
        QPointer<Fetch::Job> guard(job);
        // -1 stands for no result yet, since 0 is the job's value for success.
        int error = -1;
        connect(job, &Fetch::Job::result, this, [&](Fetch::Job *j) {
            error = j->error();
            result.told = j->errorText();
        });
        QDeadlineTimer deadline(60000);
        // Waits for the result and also for the job's deletion, so that its clean-up is over
        // before the folder is listed. Deferred deletions are sent by hand because processEvents()
        // in a loop like this does not run them. A job that never reports leaves error at -1 and
        // the text empty, and the row then fails.
        while ((error < 0 || guard) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        disarm();
        result.succeeded = error == 0;
        QFile::remove(source);
        break;
    }
    case Writer::ToolBarEditor: {
        ToolWindow window;
        window.setupGUI(m_dir->filePath(QStringLiteral("faultappui.rc")));
        if (window.xmlFilePath() != path) {
            result.told = QStringLiteral("the window did not load the user's file but ") + window.xmlFilePath();
            // Claims success on purpose so that the row fails. No fault has been armed yet, so the
            // hits are zero too, and the text appears in the failure message.
            result.succeeded = true;
            break;
        }
        window.configureToolbars();
        auto *editor = window.findChild<QDialog *>(QStringLiteral("toolBarEditor"));
        editor->findChild<QListWidget *>(QStringLiteral("currentList"))->setCurrentRow(0);
        // Taking an action off the bar gives the editor a change to write when OK is clicked.
        QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("removeButton")), Qt::LeftButton);
        // Set up before the click on OK, because a modal box would keep that click from returning.
        // The callback notes the text and closes the box; dialogs with another name are left
        // alone.
        QPointer<ModalDriver> driver = ModalDriver::whenShown<QDialog>(
            [&result](QDialog *box) {
                if (box->objectName() != QLatin1String("MessageBox"))
                    return;
                result.told = box->findChild<QLabel *>(QStringLiteral("text"))->text();
                box->accept();
            },
            true);
        // Armed after setupGUI() has loaded the user's file, so the faults of reading strike when
        // the file is read again on OK.
        arm();
        auto *buttons = editor->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        disarm();
        // The callback refers to the local result, so the driver must not outlive this block. If
        // it has already gone, the QPointer is null and the delete does nothing.
        delete driver;
        result.succeeded = result.told.isEmpty();
        break;
    }
    }
    disarm();
    return result;
}

// Runs one writer against one fault, then checks in turn that the fault struck, that failure was
// reported with a text, and that the file and its folder are as they were.
void tst_WriterFaults::faults()
{
    QFETCH(Writer, writer);
    QFETCH(QString, call);
    QFETCH(bool, newFile);
    QFETCH(qint64, after);
    QFETCH(int, errnum);

    QByteArray before;
    const QString path = prepare(writer, &before);
    QVERIFY(!path.isEmpty());
    const QString folder = QFileInfo(path).absolutePath();
    const QStringList listing = SaveFaults::entries(folder);
    const QString name = QFileInfo(path).fileName();
    // The new file is a hidden sibling whose name starts with the target's.
    const QString pattern = newFile ? QLatin1Char('.') + name + QLatin1Char('.') : QLatin1Char('/') + name;

    int hits = 0;
    const QByteArray callName = call.toLatin1();
    const Result result = run(writer, path, callName.constData(), pattern, after, errnum, &hits);
    // Comes first, because a row whose fault never struck says nothing about the writer.
    QVERIFY2(hits > 0, qPrintable(QStringLiteral("the fault was never injected; told: ") + result.told));
    QVERIFY2(!result.succeeded, qPrintable(QStringLiteral("reported as success; told: ") + result.told));
    QVERIFY2(!result.told.isEmpty(), "the failure was not told");
    QVERIFY2(!result.told.startsWith(QLatin1String("the document")), qPrintable(result.told));
    if (writer == Writer::TextEditor || writer == Writer::ToolBarEditor || writer == Writer::Settings)
        QVERIFY2(result.told.contains(path), qPrintable(result.told));
    // Comparing the sizes first gives two readable numbers on failure; the contents are compared
    // without printing them.
    QCOMPARE(SaveFaults::readAll(path).size(), before.size());
    QVERIFY(SaveFaults::readAll(path) == before);
    QStringList now = SaveFaults::entries(folder);
    // The copy's source is the test's own file. Any other name that was not in the first listing
    // is something the writer left behind.
    now.removeAll(QStringLiteral("source.bin"));
    QCOMPARE(now, listing);
}

// Besides the return value, a failed sync() sends one writeFailed signal with the path and the
// same text as errorString().
void tst_WriterFaults::settingsFailureIsAnnounced()
{
    const QString path = m_dir->filePath(QStringLiteral("announcedrc"));
    QVERIFY(SaveFaults::writeAll(path, settingsContent(10)));
    QSignalSpy failed(ConfigNotifier::instance(), &ConfigNotifier::writeFailed);
    SharedConfig::Ptr config = SharedConfig::openConfig(path, SharedConfig::SimpleConfig);
    ConfigGroup(config, QStringLiteral("Group")).writeEntry(QStringLiteral("more"), 1);
    {
        InjectedFault fault("rename", QStringLiteral("announcedrc"));
        QVERIFY(!config->sync());
    }
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toString(), path);
    QCOMPARE(failed.first().at(1).toString(), config->errorString());
    // The fault ended with its block and the change is still pending, so this sync writes it,
    // clears the error text and sends no second signal.
    QVERIFY(config->sync());
    QVERIFY(config->errorString().isEmpty());
    QCOMPARE(failed.size(), 1);
}

void tst_WriterFaults::renameIsSyncedToDisk_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::newRow("safe save") << Writer::SafeSaveFile;
    QTest::newRow("file copy") << Writer::FileCopy;
}

// After the new file's own fsync, the folder's: without it, a write reported
// as done can come back as the old file after a power loss. The folder's
// fsync is made to fail here, which shows that it is made.
void tst_WriterFaults::renameIsSyncedToDisk()
{
    QFETCH(Writer, writer);
    QByteArray before;
    const QString path = prepare(writer, &before);
    QVERIFY(!path.isEmpty());
    // Started before run(), because the writer reports success here and the failed sync shows in
    // the log alone.
    LogCapture log("zel.host");
    int hits = 0;
    // The folder's path also matches the new file inside it, so two fsync calls fit the pattern.
    // Letting 1 through spares the file's own, and the folder's is the one that fails: exactly one
    // hit.
    const Result result = run(writer, path, "fsync", QFileInfo(path).absolutePath(), 1, EIO, &hits);
    QCOMPARE(hits, 1);
    // The data is in place; the failure is the system's to report.
    QVERIFY2(result.succeeded, qPrintable(result.told));
    QVERIFY(SaveFaults::readAll(path) != before);
    QVERIFY2(log.warnings().join(QLatin1Char('\n')).contains(QLatin1String("Cannot sync the folder")),
             qPrintable(log.warnings().join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_WriterFaults)
#include "tst_writerfaults.moc"
