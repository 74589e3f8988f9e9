/*
 * Reads the JSON metadata embedded in plugin files and remembers it, in memory and in one cache
 * file, so that an unchanged file need not be opened again. Both lookups take the mutex, load the
 * cache file on first use, compare a fresh stamp of the plugin file with the stored entry and read
 * the plugin only on a mismatch. recordFor() then turns the entry into a record, or reports why it
 * is skipped. Decoded records live in memory only. Changes set m_dirty, and nothing reaches the
 * disk until save() is called.
 */
#include "pluginmetadatacache_p.h"

#include "hostlog_p.h"
#include "safesavefile.h"

#include <QtCore/QCborValue>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonValue>
#include <QtCore/QPluginLoader>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// File layout: magic, format version, SHA-256 of the body, body (a data stream).
constexpr char cacheMagic[8] = {'L', 'n', 't', 'r', 'P', 'M', 'C', '\n'};
constexpr quint32 cacheVersion = 1;
constexpr int hashSize = 32;
// 8 bytes of magic, 4 of version and 32 of hash: the body starts at offset 44.
constexpr qsizetype headerSize = sizeof(cacheMagic) + 4 + hashSize;
// Checked before readAll(), so that an oversized file is not pulled into memory.
constexpr qint64 maxCacheFileSize = 256 * 1024 * 1024;
// Bounds the number of folders and, separately, the sum of the entries in all folders.
constexpr quint32 maxEntries = 1000000;
// Pinned so that the body keeps its encoding when Qt is updated. Changing this or the field order
// needs a new cacheVersion, or old files would pass the version check and be misread.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_4;

// The device is cleared because serialize() does not store it: a stamp read back from the cache
// file has no device to compare with.
PluginMetaDataCache::Stamp stampOf(const struct stat &st)
{
    FileStamp stamp = FileStamp::fromStat(st);
    stamp.device = 0;
    return stamp;
}

// Key for reportOnce(). It includes the stamp, so a file that was replaced is reported again while
// an unchanged one is not.
QString stampKey(const QString &path, const PluginMetaDataCache::Stamp &stamp)
{
    return path + QLatin1Char('\n') + QString::number(stamp.size) + QLatin1Char(':')
        + QString::number(stamp.modifiedNs()) + QLatin1Char(':') + QString::number(stamp.inode);
}

QByteArray bodyHash(QByteArrayView body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256);
}

} // namespace

PluginMetaDataCache &PluginMetaDataCache::instance()
{
    static PluginMetaDataCache cache;
    return cache;
}

// An empty result means there is no cache folder; loading and saving then do nothing and the store
// works from memory alone.
QString PluginMetaDataCache::cacheFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        return QString();
    return base + QLatin1String("/lintra/plugin-metadata.cache");
}

// The caller must hold m_mutex. m_loaded is set before the attempt, so an absent or damaged file
// is tried once per process and not on every lookup.
void PluginMetaDataCache::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    const QString path = cacheFilePath();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // absent: built on first use
    if (file.size() > maxCacheFileSize || !load(file.readAll())) {
        qCDebug(LINTRAHOST_LOG) << "Ignoring damaged plugin metadata cache" << path;
        // load() fills m_directories while it parses, so a failure halfway leaves entries that
        // must be dropped.
        m_directories.clear();
        m_dirty = true; // rewrite it
    }
}

