/*
 * Keeps layered settings files in memory, shares one object per thread, mode and set of paths, and
 * writes pending changes back by merging. load() stamps the files, reads the system-wide copies,
 * then lays the user's file and the pending changes on top to form the view that lookups use.
 * Setters edit both the view and the record of changes. sync() replays only that record over a
 * fresh read of the user's file under a lock, saves the result and loads again. The cache is
 * shared by the whole process and guarded by its mutex.
 */
#include "sharedconfig.h"
#include "sharedconfig_p.h"

#include "confignotifier.h"
#include "filereader.h"
#include "hostlog_p.h"
#include "localizedstring.h"
#include "safesavefile.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QLockFile>
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// The pointers own no reference. An entry can point to an object whose count is already zero and
// whose destructor has not reached the mutex yet, so a lookup must not simply wrap it in a Ptr.
struct ConfigCache
{
    QMutex mutex;
    QHash<QString, SharedConfig *> configs;
};
Q_GLOBAL_STATIC(ConfigCache, configCache)

// File times advance in coarse ticks: a file younger than this may have been
// written again within the same tick, so its stamp proves nothing.
constexpr qint64 RacyWindowNs = 2'000'000'000;
constexpr int LockTimeoutMs = 30000;

// Source wins key by key and other entries stay: {x=1, y=2} overlaid with {y=3} gives {x=1, y=3}.
void overlay(ConfigFormat::GroupMap &target, const ConfigFormat::GroupMap &source)
{
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        ConfigFormat::EntryMap &entries = target[it.key()];
        for (auto entry = it->cbegin(); entry != it->cend(); ++entry)
            entries.insert(entry.key(), entry.value());
    }
}

// Relies on the sorted map: nested paths follow their parent directly, so the matches form one run
// from lowerBound(path). With keys [A], [A][B] and [C], path [A] erases the first two and stops at
// [C].
void removeGroupAndBelow(ConfigFormat::GroupMap &groups, const ConfigFormat::GroupPath &path)
{
    auto it = groups.lowerBound(path);
    while (it != groups.end() && ConfigFormat::startsWith(it.key(), path))
        it = groups.erase(it);
}

} // namespace

// The order, systemFiles and then userFile, must stay the same here, in isStale() and in load(),
// which find a stamp by its position.
void SharedConfigPrivate::takeStamps()
{
    stamps.clear();
    stampsRacy = false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1'000'000;
    QStringList files = systemFiles;
    if (!userFile.isEmpty())
        files.append(userFile);
    for (const QString &file : files) {
        const FileStamp stamp = FileStamp::of(file);
        // Both sides are in nanoseconds. A file changed 1.5 s ago gives 1,500,000,000 and is racy;
        // a time in the future gives a negative difference and is racy too.
        if (stamp.exists && now - stamp.modifiedNs() < RacyWindowNs)
            stampsRacy = true;
        stamps.append(stamp);
    }
}

// Racy stamps count as stale without a look at the disk, so openConfig() keeps reloading until a
// load finds every file older than the window.
bool SharedConfigPrivate::isStale() const
{
    if (stampsRacy)
        return true;
    QStringList files = systemFiles;
    if (!userFile.isEmpty())
        files.append(userFile);
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!(FileStamp::of(files.at(i)) == stamps.value(i)))
            return true;
    }
    return false;
}

// A missing file is an empty map, not an error, so that a first sync() can create it. Any other
// read error gives nullopt. A damaged file still yields the groups that could be parsed.
std::optional<ConfigFormat::GroupMap> SharedConfigPrivate::readFile(const QString &path, QString *error)
{
    // A read that stops part-way is an error, never a shorter file: a
    // sync() would write the cut copy back.
    FileReader reader(path);
    if (!reader.read()) {
        if (reader.error() == ENOENT)
            return ConfigFormat::GroupMap();
        qCWarning(LINTRAHOST_LOG) << "Cannot read settings file" << path << ":" << std::strerror(reader.error());
        if (error)
            *error = reader.errorString();
        return std::nullopt;
    }
    const QByteArray data = reader.takeData();
    ConfigFormat::ParseResult result = ConfigFormat::parse(data);
    if (result.damagedLines > 0) {
        // Once per damaged state of the file, not at every re-read.
        const FileStamp stamp = FileStamp::of(path);
        if (!(warnedDamage.value(path) == stamp)) {
            warnedDamage.insert(path, stamp);
            qCWarning(LINTRAHOST_LOG) << "Settings file" << path << "is damaged:" << result.damagedLines
                                      << "unreadable lines skipped, the first at line" << result.firstDamagedLine;
        }
    }
    return std::move(result.groups);
}

