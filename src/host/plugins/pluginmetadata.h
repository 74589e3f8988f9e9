#ifndef LINTRAHOST_PLUGINMETADATA_H
#define LINTRAHOST_PLUGINMETADATA_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QJsonObject>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QStringList>

class QDebug;
class PluginMetaDataPrivate;

// The record of one installed plugin: its id (the file's base name), the file,
// and the JSON metadata the plugin embeds. Implicitly shared.
class LINTRAHOST_EXPORT PluginMetaData
{
public:
    PluginMetaData();
    PluginMetaData(const PluginMetaData &other);
    PluginMetaData &operator=(const PluginMetaData &other);
    ~PluginMetaData();

    // A record built from metadata that does not come from a plugin file.
    static PluginMetaData fromJsonObject(const QJsonObject &metaData, const QString &pluginId,
                                         const QString &fileName = QString());

    bool isValid() const;
    QString pluginId() const;
    QString fileName() const;
    QString name() const;
    QStringList mimeTypes() const;
    QJsonObject rawData() const;

    bool operator==(const PluginMetaData &other) const;
    bool operator!=(const PluginMetaData &other) const { return !(*this == other); }

private:
    QSharedDataPointer<PluginMetaDataPrivate> d;
};

LINTRAHOST_EXPORT QDebug operator<<(QDebug debug, const PluginMetaData &metaData);

Q_DECLARE_METATYPE(PluginMetaData)

#endif
