/*
 * Runs one HTTP exchange through a libcurl easy handle and turns libcurl's callbacks into the
 * state the getters report. start() copies the stored settings into the handle, resets what
 * belongs to one try and gives the handle to the thread's CurlStack; then header() parses heads,
 * write() takes body bytes and onRead() supplies the request's body. The callbacks emit no
 * signals: they leave flags and counters which deliver() and done() turn into signals outside
 * libcurl. A callback that stops the transfer records why in limit before it returns the value
 * libcurl takes as a failure. Bytes for a device pass through store() and flushChunk(), and
 * finishWriting() or stopWriting() ends that path.
 */
#include "httprequest_p.h"

#include "curlstack_p.h"
#include "httphead_p.h"
#include "transferutil_p.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileDevice>
#include <QtCore/QIODevice>
#include <QtCore/QMutex>
#include <QtCore/QSet>

#include <cstring>

namespace Fetch::Detail {

namespace {
// What libcurl reads from a socket at once, for bodies that go to a device.
// TLS hands over a record (16 KiB) per read however large the buffer is, and
// HTTP/2 keeps a buffer of that size per stream: less there.
constexpr long receiveBufferSize = 1024 * 1024;
constexpr long tlsReceiveBufferSize = 256 * 1024;
// Asked for only when the body is larger than this; a smaller body leaves the handle's upload
// buffer as it is.
constexpr long sendBufferSize = 1024 * 1024;
// Pieces of a body gathered before a write (TLS hands over 16 KiB records).
constexpr qsizetype chunkSize = 256 * 1024;
// A piece this large is written as it came when no writer thread runs.
constexpr qsizetype directWriteSize = 64 * 1024;
// A body this far along goes to a file by the writer thread.
constexpr qint64 writerThreshold = 4 * 1024 * 1024;
// How long gathered data may wait before it is written.
constexpr qint64 maxHoldMsecs = 50;

// Every request alive, whatever thread it is on: one that a program
// abandoned at its exit (with the job it belongs to) stays known here after
// the stacks are gone, as a kept pointer rather than a leak.
struct Live {
    // Requests are made and destroyed on different threads, so each change of the set is made
    // under this lock.
    QMutex mutex;
    QSet<const void *> requests;
};
Live &live()
{
    // Never deleted, so a request destroyed late in the program's exit can still lock the mutex
    // and take itself out of the set.
    static Live *instance = new Live;
    return *instance;
}

// Looks at the whole array, past any NUL: CR or LF would begin another header line, and a NUL
// would cut the line short once it goes to libcurl as a C string.
bool hasLineBreakOrNul(const QByteArray &text)
{
    for (const char c : text) {
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    }
    return false;
}
} // namespace

// libcurl holds a plain pointer to this struct as its callback data, so it must stay where it is
// while the handle lives. Settings survive from try to try; what describes an answer is reset by
// start(), except activity, which runs on.
struct HttpRequest::Private {
    HttpRequest *q = nullptr;
    QByteArray method;
    QUrl url;
    // Complete lines, "Name: value" or "Name:", in the order they were set. The same name may
    // occur more than once.
    QList<QByteArray> headerLines;
    // libcurl keeps the pointer and makes no copy, so the list has to live until the handle has
    // another one or is gone.
    curl_slist *headerList = nullptr;

    QIODevice *bodyDevice = nullptr;
    QByteArray bodyData;
    bool hasBody = false;
    qint64 bodySize = 0;
    // Where byte 0 of the body lies in bodyDevice. libcurl's offsets count from there, not from
    // the start of the device.
    qint64 bodyStart = 0;
    // Bytes of the body handed to libcurl in this try; it goes back when libcurl rewinds the body.
    qint64 bodyPos = 0;

    QIODevice *sink = nullptr;
    qint64 resumeFrom = 0;
    bool inMemory = false;
    qint64 memoryLimit = 0;

    QByteArray user, password, proxyUser, proxyPassword;
    unsigned long schemes = 0;
    unsigned long proxySchemes = 0;

