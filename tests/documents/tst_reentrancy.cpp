/*
 * Runs each kind of document operation with a slot hooked to one of the part's signals, and lets
 * that slot delete the part, start a save-as or close the document in the middle of the emission.
 * fromSignal_data() pairs operations with signals. For each action fromSignal() makes a fresh
 * part, brings it to its starting state with prepare(), connects the slot only then, and starts
 * the operation with run(). Remote documents go through one MemoryHandler registered for the mem
 * scheme and shared by the rows. The system's temporary folder must hold no files afterwards, so
 * interrupted operations have to clean up too.
 */
#include <Lintra/readwritepart.h>
#include <LintraHost/filecopyjob.h>
#include <LintraHost/protocolinfo.h>

#include "memoryhandler.h"
#include "testparts.h"

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <functional>

using namespace Lintra;

namespace {

// What a document part does in a test row; each ends once the part has
// reported the outcome (or is gone).
enum class Scenario {
    OpenLocal,
    OpenLocalFails,
    OpenRemote,
    OpenRemoteFails,
    SaveLocal,
    SaveAsLocal,
    SaveRemote,
    SaveRemoteFails,
    // Starts from a local document, so the rollback has to lead from a remote URL back to a local
    // file.
    SaveAsRemoteFails,
    Close,
};

// The order matters: fromSignal_data() uses the value as an index into signalNames.
enum class Signal { Started, Caption, Completed, Canceled, UrlChanged, LoadStateChanged };

// What the slot does to the part.
enum class Action { Delete, SaveAs, Close };

// The part is sender and context at once, so the connection ends with it. The lambdas drop the
// signal's arguments, which lets one slot type serve signals of different signatures.
QMetaObject::Connection onSignal(ReadOnlyPart *part, Signal signal, const std::function<void()> &slot)
{
    switch (signal) {
    case Signal::Started:
        return QObject::connect(part, &ReadOnlyPart::started, part, [slot](Fetch::Job *) { slot(); });
    case Signal::Caption:
        return QObject::connect(part, &Part::setWindowCaption, part, [slot](const QString &) { slot(); });
    case Signal::Completed:
        return QObject::connect(part, &ReadOnlyPart::completed, part, slot);
    case Signal::Canceled:
        return QObject::connect(part, &ReadOnlyPart::canceled, part, [slot](const QString &) { slot(); });
    case Signal::UrlChanged:
        return QObject::connect(part, &ReadOnlyPart::urlChanged, part, [slot](const QUrl &) { slot(); });
    case Signal::LoadStateChanged:
        return QObject::connect(part, &ReadOnlyPart::loadStateChanged, part,
                                [slot](ReadOnlyPart::LoadState) { slot(); });
    }
    return {};
}

} // namespace

// Slots that delete the part, start a save-as or close the document from
// inside each signal a document part emits: nothing is used after it is
// freed, and a save-as begun there keeps its rollback.
class tst_Reentrancy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void fromSignal_data();
    void fromSignal();
    void jobKilledByOthers();

private:
    // Brings the part to where the scenario's operation starts.
    bool prepare(TestEditor *part, Scenario scenario);
    // Runs the scenario's operation.
    void run(TestEditor *part, Scenario scenario);

    QTemporaryDir m_dir;
    std::shared_ptr<MemoryHandler> m_memory;
    QString m_file;
};

void tst_Reentrancy::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_memory = std::make_shared<MemoryHandler>(QStringLiteral(":internet"));
    ProtocolInfo::registerHandler(QStringLiteral("mem"), m_memory);
}

