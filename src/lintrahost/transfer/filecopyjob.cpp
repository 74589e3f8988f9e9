/*
 * Copies or moves one file between two URLs by choosing a route and running it as a chain of
 * protocol operations. start() first offers the work to a handler that serves both ends, and
 * otherwise downloads to a local file, uploads from one, or goes through a temporary file between
 * two remote ends. run() attaches each operation together with its stage, and operationFinished()
 * uses that stage to commit, start the next operation or emit the result. One operation is current
 * at a time, and failure, kill and destruction all release resources through cleanUp().
 */
#include "filecopyjob.h"
#include "filecopyjob_p.h"

#include "localizedstring.h"
#include "protocolhandler.h"
#include "protocolinfo.h"
#include "protocoloperation.h"
#include "temporaryfiles_p.h"
#include "transferutil_p.h"

#include <QtCore/QDir>
#include <QtCore/QMetaMethod>
#include <QtCore/QMimeDatabase>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Fetch {

using Detail::displayUrl;
using Detail::LocalError;

QString FileCopyJobPrivate::cancelledText() const
{
    return LocalizedString("lintra6", "The transfer of %1 was cancelled.").subs(displayUrl(src)).toString();
}

// Releases everything before the result is emitted, so receivers find no transfer still running.
// Callers return right after it.
void FileCopyJobPrivate::fail(int error, const QString &text)
{
    Q_Q(FileCopyJob);
    cleanUp();
    q->setError(error);
    q->setErrorText(text);
    q->emitResult();
}

// The operation is stopped first because it may still be using partial, staging or source as its
// device. Clearing the pointer makes operationFinished() ignore a finish that arrives later.
void FileCopyJobPrivate::cleanUp()
{
    if (operation) {
        operation->abort();
        operation->deleteLater();
        operation = nullptr;
    }
    partial.discard();
    dropStaging();
    if (source.isOpen())
        source.close();
}

void FileCopyJobPrivate::dropStaging()
{
    if (!staging)
        return;
    // Released before the reset, while the object can still give its file name.
    TemporaryFiles::release(staging->fileName());
    staging.reset();
}

// Emits at most once per job, whichever of the local lookup and the operation reports a type
// first. An empty type does not use up that one chance.
void FileCopyJobPrivate::emitMimeType(const QString &mimeType)
{
    Q_Q(FileCopyJob);
    if (mimeTypeEmitted || mimeType.isEmpty())
        return;
    mimeTypeEmitted = true;
    Q_EMIT q->mimeTypeFound(q, mimeType);
}

void FileCopyJobPrivate::emitLocalMimeType()
{
    Q_Q(FileCopyJob);
    // Asking the database costs a stat, an open and a read of the file.
    if (!q->isSignalConnected(QMetaMethod::fromSignal(&FileCopyJob::mimeTypeFound)))
        return;
    if (source.isOpen()) {
        // The file being sent: its name, else its first bytes.
        emitMimeType(QMimeDatabase().mimeTypeForFileNameAndData(src.toLocalFile(), &source).name());
        return;
    }
    const QFileInfo info(src.toLocalFile());
    if (info.isFile())
        emitMimeType(QMimeDatabase().mimeTypeForFile(info).name());
}

// Makes op the current operation; a null op fails the job. The job becomes its parent, and its
// signals drive the job from here on.
void FileCopyJobPrivate::run(ProtocolOperation *op, Stage newStage)
{
    Q_Q(FileCopyJob);
    if (!op) {
        // A handler of the application's that declined the call.
        const QUrl &url = newStage == Upload || newStage == StagedUpload ? dest : src;
        fail(ErrorUnsupportedAction, Detail::unsupportedProtocolText(url));
        return;
    }
    operation = op;
    stage = newStage;
    op->setParent(q);
    QObject::connect(op, &ProtocolOperation::progress, q, [q](qint64 processed, qint64 total) {
        // A negative total means the size is not known; the total set earlier is then kept.
        if (total >= 0)
            q->setTotalBytes(total);
        q->setProcessedBytes(processed);
    });
    // Only stages that read a remote source take the type from the operation. Local sources are
    // handled by emitLocalMimeType(), and an upload's own reply says nothing about the source.
    if (stage == Download || stage == StagedDownload || (stage == Direct && !src.isLocalFile())) {
        QObject::connect(op, &ProtocolOperation::mimeTypeFound, q, [this](const QString &type) { emitMimeType(type); });
        // The operation may know its type already, before the signal was connected.
        if (!op->mimeType().isEmpty())
            emitMimeType(op->mimeType());
    }
    QObject::connect(op, &ProtocolOperation::finished, q, [this](ProtocolOperation *finished) {
        operationFinished(finished);
    });
}