void SharedConfigPrivate::load()
{
    // Stamps first: a change during the read then shows at the next check.
    takeStamps();
    // A file that was missing at its stamp is read as empty without asking
    // again; should it appear now, its stamp tells at the next check.
    systemData.clear();
    // Runs from lowest to highest precedence, so a later copy overrides an earlier one. An
    // unreadable copy is left out with a warning and does not block sync(), since these files are
    // never written.
    for (qsizetype i = 0; i < systemFiles.size(); ++i) {
        if (!stamps.at(i).exists)
            continue;
        if (const auto data = readFile(systemFiles.at(i)))
            overlay(systemData, *data);
    }
    GroupMap userData;
    if (!changedWhileUnread)
        userReadError.clear();
    // The last stamp belongs to the user's file only when userFile is set, so the name has to be
    // tested first.
    if (!userFile.isEmpty() && stamps.constLast().exists) {
        QString error;
        if (auto data = readFile(userFile, &error))
            userData = std::move(*data);
        else
            userReadError = error;
    }
    // Also done after a failed read: the view then holds the system-wide values and the pending
    // changes.
    rebuildView(userData);
}

void SharedConfigPrivate::rebuildView(const GroupMap &userData)
{
    view = systemData;
    overlay(view, userData);
    applyChanges(view);
}

// Serves both the view and the map that sync() is about to write. Deletions go first because
// deleteGroup() drops earlier changes below its path, so those still recorded there came later and
// must survive. Deleting [A] and then setting x in [A] leaves [A] with x alone.
void SharedConfigPrivate::applyChanges(GroupMap &groups) const
{
    for (const GroupPath &path : deletedGroups)
        removeGroupAndBelow(groups, path);
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        ConfigFormat::EntryMap &entries = groups[it.key()];
        for (auto change = it->cbegin(); change != it->cend(); ++change) {
            if (change.value())
                entries.insert(change.key(), *change.value());
            else
                entries.remove(change.key());
        }
        // The lookup above creates a missing group even when a key is only to be deleted; this
        // takes the empty group out again. The reference entries is dead afterwards.
        if (entries.isEmpty())
            groups.remove(it.key());
    }
}

// The pointer leads into the view and holds only until the next change or load. Null means no
// entry, which differs from an entry with an empty value.
const QString *SharedConfigPrivate::rawValue(const GroupPath &path, const QString &key) const
{
    const auto group = view.constFind(path);
    if (group == view.cend())
        return nullptr;
    const auto entry = group->constFind(key);
    return entry == group->cend() ? nullptr : &*entry;
}

// The view makes the value readable at once, and changes carries it to sync(). A value equal to
// the present one is recorded too and makes the object dirty.
void SharedConfigPrivate::setRawValue(const GroupPath &path, const QString &key, const QString &raw)
{
    noteChange();
    view[path].insert(key, raw);
    changes[path].insert(key, raw);
}

void SharedConfigPrivate::deleteEntry(const GroupPath &path, const QString &key)
{
    noteChange();
    const auto group = view.find(path);
    if (group != view.end()) {
        group->remove(key);
        // An emptied group has to go, or childGroups() and hasEntriesBelow() would still report
        // it.
        if (group->isEmpty())
            view.erase(group);
    }
    // Recorded even when unknown here: another process may have written it.
    changes[path].insert(key, std::nullopt);
}

// The new deletion covers all that was pending below the path. With [A][B] deleted and y set in
// [A][C], deleting [A] leaves just [A] in deletedGroups and nothing under it in changes.
void SharedConfigPrivate::deleteGroup(const GroupPath &path)
{
    noteChange();
    removeGroupAndBelow(view, path);
    auto it = changes.lowerBound(path);
    while (it != changes.end() && ConfigFormat::startsWith(it.key(), path))
        it = changes.erase(it);
    for (auto deleted = deletedGroups.begin(); deleted != deletedGroups.end();) {
        if (ConfigFormat::startsWith(*deleted, path))
            deleted = deletedGroups.erase(deleted);
        else
            ++deleted;
    }
    deletedGroups.insert(path);
}

