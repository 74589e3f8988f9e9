#ifndef LINTRAHOST_SAFESAVEFILE_P_H
#define LINTRAHOST_SAFESAVEFILE_P_H

#include "safesavefile.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <sys/stat.h>

class SafeSaveFilePrivate
{
public:
    bool fail(int errnum, const QString &reason = QString());
    bool resolveTarget();
    bool createSibling(const QByteArray &tag, mode_t mode, int *fd, QByteArray *path) const;
    bool carryOverMetadata();
    bool openInPlace();
    bool secureOldContent(qint64 size);
    bool restoreOldContent(qint64 size);
    void dropBackup();
    bool commitReplace();
    bool commitInPlace();
    void closeFd();

    QString path;
    QByteArray target; // after following symbolic links
    struct stat old = {};
    bool existed = false;
    bool durable = true;
    bool throughHardLinks = true;
    SafeSaveFile::Method method = SafeSaveFile::NotOpen;
    int fd = -1;
    QByteArray tempPath;  // the new file beside the target
    qint64 written = 0;
    QByteArray pending;   // in place: the content, written at commit()
    int backupFd = -1;    // in place: the secured old content
    QByteArray backupPath;
    QByteArray backupData; // when no file could hold the copy
    bool backupInMemory = false;
    int err = 0;
    QString reason;
};

#endif