// Checks size, magic, version and hash in that order before parsing the body. On false,
// m_directories may be partly filled and the caller has to clear it.
bool PluginMetaDataCache::load(const QByteArray &contents)
{
    if (contents.size() < headerSize || std::memcmp(contents.constData(), cacheMagic, sizeof(cacheMagic)) != 0)
        return false;
    QDataStream header(contents);
    header.skipRawData(sizeof(cacheMagic));
    quint32 version = 0;
    header >> version;
    if (version != cacheVersion)
        return false;
    const QByteArrayView hash(contents.constData() + sizeof(cacheMagic) + 4, hashSize);
    const QByteArrayView body(contents.constData() + headerSize, contents.size() - headerSize);
    // Catches a cut or altered body early. The checks below still matter for a body whose hash
    // matches but whose values break the store's rules.
    if (bodyHash(body) != hash)
        return false;

    const QByteArray bodyBytes = body.toByteArray();
    QDataStream in(bodyBytes);
    in.setVersion(streamVersion);
    quint32 directoryCount = 0;
    in >> directoryCount;
    // Every folder and entry takes several bytes, so larger counts are lies.
    if (in.status() != QDataStream::Ok || directoryCount > quint32(body.size()) || directoryCount > maxEntries)
        return false;
    quint32 total = 0;
    for (quint32 i = 0; i < directoryCount; ++i) {
        QString directory;
        quint32 count = 0;
        in >> directory >> count;
        // The sum cannot wrap: total is at most 1000000 before the addition and count at most the
        // body size, below 268435456, which together stay far under the quint32 limit.
        if (in.status() != QDataStream::Ok || !QDir::isAbsolutePath(directory) || count > quint32(body.size())
            || (total += count) > maxEntries)
            return false;
        QHash<QString, Entry> &entries = m_directories[directory];
        for (quint32 j = 0; j < count; ++j) {
            QString name;
            Entry entry;
            quint8 status = 0;
            qint64 mtimeNs = 0;
            in >> name >> entry.stamp.size >> mtimeNs >> entry.stamp.inode >> status >> entry.error >> entry.encoded;
            entry.stamp.exists = true;
            entry.stamp.setModifiedNs(mtimeNs);
            // The name is later joined to the folder, so it has to be a bare file name. The status
            // is range-checked before it is cast to the enum.
            if (in.status() != QDataStream::Ok || name.isEmpty() || name.contains(QLatin1Char('/'))
                || status >= StatusCount || entry.stamp.size < 0)
                return false;
            entry.status = Status(status);
            entries.insert(name, entry);
        }
    }
    // Bytes left over mean that the counts and the contents disagree, so the file is rejected as a
    // whole.
    return in.atEnd();
}

// Writes the fields in exactly the order load() reads them. The record and the decoded flag are
// left out, since recordFor() rebuilds them from the encoded bytes.
QByteArray PluginMetaDataCache::serialize() const
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(streamVersion);
        out << quint32(m_directories.size());
        for (auto dir = m_directories.cbegin(); dir != m_directories.cend(); ++dir) {
            out << dir.key() << quint32(dir->size());
            for (auto it = dir->cbegin(); it != dir->cend(); ++it) {
                out << it.key() << it->stamp.size << it->stamp.modifiedNs() << it->stamp.inode << quint8(it->status)
                    << it->error << it->encoded;
            }
        }
    }
    QByteArray contents;
    contents.reserve(headerSize + body.size());
    contents.append(cacheMagic, sizeof(cacheMagic));
    {
        // Append makes the version follow the magic; a stream starting at position 0 would write
        // over it.
        QDataStream out(&contents, QIODevice::WriteOnly | QIODevice::Append);
        out << cacheVersion;
    }
    contents.append(bodyHash(body));
    contents.append(body);
    return contents;
}

// m_dirty is set only after ensureLoaded() has run, so a process that looked up nothing does not
// replace the cache file with an empty one.
void PluginMetaDataCache::save()
{
    QMutexLocker locker(&m_mutex);
    if (!m_dirty)
        return;
    m_dirty = false;
    // Forget folders that are gone (temporary plugin folders, uninstalled namespaces).
    for (auto it = m_directories.begin(); it != m_directories.end();) {
        // Folders listed in this process are kept without another look at the disk. The others,
        // read from the cache file or added by pluginForFile(), must still exist.
        if (it->isEmpty() || (!m_scanned.contains(it.key()) && !QFileInfo(it.key()).isDir()))
            it = m_directories.erase(it);
        else
            ++it;
    }
    const QString path = cacheFilePath();
    if (path.isEmpty())
        return;
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        return;
    // A cache is made again cheaply: no sync, but a failed write never
    // leaves a cut file behind.
    SafeSaveFile file(path);
    file.setDurable(false);
    if (!file.open() || !file.write(serialize()) || !file.commit())
        qCDebug(LINTRAHOST_LOG) << "Could not write the plugin metadata cache" << path << std::strerror(file.error());
}

