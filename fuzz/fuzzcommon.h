#ifndef LINTRA_FUZZ_FUZZCOMMON_H
#define LINTRA_FUZZ_FUZZCOMMON_H

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <cstdio>
#include <cstdlib>

// Shared set-up of the harnesses: a private home below TMPDIR (scripts/fuzz
// gives every run its own), no log output, and a hard stop on a broken
// expectation, which libFuzzer reports as a crash with the input.
namespace Fuzz {

inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}

inline QString setUp()
{
    const QByteArray base = qEnvironmentVariableIsSet("TMPDIR") ? qgetenv("TMPDIR") : QByteArray("/tmp");
    QByteArray pattern = base + "/lintra-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    const QString home = QString::fromLocal8Bit(pattern);
    for (const char *dir : {"config", "cache", "data", "state"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(dir));
    qputenv("HOME", pattern);
    qputenv("XDG_CONFIG_HOME", pattern + "/config");
    qputenv("XDG_CACHE_HOME", pattern + "/cache");
    qputenv("XDG_DATA_HOME", pattern + "/data");
    qputenv("XDG_STATE_HOME", pattern + "/state");
    qputenv("XDG_CONFIG_DIRS", pattern + "/no-system-config");
    qputenv("XDG_DATA_DIRS", pattern + "/no-system-data");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    return home;
}

[[noreturn]] inline void fail(const char *what, const QByteArray &detail = QByteArray())
{
    std::fprintf(stderr, "broken expectation: %s\n%s\n", what, detail.constData());
    std::abort();
}

inline void check(bool ok, const char *what, const QByteArray &detail = QByteArray())
{
    if (!ok)
        fail(what, detail);
}

} // namespace Fuzz

#endif
