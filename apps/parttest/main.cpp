// lintra-parttest: runs the conformance checks of Lintra::Test against an
// installed part and prints one line per check and a closing summary.
//
//   lintra-parttest [--timeout MS] [--no-remote] PLUGIN-ID-OR-FILE [DOCUMENT...]
//
// Exit status: 0 when every check passed, 1 when one failed, 2 on bad usage.
// Like QtTest's output, the lines are for developers and not translated.
#include <LintraTest/parttester.h>

#include <QtCore/QCommandLineParser>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

enum ExitCode { AllPassed = 0, SomeFailed = 1, BadUsage = 2 };

// The flush after each line shows progress while later checks run, and keeps the lines already
// printed if the part brings the process down.
void write(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Gives for example "FAIL name: message"; without a message the colon is left out too.
QString line(const LintraTest::CheckResult &result)
{
    // The outcome serves as the index, so the words must stand in the order of its enum values,
    // and a new value needs a word here.
    static const char *const words[] = {"PASS", "FAIL", "SKIP"};
    QString text = QLatin1String(words[result.outcome]) + QLatin1Char(' ') + result.name;
    if (!result.message.isEmpty())
        text += QStringLiteral(": ") + result.message;
    return text + QLatin1Char('\n');
}

} // namespace

int main(int argc, char **argv)
{
    // The checks need widgets but no screen of their own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is constructed, so the variable has to be set
    // before this line.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lintra-parttest"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Checks that a part keeps the contracts shells rely on."));
    parser.addHelpOption();
    const QCommandLineOption timeout(QStringLiteral("timeout"), QStringLiteral("How long one load or save may take."),
                                     QStringLiteral("ms"), QStringLiteral("15000"));
    const QCommandLineOption noRemote(QStringLiteral("no-remote"), QStringLiteral("Skip the checks over HTTP."));
    parser.addOption(timeout);
    parser.addOption(noRemote);
    parser.addPositionalArgument(QStringLiteral("part"), QStringLiteral("The part's plugin id, or its plugin file."));
    parser.addPositionalArgument(QStringLiteral("documents"), QStringLiteral("Sample documents the part shows."),
                                 QStringLiteral("[document...]"));
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    bool timeoutOk = false;
    // timeoutOk catches text that is no number and the msecs test catches the rest: "10s" fails to
    // convert, while "0" and "-5" convert but are refused. The default "15000" takes the same
    // path.
    const int msecs = parser.value(timeout).toInt(&timeoutOk);
    if (arguments.isEmpty() || !timeoutOk || msecs <= 0) {
        // When both things are wrong, the missing part is the one reported.
        write(stderr, QStringLiteral("lintra-parttest: %1\nTry \"lintra-parttest --help\".\n")
                          .arg(arguments.isEmpty() ? QStringLiteral("no part given") : QStringLiteral("bad --timeout value")));
        return BadUsage;
    }
    // The first argument is the part, so documents start at index 1. All are tested before the
    // first check runs, so a mistyped name ends with status 2 instead of looking like a fault of
    // the part. The part itself is not tested here, since it may be a plugin id and not a file.
    for (const QString &document : arguments.mid(1)) {
        if (!QFileInfo(document).isReadable()) {
            write(stderr, QStringLiteral("lintra-parttest: %1 is not readable\n").arg(document));
            return BadUsage;
        }
    }

    LintraTest::PartTester tester(arguments.first());
    tester.setDocuments(arguments.mid(1));
    tester.setTimeout(msecs);
    tester.setRemoteEnabled(!parser.isSet(noRemote));
    int passed = 0;
    int failed = 0;
    // Connected before runAll() so that no result is missed. A skipped check prints its line but
    // adds to neither counter, so the summary can add up to less than the number of lines.
    QObject::connect(&tester, &LintraTest::PartTester::checkFinished, [&](const LintraTest::CheckResult &result) {
        passed += result.passed() ? 1 : 0;
        failed += result.failed() ? 1 : 0;
        write(stdout, line(result));
    });
    // The totals are read directly after this call and cover the checks reported during it.
    tester.runAll();
    write(stdout, QStringLiteral("%1 passed, %2 failed\n").arg(passed).arg(failed));
    // Only a failure changes the status; a run whose checks were all skipped ends with 0.
    return failed ? SomeFailed : AllPassed;
}
