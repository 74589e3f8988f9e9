/*
 * Sends one PROPFIND and turns the answer into file items while it is still arriving. Each chunk
 * passes from the web exchange through the parser to handOut(), which keeps the requested
 * resource's own entry and emits the rest. The job ends in one of two ways: the exchange finishes,
 * or a bad status or unreadable data makes it refuse early. The refused flag keeps the two apart
 * so that the result is emitted once, and a set exchange pointer means that a request is still
 * open.
 */
#include "listjob.h"

#include "davutil_p.h"
#include "job_p.h"
#include "localizedstring.h"
#include "multistatusparser_p.h"
#include "transferutil_p.h"
#include "webtransport_p.h"

namespace Fetch {

namespace {

// Names the wanted properties one by one, so the server need not send others. The parser
// understands exactly these; a new one must be added there as well.
const QByteArray propfindBody = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                "<D:propfind xmlns:D=\"DAV:\"><D:prop>"
                                "<D:resourcetype/><D:getcontentlength/><D:getlastmodified/>"
                                "<D:getcontenttype/><D:getetag/><D:displayname/><D:lockdiscovery/>"
                                "</D:prop></D:propfind>\n";

} // namespace

class ListJobPrivate : public JobPrivate
{
public:
    QString failureText(int status) const;
    QString refusalText() const;
    // Keeps the folder's own entry and hands the others out.
    void handOut(QList<Detail::DavEntry> &found);