// Sorted keys put equal children side by side, so comparing with the last result is enough to
// avoid duplicates. Keys [A][B], [A][B][C] and [A][D] give B and D for path [A].
QStringList SharedConfigPrivate::childGroups(const GroupPath &path) const
{
    QStringList result;
    for (auto it = view.lowerBound(path); it != view.cend() && ConfigFormat::startsWith(it.key(), path); ++it) {
        if (it.key().size() > path.size()) {
            const QString &child = it.key().at(path.size());
            if (result.isEmpty() || result.last() != child)
                result.append(child);
        }
    }
    return result;
}

// The group itself counts as well. Matches form one run, so testing the first candidate is enough.
bool SharedConfigPrivate::hasEntriesBelow(const GroupPath &path) const
{
    const auto it = view.lowerBound(path);
    return it != view.cend() && ConfigFormat::startsWith(it.key(), path);
}

SharedConfig::SharedConfig(std::unique_ptr<SharedConfigPrivate> dd)
    : d(std::move(dd))
{
}

SharedConfig::~SharedConfig()
{
    // The last chance for pending changes: if this sync() fails, they go with the object.
    if (d->isDirty() && !d->userFile.isEmpty())
        sync();
    // A handle kept in a static object may be released at exit, after the cache is gone.
    if (!configCache.isDestroyed()) {
        ConfigCache *cache = configCache();
        QMutexLocker locker(&cache->mutex);
        const auto it = cache->configs.constFind(d->cacheKey);
        // openConfig() may have found this object's count at zero and stored a successor under the
        // same key; that entry must stay.
        if (it != cache->configs.cend() && it.value() == this)
            cache->configs.erase(it);
    }
}

SharedConfig::Ptr SharedConfig::openConfig(const QString &fileName, OpenFlags mode,
                                           QStandardPaths::StandardLocation location)
{
    auto d = std::make_unique<SharedConfigPrivate>();
    d->name = fileName.isEmpty() ? QCoreApplication::applicationName() + QLatin1String("rc") : fileName;
    d->flags = mode;
    d->location = location;
    // An absolute path has no system-wide copies, so CascadeConfig adds nothing here.
    if (QDir::isAbsolutePath(d->name)) {
        if (mode & UserConfig)
            d->userFile = QDir::cleanPath(d->name);
    } else {
        const QString writable = QDir::cleanPath(QStandardPaths::writableLocation(location));
        if ((mode & UserConfig) && !writable.isEmpty())
            d->userFile = QDir::cleanPath(writable + QLatin1Char('/') + d->name);
        if (mode & CascadeConfig) {
            const QStringList dirs = QStandardPaths::standardLocations(location);
            // standardLocations() puts the highest precedence first, hence the backward walk. With
            // folders W, A, B and W writable, systemFiles becomes B, A; W is left to userFile.
            for (auto it = dirs.crbegin(); it != dirs.crend(); ++it) {
                if (QDir::cleanPath(*it) != writable)
                    d->systemFiles.append(QDir::cleanPath(*it + QLatin1Char('/') + d->name));
            }
        }
    }
    const QChar sep(u'\x1f');
    // The thread is part of the key because an instance belongs to the thread that opened it.
    d->cacheKey = QString::number(quintptr(QThread::currentThread()), 16) + sep + QString::number(int(mode)) + sep
        + QString::number(int(location)) + sep + d->name + sep + d->userFile + sep + d->systemFiles.join(sep);

    ConfigCache *cache = configCache();
    {
        QMutexLocker locker(&cache->mutex);
        if (SharedConfig *existing = cache->configs.value(d->cacheKey)) {
            // The last reference may be going away in another thread: take a
            // reference only while the count is above zero.
            int count = existing->ref.loadRelaxed();
            // A failed exchange stores the current value in count, so the loop retries with it and
            // ends if another thread has brought it to zero.
            while (count > 0 && !existing->ref.testAndSetOrdered(count, count + 1, count)) {
            }
            if (count > 0) {
                Ptr shared(existing);
                // The Ptr took its own reference, so the one taken by hand is returned: a count of
                // 1 went to 2, then 3, and is now 2.
                existing->ref.deref();
                // Released before the files are read, so that other threads' opens do not wait for
                // the disk.
                locker.unlock();
                if (shared->d->isStale())
                    shared->d->load();
                return shared;
            }
        }
    }

    d->load();
    // Copied now, since d is null after the move into the constructor.
    const QString key = d->cacheKey;
    Ptr config(new SharedConfig(std::move(d)));
    QMutexLocker locker(&cache->mutex);
    cache->configs.insert(key, config.data());
    return config;
}