    CURL *handle = nullptr;
    // Guarded, since the stack may be gone before a request that outlives it; abort() then has
    // nothing to take the handle from.
    QPointer<CurlStack> stack;
    bool running = false;
    // The callbacks look at this first: after an abort() from within libcurl the handle is removed
    // later, and until then libcurl may still call them.
    bool aborted = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // The head being read, and the final one.
    int headStatus = 0;
    QByteArray headReason;
    QList<QPair<QByteArray, QByteArray>> headHeaders;
    // True from a status line to the empty line that ends its head. Header lines that come while
    // it is false are counted as trailers.
    bool inHead = false;
    qint64 headBytes = 0;
    bool haveFinal = false;
    int status = 0;
    QByteArray reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    int interim = 0;
    qint64 trailerBytes = 0;
    int proxyStatus = 0;
    QList<QByteArray> proxyChallenges;

    QByteArray body;
    qint64 received = 0;
    qint64 expected = -1;
    // Goes up by one for each callback that is not refused, whatever its size, and is not reset by
    // start(). Only a change of the value means something, not the value.
    quint64 activity = 0;

    int code = 0;
    Limit limit = NoLimit;
    long verifyResult = 0;

    bool headPending = false;
    bool progressPending = false;
    // Both start at -1, which no real count equals, so the first deliver() of a try reports
    // progress even at 0 bytes.
    qint64 reportedReceived = -1;
    qint64 reportedSent = -1;

    // Writing into a device: gathered in chunk, past writerThreshold handed
    // to the writer thread in buffers that come back to pool.
    QueuedWriter *writer = nullptr;
    // Shares its memory with the pool in freeBuffer(). Empty means that store() has to fetch a
    // buffer before it can gather.
    QByteArray chunk;
    qsizetype filled = 0;
    bool tls = false;
    QElapsedTimer lastWrite;

    // Runs after the body of ~HttpRequest(), when the handle is gone and no callback can reach the
    // writer any more.
    ~Private() { delete writer; }

    // Judges the head read last, not the published status, so that body bytes are judged by the
    // head they follow.
    bool accepting() const { return headStatus >= 200 && headStatus < 300; }

    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onWrite(char *data, size_t size, size_t count, void *self);
    static size_t onRead(char *data, size_t size, size_t count, void *self);
    static int onSeek(void *self, curl_off_t offset, int origin);

    size_t header(const char *data, size_t length);
    size_t write(const char *data, size_t length);
    bool store(const char *data, qsizetype length);
    bool flushChunk();
    QByteArray freeBuffer();
    bool finishWriting();
    void stopWriting();
};

HttpRequest::HttpRequest(const QByteArray &method, const QUrl &url, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->q = this;
    {
        QMutexLocker locker(&live().mutex);
        live().requests.insert(this);
    }
    d->method = method;
    // libcurl would take a user name and password out of the URL; without them there,
    // setCredentials() is the one source for the server.
    d->url = url.adjusted(QUrl::RemoveUserInfo);
}

HttpRequest::~HttpRequest()
{
    {
        QMutexLocker locker(&live().mutex);
        live().requests.remove(this);
    }
    // First the stack gives up a running handle, then the handle is freed, and last the header
    // list that the handle points to.
    abort();
    if (d->handle)
        curl_easy_cleanup(d->handle);
    curl_slist_free_all(d->headerList);
}

QByteArray HttpRequest::method() const
{
    return d->method;
}

QUrl HttpRequest::url() const
{
    return d->url;
}

void HttpRequest::setUrl(const QUrl &url)
{
    d->url = url.adjusted(QUrl::RemoveUserInfo);
}

// Appends and does not replace: two calls with one name send two lines. To replace a header, call
// removeHeader() first, as setResumeFrom() does.
bool HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    if (name.isEmpty() || hasLineBreakOrNul(value))
        return false;
    for (const char c : name) {
        if (!Http::isTokenChar(c))
            return false;
    }
    // "Name;" sends a header without a value; "Name:" drops libcurl's own.
    d->headerLines.append(value.isEmpty() ? name + ':' : name + ": " + value);
    return true;
}