// Failures are returned as entries too. Once stored, they spare a file that is not a plugin from
// being opened again until its stamp changes.
PluginMetaDataCache::Entry PluginMetaDataCache::readPluginFile(const QString &filePath, const Stamp &stamp) const
{
    Entry entry;
    entry.stamp = stamp;
    QPluginLoader loader(filePath);
    const QJsonObject all = loader.metaData();
    if (all.isEmpty()) {
        entry.status = NotPlugin;
        entry.error = loader.errorString();
        return entry;
    }
    const QJsonValue metaData = all.value(QLatin1String("MetaData"));
    if (metaData.isUndefined()) {
        entry.status = NoMetaData;
    } else if (!metaData.isObject()) {
        entry.status = MetaDataNotObject;
    } else {
        entry.status = Usable;
        entry.encoded = QCborValue::fromJsonValue(metaData).toCbor();
    }
    return entry;
}

void PluginMetaDataCache::reportOnce(const QString &key, const QString &message)
{
    if (m_reported.contains(key))
        return;
    m_reported.insert(key);
    qCWarning(LINTRAHOST_LOG).noquote() << message;
}

// The caller holds m_mutex and passes the stored entry itself, because decoding is written back
// into it. The status is tested on every call, before the decoded record is used: a record made
// for a caller with AllowEmptyMetaData is still withheld from one without it.
PluginMetaData PluginMetaDataCache::recordFor(const QString &directory, const QString &name, Entry &entry,
                                              PluginMetaData::Options options)
{
    const QString filePath = directory + QLatin1Char('/') + name;
    const QString quotedPath = QLatin1Char('"') + filePath + QLatin1Char('"');
    switch (entry.status) {
    case Usable:
        break;
    case NoMetaData:
        if (options & PluginMetaData::AllowEmptyMetaData)
            break;
        reportOnce(stampKey(filePath, entry.stamp),
                   QLatin1String("Skipping plugin ") + quotedPath
                       + QLatin1String(": it embeds no \"MetaData\" object"));
        return PluginMetaData();
    case MetaDataNotObject:
        reportOnce(stampKey(filePath, entry.stamp),
                   QLatin1String("Skipping plugin ") + quotedPath
                       + QLatin1String(": its \"MetaData\" is not a JSON object"));
        return PluginMetaData();
    default:
        reportOnce(stampKey(filePath, entry.stamp),
                   QLatin1String("Skipping ") + quotedPath + QLatin1String(", not a usable Qt plugin: ")
                       + entry.error);
        return PluginMetaData();
    }
    // Decoding waits until the first lookup that accepts the entry. NoMetaData entries get a
    // record with an empty object.
    if (!entry.decoded) {
        QJsonObject metaData;
        if (entry.status == Usable) {
            QCborParserError error;
            QCborValue value = QCborValue::fromCbor(entry.encoded, &error);
            if (error.error != QCborError::NoError || !value.isMap()) {
                // Cannot happen for what we wrote: the plugin file is read
                // again, so that it is neither missing now nor stored damaged.
                entry = readPluginFile(filePath, entry.stamp);
                m_dirty = true;
                // Recurses once at most: the new status either returns from the switch or is
                // NoMetaData, which skips this branch.
                if (entry.status != Usable)
                    return recordFor(directory, name, entry, options);
                value = QCborValue::fromCbor(entry.encoded);
            }
            metaData = value.toJsonValue().toObject();
        }
        entry.decoded = true;
        // Only the last suffix is dropped: "text.part.so" gets the id "text.part".
        entry.record = PluginMetaData::fromJsonObject(metaData, QFileInfo(name).completeBaseName(), filePath);
    }
    return entry.record;
}

