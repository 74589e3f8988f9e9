/*
 * Saves a file in one of two ways, chosen in open(). Normally write() fills a hidden sibling file
 * and commit() renames it over the target. Where that would split hard links, or the sibling
 * cannot be created or given the old metadata, write() gathers the content in memory and commit()
 * overwrites the file itself after securing a copy of the old content. Calls go open(), write() as
 * often as needed, then commit(); cancel() or the destructor discards uncommitted work. Failures
 * are recorded by fail() and make later write() and commit() calls fail until open() clears them.
 */
#include "safesavefile.h"
#include "safesavefile_p.h"

#include "hostlog_p.h"
#include "localizedstring.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QString reasonFor(int errnum)
{
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
        return LocalizedString("lintra6", "there is not enough space on the disk").toString();
    case EISDIR:
        return LocalizedString("lintra6", "it is a folder").toString();
    case EROFS:
        return LocalizedString("lintra6", "the file system is read-only").toString();
    case EACCES:
    case EPERM:
        return LocalizedString("lintra6", "permission denied").toString();
    // A missing target is no error to resolveTarget(), so ENOENT normally means that a folder on
    // the way is missing.
    case ENOENT:
        return LocalizedString("lintra6", "the folder does not exist").toString();
    default:
        return QString::fromLocal8Bit(std::strerror(errnum));
    }
}

QByteArray randomTag()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += chars[QRandomGenerator::global()->bounded(int(sizeof(chars) - 1))];
    return tag;
}

// "/a/b" gives "/a" and "/b" gives "/". The path must be absolute: one without a slash would also
// give "/".
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Returns 0 or an errno value and sets *fd to -1 either way, so that closeFd() cannot later close
// a number the system has reused. EINTR counts as success because Linux has released the
// descriptor by then.
int closeChecked(int *fd)
{
    if (*fd < 0)
        return 0;
    const int rc = ::close(*fd);
    *fd = -1;
    return rc == 0 || errno == EINTR ? 0 : errno;
}

int writeAll(int fd, const char *data, qint64 size, qint64 offset)
{
    // pwrite() may take fewer bytes than asked, so the loop advances by what was written: if 60 of
    // 100 bytes are taken, the next call writes 40 at offset + 60.
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

// Copies size bytes from the start of one file to the start of another.
int copyContent(int from, int to, qint64 size)
{
    char buffer[65536];
    qint64 offset = 0;
    while (offset < size) {
        // Asks for at most one buffer at a time: 150000 bytes go as 65536, 65536 and 18928.
        const ssize_t n = ::pread(from, buffer, size_t(qMin<qint64>(sizeof buffer, size - offset)), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO; // the file shrank under us
        if (const int e = writeAll(to, buffer, n, offset))
            return e;
        offset += n;
    }
    return 0;
}

// An attribute whose loss would change who may read the file or what it is
// to the user; the others are the system's (labels it sets itself).
bool mustCarryOver(const QByteArray &name)
{
    return name.startsWith("user.") || name == "system.posix_acl_access";
}

} // namespace

bool SafeSaveFilePrivate::fail(int errnum, const QString &text)
{
    // err must end up nonzero, because write() and commit() read zero as "no failure so far".
    err = errnum ? errnum : EIO;
    reason = text.isEmpty() ? reasonFor(err) : text;
    return false;
}

// Follows links by hand so that the file they lead to is replaced, not the link itself. A link to
// a missing file yields that missing path as the target, which the save then creates. A chain of
// 40 links is given up as a loop.
bool SafeSaveFilePrivate::resolveTarget()
{
    QByteArray p = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.constData(), &st) != 0) {
            if (errno != ENOENT)
                return fail(errno);
            target = p;
            existed = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = p;
            existed = true;
            old = st;
            return true;
        }
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(p.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            return fail(errno);
        // readlink() adds no terminating null, so its result is the only length there is.
        link.truncate(n);
        // Not cleaned: ".." after a linked folder is for the kernel to resolve.
        p = link.startsWith('/') ? link : folderOf(p) + '/' + link;
    }
    return fail(ELOOP);
}

