// The URI filters: the input is a filter settings file and a typed text
// (split at the first NUL byte); every filter but the resolver's takes it.
#include "fuzzcommon.h"

#include <LintraHost/urifilter.h>
#include <LintraHost/urifilterdata.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

namespace {

QString g_settings;
QStringList g_filters;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    const QString home = Fuzz::setUp();
    new QCoreApplication(*argc, *argv);
    g_settings = home + QStringLiteral("/config/lintraurifilterrc");
    // The host-name filter asks the resolver, which is neither quick nor local.
    g_filters = UriFilter::self()->pluginNames();
    g_filters.removeAll(QStringLiteral("hostnamefilter"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    // A new file each time, so that the settings are read again.
    QSaveFile file(g_settings);
    if (!file.open(QIODevice::WriteOnly))
        Fuzz::fail("cannot write the settings file");
    file.write(split < 0 ? QByteArray() : input.left(split));
    if (!file.commit())
        Fuzz::fail("cannot write the settings file");

    const QString text = QString::fromUtf8(split < 0 ? input : input.mid(split + 1));
    UriFilterData filtered(text);
    if (UriFilter::self()->filterUri(filtered, g_filters)) {
        const QUrl url = filtered.uri();
        UriFilterData again(url.toString());
        UriFilter::self()->filterUri(again, g_filters);
    }
    for (const QString &filter : g_filters) {
        UriFilterData one(text);
        UriFilter::self()->filterUri(one, {filter});
    }
    return 0;
}
