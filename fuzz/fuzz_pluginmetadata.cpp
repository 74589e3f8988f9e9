// Plugin metadata JSON: any text that parses as an object gives a record
// whose fields, MIME checks, capabilities and preferences can all be read.
#include "fuzzcommon.h"

#include <Lintra/partloader.h>
#include <LintraHost/pluginmetadata.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    Fuzz::setUp();
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // Text that does not parse gives a null document, so isObject() turns away both broken JSON
    // and a top-level array.
    const QJsonDocument doc = QJsonDocument::fromJson(input);
    if (!doc.isObject())
        return 0;
    const PluginMetaData record =
        PluginMetaData::fromJsonObject(doc.object(), QStringLiteral("fuzzpart"), QStringLiteral("/nowhere/fuzzpart.so"));
    if (!record.isValid())
        return 0;
    record.name();
    record.rawData();
    const QStringList types = record.mimeTypes();
    // At most four types are tried, which bounds the work for a long list; mid() copes with a
    // shorter one.
    for (const QString &type : types.mid(0, 4)) {
        record.supportsMimeType(type);
        Lintra::PartLoader::Private::mimeTypeDistance(record, type);
    }
    // These fixed types are asked about even when the record lists none.
    record.supportsMimeType(QStringLiteral("text/plain"));
    Lintra::PartLoader::Private::mimeTypeDistance(record, QStringLiteral("text/x-c++src"));
    Lintra::PartLoader::Private::initialPreference(record);
    Lintra::PartLoader::partCapabilities(record);
    // Built again from the same object, name and path, the record must compare equal, so nothing
    // may depend on the calls made above.
    Fuzz::check(record == PluginMetaData::fromJsonObject(doc.object(), QStringLiteral("fuzzpart"),
                                                         QStringLiteral("/nowhere/fuzzpart.so")),
                "the same metadata gives another record");
    return 0;
}
