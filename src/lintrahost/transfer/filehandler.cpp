/*
 * Carries out transfers and file operations on local paths. The methods build an operation and
 * return it; what fails up front, such as a missing source, is recorded on it with fail() before
 * the return. Data flows through a StreamPump, from an opened source or the caller's device into a
 * sink or a partial file. Only after the pump has finished does commit() put the partial file in
 * place, and a move that had to copy deletes its source after that.
 */
#include "filehandler_p.h"

#include "localizedstring.h"
#include "partialfile_p.h"
#include "protocoloperation.h"
#include "streampump_p.h"
#include "transferutil_p.h"

#include <QtCore/QFile>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace Fetch::Detail {

namespace {

// Streams one device into another and ends the operation with the outcome.
class PumpOperation : public ProtocolOperation
{
public:
    using ProtocolOperation::ProtocolOperation;

    // Both devices must outlive the pump, and total may be -1 for an unknown size. onDone replaces
    // finish(): it runs only after a complete copy and must itself call fail() or finish().
    void run(QIODevice *from, QIODevice *to, qint64 total, const QUrl &readUrl, const QUrl &writeUrl,
             std::function<void()> onDone)
    {
        m_readUrl = readUrl;
        m_writeUrl = writeUrl;
        m_onDone = std::move(onDone);
        m_pump = new StreamPump(from, to, this);
        setProgress(0, total);
        connect(m_pump, &StreamPump::progress, this, [this, total](qint64 copied) {
            setProgress(copied, total);
        });
        connect(m_pump, &StreamPump::finished, this, [this, from, to](StreamPump::Status status) {
            if (status == StreamPump::ReadFailed) {
                fail(ErrorCouldNotRead, LocalizedString("lintra6", "Cannot read %1: %2")
                                            .subs(displayUrl(m_readUrl)).subs(from->errorString()).toString());
            } else if (status == StreamPump::WriteFailed) {
                // The status says only that a write failed, so the cause is taken from the file
                // device; a sink of another kind counts as EIO.
                const auto *file = qobject_cast<QFileDevice *>(to);
                const LocalError e = file ? writeError(m_writeUrl, *file) : writeError(m_writeUrl, EIO);
                fail(e.code, e.text);
            } else if (m_onDone) {
                m_onDone();
            } else {
                finish();
            }
        });
        m_pump->start();
    }

    // The pump stops first, so that nothing writes to the partial file while it is discarded.
    // m_pump is still null if the operation failed before run().
    void abort() override
    {
        if (m_pump)
            m_pump->stop();
        m_partial.discard();
        ProtocolOperation::abort();
    }

    QFile source;
    PartialFile m_partial;

private:
    StreamPump *m_pump = nullptr;
    QUrl m_readUrl;
    QUrl m_writeUrl;
    std::function<void()> m_onDone;
};

} // namespace

QString FileHandler::protocolClass() const
{
    return QStringLiteral(":local");
}

ProtocolOperation *FileHandler::get(const QUrl &url, QIODevice *sink)
{
    auto *op = new PumpOperation;
    qint64 size = -1;
    if (const int e = openForReading(url, &op->source, &size)) {
        const LocalError error = readError(url, e);
        op->fail(error.code, error.text);
        return op;
    }
    op->run(&op->source, sink, size, url, QUrl(), nullptr);
    return op;
}

ProtocolOperation *FileHandler::put(QIODevice *source, const QUrl &url, JobFlags flags)
{
    auto *op = new PumpOperation;
    const bool overwrite = flags & Overwrite;
    LocalError error = checkLocalDestination(url, overwrite, nullptr);
    if (!error.code) {
        if (const int e = op->m_partial.create(url.toLocalFile(), -1))
            error = writeError(url, e);
    }
    if (error.code) {
        op->fail(error.code, error.text);
        return op;
    }
    // commit() gets overwrite again although the destination was checked above: another process
    // may have created it while the data was flowing.
    op->run(source, op->m_partial.file(), source->size(), QUrl(), url, [op, url, overwrite] {
        if (const int e = op->m_partial.commit(overwrite)) {
            const LocalError error = writeError(url, e);
            op->fail(error.code, error.text);
        } else {
            op->finish();
        }
    });
    return op;
}

