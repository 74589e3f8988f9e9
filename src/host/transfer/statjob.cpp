/*
 * Asks the handler of a URL's scheme for a local equivalent and keeps the result for
 * mostLocalUrl(). start() either ends the job with an error at once or leaves it to an operation,
 * whose finished signal then sets the outcome and emits the result. doKill() aborts an operation
 * that is still pending.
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
    ProtocolOperation *operation = nullptr;
};

StatJob::StatJob(const QUrl &url, JobFlags flags)
    : Job(*new StatJobPrivate, flags)
{
    Q_D(StatJob);
    d->url = url;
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
    d->operation = handler->mostLocalUrl(d->url);
    // A null operation means that the handler offers no mapping; it ends like an operation that
    // yields no local file.
    if (!d->operation) {
        setError(ErrorNoLocalUrl);
        setErrorText(Detail::noLocalUrlText(d->url));
        emitResult();
        return;
    }
    // As a child of the job, the operation cannot outlive it.
    d->operation->setParent(this);
    connect(d->operation, &ProtocolOperation::finished, this, [this](ProtocolOperation *op) {
        Q_D(StatJob);
        // Cleared first, so that doKill() no longer finds an operation that has already finished.
        d->operation = nullptr;
        // The operation is still emitting its signal and is read below, so its deletion waits for
        // the event loop.
        op->deleteLater();
        if (op->error()) {
            setError(op->error());
            setErrorText(op->errorText());
        } else if (op->localUrl().isLocalFile()) {
            d->localUrl = op->localUrl();
        } else {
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
        d->operation->abort();
        d->operation->deleteLater();
        d->operation = nullptr;
    }
    return true;
}

StatJob *mostLocalUrl(const QUrl &url, JobFlags flags)
{
    return new StatJob(url, flags);
}

} // namespace Fetch
