// Lists a folder of Apache mod_dav with Fetch::listFolder against curl
// fetching the same PROPFIND answer, alternating, in the same run: the whole
// listing, the first entries against curl's first byte, and the memory a
// listing of the largest folder adds while its items are not kept.
#include "apachefixture.h"

#include <LintraHost/listjob.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

namespace {

const char propfind[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                        "<D:propfind xmlns:D=\"DAV:\"><D:prop>"
                        "<D:resourcetype/><D:getcontentlength/><D:getlastmodified/>"
                        "<D:getcontenttype/><D:getetag/><D:displayname/><D:lockdiscovery/>"
                        "</D:prop></D:propfind>\n";

struct Run
{
    double total = 0;  // ms
    double first = 0;  // ms to the first entries (or curl's first byte)
    qint64 entries = 0;
    qint64 bytes = 0;
    long peakKiB = 0;  // curl's whole-process peak
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

long ownPeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

long ownRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

Run listOnce(const QUrl &url)
{
    Run run;
    QElapsedTimer timer;
    timer.start();
    Fetch::ListJob *job = Fetch::listFolder(url, Fetch::HideProgressInfo);
    bool done = false;
    QObject::connect(job, &Fetch::ListJob::entries, [&](Fetch::ListJob *, const FileItemList &items) {
        if (run.entries == 0)
            run.first = double(timer.nsecsElapsed()) / 1e6;
        run.entries += items.size();
    });
    QObject::connect(job, &Fetch::Job::result, [&](Fetch::Job *j) {
        if (j->error())
            std::fprintf(stderr, "listing failed: %s\n", qPrintable(j->errorText()));
        run.bytes = j->processedBytes();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    run.total = double(timer.nsecsElapsed()) / 1e6;
    return run;
}

// curl as a process of its own, timed from its start to its end; its first
// byte as it reports it.
Run curlOnce(const QUrl &url)
{
    Run run;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const QByteArray target = url.toEncoded();
        ::execlp("curl", "curl", "-s", "-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 1", "-H",
                 "Content-Type: application/xml; charset=utf-8", "--data-binary", propfind, target.constData(),
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    run.total = double(timer.nsecsElapsed()) / 1e6;
    run.peakKiB = usage.ru_maxrss;
    return run;
}

double curlFirstByte(const QUrl &url, qint64 *bytes)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {"-s", "-o", "/dev/null", "-X", "PROPFIND", "-H", "Depth: 1", "--data-binary",
                QString::fromLatin1(propfind), "-w", "%{time_starttransfer} %{size_download}", url.toString()});
    curl.waitForFinished(600000);
    const QList<QByteArray> parts = curl.readAllStandardOutput().split(' ');
    if (bytes && parts.size() > 1)
        *bytes = parts[1].toLongLong();
    return parts.value(0).toDouble() * 1000;
}

bool makeFolder(ApacheFixture &apache, const QString &name, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!apache.writeFile(QStringLiteral("%1/entry-%2.txt").arg(name).arg(i, 6, 10, QLatin1Char('0')), "x"))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = qMax(1, qEnvironmentVariableIntValue("ROUNDS") ? qEnvironmentVariableIntValue("ROUNDS") : 5);
    ApacheFixture apache;
    if (!apache.start()) {
        std::fprintf(stderr, "dav: %s\n", qPrintable(apache.errorString()));
        return 1;
    }
    if (!makeFolder(apache, QStringLiteral("f10k"), 10000) || !makeFolder(apache, QStringLiteral("f100k"), 100000)) {
        std::fprintf(stderr, "dav: cannot write the folders\n");
        return 1;
    }
    const QUrl small = apache.url(QStringLiteral("f10k/"));
    const QUrl large = apache.url(QStringLiteral("f100k/"));

    // Warm: the network library is loaded and the server has seen the folder.
    listOnce(small);
    curlOnce(small);

    QList<double> ours, theirs, ratios, firsts, curlFirsts;
    qint64 entries = 0;
    for (int i = 0; i < rounds; ++i) {
        const bool oursFirst = i % 2 == 0;
        Run a, b;
        if (oursFirst) {
            a = listOnce(small);
            b = curlOnce(small);
        } else {
            b = curlOnce(small);
            a = listOnce(small);
        }
        ours << a.total;
        theirs << b.total;
        ratios << a.total / b.total;
        firsts << a.first;
        entries = a.entries;
        curlFirsts << curlFirstByte(small, nullptr);
    }
    std::printf("dav.list10k: %.1f ms (ratio %.2f vs curl -X PROPFIND, %.1f ms, %lld entries)\n", median(ours),
                median(ratios), median(theirs), static_cast<long long>(entries));
    // From the first byte (as curl sees it, same server and folder) to the
    // first entries handed out, against the 100 ms the view may take.
    const double afterFirstByte = median(firsts) - median(curlFirsts);
    std::printf("dav.firstrows10k: %.1f ms after the first byte (ratio %.2f vs a 100 ms budget; first entries at "
                "%.1f ms, curl's first byte at %.1f ms)\n",
                afterFirstByte, afterFirstByte / 100.0, median(firsts), median(curlFirsts));

    // Memory: the 100,000 entries are counted and dropped, so what the peak
    // grows by is the listing's own.
    // The peak is set back to the present size first (Linux: clear_refs 5).
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            std::fprintf(stderr, "dav: cannot reset the peak; the memory figure is an upper bound\n");
    }
    const long rssBefore = ownRssKiB();
    const Run big = listOnce(large);
    const long growth = qMax(0L, ownPeakKiB() - rssBefore);
    const Run bigCurl = curlOnce(large);
    qint64 answerBytes = 0;
    curlFirstByte(large, &answerBytes);
    std::printf("dav.list100k: %.1f ms (ratio %.2f vs curl -X PROPFIND, %.1f ms, %lld entries, %.1f MiB answer)\n",
                big.total, big.total / bigCurl.total, bigCurl.total, static_cast<long long>(big.entries),
                double(answerBytes) / 1048576.0);
    std::printf("dav.memory100k: %.1f MiB peak growth (ratio %.2f vs curl's whole-process peak, %.1f MiB)\n",
                double(growth) / 1024.0, double(growth) / qMax(1.0, double(bigCurl.peakKiB)),
                double(bigCurl.peakKiB) / 1024.0);
    return 0;
}