void HttpRequest::clearHeaders()
{
    d->headerLines.clear();
}

void HttpRequest::removeHeader(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    d->headerLines.removeIf([&lower](const QByteArray &line) {
        // A token holds no colon, so the first one ends the name. The whole name is compared:
        // removing "Range" leaves "If-Range" alone.
        const qsizetype end = line.indexOf(':');
        return line.left(end).toLower() == lower;
    });
}

// Drops the earlier range before anything can fail, and sets If-Range before Range, so a refused
// validator leaves a request for the whole document. An offset of 1000 sends "Range: bytes=1000-".
bool HttpRequest::setResumeFrom(qint64 offset, const QByteArray &validator)
{
    removeHeader("Range");
    removeHeader("If-Range");
    d->resumeFrom = 0;
    if (offset <= 0)
        return true;
    if (!setHeader("If-Range", validator))
        return false;
    setHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
    d->resumeFrom = offset;
    return true;
}

// The device's position at this call, not at start(), becomes the start of the body. The device
// must not be null, as it is asked for its position at once.
void HttpRequest::setBody(QIODevice *device, qint64 size)
{
    d->bodyDevice = device;
    d->bodyData.clear();
    d->hasBody = true;
    d->bodySize = size;
    d->bodyStart = device->pos();
}

void HttpRequest::setBody(const QByteArray &data)
{
    d->bodyDevice = nullptr;
    d->bodyData = data;
    d->hasBody = true;
    d->bodySize = data.size();
    d->bodyStart = 0;
}

// An empty body gives 0 and is still a body; callers tell "no body" by the negative value.
qint64 HttpRequest::bodySize() const
{
    return d->hasBody ? d->bodySize : -1;
}

QIODevice *HttpRequest::responseDevice() const
{
    return d->sink;
}

bool HttpRequest::wantsBody() const
{
    return d->sink || d->inMemory;
}

QIODevice *HttpRequest::bodyDevice() const
{
    return d->bodyDevice;
}

// A device and memory exclude each other: each of the two setters switches the other off, and a
// null device here leaves the body unwanted.
void HttpRequest::setResponseDevice(QIODevice *device)
{
    d->sink = device;
    d->inMemory = false;
}

void HttpRequest::setResponseInMemory(qint64 maxBytes)
{
    d->sink = nullptr;
    d->inMemory = true;
    d->memoryLimit = maxBytes;
}

void HttpRequest::setCredentials(const QString &user, const QString &password, unsigned long schemes)
{
    d->user = user.toUtf8();
    d->password = password.toUtf8();
    d->schemes = schemes;
}

void HttpRequest::setProxyCredentials(const QString &user, const QString &password, unsigned long schemes)
{
    d->proxyUser = user.toUtf8();
    d->proxyPassword = password.toUtf8();
    d->proxySchemes = schemes;
}

bool HttpRequest::isRunning() const
{
    return d->running;
}

