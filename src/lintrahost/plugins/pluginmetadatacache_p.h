#ifndef LINTRAHOST_PLUGINMETADATACACHE_P_H
#define LINTRAHOST_PLUGINMETADATACACHE_P_H

#include "filestamp.h"
#include "pluginmetadata.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QString>

// The process-wide store of plugin metadata. Each plugin file's metadata is
// kept by path and checked against the file's size, modification time and
// inode on every lookup; the store is loaded from and saved to one cache file
// in the user's cache folder, which is validated completely before use.
class PluginMetaDataCache
{
public:
    static PluginMetaDataCache &instance();

    // The plugins in the folder, in file-name order. Files that are not
    // usable plugins are reported once and left out.
    QList<PluginMetaData> pluginsInDirectory(const QString &directory, PluginMetaData::Options options);
    // The plugin at an absolute path, or an invalid record.
    PluginMetaData pluginForFile(const QString &filePath, PluginMetaData::Options options);
    // Writes the cache file when anything changed since it was read.
    void save();

    static QString cacheFilePath();

    // Without the device, which may be numbered differently after a restart.
    using Stamp = FileStamp;

    enum Status : quint8 { Usable = 0, NoMetaData = 1, MetaDataNotObject = 2, NotPlugin = 3, StatusCount };

    struct Entry {
        Stamp stamp;
        Status status = NotPlugin;
        QString error;       // the loader's reason, for NotPlugin
        QByteArray encoded;  // the metadata as CBOR, as stored in the cache file
        PluginMetaData record;
        bool decoded = false;
    };

private:
    // The fuzz harness loads, decodes and saves caches of its own.
    friend class PluginMetaDataCacheFuzzer;

    PluginMetaDataCache() = default;

    void ensureLoaded();
    bool load(const QByteArray &contents);
    QByteArray serialize() const;
    PluginMetaData recordFor(const QString &directory, const QString &name, Entry &entry,
                             PluginMetaData::Options options);
    Entry readPluginFile(const QString &filePath, const Stamp &stamp) const;
    void reportOnce(const QString &key, const QString &message);

    QMutex m_mutex;
    bool m_loaded = false;
    bool m_dirty = false;
    // folder -> file name -> entry
    QHash<QString, QHash<QString, Entry>> m_directories;
    QSet<QString> m_scanned;
    QSet<QString> m_reported;
};

#endif
