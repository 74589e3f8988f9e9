#include "filereplacement_p.h"

#include "hostlog_p.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace FileReplacement {

namespace {

QByteArray randomTag()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += chars[QRandomGenerator::global()->bounded(int(sizeof(chars) - 1))];
    return tag;
}

// An attribute whose loss would change who may read the file or what it is
// to the user; the others are the system's (labels it sets itself).
bool mustCarryOver(const QByteArray &name)
{
    return name.startsWith("user.") || name == "system.posix_acl_access";
}

// The attribute of an in-place write's safety copy that names the content
// being written: "<size> <SHA-1 in hex>" (it only tells a finished write
// from a torn one).
constexpr char pendingAttribute[] = "user.lintra.pending";

QByteArray hiddenPrefix(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    // Keep the hidden name well below NAME_MAX.
    return target.left(slash + 1) + '.' + target.mid(slash + 1).left(120) + '.';
}

// The one name under which an in-place write of target keeps the old
// content, so that whoever opens target next finds it.
QByteArray safetyCopyPath(const QByteArray &target)
{
    return hiddenPrefix(target) + "orig";
}

QByteArray digestOf(const char *data, int fd, qint64 size)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (data) {
        hash.addData(QByteArrayView(data, size));
    } else {
        char buffer[65536];
        qint64 offset = 0;
        while (offset < size) {
            const ssize_t n = ::pread(fd, buffer, size_t(qMin<qint64>(sizeof buffer, size - offset)), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return QByteArray();
            hash.addData(QByteArrayView(buffer, n));
            offset += n;
        }
    }
    return QByteArray::number(size) + ' ' + hash.result().toHex();
}

// Whether the file open as fd holds exactly what digest names.
bool matchesDigest(int fd, const QByteArray &digest)
{
    struct stat st;
    if (digest.isEmpty() || ::fstat(fd, &st) != 0)
        return false;
    return digestOf(nullptr, fd, st.st_size) == digest;
}

// A copy of a file's old content, kept under the file's safety-copy name
// (locked while the write runs, and named in the folder on disk before the
// file changes) when the folder allows it, else in the temporary folder,
// else in memory.
struct SecuredCopy
{
    int fd = -1;
    QByteArray path;
    QByteArray data;
    bool inMemory = false;

    ~SecuredCopy() { drop(); }

    int secure(const QByteArray &target, int from, qint64 size, const QByteArray &pending)
    {
        removeAbandonedCopies(target);
        // Written under a name of its own and renamed to the name the next
        // opener looks for only once it is whole and on disk: a copy cut
        // short by a kill is never taken for the old content.
        int copy = -1;
        QByteArray copyPath;
        const bool beside = createSibling(target, ".orig-part", 0600, &copy, &copyPath) == 0;
        if (!beside) {
            copyPath = QFile::encodeName(QDir::tempPath()) + "/lintra-save.XXXXXX";
            copy = ::mkostemp(copyPath.data(), O_CLOEXEC);
        }
        if (copy >= 0) {
            int e = copyContent(from, copy, size);
            if (!e && ::fsync(copy) != 0)
                e = errno;
            // What is being written, so that the next opener can tell a
            // finished write from a torn one; without it, a copy left
            // behind is always put back.
            if (!e && beside && !pending.isEmpty())
                ::fsetxattr(copy, pendingAttribute, pending.constData(), size_t(pending.size()), 0);
            if (!e && beside) {
                const QByteArray recorded = safetyCopyPath(target);
                if (::renameat2(AT_FDCWD, copyPath.constData(), AT_FDCWD, recorded.constData(), RENAME_NOREPLACE) == 0)
                    copyPath = recorded;
                syncFolderOf(copyPath, QFile::decodeName(target));
            }
            if (!e) {
                fd = copy;
                path = copyPath;
                return 0;
            }
            ::close(copy);
            ::unlink(copyPath.constData());
        }
        data.resize(size);
        qint64 offset = 0;
        while (offset < size) {
            const ssize_t n = ::pread(from, data.data() + offset, size_t(size - offset), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                data.clear();
                return n < 0 ? errno : EIO;
            }
            offset += n;
        }
        inMemory = true;
        return 0;
    }

    bool restore(int to, qint64 size) const
    {
        int e = inMemory ? writeAll(to, data.constData(), size, 0) : copyContent(fd, to, size);
        if (!e && ::ftruncate(to, off_t(size)) != 0)
            e = errno;
        if (!e && ::fsync(to) != 0)
            e = errno;
        return e == 0;
    }

    // Leaves the copy file on disk and says where it is.
    QByteArray keep()
    {
        const QByteArray kept = path;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        path.clear();
        return kept;
    }

