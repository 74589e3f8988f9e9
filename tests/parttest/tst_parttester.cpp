/*
 * Runs PartTester on plugin files named after a fault and checks that just the expected checks
 * fail, with telling messages. The same plugins then go to the command line program, started as a
 * separate process, whose output and exit status are compared. Each slot ending in _data supplies
 * the rows for the slot of the same name, which reads them with QFETCH. Qt Test calls the slots in
 * declaration order, so the last one can judge what the others left behind.
 */
#include <LintraTest/parttester.h>

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <algorithm>

using LintraTest::CheckResult;
using LintraTest::PartTester;

namespace {

// The fault becomes part of the file name: "no_hit" gives kitpart_no_hit.so in KITPART_DIR, and
// "none" gives the part that has to pass.
QString plugin(const QString &fault)
{
    return QStringLiteral(KITPART_DIR "/kitpart_%1.so").arg(fault);
}

// The bare file name turns up in check names such as "save-local sample.txt", so renaming the file
// means changing the expected names below.
QString sample()
{
    return QStringLiteral(LINTRA_TEST_DATA_DIR "/sample.txt");
}

} // namespace

class tst_PartTester : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void faultIsNamed_data();
    void faultIsNamed();
    void soundPartPasses();
    void documentTypeNotOffered();
    void unknownPart();
    void program_data();
    void program();
    void help();
    // Has to stay last, since it looks at the temporary folder after the other slots have used it.
    void tempFolderLeftClean();
};

// Each fault fails exactly the checks of its contract area, with words that
// tell the author what the part did.
void tst_PartTester::faultIsNamed_data()
{
    QTest::addColumn<QString>("fault");
    // The complete list of failing checks in the order they run, while the words need only occur
    // somewhere in the collected messages.
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QString>("words");

    // Only load may fail here: the checks that need a loaded part must not add failures of their
    // own.
    QTest::newRow("no widget") << "no_widget" << QStringList{"load"} << "has no widget";
    QTest::newRow("missing action") << "missing_action" << QStringList{"xmlgui-actions"} << "\"kit_lower\"";
    QTest::newRow("leftover GUI") << "leftover_gui" << QStringList{"gui-merge"} << "\"Kit Leftover\"";
    QTest::newRow("hit test") << "no_hit" << QStringList{"activation-click"} << "left click";
    QTest::newRow("open ignores errors") << "open_ignores_errors" << QStringList{"open-missing"} << "does not exist";
    QTest::newRow("state ignored") << "state_ignored" << QStringList{"navigation-state sample.txt"} << "restoreState()";
    QTest::newRow("no close question") << "no_question" << QStringList{"close-question sample.txt"}
                                       << "did not ask the user";
    QTest::newRow("changes bytes")
        << "changes_bytes"
        << QStringList{"save-local sample.txt", "save-as-local sample.txt", "save-remote sample.txt",
                       "save-as-remote sample.txt"}
        << "unedited";
    QTest::newRow("clears modified") << "clears_modified" << QStringList{"failed-upload sample.txt"}
                                     << "no longer marked modified";
    QTest::newRow("leaves temporary file") << "leaves_temp" << QStringList{"temporary-files"} << "kitpart-scratch.txt";
}

void tst_PartTester::faultIsNamed()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, failing);
    QFETCH(QString, words);

    // Also runs when a QVERIFY or QCOMPARE returns early, so that the leaves_temp row leaves
    // nothing for later rows to find. For a part that wrote no such file the removal simply does
    // nothing.
    const auto cleanup = qScopeGuard([] { QFile::remove(QDir::tempPath() + QStringLiteral("/kitpart-scratch.txt")); });
    {
        // The inner block destroys the tester, and what it holds of the part, before the guard
        // above removes the scratch file.
        PartTester tester(plugin(fault));
        QVERIFY2(tester.isValid(), qPrintable(tester.errorString()));
        tester.setDocuments({sample()});
        QStringList failed;
        QString messages;
        for (const CheckResult &result : tester.runAll()) {
            if (result.failed()) {
                failed.append(result.name);
                messages += result.name + QStringLiteral(": ") + result.message + QLatin1Char('\n');
            }
        }
        // Compares names and order as a whole, so an additional failure breaks the test just as a
        // missing one does.
        QCOMPARE(failed, failing);
        QVERIFY2(messages.contains(words), qPrintable(messages));
    }
}

void tst_PartTester::soundPartPasses()
{
    PartTester tester(plugin(QStringLiteral("none")));
    tester.setDocuments({sample()});
    // Validity is not asked first: an invalid tester still returns a failed result, which the loop
    // reports with its message.
    const QList<CheckResult> results = tester.runAll();
    QStringList names;
    for (const CheckResult &result : results) {
        QVERIFY2(result.passed(), qPrintable(result.name + QStringLiteral(": ") + result.message));
        names.append(result.name);
    }
    // The read-write part gets every check, the navigation one included.
    QCOMPARE(names.size(), 17);
    QVERIFY(names.contains(QStringLiteral("navigation-state sample.txt")));
}

