/*
 * Identifies a version of a file by device, inode, size and modification time, so replacing a file
 * shows even when size and time stay the same. Any failure to stat gives the same stamp as a
 * missing file.
 */
#include "filestamp.h"

#include <QtCore/QFile>

#include <sys/stat.h>

FileStamp FileStamp::fromStat(const struct stat &info)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = quint64(info.st_dev);
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    stamp.modifiedSeconds = qint64(info.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = qint64(info.st_mtim.tv_nsec);
    return stamp;
}

void FileStamp::setModifiedNs(qint64 ns)
{
    modifiedSeconds = ns / 1'000'000'000;
    modifiedNanoseconds = ns % 1'000'000'000;
    // Division rounds toward zero, so times before 1970 need a borrow: -1 ns gives 0 s and -1 ns,
    // which becomes -1 s and 999,999,999 ns.
    if (modifiedNanoseconds < 0) {
        modifiedNanoseconds += 1'000'000'000;
        --modifiedSeconds;
    }
}

FileStamp FileStamp::of(const QString &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return FileStamp();
    return fromStat(info);
}

FileStamp FileStamp::ofDescriptor(int fd)
{
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return FileStamp();
    return fromStat(info);
}

bool FileStamp::operator==(const FileStamp &other) const
{
    // Two stamps of missing files are equal whatever their other fields hold.
    if (!exists || !other.exists)
        return exists == other.exists;
    return device == other.device && inode == other.inode && size == other.size
        && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}
