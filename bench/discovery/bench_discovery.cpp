// Helper of bench/discovery/run:
//   bench_discovery plugins TEMPLATE DIR N      N numbered copies of the template part
//   bench_discovery desktop DIR N               N desktop files for text/plain
//   bench_discovery compare ROUNDS CMD... -- CMD...
//                                               both commands in turn, median wall time of each in ms;
//                                               with BENCH_CLEAR_CACHE=DIR, DIR is removed before each
//                                               run of the first command (not timed)
//   bench_discovery inproc N                    first and later partsForMimeType("text/plain") in us
#include <Lintra/partloader.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The first argument picks one of four modes, and the mode's return value becomes the exit status:
// 0 for success, 1 for a failed step, 2 for wrong usage. Two modes only write input files,
// numbered so that their names stay distinct. The other two take timings and print one line of
// plain numbers: compare() starts whole processes through runOnce(), while inProcess() calls the
// part loader directly, and both reduce their samples with median().
extern char **environ;

namespace {

// The template must contain exactly these 17 bytes: 11 of fixed text and a six-digit field that
// makePlugins() overwrites.
const QByteArray placeholder = "Bench Part 000000";

// Reads the template once and patches a fresh copy in memory for each file. A template without the
// placeholder is refused, since all its copies would carry the same name.
int makePlugins(const QString &templateFile, const QString &dir, int count)
{
    QFile file(templateFile);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    if (!bytes.contains(placeholder))
        return 1;
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        // Same length, so the metadata stays valid (debug info may hold a second copy).
        QByteArray copy = bytes;
        // For i = 42 the name becomes "Bench Part 000042". Six digits keep the length unchanged up
        // to i = 999999.
        copy.replace(placeholder, "Bench Part " + QByteArray::number(i).rightJustified(6, '0'));
        // The width of 4 is a minimum: 42 gives benchpart0042.so and 12345 gives
        // benchpart12345.so, so names never collide.
        QFile out(QStringLiteral("%1/benchpart%2.so").arg(dir).arg(i, 4, 10, QLatin1Char('0')));
        if (!out.open(QIODevice::WriteOnly) || out.write(copy) != copy.size())
            return 1;
    }
    return 0;
}

int makeDesktopFiles(const QString &dir, int count)
{
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        QFile out(QStringLiteral("%1/benchapp%2.desktop").arg(dir).arg(i, 4, 10, QLatin1Char('0')));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        // text/plain is the type that inProcess() asks for. The command "true" does nothing if an
        // entry is ever launched.
        out.write("[Desktop Entry]\nType=Application\nName=Bench App " + QByteArray::number(i)
                  + "\nExec=true %F\nMimeType=text/plain;text/x-log;\n");
    }
    return 0;
}

// Wall time of one process in ms, from just before the spawn until it has been reaped, or -1 if it
// could not be started or waited for. The last element of argv must be a null pointer. The exit
// code of the command does not affect the result.
double runOnce(const std::vector<char *> &argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These redirections apply in the child only, so its output cannot mix with the figures that
    // compare() prints.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0
        || waitpid(pid, &status, 0) != pid) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    posix_spawn_file_actions_destroy(&actions);
    return ms;
}

double median(std::vector<double> values)
{
    // Sorts the by-value copy, so the caller's samples keep their order. The list must not be
    // empty; with an even count the upper of the two middle values is taken, index 2 of 4.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int compare(int rounds, char **args, int count)
{
    std::vector<char *> a, b;
    std::vector<char *> *current = &a;
    for (int i = 0; i < count; ++i) {
        // The separator is consumed here and reaches neither command.
        if (qstrcmp(args[i], "--") == 0)
            current = &b;
        else
            current->push_back(args[i]);
    }
    if (a.empty() || b.empty())
        return 2;
    // posix_spawnp() finds the end of the arguments by this null pointer. It is added after the
    // check above, which could not detect an empty command otherwise.
    a.push_back(nullptr);
    b.push_back(nullptr);
    runOnce(a); // warm the page cache and the metadata cache
    runOnce(b);
    const QString clear = qEnvironmentVariable("BENCH_CLEAR_CACHE");
    std::vector<double> ta, tb;
    for (int i = 0; i < rounds; ++i) {
        if (!clear.isEmpty())
            QDir(clear).removeRecursively();
        ta.push_back(runOnce(a));
        tb.push_back(runOnce(b));
    }
    // A failed run left -1 in its list, so a negative minimum means that at least one sample is
    // unusable, and no medians are printed.
    if (*std::min_element(ta.begin(), ta.end()) < 0 || *std::min_element(tb.begin(), tb.end()) < 0)
        return 1;
    std::printf("%.2f %.2f\n", median(ta), median(tb));
    return 0;
}

int inProcess()
{
    const QString mimeType = QStringLiteral("text/plain");
    QElapsedTimer timer;
    timer.start();
    // This has to be the first query in the process, or the cold figure would include work already
    // done.
    const qsizetype found = Lintra::PartLoader::partsForMimeType(mimeType).size();
    const double cold = timer.nsecsElapsed() / 1e3;
    std::vector<double> warm;
    for (int i = 0; i < 21; ++i) {
        timer.restart();
        // A repeat that finds another number of parts did not do the same work, so the whole
        // measurement is dropped.
        if (Lintra::PartLoader::partsForMimeType(mimeType).size() != found)
            return 1;
        warm.push_back(timer.nsecsElapsed() / 1e3);
    }
    std::printf("%lld %.0f %.0f\n", static_cast<long long>(found), cold, median(warm));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("plugins"))
        return makePlugins(args.at(2), args.at(3), args.at(4).toInt());
    if (args.size() == 4 && args.at(1) == QLatin1String("desktop"))
        return makeDesktopFiles(args.at(2), args.at(3).toInt());
    // Skips the program name, the mode and ROUNDS. The raw argv is passed on because
    // posix_spawnp() takes char pointers, and these stay valid until main() ends.
    if (args.size() > 4 && args.at(1) == QLatin1String("compare"))
        return compare(args.at(2).toInt(), argv + 3, argc - 3);
    if (args.size() == 2 && args.at(1) == QLatin1String("inproc"))
        return inProcess();
    std::fprintf(stderr, "usage: see the head of bench_discovery.cpp\n");
    return 2;
}