// A sample document of a type the part does not declare: no shell would
// pick the part for it.
void tst_PartTester::documentTypeNotOffered()
{
    PartTester tester(plugin(QStringLiteral("none")));
    tester.setDocuments({sample(), QStringLiteral(LINTRA_SOURCE_DIR "/docs/samples/sunset.png")});
    // The load has to pass, so that the failure below comes from the metadata check alone.
    QVERIFY(tester.checkLoad().passed());
    const CheckResult result = tester.checkMetaData();
    QVERIFY(result.failed());
    QVERIFY2(result.message.contains(QLatin1String("sunset.png (\"image/png\")")), qPrintable(result.message));
    // The message may name only the documents whose type is not declared; sample.txt is offered
    // and must stay out of it.
    QVERIFY2(!result.message.contains(QLatin1String("sample.txt")), qPrintable(result.message));
}

void tst_PartTester::unknownPart()
{
    PartTester byId(QStringLiteral("no-such-part"));
    QVERIFY(!byId.isValid());
    QVERIFY2(byId.errorString().contains(QLatin1String("\"no-such-part\"")), qPrintable(byId.errorString()));
    // An invalid tester still gives one failed result instead of an empty list, which could be
    // taken for success. The program shows it as "0 passed, 1 failed".
    const QList<CheckResult> results = byId.runAll();
    QCOMPARE(results.size(), 1);
    QVERIFY(results.first().failed());

    PartTester byFile(QDir::tempPath() + QStringLiteral("/missing.so"));
    QVERIFY(!byFile.isValid());
    QVERIFY(byFile.checkLoad().failed());
}

// The command: its lines, the closing summary and the exit status.
void tst_PartTester::program_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // An empty summary tells program() that standard output has to stay empty.
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("line");

    // The 17 is the count soundPartPasses() expects for the same part and document, so a new check
    // changes both places. In the next row one of them fails, which gives 16 and 1.
    QTest::newRow("sound") << QStringList{plugin("none"), sample()} << 0 << "17 passed, 0 failed"
                           << "PASS save-remote sample.txt";
    QTest::newRow("fault") << QStringList{plugin("no_question"), sample()} << 1 << "16 passed, 1 failed"
                           << "FAIL close-question sample.txt: closing the modified document did not ask the user";
    // Skipped checks count neither as passed nor as failed and leave the exit status at 0: 17 less
    // the 13 passed leaves 4 outside the summary.
    QTest::newRow("no remote") << QStringList{"--no-remote", plugin("none"), sample()} << 0
                               << "13 passed, 0 failed" << "SKIP open-remote sample.txt: HTTP checks are switched off";
    QTest::newRow("unknown id") << QStringList{"no-such-part"} << 1 << "0 passed, 1 failed" << "FAIL load: no part";
    // Status 2 means that the arguments allow no run at all, while 1 means that a check failed.
    QTest::newRow("no arguments") << QStringList{} << 2 << QString() << QString();
    QTest::newRow("missing document") << QStringList{plugin("none"), "/nonexistent/doc.txt"} << 2 << QString()
                                      << QString();
}

void tst_PartTester::program()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, summary);
    QFETCH(QString, line);

    QProcess process;
    process.start(QStringLiteral(LINTRA_PARTTEST), arguments);
    // Returns false on a timeout and also when the program could not be started. The four minutes
    // stay below Qt Test's default limit of five for a test function, so a hang is reported here.
    QVERIFY(process.waitForFinished(240000));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitCode(), exitCode);
    // Qt's offscreen platform warns about each window the checks size; that is no finding.
    QVERIFY2(!err.contains(QLatin1String("propagateSizeHints")), qPrintable(err));
    if (summary.isEmpty()) {
        // The early return also keeps the code from calling last() on an empty list.
        QVERIFY(out.isEmpty());
        return;
    }
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The empty piece after the final newline was dropped by the split; otherwise last() would
    // return that instead of the summary.
    QCOMPARE(lines.last(), summary);
    // A prefix is enough, so a row can leave out the end of a message, as "FAIL load: no part"
    // does.
    QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(line); }), qPrintable(out));
}

// Each option and argument on a line of its own, and nothing else said.
void tst_PartTester::help()
{
    QProcess process;
    // Puts standard error into the same text, so a stray warning cannot go unnoticed after the
    // last help line.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(LINTRA_PARTTEST), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    QVERIFY2(out.endsWith(QLatin1Char('\n')), qPrintable(out));
    const QStringList lines = out.split(QLatin1Char('\n'));
    // The list's contains() compares whole lines, so the indentation and the column of the
    // descriptions count too.
    for (const char *expected : {"  --timeout <ms>  How long one load or save may take.", "  --no-remote     Skip the checks over HTTP.",
                                 "  part            The part's plugin id, or its plugin file.",
                                 "  documents       Sample documents the part shows."})
        QVERIFY2(lines.contains(QLatin1String(expected)), qPrintable(out));
    // The split keeps the empty piece after the final newline: "a\nb\n" gives three entries with
    // "b" at index 1, hence size() - 2. The newline check above guarantees at least two entries.
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("  documents       Sample documents the part shows."));
}

void tst_PartTester::tempFolderLeftClean()
{
    // The working folder and the nginx folder go with the tester.
    const QStringList entries = QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY2(entries.filter(QStringLiteral("lintra-")).isEmpty(), qPrintable(entries.join(QLatin1Char(' '))));
}

// With Qt Widgets in use this creates a QApplication, which has to exist before a part can make
// its widget.
QTEST_MAIN(tst_PartTester)
#include "tst_parttester.moc"
