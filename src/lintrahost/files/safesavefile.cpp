/*
 * Writes a file in three steps, open(), write() and commit(). open() follows links, settles which
 * version may be replaced and picks a way: a new sibling file renamed over the target, or a buffer
 * that commit() writes into the existing file. A failure is kept in err and reason, and write()
 * and commit() then refuse until the next open() clears it. cancel() is the shared clean-up, run
 * by open(), commit() and the destructor; it leaves err, reason and saved alone, so they can be
 * read afterwards.
 */
#include "safesavefile.h"
#include "safesavefile_p.h"

#include "filereader.h"
#include "filereplacement_p.h"
#include "hostlog_p.h"
#include "localizedstring.h"
#include "saveexpectation_p.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace FileReplacement;

namespace {

QString reasonFor(int errnum)
{
    switch (errnum) {
    case ENOENT:
        return LocalizedString("lintra6", "the folder does not exist").toString();
    // Used here as the signal for a version conflict, set by lockExpected() and both commits, so
    // the system's own text would mislead.
    case ESTALE:
        return LocalizedString("lintra6", "another program changed the file since it was opened or last saved")
            .toString();
    default:
        return FileReader::errorText(errnum);
    }
}

} // namespace

QString SafeSaveFilePrivate::untrustedLinkText()
{
    return LocalizedString("lintra6", "it is a link that another user put in a folder others may write, and such a "
                                      "link is not followed")
        .toString();
}

// Returns false so that callers can return its result directly. An errnum of 0 becomes EIO,
// because write() and commit() recognise a failure by err not being 0.
bool SafeSaveFilePrivate::fail(int errnum, const QString &text)
{
    err = errnum ? errnum : EIO;
    reason = text.isEmpty() ? reasonFor(err) : text;
    return false;
}

bool SafeSaveFilePrivate::resolveTarget()
{
    const int e = FileReplacement::resolveTarget(QFile::encodeName(QFileInfo(path).absoluteFilePath()), &target,
                                                 &existed, &old);
    // UntrustedLink is a result of its own beside the errno values, so it is mapped to EACCES with
    // a text that explains it.
    if (e == UntrustedLink)
        return fail(EACCES, untrustedLinkText());
    return e ? fail(e) : true;
}

bool SafeSaveFilePrivate::openInPlace()
{
    // Neither O_TRUNC nor O_CREAT: the old content stays until commit(), and a file that has
    // vanished meanwhile is an error.
    fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    method = SafeSaveFile::InPlace;
    return true;
}

// Holds the lock on the expected version of the target in *lockFd and checks
// that the path still names it. The lock (flock on the old file) makes the
// check and the rename one step for every writer of this library; another
// program's rename can still fall between them, but only in that instant.
int SafeSaveFilePrivate::lockExpected(int *lockFd)
{
    *lockFd = -1;
    // There is no old version to lock. When the file is expected to be missing, commitReplace()
    // uses a rename that refuses an existing name instead.
    if (!expecting || !expected.exists)
        return 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int lock = ::open(target.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (lock < 0 && errno == EACCES) // a file one may write but not read: compared unlocked
            return FileStamp::of(QFile::decodeName(target)) == expected ? 0 : ESTALE;
        // A file was expected here, so its absence is a conflict too.
        if (lock < 0)
            return errno == ENOENT ? ESTALE : errno;
        if (::flock(lock, LOCK_EX) != 0) {
            const int e = errno;
            ::close(lock);
            return e;
        }
        const FileStamp locked = FileStamp::ofDescriptor(lock);
        const FileStamp named = FileStamp::of(QFile::decodeName(target));
        // Say inode 7 is expected and another writer holds its lock, renames inode 9 over it and
        // lets go. The lock obtained is then on 7 while the path names 9, so the next pass locks
        // 9, finds that it differs from expected and returns ESTALE.
        if (named.exists && named.device == locked.device && named.inode == locked.inode) {
            if (locked != expected) {
                ::close(lock);
                return ESTALE;
            }
            *lockFd = lock;
            return 0;
        }
        // Replaced while we waited for the lock: look at the new one.
        ::close(lock);
    }
    return ESTALE;
}