// Lists the folder afresh each time and uses the stored entries only for the files' contents, so
// added, replaced and deleted plugins show up at once.
QList<PluginMetaData> PluginMetaDataCache::pluginsInDirectory(const QString &directory,
                                                              PluginMetaData::Options options)
{
    QMutexLocker locker(&m_mutex);
    ensureLoaded();

    const QByteArray encodedDir = QFile::encodeName(directory);
    DIR *dir = opendir(encodedDir.constData());
    if (!dir) {
        const int error = errno;
        // A missing folder is normal for a lookup over several plugin folders and is not reported.
        if (error != ENOENT && error != ENOTDIR) {
            reportOnce(directory, QLatin1String("Cannot read the plugin folder \"") + directory
                                      + QLatin1String("\": ") + QString::fromLocal8Bit(std::strerror(error)));
        }
        if (m_directories.remove(directory))
            m_dirty = true;
        return {};
    }
    m_scanned.insert(directory);

    QList<QByteArray> names;
    while (const dirent *ent = readdir(dir)) {
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0)
            continue;
        // Links are kept for fstatat() to resolve, and so is DT_UNKNOWN, which some file systems
        // return for every name.
        if (ent->d_type != DT_REG && ent->d_type != DT_LNK && ent->d_type != DT_UNKNOWN)
            continue;
        names.append(QByteArray(ent->d_name));
    }
    // readdir() gives no fixed order. Names compare as bytes, so "Z.so" comes before "a.so".
    std::sort(names.begin(), names.end());

    // This reference stays valid through the loop because nothing there adds a folder to
    // m_directories.
    QHash<QString, Entry> &entries = m_directories[directory];
    QSet<QString> present;
    present.reserve(names.size());
    QList<PluginMetaData> result;
    result.reserve(names.size());
    const int dirFd = dirfd(dir);
    for (const QByteArray &rawName : std::as_const(names)) {
        struct stat st;
        // With flag 0 links are followed, so the stamp is the target's; dangling links and links
        // to folders are skipped. The lookup is relative to dirFd, so the folder stays open until
        // the loop ends.
        if (fstatat(dirFd, rawName.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QString name = QFile::decodeName(rawName);
        const Stamp stamp = stampOf(st);
        present.insert(name);
        auto it = entries.find(name);
        if (it == entries.end() || it->stamp != stamp) {
            Entry fresh = readPluginFile(directory + QLatin1Char('/') + name, stamp);
            it = entries.insert(name, fresh);
            m_dirty = true;
        }
        const PluginMetaData record = recordFor(directory, name, *it, options);
        if (record.isValid())
            result.append(record);
    }
    closedir(dir);

    // Each present name has an entry by now, so equal sizes mean equal sets. With a.so, b.so and
    // c.so stored and b.so deleted, 3 differs from 2 and b.so is erased.
    if (entries.size() != present.size()) {
        for (auto it = entries.begin(); it != entries.end();) {
            if (!present.contains(it.key()))
                it = entries.erase(it);
            else
                ++it;
        }
        m_dirty = true;
    }
    return result;
}

// Shares its entries with pluginsInDirectory(), so a file read by one is not read again by the
// other. The folder is not added to m_scanned, since it was not listed.
PluginMetaData PluginMetaDataCache::pluginForFile(const QString &filePath, PluginMetaData::Options options)
{
    QMutexLocker locker(&m_mutex);
    ensureLoaded();

    struct stat st;
    if (stat(QFile::encodeName(filePath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return PluginMetaData();
    const QFileInfo info(filePath);
    const QString directory = info.absolutePath();
    const QString name = info.fileName();
    const Stamp stamp = stampOf(st);
    QHash<QString, Entry> &entries = m_directories[directory];
    auto it = entries.find(name);
    if (it == entries.end() || it->stamp != stamp) {
        it = entries.insert(name, readPluginFile(directory + QLatin1Char('/') + name, stamp));
        m_dirty = true;
    }
    return recordFor(directory, name, *it, options);
}
