/*
 * Gathers what local transfers share: texts that name a URL, the translation of errno values into
 * job errors, and the checks made before a file is read or written. The low-level helpers return
 * plain errno values, which readError() and writeError() turn into a code and a sentence for the
 * user. A default-constructed LocalError stands for no objection.
 */
#include "transferutil_p.h"

#include "filereplacement_p.h"
#include "job.h"
#include "localizedstring.h"

#include <QtCore/QFile>
#include <QtCore/QFileDevice>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fetch::Detail {

QString displayUrl(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemovePassword | QUrl::PreferLocalFile);
}

static QString systemText(int errnum)
{
    // strerror() gives bytes in the encoding of the locale, not necessarily UTF-8.
    return QString::fromLocal8Bit(std::strerror(errnum));
}

QString invalidUrlText(const QUrl &url)
{
    // An empty URL has nothing to show in place of %1, so it gets a sentence of its own.
    if (url.isEmpty())
        return LocalizedString::translate("lintra6", "No address was given.");
    return LocalizedString("lintra6", "The address %1 is not valid.").subs(displayUrl(url)).toString();
}

QString unsupportedProtocolText(const QUrl &url)
{
    // The order of the subs() calls matters: the first fills %1 with the scheme, the second %2
    // with the URL.
    return LocalizedString("lintra6", "The protocol \"%1\" of %2 is not supported.")
        .subs(url.scheme()).subs(displayUrl(url)).toString();
}

QString noLocalUrlText(const QUrl &url)
{
    return LocalizedString("lintra6", "%1 is not a local file.").subs(displayUrl(url)).toString();
}

QString alreadyExistsText(const QUrl &url)
{
    return LocalizedString("lintra6", "%1 already exists.").subs(displayUrl(url)).toString();
}

QString doesNotExistText(const QUrl &url)
{
    return LocalizedString("lintra6", "%1 does not exist.").subs(displayUrl(url)).toString();
}

QString isDirectoryText(const QUrl &url)
{
    return LocalizedString("lintra6", "%1 is a folder, not a file.").subs(displayUrl(url)).toString();
}

LocalError readError(const QUrl &url, int errnum)
{
    switch (errnum) {
    case ENOENT:
    // A parent in the path is not a folder, so the file cannot exist either.
    case ENOTDIR:
        return {ErrorDoesNotExist, doesNotExistText(url)};
    case EISDIR:
        return {ErrorIsDirectory, isDirectoryText(url)};
    case EACCES:
    case EPERM:
        return {ErrorAccessDenied,
                LocalizedString("lintra6", "Cannot read %1: access denied.").subs(displayUrl(url)).toString()};
    default:
        return {ErrorCouldNotRead,
                LocalizedString("lintra6", "Cannot read %1: %2").subs(displayUrl(url)).subs(systemText(errnum)).toString()};
    }
}

LocalError writeError(const QUrl &url, int errnum)
{
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
        return {ErrorDiskFull,
                LocalizedString("lintra6", "There is no space left on the device for %1.").subs(displayUrl(url)).toString()};
    case EACCES:
    case EPERM:
        return {ErrorAccessDenied,
                LocalizedString("lintra6", "Cannot write to %1: access denied.").subs(displayUrl(url)).toString()};
    case EROFS:
        return {ErrorAccessDenied,
                LocalizedString("lintra6", "Cannot write to %1: the file system is read-only.").subs(displayUrl(url)).toString()};
    // Writing creates a missing file, so here ENOENT points to the folder, whereas in readError()
    // it means the document itself.
    case ENOENT:
    case ENOTDIR:
        return {ErrorDoesNotExist,
                LocalizedString("lintra6", "Cannot write to %1: its folder does not exist.").subs(displayUrl(url)).toString()};
    case EISDIR:
        return {ErrorIsDirectory, isDirectoryText(url)};
    case EEXIST:
        return {ErrorAlreadyExists, alreadyExistsText(url)};
    // Not an errno constant, but it travels in the same int, so its value must differ from the
    // errno values handled here.
    case FileReplacement::UntrustedLink:
        return {ErrorAccessDenied,
                LocalizedString("lintra6", "Cannot write to %1: it is a link that another user put in a folder "
                                           "others may write, and such a link is not followed.")
                    .subs(displayUrl(url))
                    .toString()};
    default:
        return {ErrorCouldNotWrite,
                LocalizedString("lintra6", "Cannot write to %1: %2").subs(displayUrl(url)).subs(systemText(errnum)).toString()};
    }
}