bool SafeSaveFilePrivate::commitReplace()
{
    // Before the rename, so that after a crash the name cannot lead to a file whose data never
    // reached the disk.
    if (durable && ::fsync(fd) != 0)
        return fail(errno);
    // Needs the descriptor, so it comes before the close. It is copied to saved only after the
    // rename, so a failed commit leaves saved a missing stamp.
    const FileStamp written = FileStamp::ofDescriptor(fd);
    if (const int e = closeChecked(&fd))
        return fail(e);
    int lock = -1;
    if (const int e = lockExpected(&lock))
        return fail(e);
    int e = 0;
    bool linked = false;
    if (expecting && !expected.exists) {
        // Still no file there, or it is someone else's.
        if (::renameat2(AT_FDCWD, tempPath.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0)
            e = errno == EEXIST ? ESTALE : errno;
        if (e == EINVAL || e == ENOSYS) {
            // File systems without RENAME_NOREPLACE: link() refuses an existing name too.
            e = ::link(tempPath.constData(), target.constData()) == 0 ? 0 : (errno == EEXIST ? ESTALE : errno);
            linked = e == 0;
        }
    } else if (::rename(tempPath.constData(), target.constData()) != 0) {
        e = errno;
    }
    // Closing releases the lock, so this must follow the rename. The rename's errno is already in
    // e.
    if (lock >= 0)
        ::close(lock);
    if (e)
        return fail(e);
    // link() gave the file a second name, whereas a rename would have used up the temporary one.
    if (linked)
        ::unlink(tempPath.constData());
    // Leaves cancel() nothing to unlink; on the failure paths above the name stays set and
    // cancel() removes the file.
    tempPath.clear();
    saved = written;
    if (durable)
        syncFolderOf(target, path);
    return true;
}

bool SafeSaveFilePrivate::commitInPlace()
{
    if (expecting) {
        // The file open here is the one written: it must be the expected
        // version, and still the one the path names.
        if (::flock(fd, LOCK_EX) != 0)
            return fail(errno);
        const FileStamp open = FileStamp::ofDescriptor(fd);
        const FileStamp named = FileStamp::of(QFile::decodeName(target));
        if (open != expected || !named.exists || named.inode != open.inode || named.device != open.device)
            return fail(ESTALE);
    }
    bool intact = true;
    QByteArray kept;
    // Hides the member of the same name, which counts bytes for the replacing way only.
    struct stat written = {};
    const int e = overwriteInPlace(&fd, target, pending.constData(), -1, pending.size(), durable, &intact, &kept,
                                   &written);
    if (!e) {
        saved = FileStamp::fromStat(written);
        return true;
    }
    // Sets reason first, because the text about the kept copy below is wrapped around it.
    fail(e);
    if (intact)
        return false;
    if (!kept.isEmpty()) {
        // Keep the only whole copy, and say where it is.
        qCCritical(LINTRAHOST_LOG) << "Cannot restore" << path << "after a failed write; its old content is in"
                                   << QFile::decodeName(kept);
        reason = LocalizedString("lintra6", "%1; the old content is kept in %2")
                     .subs(reason)
                     .subs(QFile::decodeName(kept))
                     .toString();
    } else {
        qCCritical(LINTRAHOST_LOG) << "Cannot restore" << path << "after a failed write";
    }
    return false;
}

// Reports the outcome to the innermost SaveExpectation for the path, unless setExpectedVersion()
// gave the version. Only ESTALE counts as a conflict; other errors leave the expectation
// unchanged.
void SafeSaveFilePrivate::finish(bool ok)
{
    if (expectationGiven)
        return;
    if (SaveExpectation *expectation = SaveExpectation::find(path)) {
        if (ok)
            expectation->setWritten(saved);
        else if (err == ESTALE)
            expectation->setConflicted();
    }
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

void SafeSaveFile::setExpectedVersion(const FileStamp &version)
{
    d->expecting = true;
    // Neither open() nor cancel() resets this, so the version given holds for later saves with
    // this object too.
    d->expectationGiven = true;
    d->expected = version;
}

FileStamp SafeSaveFile::savedVersion() const
{
    return d->saved;
}

bool SafeSaveFile::open()
{
    cancel();
    d->err = 0;
    d->reason.clear();
    d->saved = FileStamp();
    if (d->path.isEmpty())
        return d->fail(ENOENT, LocalizedString("lintra6", "no file name was given").toString());
    // Looked up anew at each open(), so an expectation that has ended since the last save no
    // longer counts.
    if (!d->expectationGiven) {
        const SaveExpectation *expectation = SaveExpectation::find(d->path);
        d->expecting = expectation != nullptr;
        d->expected = expectation ? expectation->expected() : FileStamp();
    }
    if (!d->resolveTarget())
        return false;
    // What writers of this file that were killed left beside it.
    removeAbandonedSiblings(d->target, ".new");
    if (d->existed)
        removeAbandonedCopies(d->target);
    if (d->existed) {
        if (S_ISDIR(d->old.st_mode))
            return d->fail(EISDIR);
        // The rename would put a plain file in the place of a device, socket or pipe.
        if (!S_ISREG(d->old.st_mode))
            return d->fail(EINVAL, LocalizedString("lintra6", "it is not a regular file").toString());
        // A rename needs write permission for the folder only, so without this check a read-only
        // file would be replaced. AT_EACCESS asks for the effective user, as opening the file
        // would.
        if (::faccessat(AT_FDCWD, d->target.constData(), W_OK, AT_EACCESS) != 0)
            return d->fail(errno);
        if (d->old.st_nlink > 1 && d->throughHardLinks)
            return d->openInPlace();
    }

    // A replacement starts at 0600, so that others cannot read it before carryOverMetadata() has
    // run; a new file has no mode to carry over.
    if (const int e = createSibling(d->target, ".new", d->existed ? 0600 : 0666, &d->fd, &d->tempPath)) {
        if (d->existed && (e == EACCES || e == EPERM))
            return d->openInPlace();
        return d->fail(e);
    }
    d->method = ReplaceFile;
    if (d->existed && !carryOverMetadata(d->fd, d->target, d->old, d->path)) {
        // Removes the sibling and closes its descriptor before openInPlace() overwrites fd. The
        // target found by resolveTarget() survives this.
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
    if (d->method == NotOpen)
        return d->err ? false : d->fail(EBADF);
    if (d->err)
        return false;
    if (d->method == InPlace) {
        d->pending.append(data);
        return true;
    }
    if (const int e = writeAll(d->fd, data.constData(), data.size(), d->written))
        return d->fail(e);
    // After blocks of 100 and 50 bytes the next call passes 150. A failed block is not counted,
    // and its err stops further writes.
    d->written += data.size();
    return true;
}

// Works once per open(), since cancel() sets method back to NotOpen. A second call fails with
// EBADF after a success, and after a failure returns false with the first error kept.
bool SafeSaveFile::commit()
{
    if (d->method == NotOpen)
        return d->err ? false : d->fail(EBADF);
    bool ok = !d->err;
    if (ok)
        ok = d->method == InPlace ? d->commitInPlace() : d->commitReplace();
    cancel();
    d->finish(ok);
    return ok;
}

void SafeSaveFile::cancel()
{
    d->closeFd();
    if (!d->tempPath.isEmpty()) {
        ::unlink(d->tempPath.constData());
        d->tempPath.clear();
    }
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
    const bool ok = file.open() && file.write(data) && file.commit();
    if (!ok && errorString)
        *errorString = file.errorString();
    return ok;
}