    void drop()
    {
        // Unlinked before its lock goes, so that nobody takes it for a
        // killed writer's.
        if (!path.isEmpty())
            ::unlink(path.constData());
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        path.clear();
        data.clear();
        inMemory = false;
    }
};

// Locks the file at path (never following a link) when it is this user's
// and no process holds it: its writer is gone. The descriptor, or -1.
int lockAbandoned(int dirFd, const char *name)
{
    struct stat before;
    if (::fstatat(dirFd, name, &before, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(before.st_mode)
        || before.st_uid != ::geteuid())
        return -1;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat now;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &now) != 0 || now.st_ino != before.st_ino
        || now.st_dev != before.st_dev) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int closeChecked(int *fd)
{
    if (*fd < 0)
        return 0;
    const int rc = ::close(*fd);
    *fd = -1;
    return rc == 0 || errno == EINTR ? 0 : errno;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

int writeAll(int fd, const char *data, qint64 size, qint64 offset)
{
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

int copyContent(int from, int to, qint64 size)
{
    char buffer[65536];
    qint64 offset = 0;
    while (offset < size) {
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

namespace {

// The kernel's rule for links in sticky folders that others may write:
// followed only when the link is the folder owner's or the follower's.
bool mayFollow(const QByteArray &link, const struct stat &linkStat)
{
    struct stat folder;
    if (::stat(folderOf(link).constData(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || linkStat.st_uid == folder.st_uid || linkStat.st_uid == ::geteuid();
}

} // namespace

int resolveTarget(const QByteArray &absolutePath, QByteArray *target, bool *existed, struct stat *old, bool *dangling)
{
    QByteArray p = absolutePath;
    if (dangling)
        *dangling = false;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(p.constData(), &st) != 0) {
            if (errno != ENOENT)
                return errno;
            *target = p;
            *existed = false;
            if (dangling)
                *dangling = hops > 0;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            *target = p;
            *existed = true;
            *old = st;
            return 0;
        }
        if (!mayFollow(p, st))
            return UntrustedLink;
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(p.constData(), link.data(), size_t(link.size()));
        if (n < 0)
            return errno;
        link.truncate(n);
        // Not cleaned: ".." after a linked folder is for the kernel to resolve.
        p = link.startsWith('/') ? link : folderOf(p) + '/' + link;
    }
    return ELOOP;
}

int createSibling(const QByteArray &target, const QByteArray &tag, mode_t mode, int *fdOut, QByteArray *pathOut)
{
    const QByteArray prefix = hiddenPrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = prefix + randomTag() + tag;
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno != EEXIST)
                return errno;
            continue;
        }
        // Locked while it is written: the lock tells a running writer's file
        // from a killed one's, which the next writer removes. Until the lock
        // is held, such a writer may have taken the new file for a leftover.
        struct stat mine;
        struct stat named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 && ::stat(name.constData(), &named) == 0
            && mine.st_ino == named.st_ino && mine.st_dev == named.st_dev) {
            *fdOut = fd;
            *pathOut = name;
            return 0;
        }
        ::close(fd);
    }
    return EEXIST;
}

int removeAbandonedSiblings(const QByteArray &target, const QByteArray &tag)
{
    const QByteArray prefix = hiddenPrefix(target);
    const QByteArray folder = folderOf(target);
    const QByteArray start = prefix.mid(prefix.lastIndexOf('/') + 1);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        // ".NAME.xxxxxx<tag>", as createSibling() makes them.
        if (name.size() != start.size() + 6 + tag.size() || !name.startsWith(start) || !name.endsWith(tag))
            continue;
        const int fd = lockAbandoned(::dirfd(dir), entry->d_name);
        if (fd < 0)
            continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    if (removed) {
        qCInfo(LINTRAHOST_LOG) << "Removed" << removed << "files that interrupted writes of"
                               << QFile::decodeName(target) << "left";
    }
    return removed;
}

void removeAbandonedCopies(const QByteArray &target)
{
    // A copy still being made when its writer was killed: the write in
    // place had not begun.
    removeAbandonedSiblings(target, ".orig-part");
    recoverInterruptedWrite(target);
}

bool recoverInterruptedWrite(const QByteArray &target)
{
    const QByteArray copyPath = safetyCopyPath(target);
    const QByteArray folder = folderOf(copyPath);
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    const QByteArray name = copyPath.mid(copyPath.lastIndexOf('/') + 1);
    const int copy = lockAbandoned(dirFd, name.constData());
    ::close(dirFd);
    if (copy < 0)
        return false;
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    bool recovered = false;
    if (fd >= 0) {
        QByteArray pending(256, Qt::Uninitialized);
        const ssize_t n = ::fgetxattr(copy, pendingAttribute, pending.data(), size_t(pending.size()));
        pending.truncate(qMax<ssize_t>(n, 0));
        struct stat old;
        const bool finished = matchesDigest(fd, pending);
        const bool untouched = !finished && ::fstat(copy, &old) == 0 && matchesDigest(fd, digestOf(nullptr, copy, old.st_size));
        if (finished || untouched) {
            recovered = true;
        } else if (::fstat(copy, &old) == 0) {
            // Torn by a writer that was killed: the old content goes back.
            int e = copyContent(copy, fd, old.st_size);
            if (!e && ::ftruncate(fd, old.st_size) != 0)
                e = errno;
            if (!e && ::fsync(fd) != 0)
                e = errno;
            recovered = e == 0;
            if (recovered)
                qCWarning(LINTRAHOST_LOG) << "An interrupted write left" << QFile::decodeName(target)
                                          << "incomplete; its old content was put back";
        }
        ::close(fd);
    } else if (errno == ENOENT) {
        // The file went meanwhile; its old content is all that is left of it.
        recovered = ::rename(copyPath.constData(), target.constData()) == 0;
        ::close(copy);
        return recovered;
    }
    if (recovered) {
        ::unlink(copyPath.constData());
        syncFolderOf(copyPath, QFile::decodeName(target));
    } else {
        qCCritical(LINTRAHOST_LOG) << "An interrupted write of" << QFile::decodeName(target)
                                   << "left its old content in" << QFile::decodeName(copyPath);
    }
    ::close(copy);
    return recovered;
}

bool carryOverMetadata(int fd, const QByteArray &target, const struct stat &old, const QString &shownPath)
{
    struct stat now;
    if (::fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        qCDebug(LINTRAHOST_LOG) << "Cannot give the new file the owner of" << shownPath << ":" << std::strerror(errno);
        return false;
    }
    // After fchown, which clears the set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return false;

    QByteArray names(4096, Qt::Uninitialized);
    ssize_t length = ::llistxattr(target.constData(), names.data(), size_t(names.size()));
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
    const QList<QByteArray> oldNames = names.split('\0');
    // A default ACL of the folder gave the new file an access ACL the old one lacked.
    if (!oldNames.contains(QByteArrayLiteral("system.posix_acl_access"))) {
        if (::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP)
            return false;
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
        if (!ok && mustCarryOver(name)) {
            qCDebug(LINTRAHOST_LOG) << "Cannot give the new file the attribute" << name << "of" << shownPath << ":"
                                    << std::strerror(errno);
            return false;
        }
    }
    return true;
}

int overwriteInPlace(int *fd, const QByteArray &target, const char *data, int sourceFd, qint64 newSize, bool durable,
                     bool *intact, QByteArray *keptCopy, struct stat *written)
{
    *intact = true;
    keptCopy->clear();
    struct stat now;
    if (::fstat(*fd, &now) != 0)
        return errno;
    const qint64 oldSize = now.st_size;
    // Claim the space first: a full disk then fails before a byte changes.
    if (newSize > oldSize && ::fallocate(*fd, FALLOC_FL_KEEP_SIZE, 0, off_t(newSize)) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS)
        return errno;
    SecuredCopy copy;
    if (const int e = copy.secure(target, *fd, oldSize, digestOf(data, sourceFd, newSize))) {
        if (::ftruncate(*fd, off_t(oldSize)) != 0)
            qCDebug(LINTRAHOST_LOG) << "Cannot release the space claimed for" << QFile::decodeName(target);
        return e;
    }

    int e = data ? writeAll(*fd, data, newSize, 0) : copyContent(sourceFd, *fd, newSize);
    if (!e && ::ftruncate(*fd, off_t(newSize)) != 0)
        e = errno;
    if (!e && durable && ::fsync(*fd) != 0)
        e = errno;
    if (!e && written && ::fstat(*fd, written) != 0)
        e = errno;
    if (!e) {
        e = closeChecked(fd);
        if (!e)
            return 0;
        *fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    }
    if (*fd >= 0 && copy.restore(*fd, oldSize))
        return e;
    *intact = false;
    *keptCopy = copy.keep();
    return e;
}

void syncFolderOf(const QByteArray &path, const QString &shownPath)
{
    const int folder = ::open(folderOf(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0)
        qCWarning(LINTRAHOST_LOG) << "Cannot sync the folder of" << shownPath << ":" << std::strerror(errno);
    if (folder >= 0)
        ::close(folder);
}

} // namespace FileReplacement
