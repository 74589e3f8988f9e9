#include "httphandler_p.h"

#include "httprequest_p.h"
#include "httptransfer_p.h"
#include "httputil_p.h"
#include "job.h"
#include "transferutil_p.h"

#include <LintraHost/lintrahostnetwork_export.h>

#include <QtCore/QIODevice>
#include <QtCore/QPointer>

namespace Fetch::Detail {

namespace {

// A body this large asks "Expect: 100-continue" first, so that a challenge,
// a redirect or a refusal arrives before it is sent; a smaller one goes at
// once: waiting for the server's consent costs a round trip, more than
// sending it in vain.
constexpr qint64 expectThreshold = 1024 * 1024;

// HEAD: whether the document exists, its size and validators.
class HttpStat : public HttpTransfer
{
public:
    explicit HttpStat(const QUrl &url, QObject *parent = nullptr)
        : HttpTransfer("HEAD", url, parent)
    {
        // The stored size, not that of a compressed copy.
        request()->setHeader("Accept-Encoding", "identity");
    }

protected:
    void answered() override
    {
        const int code = status();
        if (code == 404 || code == 410) {
            setStatResult(false, -1);
            succeed();
            return;
        }
        if (code >= 200 && code < 300) {
            bool ok = false;
            const qint64 length = header("content-length").toLongLong(&ok);
            setStatResult(true, ok ? length : -1);
            setValidators(header("etag"), Http::parseHttpDate(header("last-modified")));
        }
        HttpTransfer::answered();
    }
};

// PUT of a local file. Without Overwrite an existing target is refused: a
// HEAD first (nginx ignores the condition), and "If-None-Match: *".
class HttpPut : public HttpTransfer
{
public:
    HttpPut(const QUrl &url, QIODevice *source, JobFlags flags, const RequestConditions &conditions)
        : HttpTransfer("PUT", url)
        , m_source(source)
        , m_flags(flags)
    {
        RequestConditions c = conditions;
        if (!(flags & Overwrite))
            c.ifNoneMatchAny = true;
        setConditions(c);
        request()->setHeader("Content-Type", "application/octet-stream");
    }

    void begin()
    {
        if (m_source->isSequential() || (m_source->pos() != 0 && !m_source->seek(0))) {
            failWith(ErrorCouldNotRead, Http::failedText(url(), m_source->errorString()));
            return;
        }
        const qint64 size = m_source->size();
        request()->setBody(m_source, size);
        if (size <= expectThreshold)
            request()->setHeader("Expect", QByteArray());
        if (m_flags & Overwrite) {
            start();
            return;
        }
        m_check = new HttpStat(url(), this);
        connect(m_check, &ProtocolOperation::finished, this, [this](ProtocolOperation *check) {
            check->deleteLater();
            switch (check->error()) {
            case NoError:
                if (check->exists()) {
                    failWith(ErrorAlreadyExists, alreadyExistsText(url()));
                    return;
                }
                break;
            case ErrorConnectionRefused:
            case ErrorHostNotFound:
            case ErrorTimeout:
            case ErrorSsl:
            case ErrorNetwork:
            case ErrorAccessDenied:
                failWith(check->error(), check->errorText());
                return;
            default:
                break; // an answer that HEAD cannot give; the PUT decides
            }
            start();
        });
        m_check->start();
    }

    void abort() override
    {
        if (m_check)
            m_check->abort();
        HttpTransfer::abort();
    }

protected:
    void answered() override
    {
        if (status() == 412 && !(m_flags & Overwrite)) {
            failWith(ErrorAlreadyExists, alreadyExistsText(url()));
            return;
        }
        HttpTransfer::answered();
    }

private:
    QIODevice *m_source;
    JobFlags m_flags;
    QPointer<HttpStat> m_check;
};

} // namespace

QString HttpHandler::protocolClass() const
{
    return QStringLiteral(":internet");
}

ProtocolOperation *HttpHandler::get(const QUrl &url, QIODevice *sink)
{
    auto *operation = new HttpTransfer("GET", url);
    operation->request()->setResponseDevice(sink);
    // The document as stored: its entity tag is the one a save sends back in
    // If-Match (a compressed copy has its own, "-gzip" with Apache), and a
    // broken-off download continues at a byte of the stored file. What a
    // server compresses anyway is decoded all the same.
    operation->request()->setHeader("Accept-Encoding", "identity");
    operation->start();
    return operation;
}

ProtocolOperation *HttpHandler::put(QIODevice *source, const QUrl &url, JobFlags flags)
{
    return conditionalPut(source, url, flags, RequestConditions());
}

ProtocolOperation *HttpHandler::conditionalPut(QIODevice *source, const QUrl &url, JobFlags flags,
                                               const RequestConditions &conditions)
{
    auto *operation = new HttpPut(url, source, flags, conditions);
    operation->begin();
    return operation;
}

ProtocolOperation *HttpHandler::stat(const QUrl &url)
{
    auto *operation = new HttpStat(url);
    operation->start();
    return operation;
}

ProtocolOperation *HttpHandler::remove(const QUrl &url)
{
    auto *operation = new HttpTransfer("DELETE", url);
    operation->start();
    return operation;
}

} // namespace Fetch::Detail

// What the host loads from this library.
extern "C" LINTRAHOSTNETWORK_EXPORT Fetch::ProtocolHandler *lintrahost_network_handler()
{
    static Fetch::Detail::HttpHandler handler;
    return &handler;
}