void tst_Reentrancy::cleanupTestCase()
{
    ProtocolInfo::unregisterHandler(QStringLiteral("mem"));
    QCoreApplication::processEvents();
    // Only files are listed, so the directory of m_dir, which still exists here, does not count. A
    // file from any other program does, so the test needs a temporary folder of its own.
    const QStringList left = QDir(QDir::tempPath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

// Qt Test calls this before each row, not before each action: the second and third pass of
// fromSignal() may meet a doc.txt or copy.txt that an earlier pass has written.
void tst_Reentrancy::init()
{
    m_memory->stored.clear();
    m_file = writeFile(m_dir.filePath(QStringLiteral("doc.txt")), "on disk");
    QVERIFY(!m_file.isEmpty());
    QFile::remove(m_dir.filePath(QStringLiteral("copy.txt")));
}

// Returns false when the open does not start, does not end within 60 seconds, or the edit leaves
// the part unmodified. The open scenarios need no document beforehand, so for them only openFails
// is set.
bool tst_Reentrancy::prepare(TestEditor *part, Scenario scenario)
{
    SignalLog log(part);
    switch (scenario) {
    case Scenario::OpenLocal:
    case Scenario::OpenLocalFails:
    case Scenario::OpenRemote:
    case Scenario::OpenRemoteFails:
        // Only the local failure is made by the part itself; the remote one comes from the URL
        // that run() opens.
        part->openFails = scenario == Scenario::OpenLocalFails;
        return true;
    case Scenario::SaveLocal:
    case Scenario::SaveAsLocal:
    case Scenario::SaveAsRemoteFails:
    case Scenario::Close:
        if (!part->openUrl(QUrl::fromLocalFile(m_file)))
            return false;
        break;
    case Scenario::SaveRemote:
        if (!part->openUrl(QUrl(QStringLiteral("mem://h/doc.txt"))))
            return false;
        break;
    case Scenario::SaveRemoteFails:
        // This document has to load normally; it is the later upload to the same URL that is
        // refused.
        if (!part->openUrl(QUrl(QStringLiteral("mem://h/doc-refused"))))
            return false;
        break;
    }
    if (!QTest::qWaitFor([&log] { return log.finished(); }, 60000))
        return false;
    part->edit("edited");
    return part->isModified();
}

void tst_Reentrancy::run(TestEditor *part, Scenario scenario)
{
    QPointer<TestEditor> guard(part);
    switch (scenario) {
    case Scenario::OpenLocal:
    case Scenario::OpenLocalFails:
        part->openUrl(QUrl::fromLocalFile(m_file));
        break;
    case Scenario::OpenRemote:
        part->openUrl(QUrl(QStringLiteral("mem://h/doc.txt")));
        break;
    case Scenario::OpenRemoteFails:
        part->openUrl(QUrl(QStringLiteral("mem://h/missing")));
        break;
    case Scenario::SaveLocal:
    case Scenario::SaveRemote:
    case Scenario::SaveRemoteFails:
        // The order of the condition matters: the slot may delete the part inside save(), and
        // guard shows that only once save() has returned.
        if (part->save() && guard)
            part->waitSaveComplete();
        break;
    case Scenario::SaveAsLocal:
        part->saveAs(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("copy.txt"))));
        break;
    case Scenario::SaveAsRemoteFails:
        if (part->saveAs(QUrl(QStringLiteral("mem://h/new-refused"))) && guard)
            part->waitSaveComplete();
        break;
    case Scenario::Close:
        part->closeUrl(false);
        break;
    }
    // Downloads and the uploads of closed documents end later.
    QTest::qWait(50);
    // Allows up to 100 times 20 ms, two seconds, for a load still running. guard is tested before
    // loadState() because the part may go during any of these waits.
    for (int i = 0; i < 100 && guard && (part->loadState() == ReadOnlyPart::LoadState::Loading); ++i)
        QTest::qWait(20);
}

void tst_Reentrancy::fromSignal_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<Signal>("signal");

    const struct {
        const char *name;
        Scenario scenario;
        // The trailing underscore is needed because signals is a macro in Qt.
        QList<Signal> signals_;
    } scenarios[] = {
        {"open local", Scenario::OpenLocal, {Signal::Started, Signal::Caption, Signal::Completed, Signal::UrlChanged, Signal::LoadStateChanged}},
        {"open local fails", Scenario::OpenLocalFails, {Signal::Started, Signal::Canceled, Signal::LoadStateChanged}},
        {"open remote", Scenario::OpenRemote, {Signal::Started, Signal::Caption, Signal::Completed, Signal::UrlChanged, Signal::LoadStateChanged}},
        {"open remote fails", Scenario::OpenRemoteFails, {Signal::Started, Signal::Canceled, Signal::LoadStateChanged}},
        {"save local", Scenario::SaveLocal, {Signal::Completed}},
        {"save as local", Scenario::SaveAsLocal, {Signal::Completed, Signal::UrlChanged, Signal::Caption}},
        {"save remote", Scenario::SaveRemote, {Signal::Completed}},
        {"save remote fails", Scenario::SaveRemoteFails, {Signal::Canceled}},
        {"save as remote fails", Scenario::SaveAsRemoteFails, {Signal::Canceled, Signal::UrlChanged, Signal::Caption}},
        {"close", Scenario::Close, {Signal::UrlChanged, Signal::LoadStateChanged}},
    };
    // In the order of Signal: Canceled has the value 3 and picks "canceled", which gives a row
    // such as "save remote fails, canceled".
    const char *signalNames[] = {"started", "caption", "completed", "canceled", "urlChanged", "loadStateChanged"};
    for (const auto &s : scenarios) {
        for (Signal signal : s.signals_)
            QTest::addRow("%s, %s", s.name, signalNames[int(signal)]) << s.scenario << signal;
    }
}