// Moves the job to its next step. Cases that return have started another operation or failed;
// those that break are done and reach emitResult().
void FileCopyJobPrivate::operationFinished(ProtocolOperation *op)
{
    Q_Q(FileCopyJob);
    // An operation that cleanUp() has dropped must not advance the job.
    if (op != operation)
        return;
    operation = nullptr;
    op->deleteLater();

    if (op->error()) {
        int code = op->error();
        QString text = op->errorText();
        // A failed write into our own file is told about our file.
        if (stage == Download && partial.file()->error() != QFileDevice::NoError) {
            const LocalError e = Detail::writeError(dest, *partial.file());
            code = e.code;
            text = e.text;
        } else if (stage == StagedDownload && staging && staging->error() != QFileDevice::NoError) {
            const LocalError e = Detail::writeError(QUrl::fromLocalFile(staging->fileName()), *staging);
            code = e.code;
            text = e.text;
        }
        fail(code, text);
        return;
    }

    // StagedDownload is left out because its values describe the source, while the upload that
    // follows supplies the destination's. RemoveSource is left out so that it does not overwrite
    // what the copy reported.
    if (stage == Download || stage == Upload || stage == StagedUpload) {
        etag = op->etag();
        lastModified = op->lastModified();
    }

    switch (stage) {
    case Direct:
    case RemoveSource:
        break;
    case Download:
        // The Overwrite flag counts here as well as in startDownload(), since the destination may
        // have appeared during the transfer.
        if (const int e = partial.commit(q->flags() & Overwrite)) {
            const LocalError error = Detail::writeError(dest, e);
            fail(error.code, error.text);
            return;
        }
        if (move) {
            removeSource();
            return;
        }
        break;
    case Upload:
        source.close();
        // The source of an upload is a local file, so it is unlinked directly without another
        // operation. ENOENT counts as success: the file is gone, as a move wants.
        if (move && ::unlink(Detail::nativePath(src).constData()) != 0 && errno != ENOENT) {
            const int e = errno;
            fail(ErrorAccessDenied, LocalizedString("lintra6", "%1 was copied, but cannot be deleted: %2")
                                        .subs(displayUrl(src)).subs(QString::fromLocal8Bit(std::strerror(e))).toString());
            return;
        }
        break;
    case StagedDownload:
        // The download left the position at the end of the file; without the rewind the upload
        // would start there and find nothing to read.
        staging->seek(0);
        run(destHandler->conditionalPut(staging.get(), dest, q->flags(), conditions), StagedUpload);
        return;
    case StagedUpload:
        dropStaging();
        if (move) {
            removeSource();
            return;
        }
        break;
    }
    q->emitResult();
}

// Last step of a move from a remote source. It runs only after the commit or the upload has
// succeeded, so a failed transfer leaves the source in place.
void FileCopyJobPrivate::removeSource()
{
    run(srcHandler->remove(src), RemoveSource);
}

// The destination is checked and the partial file created before the source is requested, so a
// local problem ends the job without a transfer.
void FileCopyJobPrivate::startDownload()
{
    Q_Q(FileCopyJob);
    LocalError error = Detail::checkLocalDestination(dest, q->flags() & Overwrite);
    if (!error.code) {
        if (const int e = partial.create(dest.toLocalFile(), permissions))
            error = Detail::writeError(dest, e);
    }
    if (error.code) {
        fail(error.code, error.text);
        return;
    }
    run(srcHandler->get(src, partial.file()), Download);
}

void FileCopyJobPrivate::startUpload()
{
    Q_Q(FileCopyJob);
    qint64 size = -1;
    if (const int e = Detail::openForReading(src, &source, &size)) {
        const LocalError error = Detail::readError(src, e);
        fail(error.code, error.text);
        return;
    }
    // The size stays at -1 unless openForReading() sets it, and then no type is looked up.
    if (size >= 0)
        emitLocalMimeType();
    q->setTotalBytes(size);
    run(destHandler->conditionalPut(&source, dest, q->flags(), conditions), Upload);
}

