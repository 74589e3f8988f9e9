#ifndef LINTRAHOST_FILESTAMP_H
#define LINTRAHOST_FILESTAMP_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QString>
#include <QtCore/QtGlobal>

struct stat;

// What tells one version of a file from another without reading it: device,
// inode, size and modification time, from one stat. Two missing files have
// equal stamps.
class LINTRAHOST_EXPORT FileStamp
{
public:
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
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

    // The modification time in nanoseconds since the epoch.
    qint64 modifiedNs() const { return modifiedSeconds * 1'000'000'000 + modifiedNanoseconds; }

    bool operator==(const FileStamp &other) const;
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

#endif
