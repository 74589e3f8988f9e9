#include "pluginmetadata.h"
#include "pluginmetadata_p.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>

PluginMetaData::PluginMetaData()
    : d(new PluginMetaDataPrivate)
{
}

PluginMetaData::PluginMetaData(const PluginMetaData &other) = default;
PluginMetaData &PluginMetaData::operator=(const PluginMetaData &other) = default;
PluginMetaData::~PluginMetaData() = default;

PluginMetaData PluginMetaData::fromJsonObject(const QJsonObject &metaData, const QString &pluginId,
                                              const QString &fileName)
{
    PluginMetaData md;
    md.d->pluginId = pluginId;
    md.d->fileName = fileName;
    md.d->rawData = metaData;
    return md;
}

// An empty id marks an invalid record, so fromJsonObject() needs a non-empty pluginId to give a
// valid one.
bool PluginMetaData::isValid() const
{
    return !d->pluginId.isEmpty();
}

QString PluginMetaData::pluginId() const
{
    return d->pluginId;
}

QString PluginMetaData::fileName() const
{
    return d->fileName;
}

QString PluginMetaData::name() const
{
    return d->rawData.value(QLatin1String("Plugin")).toObject().value(QLatin1String("Name")).toString();
}

QStringList PluginMetaData::mimeTypes() const
{
    QStringList result;
    const QJsonArray types =
        d->rawData.value(QLatin1String("Plugin")).toObject().value(QLatin1String("MimeTypes")).toArray();
    for (const QJsonValue &v : types)
        result.append(v.toString());
    return result;
}

QJsonObject PluginMetaData::rawData() const
{
    return d->rawData;
}

bool PluginMetaData::operator==(const PluginMetaData &other) const
{
    // The two MIME type lists are not compared, because they are derived from rawData.
    return d->pluginId == other.d->pluginId && d->fileName == other.d->fileName
        && d->rawData == other.d->rawData;
}

QDebug operator<<(QDebug debug, const PluginMetaData &metaData)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "PluginMetaData(" << metaData.pluginId() << ", " << metaData.fileName() << ')';
    return debug;
}