// For the target "/d/a.txt" and the tag ".new" the name is like "/d/.a.txt.k3x9qz.new". Sharing
// the target's folder lets rename() replace the target in one step. On failure the cause is left
// in errno, which open() reads.
bool SafeSaveFilePrivate::createSibling(const QByteArray &tag, mode_t mode, int *fdOut, QByteArray *pathOut) const
{
    const qsizetype slash = target.lastIndexOf('/');
    // Keep the hidden name well below NAME_MAX.
    const QByteArray prefix = target.left(slash + 1) + '.' + target.mid(slash + 1).left(120) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = prefix + randomTag() + tag;
        // O_EXCL refuses a name that exists, even as a dangling link, so no other file is opened
        // by mistake; the loop then tries another tag.
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *fdOut = fd;
            *pathOut = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// Gives the new file what made the old one the user's. False when something
// that matters could not be carried over: the file is then written in place.
bool SafeSaveFilePrivate::carryOverMetadata()
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        qCDebug(LINTRAHOST_LOG) << "Cannot give the new file the owner of" << path << ":" << std::strerror(errno);
        return false;
    }
    // After fchown, which clears the set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return false;

    QByteArray names(4096, Qt::Uninitialized);
    ssize_t length = ::llistxattr(target.constData(), names.data(), size_t(names.size()));
    // An attribute list longer than 4096 bytes needs a second read into a buffer of the size the
    // system reports.
    if (length < 0 && errno == ERANGE) {
        length = ::llistxattr(target.constData(), nullptr, 0);
        if (length > 0) {
            names.resize(length);
            length = ::llistxattr(target.constData(), names.data(), size_t(names.size()));
        }
    }
    if (length < 0)
        return errno == ENOTSUP; // a file system without attributes has nothing to lose
    names.truncate(length);
    // Each name ends with a null byte, so the split leaves an empty last part, which the loop
    // below skips.
    const QList<QByteArray> oldNames = names.split('\0');
    // A default ACL of the folder gave the new file an access ACL the old one lacked.
    if (!oldNames.contains(QByteArrayLiteral("system.posix_acl_access"))) {
        if (::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP)
            return false;
        // While an access ACL exists, the group bits of a mode set the ACL's mask rather than the
        // group's own entry, so the mode is set again once the ACL is gone.
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return false;
    }
    for (const QByteArray &name : oldNames) {
        if (name.isEmpty())
            continue;
        const ssize_t size = ::lgetxattr(target.constData(), name.constData(), nullptr, 0);
        QByteArray value(qMax<ssize_t>(size, 0), Qt::Uninitialized);
        const ssize_t got = size < 0 ? -1 : ::lgetxattr(target.constData(), name.constData(), value.data(), size_t(value.size()));
        const bool ok = got >= 0 && ::fsetxattr(fd, name.constData(), value.constData(), size_t(got), 0) == 0;
        // Losing another attribute is accepted. Losing one of these makes open() fall back to
        // writing in place, where the file keeps its own attributes.
        if (!ok && mustCarryOver(name)) {
            qCDebug(LINTRAHOST_LOG) << "Cannot give the new file the attribute" << name << "of" << path << ":"
                                    << std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool SafeSaveFilePrivate::openInPlace()
{
    // No O_TRUNC: the old content must stay until commitInPlace() has copied it, and that copy is
    // also why the file is opened for reading.
    fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    method = SafeSaveFile::InPlace;
    return true;
}

// A copy of the old content, beside the file when the folder allows it, else
// in the temporary folder, else in memory.
bool SafeSaveFilePrivate::secureOldContent(qint64 size)
{
    int copy = -1;
    QByteArray copyPath;
    bool made = createSibling(".orig", 0600, &copy, &copyPath);
    if (!made) {
        const QByteArray temp = QFile::encodeName(QDir::tempPath()) + "/lintra-save.XXXXXX";
        copyPath = temp;
        copy = ::mkostemp(copyPath.data(), O_CLOEXEC);
        made = copy >= 0;
    }
    // When copying into the file fails, the content goes to memory next; the temporary folder is
    // tried only if no sibling could be created.
    if (made) {
        int e = copyContent(fd, copy, size);
        // The copy has to reach the disk before the original is overwritten, or a crash in between
        // could lose both.
        if (!e && ::fsync(copy) != 0)
            e = errno;
        if (!e) {
            backupFd = copy;
            backupPath = copyPath;
            return true;
        }
        ::close(copy);
        ::unlink(copyPath.constData());
    }
    backupData.resize(size);
    qint64 offset = 0;
    while (offset < size) {
        const ssize_t n = ::pread(fd, backupData.data() + offset, size_t(size - offset), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            backupData.clear();
            return fail(n < 0 ? errno : EIO);
        }
        offset += n;
    }
    backupInMemory = true;
    return true;
}

// Writes the old bytes back from offset 0, then cuts off what the failed write added: with 100 old
// bytes and 250 new ones, ftruncate() removes the last 150. It syncs even when durable is off,
// because the caller deletes the backup on success.
bool SafeSaveFilePrivate::restoreOldContent(qint64 size)
{
    int e = backupInMemory ? writeAll(fd, backupData.constData(), size, 0) : copyContent(backupFd, fd, size);
    if (!e && ::ftruncate(fd, off_t(size)) != 0)
        e = errno;
    if (!e && ::fsync(fd) != 0)
        e = errno;
    return e == 0;
}

void SafeSaveFilePrivate::dropBackup()
{
    if (backupFd >= 0) {
        ::close(backupFd);
        backupFd = -1;
    }
    if (!backupPath.isEmpty()) {
        ::unlink(backupPath.constData());
        backupPath.clear();
    }
    backupData.clear();
    backupInMemory = false;
}

bool SafeSaveFilePrivate::commitReplace()
{
    // Synced before the rename, so that after a crash the name does not lead to content that never
    // reached the disk.
    if (durable && ::fsync(fd) != 0)
        return fail(errno);
    if (const int e = closeChecked(&fd))
        return fail(e);
    if (::rename(tempPath.constData(), target.constData()) != 0)
        return fail(errno);
    // The temporary name is gone after the rename; clearing it keeps cancel() from unlinking that
    // path.
    tempPath.clear();
    if (durable) {
        const int folder = ::open(folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // Only a warning, since the new content already stands under the target's name and the
        // save cannot be taken back.
        if (folder < 0 || ::fsync(folder) != 0)
            qCWarning(LINTRAHOST_LOG) << "Cannot sync the folder of" << path << ":" << std::strerror(errno);
        if (folder >= 0)
            ::close(folder);
    }
    return true;
}

// The order protects the old content: claim space, secure a copy, and only then overwrite. A
// failure before the overwrite leaves the bytes as they were; a later one leads to
// restoreOldContent().
bool SafeSaveFilePrivate::commitInPlace()
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return fail(errno);
    const qint64 oldSize = now.st_size;
    const qint64 newSize = pending.size();
    // Claim the space first: a full disk then fails before a byte changes.
    if (newSize > oldSize && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(newSize)) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS)
        return fail(errno);
    if (!secureOldContent(oldSize)) {
        if (::ftruncate(fd, off_t(oldSize)) != 0)
            qCDebug(LINTRAHOST_LOG) << "Cannot release the space claimed for" << path;
        return false;
    }

    int e = writeAll(fd, pending.constData(), newSize, 0);
    if (!e && ::ftruncate(fd, off_t(newSize)) != 0)
        e = errno;
    if (!e && durable && ::fsync(fd) != 0)
        e = errno;
    if (!e) {
        // close() can still report a write error, so the backup is kept until it succeeds. The
        // descriptor is given up even on failure, hence the new open() for restoring.
        e = closeChecked(&fd);
        if (!e) {
            dropBackup();
            return true;
        }
        fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    }
    if (fd >= 0 && restoreOldContent(oldSize)) {
        dropBackup();
        return fail(e);
    }
    fail(e);
    if (!backupPath.isEmpty()) {
        // Keep the only whole copy, and say where it is.
        qCCritical(LINTRAHOST_LOG) << "Cannot restore" << path << "after a failed write; its old content is in"
                                   << QFile::decodeName(backupPath);
        reason = LocalizedString("lintra6", "%1; the old content is kept in %2")
                     .subs(reason)
                     .subs(QFile::decodeName(backupPath))
                     .toString();
        ::close(backupFd);
        backupFd = -1;
        // With the path forgotten, the dropBackup() that commit() reaches through cancel() does
        // not delete the kept copy.
        backupPath.clear();
    } else {
        qCCritical(LINTRAHOST_LOG) << "Cannot restore" << path << "after a failed write";
    }
    return false;
}

void SafeSaveFilePrivate::closeFd()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

SafeSaveFile::SafeSaveFile(const QString &path)
    : d(new SafeSaveFilePrivate)
{
    d->path = path;
}

SafeSaveFile::~SafeSaveFile()
{
    cancel();
    delete d;
}

QString SafeSaveFile::fileName() const
{
    return d->path;
}

void SafeSaveFile::setDurable(bool durable)
{
    d->durable = durable;
}

bool SafeSaveFile::isDurable() const
{
    return d->durable;
}

void SafeSaveFile::setWriteThroughHardLinks(bool through)
{
    d->throughHardLinks = through;
}

bool SafeSaveFile::writesThroughHardLinks() const
{
    return d->throughHardLinks;
}

bool SafeSaveFile::open()
{
    cancel();
    // Cleared here and not in cancel(), so that error() and errorString() still answer after a
    // failed commit().
    d->err = 0;
    d->reason.clear();
    if (d->path.isEmpty())
        return d->fail(ENOENT, LocalizedString("lintra6", "no file name was given").toString());
    if (!d->resolveTarget())
        return false;
    if (d->existed) {
        if (S_ISDIR(d->old.st_mode))
            return d->fail(EISDIR);
        if (!S_ISREG(d->old.st_mode))
            return d->fail(EINVAL, LocalizedString("lintra6", "it is not a regular file").toString());
        // Replacing a file needs write permission on its folder only, so without this check a
        // read-only file would be replaced. AT_EACCESS tests the effective user, as opening the
        // file would.
        if (::faccessat(AT_FDCWD, d->target.constData(), W_OK, AT_EACCESS) != 0)
            return d->fail(errno);
        // A rename would give this name a new inode and leave the other links with the old
        // content.
        if (d->old.st_nlink > 1 && d->throughHardLinks)
            return d->openInPlace();
    }

    // Over an existing file the sibling starts as 0600, so nobody else can open it before
    // carryOverMetadata() sets the real mode. A new file gets the usual 0666 less the umask.
    if (!d->createSibling(".new", d->existed ? 0600 : 0666, &d->fd, &d->tempPath)) {
        const int e = errno;
        // The folder refuses new files, but the file itself may still be writable.
        if (d->existed && (e == EACCES || e == EPERM))
            return d->openInPlace();
        return d->fail(e);
    }
    d->method = ReplaceFile;
    if (d->existed && !d->carryOverMetadata()) {
        // Removes the sibling and resets the state before the file itself is opened.
        cancel();
        return d->openInPlace();
    }
    return true;
}

bool SafeSaveFile::isOpen() const
{
    return d->method != NotOpen;
}

SafeSaveFile::Method SafeSaveFile::method() const
{
    return d->method;
}

bool SafeSaveFile::write(const QByteArray &data)
{
    // An earlier error, such as that of a failed open(), is kept as the real cause; EBADF is only
    // for an object that was never opened or is already finished.
    if (d->method == NotOpen)
        return d->err ? false : d->fail(EBADF);
    if (d->err)
        return false;
    // Held in memory until commit(), so the target stays untouched and its final size is known
    // when space is claimed.
    if (d->method == InPlace) {
        d->pending.append(data);
        return true;
    }
    if (const int e = writeAll(d->fd, data.constData(), data.size(), d->written))
        return d->fail(e);
    d->written += data.size();
    return true;
}

bool SafeSaveFile::commit()
{
    if (d->method == NotOpen)
        return d->err ? false : d->fail(EBADF);
    bool ok = !d->err;
    if (ok)
        ok = d->method == InPlace ? d->commitInPlace() : d->commitReplace();
    // Runs after success as well: it closes what is still open, removes leftovers and returns the
    // object to NotOpen, so another save needs a new open().
    cancel();
    return ok;
}

// Can be called in any state, even repeatedly, since each step checks for or tolerates having
// nothing to do. It leaves err and reason alone.
void SafeSaveFile::cancel()
{
    d->closeFd();
    if (!d->tempPath.isEmpty()) {
        ::unlink(d->tempPath.constData());
        d->tempPath.clear();
    }
    d->dropBackup();
    d->pending.clear();
    d->written = 0;
    d->method = NotOpen;
}

int SafeSaveFile::error() const
{
    return d->err;
}

QString SafeSaveFile::errorString() const
{
    return d->reason;
}

bool SafeSaveFile::writeFile(const QString &path, const QByteArray &data, QString *errorString, bool durable)
{
    SafeSaveFile file(path);
    file.setDurable(durable);
    // If a step fails the later ones are skipped, and the destructor of file removes the
    // unfinished sibling.
    const bool ok = file.open() && file.write(data) && file.commit();
    if (!ok && errorString)
        *errorString = file.errorString();
    return ok;
}
