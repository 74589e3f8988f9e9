#include "fileitem.h"
#include "fileitem_p.h"

#include "fileitemlist.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>

#include <sys/stat.h>

namespace {

void registerFileItemTypes()
{
    qRegisterMetaType<FileItem>("FileItem");
    qRegisterMetaType<FileItemList>("FileItemList");
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(registerFileItemTypes)

void FileItemPrivate::readLocal(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat link;
    if (::lstat(encoded.constData(), &link) != 0)
        return;
    isLink = S_ISLNK(link.st_mode);
    struct stat target = link;
    // A dangling link still exists as a link; it describes itself.
    if (isLink && ::stat(encoded.constData(), &target) != 0)
        target = link;
    exists = true;
    mode = target.st_mode;
    size = qint64(target.st_size);
    modificationTime = QDateTime::fromSecsSinceEpoch(target.st_mtim.tv_sec).addMSecs(target.st_mtim.tv_nsec / 1000000);
}

FileItem::FileItem()
    : d(new FileItemPrivate)
{
}

FileItem::FileItem(const QUrl &url)
    : d(new FileItemPrivate)
{
    d->url = url;
    d->name = url.adjusted(QUrl::StripTrailingSlash).fileName();
    QMimeDatabase db;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (d->name.isEmpty())
            d->name = path;
        d->readLocal(path);
        if (d->exists)
            d->mimeType = db.mimeTypeForFile(path).name();
    } else if (d->name.isEmpty()) {
        d->name = url.host();
    }
    if (d->mimeType.isEmpty())
        d->mimeType = db.mimeTypeForFile(d->name, QMimeDatabase::MatchExtension).name();
}

FileItem::FileItem(const QUrl &url, const QString &mimeType, mode_t mode)
    : d(new FileItemPrivate)
{
    d->url = url;
    d->name = url.adjusted(QUrl::StripTrailingSlash).fileName();
    d->mimeType = mimeType;
    d->mode = mode;
    d->exists = mode != 0;
}

FileItem::FileItem(const FileItem &other) = default;
FileItem &FileItem::operator=(const FileItem &other) = default;
FileItem::FileItem(FileItem &&other) noexcept = default;
FileItem &FileItem::operator=(FileItem &&other) noexcept = default;
FileItem::~FileItem() = default;

FileItem FileItem::fromLocalPath(const QString &path)
{
    return FileItem(QUrl::fromLocalFile(path));
}

bool FileItem::isNull() const
{
    return d->url.isEmpty();
}

QUrl FileItem::url() const
{
    return d->url;
}

bool FileItem::isLocalFile() const
{
    return d->url.isLocalFile();
}

QString FileItem::localPath() const
{
    return d->url.isLocalFile() ? d->url.toLocalFile() : QString();
}

QString FileItem::name() const
{
    return d->name;
}

void FileItem::setName(const QString &name)
{
    d->name = name;
}

QString FileItem::displayName() const
{
    return d->displayName;
}

void FileItem::setDisplayName(const QString &displayName)
{
    d->displayName = displayName;
}

QString FileItem::mimeType() const
{
    return d->mimeType;
}

void FileItem::setMimeType(const QString &mimeType)
{
    d->mimeType = mimeType;
}

qint64 FileItem::size() const
{
    return d->size;
}

void FileItem::setSize(qint64 size)
{
    d->size = size;
}

mode_t FileItem::mode() const
{
    return d->mode;
}

void FileItem::setMode(mode_t mode)
{
    d->mode = mode;
    d->exists = d->exists || mode != 0;
}

mode_t FileItem::permissions() const
{
    return d->mode & 07777;
}

QDateTime FileItem::modificationTime() const
{
    return d->modificationTime;
}

void FileItem::setModificationTime(const QDateTime &time)
{
    d->modificationTime = time;
}

QByteArray FileItem::entityTag() const
{
    return d->entityTag;
}

void FileItem::setEntityTag(const QByteArray &tag)
{
    d->entityTag = tag;
}

bool FileItem::isDir() const
{
    return S_ISDIR(d->mode);
}

bool FileItem::isFile() const
{
    return S_ISREG(d->mode);
}

bool FileItem::isLink() const
{
    return d->isLink;
}

bool FileItem::exists() const
{
    return d->exists;
}

bool FileItem::operator==(const FileItem &other) const
{
    if (d == other.d)
        return true;
    return d->url == other.d->url && d->name == other.d->name && d->mimeType == other.d->mimeType
        && d->size == other.d->size && d->mode == other.d->mode && d->modificationTime == other.d->modificationTime
        && d->isLink == other.d->isLink && d->exists == other.d->exists && d->displayName == other.d->displayName
        && d->entityTag == other.d->entityTag;
}

QDebug operator<<(QDebug debug, const FileItem &item)
{
    QDebugStateSaver saver(debug);
    if (item.isNull())
        return debug.nospace() << "FileItem()";
    debug.nospace() << "FileItem(" << item.url().toDisplayString(QUrl::RemovePassword) << ", "
                    << item.mimeType() << ", mode " << Qt::oct << item.mode() << Qt::dec << ", size "
                    << item.size() << ')';
    return debug;
}
