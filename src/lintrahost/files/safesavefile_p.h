#ifndef LINTRAHOST_SAFESAVEFILE_P_H
#define LINTRAHOST_SAFESAVEFILE_P_H

#include "safesavefile.h"

#include "filestamp.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <sys/stat.h>

class SafeSaveFilePrivate
{
public:
    bool fail(int errnum, const QString &reason = QString());
    static QString untrustedLinkText();
    bool resolveTarget();
    bool openInPlace();
    bool commitReplace();
    bool commitInPlace();
    void closeFd();
    int lockExpected(int *lockFd);
    void finish(bool ok);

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
    int err = 0;
    QString reason;
    bool expecting = false; // expected holds the version commit() may replace
    bool expectationGiven = false; // by setExpectedVersion(), not by a SaveExpectation
    FileStamp expected;
    FileStamp saved;
};

#endif
