#ifndef LINTRAHOST_FILEITEM_H
#define LINTRAHOST_FILEITEM_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QUrl>

#include <sys/types.h>

class QDebug;
class FileItemPrivate;

// What a listing knows about one file: its URL, display name, MIME type, size,
// mode (file type and permission bits as in struct stat), modification time
// and whether it is a folder. An implicitly shared value.
//
// An item built from a local path or file URL reads the file's attributes once,
// at construction, without following a symbolic link for the link flag but
// following it for everything else. An item for any other URL knows only what
// the URL tells (its name, a MIME type guessed from the name) until the
// setters fill in the rest; its size is then -1 and its mode 0 ("unknown").
class LINTRAHOST_EXPORT FileItem
{
public:
    // A null item: no URL, nothing known.
    FileItem();
    // An item for url, with nothing else known.
    explicit FileItem(const QUrl &url);
    // An item whose attributes the caller knows already (for example from a
    // remote listing); nothing is read from disk.
    FileItem(const QUrl &url, const QString &mimeType, mode_t mode);
    // A copy of other.
    FileItem(const FileItem &other);
    // Makes this a copy of other.
    FileItem &operator=(const FileItem &other);
    // Takes other's description; other is left without one and may only be
    // assigned to or destroyed. Cannot throw, so containers that grow move
    // their items instead of copying them.
    FileItem(FileItem &&other) noexcept;
    // Takes other's description, as the move constructor does.
    FileItem &operator=(FileItem &&other) noexcept;
    ~FileItem();

    // An item for the local file path, filled from the file system.
    static FileItem fromLocalPath(const QString &path);

    // Whether the item describes nothing (no URL).
    bool isNull() const;

    // The file's URL.
    QUrl url() const;
    // Whether the URL is a local file.
    bool isLocalFile() const;
    // The local path; empty for a URL of another scheme.
    QString localPath() const;

    // The name shown for the file.
    QString name() const;
    // Sets the name shown for the file.
    void setName(const QString &name);
    // A title the server gives the file (a WebDAV displayname), for display
    // only: it never names the file in a request. Empty when there is none.
    QString displayName() const;
    // Sets the server's title of the file.
    void setDisplayName(const QString &displayName);

    // The file's MIME type, or empty when unknown.
    QString mimeType() const;
    // Sets the file's MIME type.
    void setMimeType(const QString &mimeType);

    // Size in bytes; -1 when unknown.
    qint64 size() const;
    // Sets the size in bytes.
    void setSize(qint64 size);

    // File type and permission bits; 0 when unknown.
    mode_t mode() const;
    // Sets the file type and permission bits (st_mode).
    void setMode(mode_t mode);
    // The permission bits of mode() alone (set-id, sticky, rwx for all three).
    mode_t permissions() const;

    // Invalid when unknown.
    QDateTime modificationTime() const;
    // Sets the time of the last modification.
    void setModificationTime(const QDateTime &time);

    // The entity tag a server gave the file, as sent (weak prefix included);
    // empty when unknown.
    QByteArray entityTag() const;
    // Sets the entity tag.
    void setEntityTag(const QByteArray &tag);

    // Whether the item is a folder.
    bool isDir() const;
    // Whether the item is a regular file.
    bool isFile() const;
    // Whether the item is a symbolic link.
    bool isLink() const;
    // Whether the local file existed when the item was built; true for items
    // of other URLs whose mode is known.
    bool exists() const;

    // Whether both items describe the same file with the same details.
    bool operator==(const FileItem &other) const;
    // Whether the items differ.
    bool operator!=(const FileItem &other) const { return !(*this == other); }

private:
    QSharedDataPointer<FileItemPrivate> d;
};

LINTRAHOST_EXPORT QDebug operator<<(QDebug debug, const FileItem &item);

Q_DECLARE_METATYPE(FileItem)

#endif
