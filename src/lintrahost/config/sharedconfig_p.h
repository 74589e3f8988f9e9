#ifndef LINTRAHOST_SHAREDCONFIG_P_H
#define LINTRAHOST_SHAREDCONFIG_P_H

#include "configformat_p.h"
#include "filestamp.h"
#include "sharedconfig.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>

#include <optional>

class SharedConfigPrivate
{
public:
    using GroupPath = ConfigFormat::GroupPath;
    using GroupMap = ConfigFormat::GroupMap;

    QString name;
    QString userFile; // empty without UserConfig
    QStringList systemFiles; // lowest precedence first
    SharedConfig::OpenFlags flags;
    QStandardPaths::StandardLocation location = QStandardPaths::GenericConfigLocation;
    QString cacheKey;

    GroupMap systemData;
    GroupMap view; // system-wide copies, the user's file, then the pending changes

    // Pending changes: a group deletion removes the group and its nested
    // groups before the entries are applied (nullopt deletes a key).
    QSet<GroupPath> deletedGroups;
    QMap<GroupPath, QMap<QString, std::optional<QString>>> changes;

    QList<FileStamp> stamps; // systemFiles, then userFile
    // Why the user's file could not be read at the last load; while set,
    // sync() writes nothing, since what is in memory is not the file. It
    // stays after a later load that succeeds when changes were made in
    // between: they may be defaults read back over settings never seen.
    QString userReadError;
    bool changedWhileUnread = false;
    void noteChange() { changedWhileUnread = changedWhileUnread || !userReadError.isEmpty(); }
    QString lastError;
    bool stampsRacy = false; // a file changed too recently to trust its stamp

    void load();
    bool isStale() const;
    void takeStamps();
    // Reads one file; nullopt when it exists but cannot be read (*error says why).
    std::optional<GroupMap> readFile(const QString &path, QString *error = nullptr);
    bool failSync(const QString &text);
    QHash<QString, FileStamp> warnedDamage; // files whose damage was reported, as they were then
    void applyChanges(GroupMap &groups) const;
    void rebuildView(const GroupMap &userData);
    bool isDirty() const { return !deletedGroups.isEmpty() || !changes.isEmpty(); }

    static SharedConfigPrivate *get(const SharedConfig *config) { return config->d.get(); }

    // Used by ConfigGroup.
    const QString *rawValue(const GroupPath &path, const QString &key) const;
    void setRawValue(const GroupPath &path, const QString &key, const QString &raw);
    void deleteEntry(const GroupPath &path, const QString &key);
    void deleteGroup(const GroupPath &path);
    QStringList childGroups(const GroupPath &path) const;
    bool hasEntriesBelow(const GroupPath &path) const;
};

#endif