LocalError writeError(const QUrl &url, const QFileDevice &device)
{
    // A QFileDevice reports a category and no errno. ResourceError is passed on as ENOSPC to get
    // the disk-full code and text; other categories use the device's own message.
    if (device.error() == QFileDevice::ResourceError)
        return writeError(url, ENOSPC);
    return {ErrorCouldNotWrite,
            LocalizedString("lintra6", "Cannot write to %1: %2").subs(displayUrl(url)).subs(device.errorString()).toString()};
}

bool writeAll(QIODevice *device, const char *data, qint64 size)
{
    // A device may accept less than it is offered: if 600 of 1000 bytes are taken, the next round
    // offers the remaining 400. A return of 0 counts as failure, since the loop would otherwise
    // never end. After a failure, part of the data may already be in the device.
    while (size > 0) {
        const qint64 n = device->write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

QByteArray nativePath(const QUrl &url)
{
    return QFile::encodeName(url.toLocalFile());
}

// Opens the descriptor directly, so that the caller gets the exact errno and fstat() examines the
// very file that was opened. Returns 0 or an errno value. On success size holds the length of a
// regular file, or -1 for something like a pipe; on failure it is left untouched.
int openForReading(const QUrl &url, QFile *file, qint64 *size)
{
    const int fd = ::open(nativePath(url).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close() may overwrite errno.
        const int e = errno;
        ::close(fd);
        return e;
    }
    // open() with O_RDONLY succeeds on a folder, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    // From here on the QFile closes the descriptor; only if this open fails is it closed by hand.
    if (!file->open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return EIO;
    }
    *size = S_ISREG(st.st_mode) ? qint64(st.st_size) : -1;
    return 0;
}

LocalError checkLocalDestination(const QUrl &dest, bool overwrite, const struct stat *source)
{
    struct stat st;
    const QByteArray path = nativePath(dest);
    // stat() follows links, so the tests below concern the file a link leads to.
    if (::stat(path.constData(), &st) == 0) {
        // Device and inode together identify a file, so this also catches a hard or symbolic link
        // to the source. It is tested first because overwrite does not permit it; with a null
        // source the test is skipped.
        if (source && st.st_dev == source->st_dev && st.st_ino == source->st_ino)
            return {ErrorAlreadyExists, LocalizedString("lintra6", "%1 and its destination are the same file.")
                                            .subs(displayUrl(dest)).toString()};
        // Comes before the overwrite test, as a folder is refused even when overwriting is
        // allowed.
        if (S_ISDIR(st.st_mode))
            return {ErrorIsDirectory, isDirectoryText(dest)};
        if (!overwrite)
            return {ErrorAlreadyExists, alreadyExistsText(dest)};
        return {};
    }
    // Only ENOENT leaves the question open: the name may be free, a dangling link or in a missing
    // folder. Anything else, such as EACCES on a parent, is final.
    if (errno != ENOENT)
        return writeError(dest, errno);
    // A link to a missing file is still a name that is taken: written
    // through, it would create a file wherever the link points.
    if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode) && !overwrite)
        return {ErrorAlreadyExists, LocalizedString("lintra6", "%1 is a link to a file that does not exist; it is "
                                                               "not written through unless it may be overwritten.")
                                        .subs(displayUrl(dest))
                                        .toString()};
    // For /home/a/new.txt this is /home/a, which must already exist, as no folder is created here.
    const QByteArray parent = QFile::encodeName(QFileInfo(dest.toLocalFile()).absolutePath());
    if (::stat(parent.constData(), &st) != 0)
        return writeError(dest, errno == ENOENT ? ENOENT : errno);
    if (!S_ISDIR(st.st_mode))
        return writeError(dest, ENOTDIR);
    // Reached for a free name in an existing folder, and for a dangling link when overwrite is
    // set.
    return {};
}

} // namespace Fetch::Detail