// For two remote ends without a direct copy: the whole file is downloaded first and uploaded from
// the start of the temporary file afterwards.
void FileCopyJobPrivate::startStaged()
{
    staging = std::make_unique<QTemporaryFile>(QDir::tempPath() + QLatin1String("/lintra-transfer-XXXXXX"));
    if (!staging->open()) {
        const LocalError error = Detail::writeError(QUrl::fromLocalFile(QDir::tempPath()), *staging);
        fail(error.code, error.text);
        return;
    }
    // Paired with the release in dropStaging(), which both the finished upload and cleanUp()
    // reach.
    TemporaryFiles::track(staging->fileName());
    run(srcHandler->get(src, staging.get()), StagedDownload);
}

FileCopyJob::FileCopyJob(const QUrl &src, const QUrl &dest, int permissions, bool move, JobFlags flags)
    : Job(*new FileCopyJobPrivate, flags)
{
    Q_D(FileCopyJob);
    d->src = src;
    d->dest = dest;
    d->permissions = permissions;
    d->move = move;
}

FileCopyJob::~FileCopyJob()
{
    Q_D(FileCopyJob);
    d->cleanUp();
}

QUrl FileCopyJob::srcUrl() const
{
    return d_func()->src;
}

QUrl FileCopyJob::destUrl() const
{
    return d_func()->dest;
}

int FileCopyJob::permissions() const
{
    return d_func()->permissions;
}

bool FileCopyJob::isMove() const
{
    return d_func()->move;
}

// Must be called before the transfer starts. The conditions go to conditionalPut() only, so they
// take effect for uploads, direct or staged.
void FileCopyJob::setConditions(const RequestConditions &conditions)
{
    d_func()->conditions = conditions;
}

RequestConditions FileCopyJob::conditions() const
{
    return d_func()->conditions;
}

// After a download this is the source's tag, after an upload the destination's. It stays empty
// when the handler copied directly.
QByteArray FileCopyJob::etag() const
{
    return d_func()->etag;
}

QDateTime FileCopyJob::lastModified() const
{
    return d_func()->lastModified;
}

// Validates both URLs, finds their handlers, sets the description and picks the route.
void FileCopyJob::start()
{
    Q_D(FileCopyJob);
    for (const QUrl &url : {d->src, d->dest}) {
        if (!url.isValid() || url.isEmpty() || (url.isLocalFile() && url.toLocalFile().isEmpty())) {
            d->fail(ErrorMalformedUrl, Detail::invalidUrlText(url));
            return;
        }
    }
    d->srcHandler = ProtocolInfo::handler(d->src.scheme());
    d->destHandler = ProtocolInfo::handler(d->dest.scheme());
    if (!d->srcHandler || !d->destHandler) {
        // Names the source when its handler is missing, even if the destination's is missing too.
        d->fail(ErrorUnsupportedProtocol, Detail::unsupportedProtocolText(d->srcHandler ? d->dest : d->src));
        return;
    }

    const bool srcLocal = d->src.isLocalFile();
    const bool destLocal = d->dest.isLocalFile();
    if (destLocal && !srcLocal)
        setDescription(LocalizedString("lintra6", "Downloading %1").subs(displayUrl(d->src)).toString());
    else if (srcLocal && !destLocal)
        setDescription(LocalizedString("lintra6", "Uploading %1").subs(displayUrl(d->dest)).toString());
    else if (d->move)
        setDescription(LocalizedString("lintra6", "Moving %1").subs(displayUrl(d->src)).toString());
    else
        setDescription(LocalizedString("lintra6", "Copying %1").subs(displayUrl(d->src)).toString());

    // A null operation means the handler cannot copy directly, and the job falls through to the
    // general routes.
    if (d->srcHandler == d->destHandler) {
        if (ProtocolOperation *op = d->srcHandler->copy(d->src, d->dest, d->permissions, flags(), d->move)) {
            if (srcLocal)
                d->emitLocalMimeType();
            d->run(op, FileCopyJobPrivate::Direct);
            return;
        }
    }
    // The local destination is tested first, so two local files whose direct copy was declined
    // also take the download route, with the source's handler reading the file.
    if (destLocal)
        d->startDownload();
    else if (srcLocal)
        d->startUpload();
    else
        d->startStaged();
}

// Stops the operation and drops unfinished files without setting an error or emitting a result
// here.
bool FileCopyJob::doKill()
{
    Q_D(FileCopyJob);
    d->cleanUp();
    return true;
}

FileCopyJob *file_copy(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags)
{
    return new FileCopyJob(src, dest, permissions, false, flags);
}

FileCopyJob *file_move(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags)
{
    return new FileCopyJob(src, dest, permissions, true, flags);
}

} // namespace Fetch
