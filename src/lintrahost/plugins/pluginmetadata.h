#ifndef LINTRAHOST_PLUGINMETADATA_H
#define LINTRAHOST_PLUGINMETADATA_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QFlags>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QStringList>

#include <functional>

class QDebug;
class PluginMetaDataPrivate;

// The record of one installed plugin: its id (the file's base name), the file,
// and the JSON metadata the plugin embeds (the "MetaData" object of
// QPluginLoader::metaData()). Implicitly shared.
//
// Plugins are looked for in QCoreApplication::libraryPaths() (so QT_PLUGIN_PATH
// counts) and then in the install prefix's plugin folder, each followed by the
// plugin namespace, for example "zel6/parts". With the environment variable
// LINTRA_NO_INSTALLED_PLUGINS=1 (which the test suite sets) the installed
// folders, that prefix's and Qt's own, are left out. Metadata is read without
// loading the plugin and kept in a cache file keyed by path, size and
// modification time, so that listing many plugins stays cheap.
class LINTRAHOST_EXPORT PluginMetaData
{
public:
    // Options of the lookup.
    enum Option {
        NoOption = 0x0,
        // Also accept Qt plugins that embed no "MetaData" object.
        AllowEmptyMetaData = 0x1,
    };
    Q_DECLARE_FLAGS(Options, Option)

    PluginMetaData();
    // The plugin at pluginFile: absolute, or relative to the plugin folders
    // ("zel6/parts/textpart"); the ".so" suffix may be left out. The record is
    // invalid when no such plugin exists.
    explicit PluginMetaData(const QString &pluginFile, Options options = {});
    // A copy that shares other's record.
    PluginMetaData(const PluginMetaData &other);
    // Makes this a copy of other.
    PluginMetaData &operator=(const PluginMetaData &other);
    ~PluginMetaData();

    // A record built from metadata that does not come from a plugin file.
    static PluginMetaData fromJsonObject(const QJsonObject &metaData, const QString &pluginId,
                                         const QString &fileName = QString());

    // The plugins installed under the namespace for which filter (when set)
    // returns true. A plugin id found in two folders is listed once: the
    // first folder wins. Within a folder, plugins come in file-name order.
    static QList<PluginMetaData> findPlugins(const QString &pluginNamespace,
                                             std::function<bool(const PluginMetaData &)> filter = {},
                                             Options options = {});

    // The folders that findPlugins() looks in, before the namespace is added.
    static QStringList pluginDirectories();

    // Whether the record describes a plugin.
    bool isValid() const;
    // The plugin id: the file's base name.
    QString pluginId() const;
    // The plugin file's path.
    QString fileName() const;
    // The "Name" of the metadata's "Plugin" object, in the user's language:
    // a "Name[de]" entry beside it, else its translation in the gettext
    // catalog named by the object's "TranslationDomain", else as it stands.
    QString name() const;
    // The "Description" of the "Plugin" object, translated as name() is.
    QString description() const;
    // The "MimeTypes" of the metadata's "Plugin" object.
    QStringList mimeTypes() const;
    // Whether mimeType, or one of its ancestors in the MIME database (after
    // resolving aliases), is one of mimeTypes().
    bool supportsMimeType(const QString &mimeType) const;
    // The whole JSON metadata.
    QJsonObject rawData() const;

    // Whether both records describe the same plugin file with the same metadata.
    bool operator==(const PluginMetaData &other) const;
    // Whether the records differ.
    bool operator!=(const PluginMetaData &other) const { return !(*this == other); }

private:
    QSharedDataPointer<PluginMetaDataPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PluginMetaData::Options)

LINTRAHOST_EXPORT QDebug operator<<(QDebug debug, const PluginMetaData &metaData);

Q_DECLARE_METATYPE(PluginMetaData)

#endif