void tst_Reentrancy::fromSignal()
{
    QFETCH(Scenario, scenario);
    QFETCH(Signal, signal);

    for (Action action : {Action::Delete, Action::SaveAs, Action::Close}) {
        auto *part = new TestEditor;
        QPointer<TestEditor> guard(part);
        // Must come before onSignal(): the opening done here emits signals too, and the slot would
        // spend its single action on them.
        QVERIFY(prepare(part, scenario));
        const QUrl target(QStringLiteral("mem://h/slot-refused"));
        bool acted = false;
        bool saveAsStarted = false;
        QUrl urlBefore;
        bool modifiedBefore = false;
        QMetaObject::Connection connection;
        connection = onSignal(part, signal, [&] {
            // Only the first emission counts. The save-as and the close emit signals of their own
            // and would enter the slot again, and after a delete the part pointer is dangling.
            if (acted)
                return;
            acted = true;
            switch (action) {
            case Action::Delete:
                delete part;
                break;
            case Action::SaveAs:
                // Taken at the moment of the signal, since the interrupted operation may already
                // have changed both. This is the state the refused save-as must return to.
                urlBefore = part->url();
                modifiedBefore = part->isModified();
                // A save-as can be turned down at once, for example while the document is not
                // loaded yet. Then there is no rollback to check.
                saveAsStarted = part->saveAs(target);
                break;
            case Action::Close:
                part->closeUrl(false);
                break;
            }
        });
        run(part, scenario);
        QVERIFY2(acted, "the signal was not emitted");
        if (action == Action::Delete) {
            QVERIFY(!guard);
            // Skips the folder check below. A file left by the deleted part is still found, but by
            // the next pass, whose message starts with 1 for SaveAs.
            continue;
        }
        QVERIFY(guard);
        if (action == Action::SaveAs && saveAsStarted) {
            // The upload of the save-as is refused: the part is back where it was.
            WAIT_FOR(part->url() != target || !part->isModified() == !modifiedBefore);
            // The wait above ends as soon as either half of its condition holds, so the rest of
            // the rollback gets time before URL and modified state are compared exactly.
            QTest::qWait(50);
            QVERIFY2(part->url() != target, qPrintable(part->url().toString()));
            QCOMPARE(part->url(), urlBefore);
            QCOMPARE(part->isModified(), modifiedBefore);
        }
        disconnect(connection);
        delete part;
        QTest::qWait(20);
        const QStringList left = QDir(QDir::tempPath()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty(), qPrintable(QString::number(int(action)) + left.join(QLatin1Char(' '))));
    }
}

// A download that someone else killed before the part closes its document.
void tst_Reentrancy::jobKilledByOthers()
{
    auto *part = new TestEditor;
    SignalLog log(part);
    QVERIFY(part->openUrl(QUrl(QStringLiteral("mem://h/doc.txt"))));
    QVERIFY(log.lastJob);
    log.lastJob->kill(Fetch::Job::Quietly);
    // Gives a deferred deletion of the killed job its turn, so that closeUrl() also copes with a
    // job that may be gone.
    QTest::qWait(20);
    QVERIFY(part->closeUrl());
    delete part;
}

QTEST_MAIN(tst_Reentrancy)
#include "tst_reentrancy.moc"