ProtocolOperation *FileHandler::stat(const QUrl &url)
{
    auto *op = new ProtocolOperation;
    struct stat st;
    if (::stat(nativePath(url).constData(), &st) == 0) {
        op->setStatResult(true, S_ISREG(st.st_mode) ? qint64(st.st_size) : -1);
        // Milliseconds since the epoch: 5 s and 250000000 ns give 5250.
        const qint64 msecs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        op->setValidators(QByteArray(), QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC));
    } else if (errno == ENOENT || errno == ENOTDIR) {
        // A missing path is an answer, not a failure, so the operation still finishes without
        // error. ENOTDIR means that a parent in the path is no folder, so nothing can exist below
        // it.
        op->setStatResult(false, -1);
    } else {
        const LocalError error = readError(url, errno);
        op->fail(error.code, error.text);
        return op;
    }
    op->finish();
    return op;
}

ProtocolOperation *FileHandler::mostLocalUrl(const QUrl &url)
{
    auto *op = new ProtocolOperation;
    op->setLocalUrl(url);
    op->finish();
    return op;
}

ProtocolOperation *FileHandler::remove(const QUrl &url)
{
    auto *op = new ProtocolOperation;
    if (::unlink(nativePath(url).constData()) != 0) {
        // Saved at once, because building the text makes calls that may change errno.
        const int e = errno;
        const LocalError error = e == ENOENT ? LocalError{ErrorDoesNotExist, doesNotExistText(url)}
                                             : LocalError{ErrorAccessDenied,
                                                          LocalizedString("lintra6", "Cannot delete %1: %2")
                                                              .subs(displayUrl(url)).subs(QString::fromLocal8Bit(strerror(e))).toString()};
        op->fail(error.code, error.text);
        return op;
    }
    op->finish();
    return op;
}

ProtocolOperation *FileHandler::copy(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags, bool move)
{
    // Null, not a failed operation, says that this pair of URLs is not handled here, so callers
    // must check the result before using it.
    if (!src.isLocalFile() || !dest.isLocalFile())
        return nullptr;
    auto *op = new PumpOperation;
    const bool overwrite = flags & Overwrite;

    struct stat st;
    if (::stat(nativePath(src).constData(), &st) != 0) {
        const LocalError error = readError(src, errno);
        op->fail(error.code, error.text);
        return op;
    }
    if (S_ISDIR(st.st_mode)) {
        op->fail(ErrorIsDirectory, isDirectoryText(src));
        return op;
    }
    LocalError error = checkLocalDestination(dest, overwrite, &st);
    if (error.code) {
        op->fail(error.code, error.text);
        return op;
    }

    if (move) {
        // A rename copies no data, so it is tried first. Only EXDEV goes on to the copy below;
        // other errors end the move here.
        const int e = renameFile(src.toLocalFile(), dest.toLocalFile(), overwrite);
        if (e == 0) {
            // A renamed file keeps the mode of the source, so a requested one is set afterwards;
            // -1 skips this.
            if (permissions >= 0)
                ::chmod(nativePath(dest).constData(), mode_t(permissions & 07777));
            op->setProgress(st.st_size, st.st_size);
            op->finish();
            return op;
        }
        if (e != EXDEV) {
            error = writeError(dest, e);
            op->fail(error.code, error.text);
            return op;
        }
        // Another file system: copy, then delete the source.
    }

    qint64 size = -1;
    // The source is opened before the partial file is created, so an unreadable source leaves
    // nothing beside the destination.
    if (const int e = openForReading(src, &op->source, &size)) {
        error = readError(src, e);
        op->fail(error.code, error.text);
        return op;
    }
    if (const int e = op->m_partial.create(dest.toLocalFile(), permissions)) {
        error = writeError(dest, e);
        op->fail(error.code, error.text);
        return op;
    }
    // The order protects the data of a move: the source is unlinked only after commit() has
    // succeeded. If commit() fails, the source stays; if the unlink fails, both files exist and
    // the operation reports an error.
    op->run(&op->source, op->m_partial.file(), size, src, dest, [op, src, dest, overwrite, move] {
        op->source.close();
        if (const int e = op->m_partial.commit(overwrite)) {
            const LocalError error = writeError(dest, e);
            op->fail(error.code, error.text);
            return;
        }
        if (move && ::unlink(nativePath(src).constData()) != 0) {
            const int e = errno;
            op->fail(ErrorAccessDenied, LocalizedString("lintra6", "%1 was copied, but cannot be deleted: %2")
                                            .subs(displayUrl(src)).subs(QString::fromLocal8Bit(strerror(e))).toString());
            return;
        }
        op->finish();
    });
    return op;
}

} // namespace Fetch::Detail
