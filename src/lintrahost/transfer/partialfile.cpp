#include "partialfile_p.h"

#include "filereplacement_p.h"
#include "hostlog_p.h"
#include "temporaryfiles_p.h"

#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fetch::Detail {

PartialFile::~PartialFile()
{
    discard();
}

int PartialFile::create(const QString &target, int permissions)
{
    discard();
    QByteArray resolved;
    bool existed = false;
    struct stat old = {};
    if (const int e = FileReplacement::resolveTarget(QFile::encodeName(QFileInfo(target).absoluteFilePath()),
                                                     &resolved, &existed, &old))
        return e;
    if (existed && S_ISDIR(old.st_mode))
        return EISDIR;
    // What transfers to this file that were killed left beside it.
    FileReplacement::removeAbandonedSiblings(resolved, ".part");
    if (existed) {
        FileReplacement::removeAbandonedCopies(resolved);
        // Put back by the recovery, it may have another size now.
        if (::stat(resolved.constData(), &old) != 0)
            return errno;
    }
    int mode = permissions >= 0 ? (permissions & 07777) : -1;

    int fd = -1;
    QByteArray native;
    if (const int e = FileReplacement::createSibling(resolved, ".part", existed || mode >= 0 ? 0600 : 0666, &fd, &native))
        return e;
    TemporaryFiles::track(QFile::decodeName(native));
    const auto fail = [&](int e) {
        ::close(fd);
        ::unlink(native.constData());
        TemporaryFiles::release(QFile::decodeName(native));
        return e;
    };
    bool inPlace = false;
    if (existed && S_ISREG(old.st_mode))
        inPlace = old.st_nlink > 1 || !FileReplacement::carryOverMetadata(fd, resolved, old, target);
    else if (existed && mode < 0)
        mode = int(old.st_mode & 07777); // not a file to write through: replaced, with its mode
    if (mode >= 0 && ::fchmod(fd, mode_t(mode)) != 0)
        return fail(errno);
    if (!m_file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        return fail(EIO);
    m_fd = fd;
    m_target = target;
    m_resolved = resolved;
    m_path = QFile::decodeName(native);
    m_inPlace = inPlace;
    m_permissions = mode;
    return 0;
}

int PartialFile::commit(bool overwrite)
{
    if (m_path.isEmpty())
        return EINVAL;
    // On disk before it can replace the old file: a crash right after the
    // rename must not leave an empty target.
    if (::fsync(m_file.handle()) != 0)
        return errno;
    if (m_inPlace) {
        if (!overwrite)
            return EEXIST;
        int fd = ::open(m_resolved.constData(), O_RDWR | O_CLOEXEC);
        if (fd >= 0)
            return commitInPlace(fd);
        if (errno != ENOENT)
            return errno;
        // Gone meanwhile: nothing left to write through.
    }
    m_file.close();
    if (const int e = FileReplacement::closeChecked(&m_fd))
        return e;
    const int e = renameFile(m_path, QFile::decodeName(m_resolved), overwrite);
    if (e == 0) {
        TemporaryFiles::release(m_path);
        m_path.clear();
        // The rename itself on disk too: a copy reported as done must not
        // come back as the old file after a power loss.
        FileReplacement::syncFolderOf(m_resolved, m_target);
    }
    return e;
}

int PartialFile::commitInPlace(int fd)
{
    struct stat st;
    if (::fstat(m_file.handle(), &st) != 0) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    bool intact = true;
    QByteArray kept;
    const int e = FileReplacement::overwriteInPlace(&fd, m_resolved, nullptr, m_file.handle(), st.st_size, true,
                                                    &intact, &kept);
    if (fd >= 0)
        ::close(fd);
    if (!intact) {
        qCCritical(LINTRAHOST_LOG) << "Cannot restore" << m_target << "after a failed write; its old content is"
                                   << (kept.isEmpty() ? QStringLiteral("lost") : QStringLiteral("in ") + QFile::decodeName(kept));
    }
    if (e == 0 && m_permissions >= 0 && ::chmod(m_resolved.constData(), mode_t(m_permissions)) != 0)
        qCWarning(LINTRAHOST_LOG) << "Cannot set the mode of" << m_target << ":" << std::strerror(errno);
    if (e == 0)
        discard();
    return e;
}

void PartialFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_path.isEmpty()) {
        TemporaryFiles::remove(m_path);
        m_path.clear();
    }
}

int renameFile(const QString &from, const QString &to, bool overwrite)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (overwrite)
        return ::rename(src.constData(), dst.constData()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: link() refuses an existing name too.
    if (::link(src.constData(), dst.constData()) != 0)
        return errno;
    ::unlink(src.constData());
    return 0;
}

} // namespace Fetch::Detail
