#ifndef FOLDERREADER_H
#define FOLDERREADER_H

#include <LintraHost/fileitem.h>

#include <QtCore/QCollator>
#include <QtCore/QList>
#include <QtCore/QString>

#include <dirent.h>
#include <optional>

class QMimeDatabase;

// One entry as the reader found it: the item (type from its name), the key
// it sorts by, and whether only its content can tell its type.
struct FolderEntry
{
    FolderEntry(FileItem item, QCollatorSortKey sortKey, bool typeFromName = true)
        : item(std::move(item))
        , sortKey(std::move(sortKey))
        , typeFromName(typeFromName)
    {
        isDir = this->item.isDir();
    }
    FolderEntry(const FolderEntry &) = default;
    FolderEntry &operator=(const FolderEntry &) = default;
    // The sort key has no move constructor; its copy only counts a
    // reference up. Without noexcept a growing vector would copy every entry.
    FolderEntry(FolderEntry &&other) noexcept
        : item(std::move(other.item))
        , sortKey(other.sortKey)
        , typeFromName(other.typeFromName)
        , isDir(other.isDir)
    {
    }
    FolderEntry &operator=(FolderEntry &&other) noexcept
    {
        item = std::move(other.item);
        sortKey = std::move(other.sortKey);
        typeFromName = other.typeFromName;
        isDir = other.isDir;
        return *this;
    }
    ~FolderEntry() = default;

    FileItem item;
    QCollatorSortKey sortKey;
    bool typeFromName = true;
    // The item's own, beside the key: sorting a large folder compares it
    // for every pair, without going through the item's data.
    bool isDir = false;
};

// Reads a local folder's entries in batches, with one stat for each entry
// and the type taken from the name. Used by one thread at a time.
class FolderReader
{
public:
    FolderReader(const QString &folder, bool showHidden);
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    // False when the folder cannot be read.
    bool open();
    // Up to max entries; fewer at the end of the folder.
    QList<FolderEntry> read(int max);
    bool atEnd() const;

    // The entry of one name in folder, read as a listing reads it; none
    // when it is gone (or hidden and hidden entries are not shown).
    static std::optional<FolderEntry> readOne(const QString &folder, const QString &name, bool showHidden);

private:
    static std::optional<FolderEntry> makeEntry(int fd, const char *raw, const QString &prefix, bool showHidden,
                                                QMimeDatabase &db, const QCollator &collator);

    QString m_folder;
    bool m_showHidden;
    DIR *m_dir = nullptr;
    bool m_atEnd = false;
    QCollator m_collator;
};

#endif
