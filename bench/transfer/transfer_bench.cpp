// Fetch::file_copy (downloads and uploads by PUT) against curl on the same
// private nginx, over http and https: one large file each way, many small
// files one after the other in one process (curl: one call for all of them,
// so that it reuses its connection), and many jobs at once. The two sides
// alternate which one runs first in each round; every transferred file is
// checked; the peak memory growth of our process is printed per case.
//
// The small-file and concurrent cases run once more as whole processes on
// both sides, as a user runs them: lintra-copy against curl, each started
// fresh, with their peak memory and minor page faults from wait4() (as GNU
// time reports them).
#include "nginxfixture.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/transfersettings.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryFile>
#include <QtNetwork/QSslCertificate>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Measures transfers by Fetch jobs in this process and by lintra-copy, with curl as the yardstick,
// and prints a line for each figure. main() writes the source files under nginx's root, builds the
// cases for http and then for https, and gives them to runCase(), which samples with ours() and
// curl(), or to runProcessCase(), which samples with runProcess(). After each side the case's
// check compares the files and removes the copies, so the next side starts without them. g_cacert
// has to be set before the first case runs. Failed transfers and checks end the program through
// die().
extern char **environ;

namespace {

constexpr qint64 MiB = 1024 * 1024;

qint64 statusValue(const char *key)
{
    // Looks up one line of the status file and turns its kB figure into bytes: "VmRSS: 5120 kB"
    // gives 5242880. A key that is not there gives -1.
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the match exact, so a key does not match a longer one that starts with it.
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Resets VmHWM to the current RSS, so that the next peak is the case's.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

[[noreturn]] void die(const QString &text)
{
    // Since this does not return, callers need no error path, and a case with a failed transfer or
    // a wrong file prints no result.
    std::fprintf(stderr, "transfer: %s\n", qPrintable(text));
    std::exit(1);
}

// Runs the jobs at once and returns when all have ended.
void runJobs(const QList<Fetch::FileCopyJob *> &jobs)
{
    // The list must not be empty: the loop ends when the last result brings left to 0, and without
    // jobs no result arrives.
    QEventLoop loop;
    qsizetype left = jobs.size();
    for (Fetch::FileCopyJob *job : jobs) {
        // The loop is the context object, so the connections end with it and the lambda cannot run
        // after left and loop are gone.
        QObject::connect(job, &Fetch::Job::result, &loop, [&](Fetch::Job *j) {
            if (j->error())
                die(j->errorText());
            if (--left == 0)
                loop.quit();
        });
    }
    loop.exec();
    // main() runs no event loop of its own, so objects that called deleteLater() while this one
    // ran could stay around and add to the memory of later cases. This deletes them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Sample {
    double seconds = 0;
    qint64 memory = 0; // ours: peak RSS growth; curl: its peak RSS
    double cpu = 0;    // user and system seconds
    double serverCpu = 0; // nginx's, meanwhile
};

// The CPU seconds of the nginx processes this one started: a transfer that
// nginx cannot take faster than it decrypts and stores lasts about as long.
double serverCpuSeconds()
{
    double total = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        QFile f(QStringLiteral("/proc/%1/stat").arg(entry));
        // Directories in /proc that are not processes have no such file, and a process may end
        // between the listing and this open.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // The name stands in parentheses and may itself contain spaces or a closing parenthesis,
        // so the fields are counted from the last one.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0 || !stat.left(close).endsWith("(nginx"))
            continue;
        // After the name: state, ppid, ... utime and stime are fields 12 and 13.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // Index 1 is the parent's pid. Just direct children of this process count, which leaves
        // out another nginx on the machine.
        if (fields.value(1).toLongLong() != getpid())
            continue;
        // The kernel counts in clock ticks: 150 user and 50 system ticks at 100 a second make 2.0
        // seconds. Differences below one tick do not show.
        total += (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return total;
}

double cpuSeconds()
{
    rusage usage{};
    // RUSAGE_SELF covers all threads of this process, so work done on a network thread is
    // included; child processes such as nginx are not.
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

Sample ours(const std::function<void()> &work)
{
    // The order matters: the peak is reset first, then the base is read, so that the difference at
    // the end is what work() added. A base of 40 MiB and a peak of 52 MiB give 12 MiB.
    resetPeak();
    const qint64 base = statusValue("VmRSS");
    const double cpuBase = cpuSeconds();
    const double serverBase = serverCpuSeconds();
    QElapsedTimer clock;
    // Started last and read first after the work, which keeps the reading of /proc out of the
    // measured time. work() has to block until its transfers have ended.
    clock.start();
    work();
    Sample s;
    s.seconds = clock.nsecsElapsed() / 1e9;
    s.cpu = cpuSeconds() - cpuBase;
    s.serverCpu = serverCpuSeconds() - serverBase;
    s.memory = statusValue("VmHWM") - base;
    return s;
}

// Path of the test server's certificate, set once in main() after nginx has started; curl() and
// runProcessCase() read it.
QString g_cacert;

// Runs curl under GNU time, which writes its figures to a temporary file. The elapsed time
// includes starting both programs, whereas ours() measures inside a process that is already
// running.
Sample curl(const QStringList &arguments)
{
    QTemporaryFile peak;
    peak.open();
    QProcess p;
    const double serverBase = serverCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    // The first -f is the format for time: peak size in kB, user and system seconds. The second
    // belongs to curl and makes an HTTP error a failure instead of saving the error page.
    const QStringList timed{QStringLiteral("-f"), QStringLiteral("%M %U %S"), QStringLiteral("-o"), peak.fileName(),
                            QStringLiteral("curl"), QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--cacert"), g_cacert};
    p.start(QStringLiteral("/usr/bin/time"), timed + arguments);
    // The -1 lifts QProcess's default limit of 30 seconds, which a large transfer could exceed.
    // time passes on curl's exit code.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        die(QStringLiteral("curl failed (%1): %2").arg(p.exitCode()).arg(QString::fromLocal8Bit(p.readAllStandardError())));
    Sample s;
    s.seconds = clock.nsecsElapsed() / 1e9;
    s.serverCpu = serverCpuSeconds() - serverBase;
    // "10240 0.12 0.30" becomes a peak of 10 MiB and 0.42 CPU seconds.
    const QList<QByteArray> figures = peak.readAll().trimmed().split(' ');
    s.memory = figures.value(0).toLongLong() * 1024;
    s.cpu = figures.value(1).toDouble() + figures.value(2).toDouble();
    return s;
}

// A whole process: its time from start to end, and what wait4() tells of
// it: the peak resident size, the minor page faults, the CPU time. GNU time
// starts it and reports its rusage: a child forked by this process itself
// would start with this process's peak (the kernel keeps the larger of the
// old and the new address space's peak across exec).
struct ProcessSample {
    double seconds = 0;
    qint64 peak = 0;
    qint64 minorFaults = 0;
    double cpu = 0;
};

ProcessSample runProcess(const QString &program, const QStringList &arguments, const QByteArrayList &extraEnvironment)
{
    QTemporaryFile report;
    if (!report.open())
        die(QStringLiteral("cannot create a temporary file"));
    // time is given by its full path because posix_spawn() does not search PATH. The program after
    // it may be a bare name such as curl, which time looks up itself.
    QByteArrayList strings{"/usr/bin/time", "-f", "%M %R %U %S", "-o", QFile::encodeName(report.fileName()),
                           QFile::encodeName(program)};
    for (const QString &argument : arguments)
        strings.append(argument.toLocal8Bit());
    // argv holds bare pointers into strings, so the list has to be complete before this and must
    // stay unchanged until the process has been spawned. The same holds for environment and envp.
    std::vector<char *> argv;
    for (QByteArray &string : strings)
        argv.push_back(string.data());
    argv.push_back(nullptr);
    // The extra entries go in front of the inherited ones: getenv() commonly returns the first
    // match, so they win over a variable of the same name from outside.
    QByteArrayList environment = extraEnvironment;
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    for (char **e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);

    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        die(QStringLiteral("cannot start ") + program);
    int status = 0;
    // The message shows the raw wait status, not the exit code: on Linux an exit code of 1 appears
    // as 256.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        die(QStringLiteral("%1 failed (status %2)").arg(program).arg(status));
    ProcessSample s;
    s.seconds = clock.nsecsElapsed() / 1e9;
    // "8192 950 0.01 0.02" becomes a peak of 8 MiB, 950 minor faults and 0.03 CPU seconds.
    const QList<QByteArray> figures = report.readAll().trimmed().split(' ');
    s.peak = figures.value(0).toLongLong() * 1024;
    s.minorFaults = figures.value(1).toLongLong();
    s.cpu = figures.value(2).toDouble() + figures.value(3).toDouble();
    return s;
}

double median(QList<double> v)
{
    // Sorts its own copy, so the caller's list keeps the order of the rounds. It needs at least
    // one value; an even count gives the mean of the middle two.
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Writes size bytes that depend on the position and the seed, so that checkSame() notices shifted,
// missing or swapped data.
void writePattern(const QString &path, qint64 size, int seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        die(QStringLiteral("cannot write ") + path);
    QByteArray chunk(MiB, Qt::Uninitialized);
    for (qint64 written = 0; written < size; written += chunk.size()) {
        // With seed 0, byte 1 of the first chunk is 7 and byte 0 of the second is 131. Within a
        // chunk the bytes repeat after 256, and the chunk number shifts them from one MiB to the
        // next.
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char((written / chunk.size() * 131 + i * 7 + seed) & 0xff);
        // The last write is cut to what is left when size is not a multiple of the chunk.
        f.write(chunk.constData(), qMin<qint64>(chunk.size(), size - written));
    }
}

void checkSame(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // With equal sizes established here, the loop below need only watch for the end of the first
    // file. A file that cannot be opened gets the same message.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        die(QStringLiteral("%1 and %2 differ in size").arg(a, b));
    while (!fa.atEnd()) {
        if (fa.read(8 * MiB) != fb.read(8 * MiB))
            die(QStringLiteral("%1 and %2 differ").arg(a, b));
    }
}

// One case: our side and curl's, alternating which starts, then checked
// and cleaned by check().
struct Case {
    QString name;
    std::function<void()> ourWork;
    QStringList curlArguments;
    std::function<void(bool curlSide)> check;
    qint64 bytes = 0; // for a throughput; 0: the figure is the time
};

void runCase(const Case &c, int rounds)
{
    QList<double> oursTimes, curlTimes, oursCpu, curlCpu, oursServer, curlServer;
    qint64 peak = 0, curlPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            // Round 0 runs ours and then curl, round 1 curl and then ours, so neither side gains
            // from a cache or a load that favours the second place.
            const bool curlSide = (side + round) % 2 == 1;
            if (curlSide) {
                const Sample s = curl(c.curlArguments);
                curlTimes.append(s.seconds);
                curlCpu.append(s.cpu);
                curlServer.append(s.serverCpu);
                // Times are reduced to their median, memory to the largest value over the rounds.
                curlPeak = std::max(curlPeak, s.memory);
            } else {
                const Sample s = ours(c.ourWork);
                oursTimes.append(s.seconds);
                oursCpu.append(s.cpu);
                oursServer.append(s.serverCpu);
                peak = std::max(peak, s.memory);
            }
            // Has to run after each side and not once a round, because both sides write to the
            // same target files.
            c.check(curlSide);
        }
        std::fprintf(stderr, "%s round %d: %.3f s (cpu %.3f s, nginx %.3f s) vs curl %.3f s (cpu %.3f s, nginx %.3f s)\n",
                     qPrintable(c.name), round + 1, oursTimes.last(), oursCpu.last(), oursServer.last(), curlTimes.last(),
                     curlCpu.last(), curlServer.last());
    }
    const double a = median(oursTimes);
    const double b = median(curlTimes);
    if (c.bytes > 0) {
        const double mib = double(c.bytes) / MiB;
        // The ratio is curl's time over ours, so higher is better: 1024 MiB in 2 s against 3 s
        // prints 512 MiB/s and 1.50.
        std::printf("transfer.%s: %.0f MiB/s (ratio %.2f vs curl)\n", qPrintable(c.name), mib / a, b / a);
    } else {
        // A time: the ratio is ours over curl's, lower is better.
        std::printf("transfer.%s: %.0f ms (ratio %.2f vs curl)\n", qPrintable(c.name), a * 1000, a / b);
    }
    // Growth of a running process and the peak of a whole one are different quantities, so no
    // ratio is printed. The division cuts fractions off: 12.9 MiB prints as 12.
    std::printf("transfer.%s_peak_rss_growth: %lld MiB (curl peak rss %lld MiB)\n", qPrintable(c.name), peak / MiB,
                curlPeak / MiB);
    std::fflush(stdout);
}

// A case as two whole processes: lintra-copy with ourArguments against curl.
struct ProcessCase {
    QString name;
    QStringList ourArguments;
    QStringList curlArguments;
    std::function<void()> check;
};

// Like runCase(), but both sides are started as new processes, so peak memory and page faults are
// measured alike and can be put in a ratio.
void runProcessCase(const ProcessCase &c, int rounds)
{
    // Both sides have to accept the test server's certificate: lintra-copy gets it through this
    // variable, curl through --cacert.
    const QByteArrayList ourEnvironment{"LINTRA_CA_CERTIFICATES=" + QFile::encodeName(g_cacert)};
    const QStringList curlOptions{QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--cacert"), g_cacert};
    QList<double> oursTimes, curlTimes, oursFaults, curlFaults;
    qint64 peak = 0, curlPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        // The two values of side select opposite programs, so a and b are both filled when the
        // inner loop ends, in either order.
        ProcessSample a, b;
        for (int side = 0; side < 2; ++side) {
            const bool curlSide = (side + round) % 2 == 1;
            if (curlSide)
                b = runProcess(QStringLiteral("curl"), curlOptions + c.curlArguments, {});
            else
                a = runProcess(QStringLiteral(LINTRA_COPY), c.ourArguments, ourEnvironment);
            c.check();
        }
        oursTimes.append(a.seconds);
        curlTimes.append(b.seconds);
        oursFaults.append(double(a.minorFaults));
        curlFaults.append(double(b.minorFaults));
        peak = std::max(peak, a.peak);
        curlPeak = std::max(curlPeak, b.peak);
        std::fprintf(stderr, "%s round %d: %.3f s (cpu %.3f s, peak %lld MiB, %lld minor faults) vs curl %.3f s (cpu %.3f s, peak %lld MiB, %lld minor faults)\n",
                     qPrintable(c.name), round + 1, a.seconds, a.cpu, a.peak / MiB, a.minorFaults, b.seconds, b.cpu,
                     b.peak / MiB, b.minorFaults);
    }
    const double a = median(oursTimes);
    const double b = median(curlTimes);
    std::printf("transfer.%s: %.0f ms (ratio %.2f vs curl)\n", qPrintable(c.name), a * 1000, a / b);
    // The lower bound of 1 avoids a division by zero should curl's peak come out as 0; the fault
    // ratio below has the same guard.
    std::printf("transfer.%s_peak_rss: %lld MiB (ratio %.2f vs curl)\n", qPrintable(c.name), peak / MiB,
                double(peak) / double(std::max<qint64>(curlPeak, 1)));
    const double faults = median(oursFaults);
    const double reference = median(curlFaults);
    std::printf("transfer.%s_minor_faults: %.0f faults (ratio %.2f vs curl)\n", qPrintable(c.name), faults,
                faults / std::max(reference, 1.0));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 sizeMiB = 1024;
    int rounds = 3;
    int files = 100;
    QStringList only;
    const QStringList args = app.arguments();
    // Options are read as pairs of name and value. An unknown pair is skipped, and a last option
    // without a value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--size"))
            sizeMiB = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--runs"))
            rounds = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--files"))
            files = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--only"))
            only = args[i + 1].split(QLatin1Char(','));
    }
    const qint64 size = sizeMiB * MiB;

    // On a memory file system when there is room: otherwise the write-back
    // of one side's gigabyte throttles the writes of the side after it.
    const QStorageInfo memory(QStringLiteral("/dev/shm"));
    // With the defaults this asks for more than 4 * 1024 + 4 * 100 = 4496 MiB free.
    if (qEnvironmentVariableIsEmpty("LINTRA_BENCH_ON_DISK") && memory.isValid()
        && memory.bytesAvailable() > 4 * size + 4 * files * MiB) {
        std::fprintf(stderr, "transfer: files in /dev/shm (LINTRA_BENCH_ON_DISK=1 for %s)\n", qPrintable(QDir::tempPath()));
        // QDir::tempPath() reads TMPDIR, so this has to happen before the check below and before
        // the work directory is made.
        qputenv("TMPDIR", "/dev/shm");
    }

    // Checks the directory finally chosen, be it /dev/shm or the usual temporary one.
    const QStorageInfo storage(QDir::tempPath());
    if (storage.bytesAvailable() < 4 * size + 4 * files * MiB)
        die(QStringLiteral("%1 has %2 MiB free, needs %3").arg(QDir::tempPath()).arg(storage.bytesAvailable() / MiB).arg(4 * sizeMiB));
    NginxFixture nginx;
    if (!nginx.start())
        die(nginx.errorString());
    g_cacert = nginx.certificatePath();
    // Makes the jobs in this process accept the server's certificate; it has to precede the first
    // https transfer.
    Fetch::TransferSettings::setAdditionalCaCertificates(QSslCertificate::fromPath(g_cacert));
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/lintra-bench-XXXXXX"));
    // The small downloads go to this subdirectory, and curl's -o does not create missing
    // directories.
    QDir(work.path()).mkpath(QStringLiteral("small"));
    QDir(nginx.root()).mkpath(QStringLiteral("small"));
    QDir(nginx.root()).mkpath(QStringLiteral("up/small"));

    const QString bigSource = nginx.localPath(QStringLiteral("big.bin"));
    writePattern(bigSource, size, 0);
    QStringList smallNames;
    for (int i = 0; i < files; ++i) {
        // The number is padded to three digits, as in small/f007.bin; from 1000 on it just gets
        // longer.
        const QString name = QStringLiteral("small/f%1.bin").arg(i, 3, 10, QLatin1Char('0'));
        smallNames.append(name);
        // Seeds start at 1 because the large file uses 0, and neighbouring files differ, so a
        // mix-up between them is noticed.
        writePattern(nginx.localPath(name), MiB, i + 1);
    }
    const QString bigLocal = work.filePath(QStringLiteral("big.bin"));
    const QString upTarget = nginx.localPath(QStringLiteral("up/big.bin"));
    // A file that does not exist is no error here.
    const auto remove = [](const QString &path) { QFile::remove(path); };

    const Fetch::JobFlags flags = Fetch::Overwrite | Fetch::HideProgressInfo;
    // 2048 becomes "2GiB", while 1536 stays "1536MiB".
    const QString sizeName = sizeMiB % 1024 == 0 ? QStringLiteral("%1GiB").arg(sizeMiB / 1024) : QStringLiteral("%1MiB").arg(sizeMiB);
    // The closures built in this body hold references to its locals, so the cases have to run
    // before the iteration ends, as they do below.
    for (const bool tls : {false, true}) {
        const QString proto = tls ? QStringLiteral("https") : QStringLiteral("http");
        const auto url = [&](NginxFixture::Location location, const QString &path) { return nginx.url(location, path, tls); };
        QList<Case> cases;

        // One large file down, then up (as a read-write part does: a move of a hard link).
        Case down;
        down.name = QStringLiteral("download_%1_%2").arg(sizeName, proto);
        down.bytes = size;
        down.ourWork = [&, tls] {
            runJobs({Fetch::file_copy(nginx.url(NginxFixture::Plain, QStringLiteral("big.bin"), tls), QUrl::fromLocalFile(bigLocal), -1, flags)});
        };
        down.curlArguments = {QStringLiteral("-o"), bigLocal, url(NginxFixture::Plain, QStringLiteral("big.bin")).toString()};
        down.check = [&](bool) {
            checkSame(bigSource, bigLocal);
            remove(bigLocal);
        };
        cases.append(down);

        Case up;
        up.name = QStringLiteral("upload_%1_%2").arg(sizeName, proto);
        up.bytes = size;
        // A hard link cannot cross file systems, so the work directory and nginx's root have to be
        // on the same one.
        const QString link = work.filePath(QStringLiteral("link.bin"));
        up.ourWork = [&, tls, link] {
            // link() fails when the name exists, so a leftover is removed first. The move uses up
            // the link, while the source file stays for curl and the next round.
            remove(link);
            if (::link(QFile::encodeName(bigSource).constData(), QFile::encodeName(link).constData()) != 0)
                die(QStringLiteral("cannot link ") + link);
            runJobs({Fetch::file_move(QUrl::fromLocalFile(link), nginx.url(NginxFixture::WebDav, QStringLiteral("up/big.bin"), tls), -1, flags)});
        };
        up.curlArguments = {QStringLiteral("-T"), bigSource, url(NginxFixture::WebDav, QStringLiteral("up/big.bin")).toString()};
        up.check = [&](bool) {
            checkSame(bigSource, upTarget);
            // Without this, the next side would replace an existing file instead of creating one.
            remove(upTarget);
        };
        cases.append(up);

        // Many small files, one after the other.
        Case manyDown;
        manyDown.name = QStringLiteral("download_%1x1MiB_%2").arg(files).arg(proto);
        // runJobs() is called once for each file, so a transfer starts after the one before it has
        // ended.
        manyDown.ourWork = [&, tls] {
            for (const QString &name : std::as_const(smallNames))
                runJobs({Fetch::file_copy(nginx.url(NginxFixture::Plain, name, tls), QUrl::fromLocalFile(work.filePath(name)), -1, flags)});
        };
        // All pairs of target and URL go into one command line, which lets a single curl process
        // fetch them in turn.
        for (const QString &name : std::as_const(smallNames))
            manyDown.curlArguments << QStringLiteral("-o") << work.filePath(name) << url(NginxFixture::Plain, name).toString();
        manyDown.check = [&](bool) {
            for (const QString &name : std::as_const(smallNames)) {
                checkSame(nginx.localPath(name), work.filePath(name));
                remove(work.filePath(name));
            }
        };
        cases.append(manyDown);

        Case manyUp;
        manyUp.name = QStringLiteral("upload_%1x1MiB_%2").arg(files).arg(proto);
        manyUp.ourWork = [&, tls] {
            for (const QString &name : std::as_const(smallNames))
                runJobs({Fetch::file_copy(QUrl::fromLocalFile(nginx.localPath(name)),
                                          nginx.url(NginxFixture::WebDav, QStringLiteral("up/") + name, tls), -1, flags)});
        };
        for (const QString &name : std::as_const(smallNames))
            manyUp.curlArguments << QStringLiteral("-T") << nginx.localPath(name) << url(NginxFixture::WebDav, QStringLiteral("up/") + name).toString();
        manyUp.check = [&](bool) {
            for (const QString &name : std::as_const(smallNames)) {
                // Source and upload both lie under nginx's root, so the stored file is compared
                // directly on disk and not downloaded again.
                checkSame(nginx.localPath(name), nginx.localPath(QStringLiteral("up/") + name));
                remove(nginx.localPath(QStringLiteral("up/") + name));
            }
        };
        cases.append(manyUp);

        // All small downloads at once (curl: --parallel with as many at once).
        Case concurrent;
        concurrent.name = QStringLiteral("download_%1_concurrent_%2").arg(files).arg(proto);
        concurrent.ourWork = [&, tls] {
            QList<Fetch::FileCopyJob *> jobs;
            for (const QString &name : std::as_const(smallNames))
                jobs.append(Fetch::file_copy(nginx.url(NginxFixture::Plain, name, tls), QUrl::fromLocalFile(work.filePath(name)), -1, flags));
            // All jobs are created before the loop runs, so they are in progress together, where
            // the case above has one at a time.
            runJobs(jobs);
        };
        // curl's default is 50 transfers at a time, so the limit is raised or lowered to the
        // number of files to match our side.
        concurrent.curlArguments = QStringList{QStringLiteral("--parallel"), QStringLiteral("--parallel-max"), QString::number(files)}
            + manyDown.curlArguments;
        concurrent.check = manyDown.check;
        cases.append(concurrent);

        // Warm-up: page cache, TLS libraries, Qt's network thread.
        runJobs({Fetch::file_copy(url(NginxFixture::Plain, smallNames.first()), QUrl::fromLocalFile(work.filePath(smallNames.first())), -1, flags)});
        curl({QStringLiteral("-o"), work.filePath(smallNames.first()), url(NginxFixture::Plain, smallNames.first()).toString()});
        // Removed so that the first case does not find a target file already there.
        remove(work.filePath(smallNames.first()));

        for (const Case &c : std::as_const(cases)) {
            // Names are matched by substring: "upload,concurrent" selects names with either word.
            // "http" also matches the https cases, and a case's name also matches its _process
            // variant.
            if (only.isEmpty() || std::any_of(only.begin(), only.end(), [&](const QString &o) { return c.name.contains(o); }))
                runCase(c, rounds);
        }
        // The same small-file cases as whole processes, start-up included.
        QList<ProcessCase> processCases;
        ProcessCase processDown;
        processDown.name = manyDown.name + QStringLiteral("_process");
        for (const QString &name : std::as_const(smallNames))
            processDown.ourArguments.append(url(NginxFixture::Plain, name).toString());
        // The last argument is the target directory for all the URLs before it.
        processDown.ourArguments.append(work.filePath(QStringLiteral("small/")));
        processDown.curlArguments = manyDown.curlArguments;
        // The check is borrowed from the in-process case through a reference, so manyDown has to
        // outlive these runs. Neither of the borrowed checks looks at the flag.
        processDown.check = [&] { manyDown.check(false); };
        processCases.append(processDown);

        ProcessCase processUp;
        processUp.name = manyUp.name + QStringLiteral("_process");
        for (const QString &name : std::as_const(smallNames))
            processUp.ourArguments.append(nginx.localPath(name));
        processUp.ourArguments.append(url(NginxFixture::WebDav, QStringLiteral("up/small/")).toString());
        processUp.curlArguments = manyUp.curlArguments;
        processUp.check = [&] { manyUp.check(false); };
        processCases.append(processUp);

        ProcessCase processConcurrent;
        processConcurrent.name = concurrent.name + QStringLiteral("_process");
        // Asks lintra-copy for as many transfers at once as there are files, the counterpart of
        // curl's --parallel-max.
        processConcurrent.ourArguments = QStringList{QStringLiteral("--parallel"), QString::number(files)} + processDown.ourArguments;
        processConcurrent.curlArguments = concurrent.curlArguments;
        processConcurrent.check = processDown.check;
        processCases.append(processConcurrent);

        // Warm-up of the program's libraries.
        runProcess(QStringLiteral(LINTRA_COPY), {url(NginxFixture::Plain, smallNames.first()).toString(), work.filePath(smallNames.first())},
                   {"LINTRA_CA_CERTIFICATES=" + QFile::encodeName(g_cacert)});
        // curl has had its warm-up above. The file goes so that both sides again start without a
        // target.
        remove(work.filePath(smallNames.first()));
        for (const ProcessCase &c : std::as_const(processCases)) {
            if (only.isEmpty() || std::any_of(only.begin(), only.end(), [&](const QString &o) { return c.name.contains(o); }))
                runProcessCase(c, rounds);
        }
    }
    return 0;
}
