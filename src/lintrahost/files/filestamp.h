#ifndef LINTRAHOST_FILESTAMP_H
#define LINTRAHOST_FILESTAMP_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QString>
#include <QtCore/QtGlobal>

#include <limits>

struct stat;

// What tells one version of a file from another without reading it: device,
// inode, size and modification time, from one stat. Two missing files have
// equal stamps.
class LINTRAHOST_EXPORT FileStamp
{
public:
    // Whether there was a file; the other fields are 0 when not.
    bool exists = false;
    // The device that holds the file (st_dev).
    quint64 device = 0;
    // The file's number on that device (st_ino).
    quint64 inode = 0;
    // Its size in bytes.
    qint64 size = 0;
    // Its modification time: the seconds since the epoch...
    qint64 modifiedSeconds = 0;
    // ...and the nanoseconds within that second.
    qint64 modifiedNanoseconds = 0;

    // The file at path, symbolic links followed; a missing stamp when there is none.
    static FileStamp of(const QString &path);
    // The file open as fd: the version just read or written, whatever the
    // path names by now.
    static FileStamp ofDescriptor(int fd);
    // The stamp of a stat result.
    static FileStamp fromStat(const struct stat &info);
    // A stamp whose modification time is given in nanoseconds since the epoch.
    void setModifiedNs(qint64 ns);

    // The modification time in nanoseconds since the epoch, held at the
    // ends of the range for a time beyond them (a damaged cache's).
    qint64 modifiedNs() const
    {
        // Before the epoch the whole seconds are counted one nearer to it, so
        // that the earliest time that fits does not overflow on the way.
        qint64 seconds = modifiedSeconds;
        qint64 nanoseconds = modifiedNanoseconds;
        if (seconds < 0 && nanoseconds > 0) {
            ++seconds;
            nanoseconds -= 1'000'000'000;
        }
        qint64 ns = 0;
        if (__builtin_mul_overflow(seconds, qint64(1'000'000'000), &ns) || __builtin_add_overflow(ns, nanoseconds, &ns))
            return seconds < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        return ns;
    }

    // The same version of the same file (or both missing).
    bool operator==(const FileStamp &other) const;
    // Another file, or another version of it.
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

#endif