    QUrl url;
    int depth = 1;
    FileItem folder;
    qint64 count = 0;
    std::unique_ptr<Detail::MultiStatusParser> parser;
    // Set while the request is open. Whoever ends the exchange clears the pointer, so the other
    // ways out do not end it again.
    Detail::WebExchange *exchange = nullptr;
    // Set once the job has ended early; data and the finish signal that still come are then
    // ignored.
    bool refused = false;
};

QString ListJobPrivate::refusalText() const
{
    return LocalizedString("lintra6", "Could not list the folder %1: %2")
        .subs(Detail::displayUrl(url)).subs(parser->errorString()).toString();
}

// A chunk can hold no complete entry, or only the folder's own; no signal is sent then. The count
// is raised before the signal, so a slot that asks entryCount() gets a number that includes these
// items.
void ListJobPrivate::handOut(QList<Detail::DavEntry> &found)
{
    auto *q = static_cast<ListJob *>(q_ptr);
    FileItemList items;
    items.reserve(found.size());
    for (Detail::DavEntry &e : found) {
        if (e.isSelf)
            folder = e.item;
        else
            items.append(std::move(e.item));
    }
    if (items.isEmpty())
        return;
    count += items.size();
    Q_EMIT q->entries(q, items);
}

// Chooses the words by status: 200 or 405 says that the server does not list folders, 404 that the
// folder is missing, 403 that access was refused, and 500 falls through to the general text.
QString ListJobPrivate::failureText(int status) const
{
    const QString shown = Detail::displayUrl(url);
    // A 2xx other than 207 is a server that took PROPFIND for GET.
    if (status == 405 || status == 501 || (status >= 200 && status < 300))
        return LocalizedString("lintra6", "The server of %1 does not list folders (it answered %2 to a listing "
                                          "request).")
            .subs(shown).subs(Detail::statusLine(status)).toString();
    if (status == 404 || status == 410)
        return LocalizedString("lintra6", "The folder %1 does not exist on the server.").subs(shown).toString();
    if (status == 401 || status == 403)
        return LocalizedString("lintra6", "The server refused to list the folder %1 (%2).")
            .subs(shown).subs(Detail::statusLine(status)).toString();
    return LocalizedString("lintra6", "Could not list the folder %1: the server answered %2.")
        .subs(shown).subs(Detail::statusLine(status)).toString();
}

ListJob::ListJob(const QUrl &url, int depth, JobFlags flags)
    : Job(*new ListJobPrivate, flags)
{
    Q_D(ListJob);
    d->url = url;
    d->depth = depth;
    d->description = LocalizedString("lintra6", "Listing %1").subs(Detail::displayUrl(url)).toString();
}

ListJob::~ListJob()
{
    Q_D(ListJob);
    if (d->exchange) {
        d->exchange->abort();
        delete d->exchange;
    }
}

QUrl ListJob::url() const
{
    return d_func()->url;
}

FileItem ListJob::folderItem() const
{
    return d_func()->folder;
}

qint64 ListJob::entryCount() const
{
    return d_func()->count;
}

void ListJob::start()
{
    Q_D(ListJob);
    // An address that cannot be used ends the job here, before a parser or an exchange exists.
    if (const Detail::LocalError refusal = Detail::davUrlRefusal(d->url); refusal.code) {
        setError(refusal.code);
        setErrorText(refusal.text);
        emitResult();
        return;
    }
    // A folder's address ends in a slash; the entries resolve against it.
    QUrl folderUrl = d->url;
    // Without the slash, "b.txt" in the listing of "/dav/a" would resolve to "/dav/b.txt". With
    // depth 0 the address may be a file, so it stays as given. The path is handled in encoded form
    // to keep its escapes intact.
    if (d->depth > 0 && !folderUrl.path().endsWith(QLatin1Char('/')))
        folderUrl.setPath(folderUrl.path(QUrl::FullyEncoded) + QLatin1Char('/'), QUrl::TolerantMode);
    d->parser = std::make_unique<Detail::MultiStatusParser>(folderUrl);

    Detail::WebRequest request;
    request.method = "PROPFIND";
    // The request goes to the wire form of the address, while the parser was given the caller's
    // form, so entries keep the scheme the caller used.
    request.url = Detail::wireUrl(folderUrl);
    request.headers = {{"Depth", d->depth > 0 ? "1" : "0"}, {"Content-Type", "application/xml; charset=utf-8"}};
    request.body = propfindBody;
    request.window = JobPrivate::get(this)->window;
    d->exchange = Detail::WebTransport::instance()->send(request, this);

    // Ends the job early. The flag is set before abort(), so that signals arriving from then on
    // find the job refused. The exchange is deleted later because this runs inside one of its own
    // signals.
    const auto refuse = [this](int error, const QString &text) {
        Q_D(ListJob);
        d->refused = true;
        if (d->exchange) {
            d->exchange->abort();
            d->exchange->deleteLater();
            d->exchange = nullptr;
        }
        setError(error);
        setErrorText(text);
        emitResult();
    };
    connect(d->exchange, &Detail::WebExchange::headReceived, this, [this, refuse](Detail::WebExchange *exchange) {
        Q_D(ListJob);
        const int status = exchange->status();
        // The status is judged as soon as the head is in, so the body of an error page is not read
        // as a listing.
        if (status != 207) {
            const bool unsupported = status == 405 || status == 501 || (status >= 200 && status < 300);
            refuse(unsupported ? ErrorUnsupportedAction : Detail::statusError(status), d->failureText(status));
        }
    });
    connect(d->exchange, &Detail::WebExchange::dataReceived, this,
            [this, refuse](Detail::WebExchange *, const QByteArray &chunk) {
                Q_D(ListJob);
                if (d->refused)
                    return;
                QList<Detail::DavEntry> found;
                const bool ok = d->parser->feed(chunk, &found);
                setProcessedBytes(processedBytes() + chunk.size());
                // Entries completed before a fault in the same chunk are still handed out, ahead
                // of the failing result.
                d->handOut(found);
                if (!ok)
                    refuse(ErrorHttpStatus, d->refusalText());
            });
    connect(d->exchange, &Detail::WebExchange::finished, this, [this](Detail::WebExchange *exchange) {
        Q_D(ListJob);
        // Cleared first, so that neither doKill() nor the destructor touches an exchange that is
        // already on its way out.
        d->exchange = nullptr;
        exchange->deleteLater();
        if (d->refused)
            return;
        // A transport error takes precedence over the status, and only a 207 answer without one is
        // checked for completeness.
        if (exchange->error()) {
            setError(exchange->error());
            setErrorText(exchange->errorText());
        } else if (exchange->status() != 207) {
            setError(Detail::statusError(exchange->status()));
            setErrorText(d->failureText(exchange->status()));
        } else {
            QList<Detail::DavEntry> found;
            const bool ok = d->parser->finish(&found);
            d->handOut(found);
            if (!ok) {
                setError(ErrorHttpStatus);
                setErrorText(d->refusalText());
            }
        }
        emitResult();
    });
}

// Drops the request without emitting a result here. Deletion is deferred, since the kill may come
// from a slot called by the exchange.
bool ListJob::doKill()
{
    Q_D(ListJob);
    if (d->exchange) {
        d->exchange->abort();
        d->exchange->deleteLater();
        d->exchange = nullptr;
    }
    return true;
}

ListJob *listFolder(const QUrl &url, JobFlags flags)
{
    return new ListJob(url, 1, flags);
}

ListJob *davStat(const QUrl &url, JobFlags flags)
{
    return new ListJob(url, 0, flags);
}

} // namespace Fetch