// A kept handle remembers the options of its last try, so each option that depends on the settings
// is set or cleared again here.
void HttpRequest::start()
{
    if (d->running)
        return;
    if (!d->handle) {
        d->handle = CurlStack::newHandle(d->url);
        if (!d->handle) {
            d->code = CURLE_OUT_OF_MEMORY;
            // Queued, so that finished() does not arrive before start() has returned to its
            // caller.
            QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
            return;
        }
    } else {
        // The URL may have changed since the last try, and with it the proxy that applies.
        CurlStack::applyProxy(d->handle, d->url);
    }
    CURL *h = d->handle;
    // libcurl copies string options, so the temporary may go at the end of the line. That does not
    // hold for the header list or the error buffer.
    curl_easy_setopt(h, CURLOPT_URL, d->url.toEncoded().constData());
    curl_easy_setopt(h, CURLOPT_PRIVATE, this);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, d->errorBuffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Private::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, d.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Private::onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, d.get());
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &Private::onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, d.get());
    curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, &Private::onSeek);
    curl_easy_setopt(h, CURLOPT_SEEKDATA, d.get());

    // Resets what an earlier try set.
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // HTTPGET has also switched NOBODY and UPLOAD off; the method word is kept apart from them and
    // has to be cleared by itself.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, nullptr);
    if (d->method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (d->hasBody) {
        // Makes libcurl fetch the body through onRead() and send the request as a PUT, which is
        // why a PUT with a body needs no method word below.
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(d->bodySize));
        if (d->bodySize > sendBufferSize)
            curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, sendBufferSize);
    }
    // CUSTOMREQUEST changes only the word sent, not how libcurl treats the body. A PROPFIND needs
    // it, and so does a PUT without a body, which libcurl would otherwise send as a GET.
    if (d->method != "GET" && d->method != "HEAD" && !(d->method == "PUT" && d->hasBody))
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, d->method.constData());
    d->tls = d->url.scheme() == QLatin1String("https");
    if (d->sink)
        curl_easy_setopt(h, CURLOPT_BUFFERSIZE, d->tls ? tlsReceiveBufferSize : receiveBufferSize);

    // The handle points to freed memory until HTTPHEADER is set again below; no transfer runs in
    // between.
    curl_slist_free_all(d->headerList);
    d->headerList = nullptr;
    for (const QByteArray &line : std::as_const(d->headerLines))
        d->headerList = curl_slist_append(d->headerList, line.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, d->headerList);

    // Only when both are empty are there no credentials; null then takes back what an earlier try
    // set.
    if (d->user.isEmpty() && d->password.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(h, CURLOPT_PASSWORD, nullptr);
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    } else {
        curl_easy_setopt(h, CURLOPT_USERNAME, d->user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, d->password.constData());
        // No mask means that libcurl may choose. With a single scheme such as Basic it need not
        // ask the server first and can send the credentials at once.
        curl_easy_setopt(h, CURLOPT_HTTPAUTH, long(d->schemes ? d->schemes : CURLAUTH_ANY));
    }
    if (d->proxyUser.isEmpty() && d->proxyPassword.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, nullptr);
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, long(CURLAUTH_ANY));
    } else {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, d->proxyUser.constData());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, d->proxyPassword.constData());
        curl_easy_setopt(h, CURLOPT_PROXYAUTH, long(d->proxySchemes ? d->proxySchemes : CURLAUTH_ANY));
    }

    // Seeks only when an earlier try moved the device. A sequential device reports position 0
    // throughout and so is not asked to seek, which it could not do.
    if (d->bodyDevice && d->bodyDevice->pos() != d->bodyStart)
        d->bodyDevice->seek(d->bodyStart);
    d->bodyPos = 0;
    d->errorBuffer[0] = 0;
    d->headStatus = 0;
    d->headReason.clear();
    d->headHeaders.clear();
    d->inHead = false;
    d->headBytes = 0;
    d->haveFinal = false;
    d->status = 0;
    d->reason.clear();
    d->headers.clear();
    d->interim = 0;
    d->trailerBytes = 0;
    d->proxyStatus = 0;
    d->proxyChallenges.clear();
    d->body.clear();
    d->received = 0;
    d->expected = -1;
    d->code = 0;
    d->limit = NoLimit;
    d->verifyResult = 0;
    d->headPending = false;
    d->progressPending = false;
    d->reportedReceived = -1;
    d->reportedSent = -1;
    // Bytes an earlier try gathered but did not write are forgotten; the buffer itself may be used
    // again.
    d->filled = 0;
    d->aborted = false;
    d->lastWrite.start();

    // Looked up for each try. add() comes last, because libcurl's callbacks count on the reset
    // state and on running being set.
    d->stack = CurlStack::forCurrentThread();
    d->running = true;
    d->stack->add(this, h);
}

