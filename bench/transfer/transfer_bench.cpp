// Throughput of Fetch::file_copy (download) and Fetch::file_move (upload by
// PUT) against curl on the same nginx, alternating, and the peak memory
// growth of our process while a transfer runs.
#include "nginxfixture.h"

#include <LintraHost/filecopyjob.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QStorageInfo>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

qint64 statusValue(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Resets VmHWM to the current RSS, so that the next peak is the transfer's.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

struct Run {
    double seconds = 0;
    qint64 rssGrowth = 0;
};

Run runJob(Fetch::FileCopyJob *job)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    int error = -1;
    QString text;
    QObject::connect(job, &Fetch::Job::result, &loop, [&](Fetch::Job *j) {
        error = j->error();
        text = j->errorText();
        loop.quit();
    });
    loop.exec();
    Run run;
    run.seconds = clock.nsecsElapsed() / 1e9;
    if (error) {
        std::fprintf(stderr, "transfer: %s\n", qPrintable(text));
        std::exit(1);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return run;
}

Run measured(const std::function<Fetch::FileCopyJob *()> &start)
{
    resetPeak();
    const qint64 base = statusValue("VmRSS");
    Run run = runJob(start());
    run.rssGrowth = statusValue("VmHWM") - base;
    return run;
}

double curl(const QStringList &arguments)
{
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-f")} + arguments);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "transfer: curl %s failed (%d)\n", qPrintable(arguments.join(QLatin1Char(' '))), p.exitCode());
        std::exit(1);
    }
    return clock.nsecsElapsed() / 1e9;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// (max - min) / median of the throughputs, in percent.
double spread(const QList<double> &v)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return (*hi - *lo) / median(v) * 100;
}

void report(const char *name, const QList<double> &ours, const QList<double> &theirs)
{
    const double a = median(ours);
    const double b = median(theirs);
    std::printf("transfer.%s: %.0f MiB/s (ratio %.2f vs curl)\n", name, a, a / b);
    std::printf("transfer.%s_curl: %.0f MiB/s\n", name, b);
    std::printf("transfer.%s_spread: %.1f %% (curl %.1f %%)\n", name, spread(ours), spread(theirs));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qint64 sizeMiB = 1024;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--size"))
            sizeMiB = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--runs"))
            runs = args[i + 1].toInt();
    }
    const qint64 size = sizeMiB * 1024 * 1024;

    const QStorageInfo storage(QDir::tempPath());
    if (storage.bytesAvailable() < 4 * size) {
        std::fprintf(stderr, "transfer: %s has %lld MiB free, needs %lld\n", qPrintable(QDir::tempPath()),
                     storage.bytesAvailable() >> 20, 4 * sizeMiB);
        return 1;
    }
    NginxFixture nginx;
    if (!nginx.start()) {
        std::fprintf(stderr, "transfer: %s\n", qPrintable(nginx.errorString()));
        return 1;
    }
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/lintra-bench-XXXXXX"));
    {
        QFile f(nginx.localPath(QStringLiteral("big.bin")));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < size; written += chunk.size()) {
            for (int i = 0; i < chunk.size(); ++i)
                chunk[i] = char((written / chunk.size() * 131 + i * 7) & 0xff);
            f.write(chunk);
        }
    }
    const QString source = nginx.localPath(QStringLiteral("big.bin"));
    const QUrl download = nginx.url(NginxFixture::Plain, QStringLiteral("big.bin"));
    const QString dest = work.filePath(QStringLiteral("download.bin"));
    const QString link = work.filePath(QStringLiteral("upload.bin"));

    // Warm-up: page cache, connections, Qt's network thread.
    runJob(Fetch::file_copy(download, QUrl::fromLocalFile(dest), -1, Fetch::Overwrite | Fetch::HideProgressInfo));
    curl({QStringLiteral("-o"), dest, download.toString()});
    QFile::remove(dest);

    QList<double> ours, theirs, oursUp, theirsUp;
    qint64 peakDown = 0, peakUp = 0;
    const double mib = double(size) / (1024 * 1024);
    for (int i = 0; i < runs; ++i) {
        const Run down = measured([&] {
            return Fetch::file_copy(download, QUrl::fromLocalFile(dest), -1, Fetch::Overwrite | Fetch::HideProgressInfo);
        });
        if (QFileInfo(dest).size() != size) {
            std::fprintf(stderr, "transfer: download has the wrong size\n");
            return 1;
        }
        QFile::remove(dest);
        const double curlDown = curl({QStringLiteral("-o"), dest, download.toString()});
        QFile::remove(dest);

        // Uploads move a hard link, as a read-write part does.
        QFile::remove(link);
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(link).constData()) != 0)
            return 1;
        const QUrl upload = nginx.url(NginxFixture::WebDav, QStringLiteral("up/ours.bin"));
        const Run up = measured([&] {
            return Fetch::file_move(QUrl::fromLocalFile(link), upload, -1, Fetch::Overwrite | Fetch::HideProgressInfo);
        });
        if (QFileInfo(nginx.localPath(QStringLiteral("up/ours.bin"))).size() != size || QFileInfo::exists(link)) {
            std::fprintf(stderr, "transfer: upload incomplete\n");
            return 1;
        }
        QFile::remove(nginx.localPath(QStringLiteral("up/ours.bin")));
        const double curlUp = curl({QStringLiteral("-T"), source, nginx.url(NginxFixture::WebDav, QStringLiteral("up/curl.bin")).toString()});
        QFile::remove(nginx.localPath(QStringLiteral("up/curl.bin")));

        ours.append(mib / down.seconds);
        theirs.append(mib / curlDown);
        oursUp.append(mib / up.seconds);
        theirsUp.append(mib / curlUp);
        peakDown = std::max(peakDown, down.rssGrowth);
        peakUp = std::max(peakUp, up.rssGrowth);
        std::fprintf(stderr, "run %d: download %.0f vs curl %.0f MiB/s, upload %.0f vs curl %.0f MiB/s, rss +%lld/+%lld MiB\n",
                     i + 1, ours.last(), theirs.last(), oursUp.last(), theirsUp.last(), down.rssGrowth >> 20, up.rssGrowth >> 20);
    }
    report("download", ours, theirs);
    report("upload", oursUp, theirsUp);
    std::printf("transfer.download_peak_rss_growth: %lld MiB\n", peakDown >> 20);
    std::printf("transfer.upload_peak_rss_growth: %lld MiB\n", peakUp >> 20);
    return 0;
}