QString SharedConfig::name() const
{
    return d->name;
}

QString SharedConfig::filePath() const
{
    return d->userFile;
}

SharedConfig::OpenFlags SharedConfig::openFlags() const
{
    return d->flags;
}

QStandardPaths::StandardLocation SharedConfig::locationType() const
{
    return d->location;
}

QStringList SharedConfig::groupList() const
{
    return d->childGroups({});
}

ConfigGroup SharedConfig::groupImpl(const QString &name) const
{
    return ConfigGroup(Ptr(const_cast<SharedConfig *>(this)), name);
}

bool SharedConfig::isDirty() const
{
    return d->isDirty();
}

bool SharedConfigPrivate::failSync(const QString &text)
{
    lastError = text;
    ConfigNotifier::instance()->notifyWriteFailed(userFile.isEmpty() ? name : userFile, text);
    return false;
}

// Each failure returns before the record of changes is cleared, so a later call can try again.
bool SharedConfig::sync()
{
    if (!d->isDirty())
        return true;
    if (!(d->flags & UserConfig))
        return true; // nothing is written; the changes stay in memory
    const QString path = d->userFile;
    if (path.isEmpty()) {
        qCWarning(LINTRAHOST_LOG) << "Cannot write settings file" << d->name << ": no writable location";
        return d->failSync(LocalizedString("lintra6", "The settings %1 could not be saved: there is no folder for "
                                                      "them.")
                               .subs(d->name)
                               .toString());
    }
    const auto unread = [&](const QString &why) {
        return d->failSync(LocalizedString("lintra6", "The settings file %1 could not be read (%2). It is not "
                                                      "written, so that the settings in it are kept.")
                               .subs(path)
                               .subs(why)
                               .toString());
    };
    // What this program read was not the file: its changes may be defaults
    // written back over settings it never saw.
    if (!d->userReadError.isEmpty()) {
        qCWarning(LINTRAHOST_LOG) << "Not writing settings file" << path << ": it could not be read when loaded";
        return unread(d->userReadError);
    }
    const auto unwritten = [&](const QString &why) {
        return d->failSync(
            LocalizedString("lintra6", "The settings could not be saved to %1: %2.").subs(path).subs(why).toString());
    };
    const QString folder = QFileInfo(path).absolutePath();
    // The lock file lies in the same folder, so the folder must exist before the lock is tried.
    if (!QDir().mkpath(folder)) {
        qCWarning(LINTRAHOST_LOG) << "Cannot write settings file" << path << ": cannot create folder" << folder;
        return unwritten(LocalizedString("lintra6", "its folder cannot be created").toString());
    }

    // Held until the function returns, which covers the re-read, the save and the final load().
    // The calling thread may wait here for up to 30 seconds.
    QLockFile lock(path + QLatin1String(".lock"));
    if (!lock.tryLock(LockTimeoutMs)) {
        qCWarning(LINTRAHOST_LOG) << "Cannot write settings file" << path << ": cannot lock" << lock.error();
        return unwritten(LocalizedString("lintra6", "it is locked by another program").toString());
    }
    // Merge into what is on disk now, so that other writers' keys survive.
    QString readError;
    std::optional<ConfigFormat::GroupMap> merged = d->readFile(path, &readError);
    if (!merged)
        return unread(readError);
    d->applyChanges(*merged);

    SafeSaveFile file(path);
    if (!file.open() || !file.write(ConfigFormat::serialize(*merged)) || !file.commit()) {
        qCWarning(LINTRAHOST_LOG) << "Cannot write settings file" << path << ":" << std::strerror(file.error());
        return unwritten(file.errorString());
    }
    // Must come before load(), which applies whatever is pending: a leftover deletion would go on
    // hiding the system-wide value of its key.
    d->deletedGroups.clear();
    d->changes.clear();
    d->lastError.clear();
    d->load();
    return true;
}

QString SharedConfig::errorString() const
{
    return d->lastError;
}

void SharedConfig::reparseConfiguration()
{
    d->load();
}
