/*
 * Runs one WebDAV request as an asynchronous job. The functions at the end fill in method,
 * address, headers and body; start() checks the address, builds the request and hands it to the
 * transport. The exchange it gets back reports body chunks and then the end, where the job takes
 * over status and headers, sets an error if the answer is a failure, and emits its result. The
 * exchange pointer is set only while a request is under way; doKill() and the destructor use it to
 * stop one.
 */
#include "davjob.h"

#include "davutil_p.h"
#include "job_p.h"
#include "localizedstring.h"
#include "transferutil_p.h"
#include "webtransport_p.h"

namespace Fetch {

class DavJobPrivate : public JobPrivate
{
public:
    QString failureText(int status) const;

    DavJob::Kind kind = DavJob::Other;
    QByteArray method;
    QUrl url;
    QUrl dest;
    Detail::WebHeaders headers;
    QByteArray body;
    QByteArray answer;
    int status = 0;
    Detail::WebHeaders answerHeaders;
    Detail::WebExchange *exchange = nullptr;
};

// The kind is looked at first because one status means different things: 405 to a MKCOL says that
// the name is taken, while for other kinds it ends in their general text with the server's status
// line.
QString DavJobPrivate::failureText(int code) const
{
    const QString shown = Detail::displayUrl(url);
    const QString answered = Detail::statusLine(code);
    switch (kind) {
    case DavJob::Mkcol:
        if (code == 405)
            return Detail::alreadyExistsText(url);
        if (code == 409)
            return LocalizedString("lintra6", "The folder %1 cannot be made: the folder it would be in does not exist.")
                .subs(shown).toString();
        return LocalizedString("lintra6", "Could not create the folder %1: the server answered %2.")
            .subs(shown).subs(answered).toString();
    case DavJob::Move:
        if (code == 412)
            return Detail::alreadyExistsText(dest);
        if (code == 423)
            return LocalizedString("lintra6", "Could not rename %1: it is locked on the server.").subs(shown).toString();
        return LocalizedString("lintra6", "Could not rename %1 to %2: the server answered %3.")
            .subs(shown).subs(Detail::displayUrl(dest)).subs(answered).toString();
    case DavJob::Delete:
        if (code == 207)
            return LocalizedString("lintra6", "Some of what is in %1 could not be deleted; the rest was.")
                .subs(shown).toString();
        if (code == 423)
            return LocalizedString("lintra6", "Could not delete %1: it is locked on the server.").subs(shown).toString();
        return LocalizedString("lintra6", "Could not delete %1: the server answered %2.")
            .subs(shown).subs(answered).toString();
    case DavJob::Other:
        break;
    }
    return LocalizedString("lintra6", "The server answered %1 to %2 on %3.")
        .subs(answered).subs(QString::fromLatin1(method)).subs(shown).toString();
}

DavJob::DavJob(Kind kind, const QByteArray &method, const QUrl &url, JobFlags flags)
    : Job(*new DavJobPrivate, flags)
{
    Q_D(DavJob);
    d->kind = kind;
    d->method = method;
    d->url = url;
}

DavJob::~DavJob()
{
    Q_D(DavJob);
    if (d->exchange) {
        d->exchange->abort();
        delete d->exchange;
    }
}

QUrl DavJob::url() const
{
    return d_func()->url;
}

int DavJob::status() const
{
    return d_func()->status;
}

// Header names are compared without regard to case. The headers are stored when the exchange
// finishes, so before that the result is empty.
QByteArray DavJob::responseHeader(QByteArrayView name) const
{
    for (const auto &h : d_func()->answerHeaders) {
        if (QByteArrayView(h.first).compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QByteArray DavJob::responseBody() const
{
    return d_func()->answer;
}

void DavJob::start()
{
    Q_D(DavJob);
    // Code 0 means the address can be used. A refused job emits its result from within start() and
    // never gets an exchange.
    if (const Detail::LocalError refusal = Detail::davUrlRefusal(d->url); refusal.code) {
        setError(refusal.code);
        setErrorText(refusal.text);
        emitResult();
        return;
    }
    Detail::WebRequest request;
    request.method = d->method;
    request.url = Detail::wireUrl(d->url);
    request.headers = d->headers;
    request.body = d->body;
    request.window = JobPrivate::get(this)->window;
    if (d->kind == Move) {
        const QUrl from = Detail::wireUrl(d->url);
        const QUrl to = Detail::wireUrl(d->dest);
        if (to.scheme() != from.scheme() || to.host() != from.host() || to.port() != from.port()) {
            setError(ErrorUnsupportedAction);
            setErrorText(LocalizedString("lintra6", "%1 can only be renamed on its own server.")
                             .subs(Detail::displayUrl(d->url)).toString());
            emitResult();
            return;
        }
        // User name and password are taken out so that they do not travel in the Destination
        // header.
        request.headers.append(qMakePair(QByteArray("Destination"), to.adjusted(QUrl::RemoveUserInfo).toEncoded()));
        // Sent in both cases, because a server takes a missing Overwrite header as T. With F it
        // answers 412 when the destination exists.
        request.headers.append(qMakePair(QByteArray("Overwrite"), QByteArray(flags() & Overwrite ? "T" : "F")));
    }
    d->exchange = Detail::WebTransport::instance()->send(request, this);
    connect(d->exchange, &Detail::WebExchange::dataReceived, this,
            [this](Detail::WebExchange *, const QByteArray &chunk) {
                Q_D(DavJob);
                constexpr qsizetype keep = 1 << 20;
                // Keeps 1,048,576 bytes at most: with 1,048,000 stored, a chunk of 1,000 adds only
                // 576. Later chunks are dropped while the exchange runs on to its end.
                if (d->answer.size() < keep)
                    d->answer += chunk.left(keep - d->answer.size());
            });
    connect(d->exchange, &Detail::WebExchange::finished, this, [this](Detail::WebExchange *exchange) {
        Q_D(DavJob);
        // Cleared before emitResult(), since whoever receives the result may delete the job, and
        // the destructor would then abort and delete a finished exchange. deleteLater() is needed
        // because this runs inside the exchange's own signal.
        d->exchange = nullptr;
        exchange->deleteLater();
        d->status = exchange->status();
        d->answerHeaders = exchange->headers();
        if (exchange->error()) {
            setError(exchange->error());
            setErrorText(exchange->errorText());
        } else if (d->status < 200 || d->status >= 300 || (d->kind == Delete && d->status == 207)) {
            // These two statuses mean a taken name and get ErrorAlreadyExists in place of the
            // broader code from statusError(). A 207 gets here only for a delete, where it reports
            // items that could not be removed although it lies in the 2xx range.
            const bool exists = (d->kind == Mkcol && d->status == 405) || (d->kind == Move && d->status == 412);
            setError(exists ? ErrorAlreadyExists : d->status == 207 ? ErrorCouldNotWrite : Detail::statusError(d->status));
            setErrorText(d->failureText(d->status));
        }
        emitResult();
    });
}

bool DavJob::doKill()
{
    Q_D(DavJob);
    if (d->exchange) {
        d->exchange->abort();
        d->exchange->deleteLater();
        // Keeps the destructor from aborting and deleting the same exchange again.
        d->exchange = nullptr;
    }
    return true;
}

DavJob *mkdir(const QUrl &url, JobFlags flags)
{
    return new DavJob(DavJob::Mkcol, "MKCOL", url, flags);
}

DavJob *rename(const QUrl &src, const QUrl &dest, JobFlags flags)
{
    auto *job = new DavJob(DavJob::Move, "MOVE", src, flags);
    // Has to be set before start() runs, which builds the Destination header from it.
    job->d_func()->dest = dest;
    return job;
}

DavJob *del(const QUrl &url, JobFlags flags)
{
    return new DavJob(DavJob::Delete, "DELETE", url, flags);
}

// Failures get the general text and the code from statusError(), so a 404 ends as
// ErrorDoesNotExist and a 500 as ErrorHttpStatus.
DavJob *davRequest(const QByteArray &method, const QUrl &url, const QList<QPair<QByteArray, QByteArray>> &headers,
                   const QByteArray &body, JobFlags flags)
{
    auto *job = new DavJob(DavJob::Other, method, url, flags);
    job->d_func()->headers = headers;
    job->d_func()->body = body;
    return job;
}

} // namespace Fetch
