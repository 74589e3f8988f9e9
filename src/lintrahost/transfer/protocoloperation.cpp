/*
 * Holds the state of one operation and turns a handler's reports into signals. Progress, MIME type
 * and the end are ignored once the operation has finished or been aborted. The other results are
 * stored without a signal, so a handler has to set them before finished() is delivered, which is
 * when the job reads them.
 */
#include "protocoloperation.h"

#include "job.h"

namespace Fetch {

class ProtocolOperationPrivate
{
public:
    int error = 0;
    QString errorText;
    qint64 processed = 0;
    qint64 total = -1;
    QString mimeType;
    bool exists = false;
    qint64 size = -1;
    QUrl localUrl;
    QByteArray etag;
    QDateTime lastModified;
    bool finished = false;
    bool aborted = false;
};

ProtocolOperation::ProtocolOperation(QObject *parent)
    : QObject(parent)
    , d(new ProtocolOperationPrivate)
{
}

ProtocolOperation::~ProtocolOperation() = default;

QByteArray ProtocolOperation::etag() const
{
    return d->etag;
}

QDateTime ProtocolOperation::lastModified() const
{
    return d->lastModified;
}

void ProtocolOperation::setValidators(const QByteArray &etag, const QDateTime &lastModified)
{
    d->etag = etag;
    d->lastModified = lastModified;
}

bool ProtocolOperation::isFinished() const
{
    return d->finished;
}

bool ProtocolOperation::isAborted() const
{
    return d->aborted;
}

int ProtocolOperation::error() const
{
    return d->error;
}

QString ProtocolOperation::errorText() const
{
    return d->errorText;
}

qint64 ProtocolOperation::processedBytes() const
{
    return d->processed;
}

qint64 ProtocolOperation::totalBytes() const
{
    return d->total;
}

QString ProtocolOperation::mimeType() const
{
    return d->mimeType;
}

bool ProtocolOperation::exists() const
{
    return d->exists;
}

qint64 ProtocolOperation::size() const
{
    return d->size;
}

QUrl ProtocolOperation::localUrl() const
{
    return d->localUrl;
}

void ProtocolOperation::abort()
{
    // Only raises the flag; the methods that emit signals test it, including the queued part of
    // finish().
    d->aborted = true;
}

void ProtocolOperation::setProgress(qint64 processed, qint64 total)
{
    if (d->aborted || d->finished)
        return;
    d->processed = processed;
    d->total = total;
    Q_EMIT progress(processed, total);
}

void ProtocolOperation::setMimeType(const QString &mimeType)
{
    // An empty or repeated type is dropped, so a handler may report the same type several times
    // and mimeTypeFound() is still emitted once.
    if (d->aborted || d->finished || mimeType.isEmpty() || mimeType == d->mimeType)
        return;
    d->mimeType = mimeType;
    Q_EMIT mimeTypeFound(mimeType);
}

void ProtocolOperation::setStatResult(bool exists, qint64 size)
{
    d->exists = exists;
    d->size = size;
}

void ProtocolOperation::setLocalUrl(const QUrl &url)
{
    d->localUrl = url;
}

void ProtocolOperation::finish()
{
    if (d->aborted || d->finished)
        return;
    // Set at once, not on delivery, so that a second finish() or a late fail() cannot queue
    // another signal.
    d->finished = true;
    // With this as the context object, Qt discards the queued call if the operation is deleted
    // first.
    QMetaObject::invokeMethod(this, [this] {
        // abort() may have come between queueing and delivery.
        if (!d->aborted)
            Q_EMIT finished(this);
    }, Qt::QueuedConnection);
}

void ProtocolOperation::fail(int error, const QString &text)
{
    if (d->aborted || d->finished)
        return;
    // Zero means success to whoever reads error(), so a failure reported with code 0 becomes
    // ErrorInternal.
    d->error = error ? error : ErrorInternal;
    d->errorText = text;
    finish();
}

} // namespace Fetch
