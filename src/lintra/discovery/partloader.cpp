/*
 * Finds the plugins that can show a MIME type, orders them and creates parts from them.
 * findPartsForMimeType() collects candidates, ranks them by mimeTypeDistance() and then
 * initialPreference(), and lets the user's own associations replace that ranking. createPart()
 * loads a plugin's factory, has it build the object and checks its class; failures come back as a
 * reason with a translated and an untranslated text from getErrorStrings(). partCapabilities()
 * stands apart and reads what a plugin declares in its metadata.
 */
#include "partloader.h"

#include "partslog_p.h"

#include <LintraHost/localizedstring.h>
#include <LintraHost/pluginfactory.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QMetaEnum>
#include <QtCore/QMimeDatabase>

#include <algorithm>
#include <limits>

namespace Lintra {
namespace PartLoader {

namespace {

const QString partsNamespace = QStringLiteral(LINTRA_PLUGIN_NAMESPACE);

// A missing or non-object entry yields an empty object, so callers can look up keys without
// checking first.
QJsonObject lintraObject(const QJsonObject &rawData)
{
    return rawData.value(QLatin1String("Lintra")).toObject();
}

// The handle of the PartCapability enumeration, fetched once per process.
const QMetaEnum &capabilityEnum()
{
    static const QMetaEnum handle = QMetaEnum::fromType<PartCapability>();
    return handle;
}

// Exact, case-sensitive lookup among the key names (no scoped forms).
bool capabilityForKey(const QString &key, PartCapability *capability)
{
    const QMetaEnum &handle = capabilityEnum();
    for (int i = 0; i < handle.keyCount(); ++i) {
        if (key == QLatin1String(handle.key(i))) {
            *capability = PartCapability(handle.value(i));
            return true;
        }
    }
    return false;
}

// The deprecated source of capabilities, built on first use.
const QMap<QString, PartCapability> &serviceTypeTable()
{
    static const QMap<QString, PartCapability> table = {
        {QStringLiteral("Lintra/ReadOnlyPart"), PartCapability::ReadOnly},
        {QStringLiteral("Lintra/ReadWritePart"), PartCapability::ReadWrite},
        {QStringLiteral("Browser/View"), PartCapability::BrowserView},
    };
    return table;
}

LocalizedString errorMessage(Private::ErrorType type)
{
    switch (type) {
    case Private::PluginNotLoadable:
        return LocalizedString("lintra6", "PluginFactory could not load the plugin: %1");
    case Private::NoMatchingPart:
        return LocalizedString("lintra6", "No part was found for mimeType %1");
    case Private::PartNotCreatable:
        return LocalizedString("lintra6", "No part could be instantiated for mimeType %1");
    }
    // Reached only by a value outside the enumeration; the empty string is how getErrorStrings()
    // recognises it.
    return LocalizedString();
}

// The plugin file names the user associated with mimeType, and the file they come from.
QStringList userAssociations(const QString &mimeType, QString *file)
{
    const SharedConfig::Ptr config = SharedConfig::openConfig(
        QStringLiteral("lintrarc"), SharedConfig::OpenFlags(2), QStandardPaths::GenericConfigLocation);
    *file = config->filePath();
    return config->group(QStringLiteral("Added Orvel Part Associations")).readXdgListEntry(mimeType);
}

} // namespace

// Combines the declared names into flags: "ReadOnly" and "BrowserView" give 1 | 4 = 5. Unknown
// names are logged and skipped, and the rest still count.
PartCapabilities partCapabilities(const PluginMetaData &metaData)
{
    PartCapabilities result;
    const QJsonObject rawData = metaData.rawData();
    const QJsonValue capabilities = lintraObject(rawData).value(QLatin1String("Capabilities"));
    capabilityEnum(); // the handle is built by the first call, whatever the metadata
    // The presence of the key decides, not its content: an empty list, or a value that is not an
    // array, means no capabilities and does not fall back to the service types.
    if (!capabilities.isUndefined()) {
        const QJsonArray list = capabilities.toArray();
        for (const QJsonValue &entry : list) {
            const QString key = entry.toString();
            PartCapability capability;
            if (capabilityForKey(key, &capability))
                result |= capability;
            else
                qCWarning(LINTRA_LOG).noquote() << "Could not find capability value" << key;
        }
        return result;
    }

    const QJsonArray serviceTypes =
        rawData.value(QLatin1String("Plugin")).toObject().value(QLatin1String("ServiceTypes")).toArray();
    // Leaving here keeps the deprecation warning for plugins that really list service types.
    if (serviceTypes.isEmpty())
        return result;
    qCWarning(LINTRA_LOG) << metaData
                          << "still defined ServiceTypes - this is deprecated in favor of providing a "
                             " \"Capabilities\" list in the \"Lintra\" object in the root of the metadata";
    const QMap<QString, PartCapability> &table = serviceTypeTable();
    for (const QJsonValue &value : serviceTypes) {
        const QString serviceType = value.toString();
        const auto it = table.constFind(serviceType);
        if (it != table.cend()) {
            result |= it.value();
        } else {
            qCWarning(LINTRA_LOG) << "ServiceType" << serviceType << "from" << metaData
                                  << "is not a known value that can be mapped to new Capability enum values";
        }
    }
    return result;
}

// Measures how far the plugin's types are from mimeType; smaller is closer. An exact match gives
// 0. Otherwise mimeType is sought among the ancestors of each listed type, and position 0 there
// gives 1, position 2 gives 3. The nearest type counts, and 50 is both the result for no relation
// and the upper limit.
int Private::mimeTypeDistance(const PluginMetaData &metaData, const QString &mimeType)
{
    int distance = 50;
    QMimeDatabase db;
    for (const QString &type : metaData.mimeTypes()) {
        if (type == mimeType)
            return 0;
        const qsizetype index = db.mimeTypeForName(type).allAncestors().indexOf(mimeType);
        if (index >= 0 && index + 1 < distance)
            distance = int(index + 1);
    }
    return distance;
}

int Private::initialPreference(const PluginMetaData &metaData)
{
    const QJsonObject rawData = metaData.rawData();
    const QJsonObject lintra = lintraObject(rawData);
    const QLatin1String key("InitialPreference");
    // A key in the "Lintra" object wins even if its value is unusable; the "Plugin" object is
    // consulted only when the key is absent.
    const QJsonValue value = lintra.contains(key) ? lintra.value(key)
                                                  : rawData.value(QLatin1String("Plugin")).toObject().value(key);
    // Fractions and values outside the int range count as absent.
    const qint64 number = value.toInteger(0);
    // The check has to be made on the 64-bit value: 3000000000 fits there but exceeds 2147483647,
    // so it yields 0 and is not wrapped by the cast.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

Private::PartList Private::findPartsForMimeType(const QString &mimeType)
{
    const auto supports = [&mimeType](const PluginMetaData &md) { return md.supportsMimeType(mimeType); };
    const auto filter = [&](const PluginMetaData &md) {
        if (md.supportsMimeType(mimeType))
            return true;
        // A plugin may also qualify through others: it names a namespace of its own plugins, and
        // one of those supporting the type is enough. The empty check keeps plugins without such a
        // namespace from starting a second search.
        const QString ns = lintraObject(md.rawData()).value(QLatin1String("PluginNamespace")).toString();
        return !ns.isEmpty() && !PluginMetaData::findPlugins(ns, supports).isEmpty();
    };
    const QList<PluginMetaData> found = PluginMetaData::findPlugins(partsNamespace, filter);

    struct Ranked {
        int distance;
        int preference;
        PluginMetaData metaData;
    };
    QList<Ranked> ranked;
    ranked.reserve(found.size());
    // Distance and preference are worked out once per plugin, before sorting, because the
    // comparison runs many times and each distance needs MIME database lookups.
    for (const PluginMetaData &md : found)
        ranked.append({mimeTypeDistance(md, mimeType), initialPreference(md), md});
    // Distance comes first and a higher preference breaks ties: (0, 5), (1, 20), (0, 9) becomes
    // (0, 9), (0, 5), (1, 20). The sort is stable, so full ties keep the order in which
    // findPlugins() returned them.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        return a.distance < b.distance || (a.distance == b.distance && a.preference > b.preference);
    });

