/*
 * Runs one of two lookups through the handler of the URL's scheme, chosen by the details flag: a
 * full stat, or a search for the local equivalent. start() checks the URL, finds the handler and
 * takes over the operation it returns. When that operation finishes, its results are copied into
 * the job before emitResult(), and the operation is dropped. Until then the result fields keep
 * their defaults.
 */
#include "statjob.h"

#include "job_p.h"
#include "protocolhandler.h"
#include "protocolinfo.h"
#include "protocoloperation.h"
#include "transferutil_p.h"

namespace Fetch {

class StatJobPrivate : public JobPrivate
{
public:
    QUrl url;
    QUrl localUrl;
    bool details = false;
    bool exists = false;
    qint64 size = -1;
    QByteArray etag;
    QDateTime lastModified;
    ProtocolOperation *operation = nullptr;
};

StatJob::StatJob(const QUrl &url, bool details, JobFlags flags)
    : Job(*new StatJobPrivate, flags)
{
    Q_D(StatJob);
    d->url = url;
    d->details = details;
}

StatJob::~StatJob() = default;

QUrl StatJob::url() const
{
    return d_func()->url;
}

QUrl StatJob::mostLocalUrl() const
{
    const Q_D(StatJob);
    return d->localUrl.isEmpty() ? d->url : d->localUrl;
}

bool StatJob::exists() const
{
    return d_func()->exists;
}

qint64 StatJob::size() const
{
    return d_func()->size;
}

QByteArray StatJob::etag() const
{
    return d_func()->etag;
}

QDateTime StatJob::lastModified() const
{
    return d_func()->lastModified;
}

void StatJob::start()
{
    Q_D(StatJob);
    if (!d->url.isValid() || d->url.isEmpty()) {
        setError(ErrorMalformedUrl);
        setErrorText(Detail::invalidUrlText(d->url));
        emitResult();
        return;
    }
    const std::shared_ptr<ProtocolHandler> handler = ProtocolInfo::handler(d->url.scheme());
    if (!handler) {
        setError(ErrorUnsupportedProtocol);
        setErrorText(Detail::unsupportedProtocolText(d->url));
        emitResult();
        return;
    }
    d->operation = d->details ? handler->stat(d->url) : handler->mostLocalUrl(d->url);
    // A handler may return null instead of an operation. The job still has to end with a result,
    // and the error code depends on which question was asked.
    if (!d->operation && d->details) {
        setError(ErrorUnsupportedAction);
        setErrorText(Detail::unsupportedProtocolText(d->url));
        emitResult();
        return;
    }
    if (!d->operation) {
        setError(ErrorNoLocalUrl);
        setErrorText(Detail::noLocalUrlText(d->url));
        emitResult();
        return;
    }
    // As a child, the operation is destroyed with the job if it is still there. Connecting only
    // after the handler call misses nothing, because finished() is always queued, even for an
    // operation that failed at once.
    d->operation->setParent(this);
    connect(d->operation, &ProtocolOperation::finished, this, [this](ProtocolOperation *op) {
        Q_D(StatJob);
        // Cleared first, so that a later doKill() does not abort an operation that has already
        // ended. The operation is the sender of the signal being handled, hence deleteLater() and
        // not delete.
        d->operation = nullptr;
        op->deleteLater();
        if (op->error()) {
            setError(op->error());
            setErrorText(op->errorText());
        } else if (d->details) {
            d->exists = op->exists();
            d->size = op->size();
            d->etag = op->etag();
            d->lastModified = op->lastModified();
        } else if (op->localUrl().isLocalFile()) {
            d->localUrl = op->localUrl();
        } else {
            // The handler reported success but its URL is not a file URL, for example an empty
            // one. Treating that as an error keeps the rule that a successful lookup yields a
            // local file.
            setError(ErrorNoLocalUrl);
            setErrorText(Detail::noLocalUrlText(d->url));
        }
        emitResult();
    });
}

bool StatJob::doKill()
{
    Q_D(StatJob);
    if (d->operation) {
        // Aborting before the deferred deletion silences a finished() that is already queued. The
        // pointer is null before start() and after the end, and then there is nothing to stop.
        d->operation->abort();
        d->operation->deleteLater();
        d->operation = nullptr;
    }
    return true;
}

StatJob *mostLocalUrl(const QUrl &url, JobFlags flags)
{
    return new StatJob(url, false, flags);
}

StatJob *stat(const QUrl &url, JobFlags flags)
{
    return new StatJob(url, true, flags);
}

} // namespace Fetch
