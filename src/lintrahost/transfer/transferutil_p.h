#ifndef LINTRAHOST_TRANSFERUTIL_P_H
#define LINTRAHOST_TRANSFERUTIL_P_H

#include "lintrahost_export_p.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

class QFile;
class QIODevice;
class QFileDevice;
struct stat;

namespace Fetch::Detail {

// The functions marked for export serve the host's network library too.

// A URL as a user sees it in a message: local paths as paths, never a password.
LINTRAHOST_PRIVATE_EXPORT QString displayUrl(const QUrl &url);

QByteArray nativePath(const QUrl &url);

// Writes all of data, retrying short writes, so that a full disk shows as an
// error of the device rather than as a short count. False on failure.
LINTRAHOST_PRIVATE_EXPORT bool writeAll(QIODevice *device, const char *data, qint64 size);

// Error code and user text for a failed system call on a local file.
struct LocalError {
    int code = 0;
    QString text;
};
LocalError readError(const QUrl &url, int errnum);
LocalError writeError(const QUrl &url, int errnum);
// A failed write through a QFileDevice (QFile::ResourceError is a full disk).
LocalError writeError(const QUrl &url, const QFileDevice &device);

// Opens a local file (not a folder) for unbuffered reading; size is -1 for
// anything but a regular file. Returns 0 or an errno value.
int openForReading(const QUrl &url, QFile *file, qint64 *size);
// Whether a local destination may be written: its folder exists, it is no
// folder itself, not the source, and exists only if overwrite is given.
LocalError checkLocalDestination(const QUrl &dest, bool overwrite, const struct stat *source = nullptr);

QString invalidUrlText(const QUrl &url);
QString unsupportedProtocolText(const QUrl &url);
QString noLocalUrlText(const QUrl &url);
LINTRAHOST_PRIVATE_EXPORT QString alreadyExistsText(const QUrl &url);
QString doesNotExistText(const QUrl &url);
QString isDirectoryText(const QUrl &url);

} // namespace Fetch::Detail

#endif