// Does nothing unless a try is running, so it may be called twice, from the destructor or after
// finished().
void HttpRequest::abort()
{
    if (!d->running)
        return;
    d->running = false;
    d->aborted = true;
    d->limit = Aborted;
    if (d->stack) {
        // libcurl does not allow a handle to be removed from within its own callbacks, so the
        // removal has to wait until it has returned.
        if (d->stack->inCallback())
            d->stack->removeLater(d->handle);
        else
            d->stack->remove(d->handle);
    }
    d->stopWriting();
}

int HttpRequest::status() const
{
    return d->status;
}

QByteArray HttpRequest::reason() const
{
    return d->reason;
}

const QList<QPair<QByteArray, QByteArray>> &HttpRequest::headers() const
{
    return d->headers;
}

QByteArray HttpRequest::header(const QByteArray &name) const
{
    return headerValues(name).join(", ");
}

// Compares the exact bytes with names kept in lower case: "etag" finds what "ETag" would miss. No
// match gives an empty list.
QList<QByteArray> HttpRequest::headerValues(const QByteArray &name) const
{
    QList<QByteArray> values;
    for (const auto &h : d->headers) {
        if (h.first == name)
            values.append(h.second);
    }
    return values;
}

QByteArray HttpRequest::body() const
{
    return d->body;
}

int HttpRequest::proxyStatus() const
{
    return d->proxyStatus;
}

QList<QByteArray> HttpRequest::proxyChallenges() const
{
    return d->proxyChallenges;
}

int HttpRequest::curlCode() const
{
    return d->code;
}

// The error buffer has the details of this failure. libcurl does not fill it for every error, so
// the general text for the code stands in.
QString HttpRequest::curlMessage() const
{
    if (d->errorBuffer[0])
        return QString::fromUtf8(d->errorBuffer).trimmed();
    return QString::fromUtf8(curl_easy_strerror(CURLcode(d->code)));
}

HttpRequest::Limit HttpRequest::limit() const
{
    return d->limit;
}

long HttpRequest::tlsVerifyResult() const
{
    return d->verifyResult;
}

qint64 HttpRequest::bytesReceived() const
{
    return d->received;
}

// Counts what libcurl has taken, not what the server has confirmed.
qint64 HttpRequest::bytesSent() const
{
    return d->bodyPos;
}

qint64 HttpRequest::expectedLength() const
{
    return d->expected;
}

quint64 HttpRequest::activity() const
{
    return d->activity;
}

// Reports the head before the progress. A slot may delete or abort the request, so each emit is
// followed by a check, and guard is tested first since d is gone along with the request.
void HttpRequest::deliver(HttpRequest *request)
{
    QPointer<HttpRequest> guard(request);
    Private *d = request->d.get();
    if (d->headPending) {
        d->headPending = false;
        Q_EMIT request->headReceived();
        if (!guard || d->aborted)
            return;
    }
    if (d->received != d->reportedReceived || d->bodyPos != d->reportedSent) {
        d->reportedReceived = d->received;
        d->reportedSent = d->bodyPos;
        Q_EMIT request->progress(d->received, d->bodyPos);
        if (!guard || d->aborted)
            return;
    }
    // A slow server's data is not held back for long.
    if (d->filled > 0 && d->lastWrite.hasExpired(maxHoldMsecs) && !d->flushChunk() && d->running) {
        d->limit = WriteFailed;
        request->abort();
        // abort() has put Aborted here and set aborted. Both are put right, since this ends as a
        // failure that finished() reports and not as a stop the caller asked for.
        d->limit = WriteFailed;
        d->aborted = false;
        d->code = CURLE_WRITE_ERROR;
        QMetaObject::invokeMethod(request, [request] { Q_EMIT request->finished(); }, Qt::QueuedConnection);
    }
}

