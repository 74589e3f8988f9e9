// Time of one save of a document through SafeSaveFile (replacing the file,
// and in place for a hard-linked one) against QSaveFile, which also syncs
// before it renames. Runs alternate, so that both see the same disk.
#include <LintraHost/safesavefile.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Each case in main() gives the same buffer to two timing functions that write to separate files,
// one for each way of saving. A first, untimed write creates both files, so the timed runs measure
// saving over an existing document. A failed write ends the program through qFatal(), so the
// medians cover successful saves only.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double timeQSaveFile(const QString &path, const QByteArray &data)
{
    // The clock starts before the QSaveFile exists, so opening, writing and committing all count;
    // its destructor runs after the time has been read.
    QElapsedTimer clock;
    clock.start();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        qFatal("QSaveFile failed: %s", qPrintable(file.errorString()));
    return clock.nsecsElapsed() / 1e6;
}

double timeSafeSaveFile(const QString &path, const QByteArray &data)
{
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (!SafeSaveFile::writeFile(path, data, &error))
        qFatal("SafeSaveFile failed: %s", qPrintable(error));
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 15;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--runs"));
    // Index 0 is the program name, and the option needs a value after it. "--runs 0" or a value
    // that is no number becomes 1 run, so the lists below are never empty.
    if (at > 0 && at + 1 < args.size())
        runs = std::max(1, args.at(at + 1).toInt());

    // Removed with everything in it when main() returns.
    QTemporaryDir dir;
    if (!dir.isValid())
        qFatal("no temporary folder");
    struct Case {
        const char *name;
        qint64 size;
        bool hardLinked;
    };
    // The sizes are 65536 and 4194304 bytes.
    for (const Case &c : {Case{"save_64k", 64 * 1024, false}, Case{"save_4m", 4 * 1024 * 1024, false},
                          Case{"save_in_place_4m", 4 * 1024 * 1024, true}}) {
        const QByteArray data(c.size, 'x');
        const QString ours = dir.filePath(QStringLiteral("ours-%1").arg(QLatin1String(c.name)));
        const QString theirs = dir.filePath(QStringLiteral("theirs-%1").arg(QLatin1String(c.name)));
        // Must come before link(), which needs an existing file to give a second name.
        timeSafeSaveFile(ours, data);
        timeQSaveFile(theirs, data);
        // Only the file of SafeSaveFile gets the second name, so QSaveFile still does a plain
        // replacement in this case.
        if (c.hardLinked
            && ::link(QFile::encodeName(ours).constData(), QFile::encodeName(ours + QStringLiteral(".2")).constData()) != 0)
            qFatal("cannot link");
        QList<double> a, b;
        for (int i = 0; i < runs; ++i) {
            a.append(timeSafeSaveFile(ours, data));
            b.append(timeQSaveFile(theirs, data));
        }
        const double ma = median(a), mb = median(b);
        // With medians of 3.0 and 2.0 ms the ratio is 1.50. A zero baseline prints 0.00 instead of
        // dividing by zero.
        std::printf("files.%s: %.2f ms (ratio %.2f vs QSaveFile)\n", c.name, ma, mb > 0 ? ma / mb : 0.0);
        std::printf("files.%s_qsavefile: %.2f ms\n", c.name, mb);
    }
    return 0;
}
