/*
 * Writes a file under a hidden temporary name beside its target and then renames it into place.
 * create() opens the temporary file, commit() syncs, closes and renames it, and discard(), which
 * the destructor and the next create() also run, deletes what was not committed. The paths in use
 * are also held in one mutex-guarded set for the process, and a post routine of the application
 * unlinks those still in it. Results are errno values, 0 for success.
 */
#include "partialfile_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fetch::Detail {

namespace {

// Partial files of jobs that are still running. A program may quit without
// deleting its jobs; the files go with the application object then.
QMutex liveFilesMutex;
QSet<QByteArray> *liveFiles = nullptr;
bool removalScheduled = false;

void removeLiveFiles()
{
    QMutexLocker locker(&liveFilesMutex);
    if (!liveFiles)
        return;
    for (const QByteArray &path : std::as_const(*liveFiles))
        ::unlink(path.constData());
    // The set stays allocated and the flag is reset, so that a later application object in the
    // same process gets the routine registered again.
    liveFiles->clear();
    removalScheduled = false;
}

void trackFile(const QByteArray &path)
{
    QMutexLocker locker(&liveFilesMutex);
    if (!liveFiles)
        liveFiles = new QSet<QByteArray>;
    // Without an application object the path is only recorded; the first call after one exists
    // registers the routine, which then covers the earlier paths too.
    if (!removalScheduled && QCoreApplication::instance()) {
        qAddPostRoutine(removeLiveFiles);
        removalScheduled = true;
    }
    liveFiles->insert(path);
}

void releaseFile(const QByteArray &path)
{
    QMutexLocker locker(&liveFilesMutex);
    if (liveFiles)
        liveFiles->remove(path);
}

} // namespace

void trackTemporaryFile(const QString &path)
{
    trackFile(QFile::encodeName(path));
}

void releaseTemporaryFile(const QString &path)
{
    releaseFile(QFile::encodeName(path));
}

PartialFile::~PartialFile()
{
    discard();
}

static QString randomTag()
{
    static const char chars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    // sizeof counts the terminating NUL: 37 - 1 gives 36, so the index runs from 0 to 35.
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(chars[QRandomGenerator::global()->bounded(int(sizeof(chars) - 1))]);
    return tag;
}

int PartialFile::create(const QString &target, int permissions)
{
    discard();
    const QFileInfo info(target);
    const QByteArray nativeTarget = QFile::encodeName(target);
    // A negative value takes over the mode of an existing target, for example 0100644 & 07777 =
    // 0644. Without a target, mode stays -1 and the umask decides.
    int mode = permissions >= 0 ? (permissions & 07777) : -1;
    struct stat st;
    if (mode < 0 && ::stat(nativeTarget.constData(), &st) == 0)
        mode = st.st_mode & 07777;

    // Keep the hidden name well below NAME_MAX.
    const QString prefix = info.absolutePath() + QLatin1String("/.") + info.fileName().left(120) + QLatin1Char('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = prefix + randomTag() + QLatin1String(".part");
        const QByteArray native = QFile::encodeName(path);
        // O_EXCL fails with EEXIST on a taken name, and the loop draws another tag. When a mode is
        // known, the file starts as 0600 and fchmod() sets the final rights, unaffected by the
        // umask.
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode < 0 ? 0666 : 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        trackFile(native);
        if (mode >= 0 && ::fchmod(fd, mode_t(mode)) != 0) {
            // Saved first, because close() and unlink() may overwrite errno.
            const int e = errno;
            ::close(fd);
            ::unlink(native.constData());
            releaseFile(native);
            return e;
        }
        if (!m_file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(native.constData());
            releaseFile(native);
            return EIO;
        }
        m_target = target;
        m_path = path;
        return 0;
    }
    return EEXIST;
}

int PartialFile::commit(bool overwrite)
{
    if (m_path.isEmpty())
        return EINVAL;
    // On disk before it can replace the old file: a crash right after the
    // rename must not leave an empty target.
    if (::fsync(m_file.handle()) != 0)
        return errno;
    m_file.close();
    const int e = renameFile(m_path, m_target, overwrite);
    // After a failed rename the path stays set and tracked, so discard() still deletes the
    // temporary file.
    if (e == 0) {
        releaseFile(QFile::encodeName(m_path));
        m_path.clear();
    }
    return e;
}

void PartialFile::discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_path.isEmpty()) {
        const QByteArray native = QFile::encodeName(m_path);
        ::unlink(native.constData());
        releaseFile(native);
        m_path.clear();
    }
}

int renameFile(const QString &from, const QString &to, bool overwrite)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (overwrite)
        return ::rename(src.constData(), dst.constData()) == 0 ? 0 : errno;
    // The kernel checks for the name and renames in one step, so no other process can create the
    // target in between.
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