    PartList result;
    const QStringList associated = userAssociations(mimeType, &result.associationsFile);
    for (const QString &item : associated) {
        const PluginMetaData md(partsNamespace + QLatin1Char('/') + item);
        // Entries that lead to no valid plugin, for instance one since uninstalled, are dropped
        // without a message.
        if (md.isValid())
            result.parts.append(md);
    }
    // One valid association is enough to replace the ranked list entirely: plugins the user did
    // not list are left out, and the user's order stands. If none is valid, the ranking below
    // applies.
    if (!result.parts.isEmpty()) {
        result.fromUserAssociations = true;
        return result;
    }
    for (const Ranked &r : std::as_const(ranked))
        result.parts.append(r.metaData);
    return result;
}

QList<PluginMetaData> partsForMimeType(const QString &mimeType)
{
    return Private::findPartsForMimeType(mimeType).parts;
}

void Private::getErrorStrings(QString *translatedText, QString *untranslatedText, const QString &argument,
                              ErrorType type)
{
    const LocalizedString message = errorMessage(type);
    if (message.isEmpty()) {
        qCWarning(LINTRA_LOG) << "PartLoader::Private::getErrorStrings got unexpected error type" << int(type);
        // Both output strings keep their former content in this case.
        return;
    }
    *translatedText = message.subs(argument).toString();
    *untranslatedText = message.untranslatedText().arg(argument);
}

// Creates an object from the plugin and accepts it only if its class is wanted or derives from it.
// On failure the part stays unset and the reason and texts are filled in; errorArgument takes the
// place of %1 when creation fails.
PartResult<QObject> Private::createPart(const QMetaObject &wanted, const PluginMetaData &metaData,
                                        QWidget *parentWidget, QObject *parent, const QVariantList &args,
                                        const QString &errorArgument)
{
    PartResult<QObject> result;
    const PluginFactory::LoadResult loaded = PluginFactory::loadFactory(metaData);
    if (!loaded.factory) {
        result.errorReason = ErrorReason::PluginNotLoadable;
        // Here %1 receives the loader's own error text, not errorArgument, because the message
        // speaks of the plugin and not of a MIME type.
        getErrorStrings(&result.errorText, &result.untranslatedErrorText, loaded.errorString, PluginNotLoadable);
        return result;
    }
    QObject *object = loaded.factory->create(parentWidget, parent, metaData, args);
    // An object of the wrong class is deleted at once, as the caller never gets to see it, and is
    // then reported exactly like a factory that returned null.
    if (object && !object->metaObject()->inherits(&wanted)) {
        delete object;
        object = nullptr;
    }
    if (!object) {
        result.errorReason = ErrorReason::PartNotCreatable;
        getErrorStrings(&result.errorText, &result.untranslatedErrorText, errorArgument, PartNotCreatable);
        return result;
    }
    result.part = object;
    return result;
}

} // namespace PartLoader
} // namespace Lintra
