/*
 * Reads a whole file into memory and turns errno values into words for the user. read() first lets
 * an interrupted in-place write be undone, then reads to the end through one descriptor. Data and
 * stamp are set only once the content is complete, and the first error is kept in m_error, which
 * errorString() translates.
 */
#include "filereader.h"

#include "filereplacement_p.h"
#include "localizedstring.h"

#include <QtCore/QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileReader::FileReader(const QString &path)
    : m_path(path)
{
}

bool FileReader::read()
{
    m_data.clear();
    m_stamp = FileStamp();
    m_error = 0;
    // A write in place that was killed may have left the file torn, with
    // its old content beside it: the old content is read then.
    const QByteArray native = QFile::encodeName(m_path);
    // The safety copy lies beside the real file, so links are resolved first. When that fails, as
    // for a missing file, open() below reports the error.
    if (char *resolved = ::realpath(native.constData(), nullptr)) {
        FileReplacement::recoverInterruptedWrite(QByteArray(resolved));
        ::free(resolved);
    }
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        m_error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        m_error = EISDIR;
    } else {
        QByteArray data;
        qint64 got = 0;
        // A 10,000-byte file starts with room for 10,001 bytes. The size is only a first guess:
        // the loop runs until read() returns 0.
        qint64 chunk = S_ISREG(info.st_mode) ? qMax<qint64>(info.st_size + 1, 4096) : 65536;
        for (;;) {
            if (data.size() - got < chunk)
                data.resize(got + chunk);
            const ssize_t n = ::read(fd, data.data() + got, size_t(data.size() - got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_error = errno;
                break;
            }
            if (n == 0)
                break;
            got += n;
            // Growing by half of what was read keeps reallocations few: after 1,000,000 bytes the
            // next chunk is 500,000.
            chunk = qMax<qint64>(65536, got / 2);
        }
        // Ending before the size the file still has is a short read, not its end.
        struct stat after;
        // The size is asked for again, so a file that shrank during the read is not taken for a
        // short read.
        if (!m_error && S_ISREG(info.st_mode) && ::fstat(fd, &after) == 0 && after.st_size > got)
            m_error = EIO;
        if (!m_error) {
            data.truncate(got);
            m_data = std::move(data);
            m_stamp = FileStamp::ofDescriptor(fd);
        }
    }
    if (::close(fd) != 0 && errno != EINTR && !m_error)
        m_error = errno;
    // Closing can fail after the data was stored, so the results are cleared here too.
    if (m_error) {
        m_data.clear();
        m_stamp = FileStamp();
    }
    return m_error == 0;
}

QString FileReader::errorString() const
{
    return m_error ? errorText(m_error) : QString();
}

QString FileReader::errorText(int errnum)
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
    case ENOENT:
        return LocalizedString("lintra6", "the file or its folder does not exist").toString();
    case EIO:
        return LocalizedString("lintra6", "the disk reported an input/output error").toString();
    case EMFILE:
    case ENFILE:
        return LocalizedString("lintra6", "too many files are open").toString();
    default:
        return QString::fromLocal8Bit(std::strerror(errnum));
    }
}