void HttpRequest::done(HttpRequest *request, int code)
{
    Private *d = request->d.get();
    // Cleared before any signal, so that a slot on finished() can call start() for the next try.
    d->running = false;
    d->code = code;
    curl_easy_getinfo(d->handle, CURLINFO_SSL_VERIFYRESULT, &d->verifyResult);
    long connectCode = 0;
    curl_easy_getinfo(d->handle, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    // 0 means that there was no CONNECT, and a 2xx is a tunnel that works. A refusal such as 407
    // is kept apart from status(), which belongs to the server.
    if (connectCode >= 300)
        d->proxyStatus = int(connectCode);
    if (d->sink && d->accepting() && d->limit == NoLimit) {
        // What arrived of a cut body is written too: a retry may continue it.
        if (!d->finishWriting()) {
            // Data that could not be stored turns even an answer libcurl calls complete into a
            // failure.
            d->code = CURLE_WRITE_ERROR;
            d->limit = WriteFailed;
        }
    } else {
        d->stopWriting();
    }
    if (!d->haveFinal && d->headStatus >= 200 && !d->inHead) {
        d->haveFinal = true;
        d->status = d->headStatus;
        d->reason = d->headReason;
        d->headers = d->headHeaders;
        d->headPending = true;
    }
    QPointer<HttpRequest> guard(request);
    // Brings out a head or progress still waiting, so that finished() is the last signal of a try.
    deliver(request);
    if (guard && !d->aborted)
        Q_EMIT request->finished();
}

size_t HttpRequest::Private::onHeader(char *data, size_t size, size_t count, void *self)
{
    return static_cast<Private *>(self)->header(data, size * count);
}

// Gets one line per call, for every head of the try: a status line opens a head, header lines
// gather in headHeaders and the empty line publishes them. Returning length goes on; 0 makes
// libcurl stop.
size_t HttpRequest::Private::header(const char *data, size_t length)
{
    if (aborted)
        return 0;
    ++activity;
    const Http::HeadLine read = Http::readHeadLine(QByteArrayView(data, qsizetype(length)));
    if (read.kind == Http::HeadLine::Status) {
        // A new head: an interim one ended, or libcurl answered a challenge
        // (or its proxy's) and this is the next answer.
        inHead = true;
        // Each head is measured from its own status line, so several heads in one try do not add
        // up towards maxHeadBytes.
        headBytes = qint64(length);
        headHeaders.clear();
        headStatus = read.status;
        headReason = read.reason;
        if (!accepting()) {
            // A body before this head was no document (a challenge's).
            body.clear();
            if (!inMemory)
                received = 0;
        }
        return length;
    }
    if (!inHead) {
        // After the final head only trailers come.
        trailerBytes += qint64(length);
        if (trailerBytes > maxTrailerBytes) {
            limit = TrailerLimit;
            return 0;
        }
        return length;
    }
    headBytes += qint64(length);
    // Tested before the line is kept: a head of exactly 262144 bytes passes, one byte more stops
    // the transfer.
    if (headBytes > maxHeadBytes) {
        limit = HeadLimit;
        return 0;
    }
    // A folded line belongs to the header before it: "a" continued by "b" becomes "a b". With no
    // header before it, it is dropped.
    if (read.kind == Http::HeadLine::Continuation && !headHeaders.isEmpty()) {
        headHeaders.last().second += ' ' + read.value;
        return length;
    }
    if (read.kind == Http::HeadLine::Header)
        headHeaders.append({read.name, read.value});
    if (read.kind != Http::HeadLine::End)
        return length;
    // The end of a head.
    inHead = false;
    if (headStatus >= 100 && headStatus < 200) {
        // The first 50 interim heads pass and the 51st stops the try. They publish nothing, so
        // status() stays 0 meanwhile.
        if (++interim > maxInterimHeads) {
            limit = InterimLimit;
            return 0;
        }
        return length;
    }
    // Kept apart from headers, which a later head replaces. Clearing first leaves only the
    // challenges of the latest 407.
    if (headStatus == 407) {
        proxyChallenges.clear();
        for (const auto &h : std::as_const(headHeaders)) {
            if (h.first == "proxy-authenticate")
                proxyChallenges.append(h.second);
        }
    }
    // Each head that is not 1xx lands here, a challenge's too, so the last one of the try is what
    // the getters show.
    status = headStatus;
    reason = headReason;
    headers = headHeaders;
    haveFinal = true;
    expected = -1;
    qint64 start = 0;
    if (resumeFrom > 0 && sink && accepting()) {
        QByteArray range;
        for (const auto &h : std::as_const(headers)) {
            if (h.first == "content-range")
                range = h.second;
        }
        // With resumeFrom 1000, "bytes 1000-4999/5000" passes and "bytes 0-4999/5000" is a
        // BadRange. The "-" at the end keeps 1000 from matching 10000.
        if (status == 206) {
            // "bytes FIRST-LAST/LENGTH": only the rest of what the file has.
            if (!range.startsWith("bytes " + QByteArray::number(resumeFrom) + '-')) {
                limit = BadRange;
                return 0;
            }
            start = resumeFrom;
        } else {
            // The document changed: it comes whole, over what the file held.
            auto *file = qobject_cast<QFileDevice *>(sink);
            // Emptied before the first new byte arrives, or a shorter document would keep the tail
            // of the old one. A sink that is no file cannot be cut, so the try fails.
            if (!file || !file->seek(0) || !file->resize(0)) {
                limit = WriteFailed;
                return 0;
            }
        }
        // Counts from the start of the document, not of this answer: 1000 when a 206 continues
        // there, 0 when the document comes whole.
        received = start;
    }
    bool encoded = false;
    for (const auto &h : std::as_const(headers)) {
        if (h.first == "transfer-encoding" || (h.first == "content-encoding" && h.second.toLower() != "identity"))
            encoded = true;
    }
    // With a coding the length would count other bytes than received does, so expected stays -1.
    // Otherwise a rest of 4000 bytes after 1000 kept ones gives 5000, the size of the whole
    // document.
    if (!encoded) {
        for (const auto &h : std::as_const(headers)) {
            bool ok = false;
            const qint64 n = h.second.toLongLong(&ok);
            if (h.first == "content-length" && ok)
                expected = start + n;
        }
    }
    headPending = true;
    return length;
}

size_t HttpRequest::Private::onWrite(char *data, size_t size, size_t count, void *self)
{
    return static_cast<Private *>(self)->write(data, size * count);
}

size_t HttpRequest::Private::write(const char *data, size_t length)
{
    if (aborted)
        return 0;
    ++activity;
    if (inMemory) {
        // Tested before appending, so the bound is never passed: with a limit of 10 and 6 bytes
        // kept, a piece of 4 goes in and a piece of 5 stops the transfer with none of it kept.
        if (body.size() + qint64(length) > memoryLimit) {
            limit = MemoryLimit;
            return 0;
        }
        body.append(data, qsizetype(length));
        received += qint64(length);
        return length;
    }
    if (!sink || !accepting())
        return length; // a body that is not the document
    if (!store(data, qsizetype(length))) {
        limit = WriteFailed;
        return 0;
    }
    received += qint64(length);
    return length;
}

// A pooled buffer is free when the pool holds the only reference. Returning it adds a second, so
// it is passed over until chunk or the writer has let go of it.
QByteArray HttpRequest::Private::freeBuffer()
{
    // Buffers the thread's requests gather in and the writer thread lets go
    // of again: a fresh one would cost a page fault per 4 KiB it fills.
    static thread_local QList<QByteArray> pool;
    // Keeps at most 24 buffers of 256 KiB, 6 MiB for a thread. When all are in use, a further one
    // is made and freed after its use.
    constexpr qsizetype maxPooled = 24;
    for (const QByteArray &buffer : std::as_const(pool)) {
        if (buffer.isDetached())
            return buffer;
    }
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    if (pool.size() < maxPooled)
        pool.append(buffer);
    return buffer;
}

bool HttpRequest::Private::store(const char *data, qsizetype length)
{
    // Over TLS decrypting is the work, and a second busy thread only competes with it.
    if (!tls && !writer && received + length > writerThreshold && qobject_cast<QFileDevice *>(sink)) {
        // Gathered bytes go out on this thread before the writer exists, so that they stay ahead
        // of what the writer gets. A download continued at 10 MiB passes the threshold with its
        // first piece.
        if (!flushChunk())
            return false;
        writer = new QueuedWriter(sink);
        writer->start();
    } else if (writer && !writer->isRunning()) {
        writer->start();
    }
    // Only with nothing gathered, or this piece would overtake the bytes waiting in chunk.
    if (!writer && filled == 0 && length >= directWriteSize) {
        lastWrite.start();
        return writeAll(sink, data, length);
    }
    while (length > 0) {
        if (chunk.isEmpty()) {
            chunk = freeBuffer();
            filled = 0;
        }
        // A piece may fill one buffer and begin the next: with 250 KiB gathered, 16 KiB are split
        // into 6 that complete the chunk and 10 for a new one.
        const qsizetype n = qMin(chunkSize - filled, length);
        // The pool's buffer is shared with the pool only; writing into it
        // must not detach it.
        std::memcpy(const_cast<char *>(chunk.constData()) + filled, data, size_t(n));
        filled += n;
        data += n;
        length -= n;
        if (filled == chunkSize && !flushChunk())
            return false;
    }
    return true;
}

bool HttpRequest::Private::flushChunk()
{
    lastWrite.start();
    if (filled == 0)
        return true;
    const qsizetype n = filled;
    // Reset before the write, so that bytes whose write failed are not written a second time.
    filled = 0;
    if (writer && writer->isRunning()) {
        // Leaves chunk empty, so store() takes another buffer and does not write into the one the
        // thread is still reading.
        const QByteArray full = std::exchange(chunk, QByteArray());
        if (writer->write(full, full.constData(), n))
            return true;
        writer->cancel();
        return false;
    }
    return writeAll(sink, chunk.constData(), n);
}

// The last gathered bytes have to reach the writer before finish(); if they cannot, the writer is
// not asked to finish.
bool HttpRequest::Private::finishWriting()
{
    const bool ok = flushChunk() && (!writer || writer->finish());
    chunk = QByteArray(); // back to the pool
    return ok;
}

void HttpRequest::Private::stopWriting()
{
    filled = 0;
    chunk = QByteArray();
    if (writer)
        writer->cancel();
}

size_t HttpRequest::Private::onRead(char *data, size_t size, size_t count, void *self)
{
    auto *d = static_cast<Private *>(self);
    if (d->aborted)
        return CURL_READFUNC_ABORT;
    ++d->activity;
    // Never more than the announced size, even if the device holds more. Returning 0 tells libcurl
    // that the body is complete.
    const qint64 wanted = qMin(qint64(size * count), d->bodySize - d->bodyPos);
    if (wanted <= 0)
        return 0;
    qint64 n;
    if (d->bodyDevice) {
        n = d->bodyDevice->read(data, wanted);
        // An early end counts as a failure like an error does: of 100 announced bytes a device
        // with 60 gives 60 and then 0, and the server would wait for the rest.
        if (n <= 0) {
            d->limit = ReadFailed;
            return CURL_READFUNC_ABORT;
        }
    } else {
        n = wanted;
        std::memcpy(data, d->bodyData.constData() + d->bodyPos, size_t(n));
    }
    d->bodyPos += n;
    return size_t(n);
}

// libcurl rewinds a body it has to send again, for example after a challenge. With bodyStart 100,
// offset 0 puts the device at 100; for a body in memory only bodyPos moves.
int HttpRequest::Private::onSeek(void *self, curl_off_t offset, int origin)
{
    auto *d = static_cast<Private *>(self);
    if (origin != SEEK_SET || offset < 0 || offset > d->bodySize)
        return CURL_SEEKFUNC_CANTSEEK;
    if (d->bodyDevice && !d->bodyDevice->seek(d->bodyStart + offset))
        return CURL_SEEKFUNC_FAIL;
    d->bodyPos = offset;
    return CURL_SEEKFUNC_OK;
}

} // namespace Fetch::Detail

#include "moc_httprequest_p.cpp"
