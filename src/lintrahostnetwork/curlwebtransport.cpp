// The WebDAV jobs' requests on the network library's libcurl stack: every
// method goes through HttpTransfer, with its credentials, proxies,
// redirects and limits, and a listing's body is handed on as it arrives.
#include "httprequest_p.h"
#include "httptransfer_p.h"
#include "job.h"
#include "webtransport_p.h"

#include <LintraHost/lintrahostnetwork_export.h>

#include <QtCore/QIODevice>
#include <QtCore/QPointer>

namespace Fetch::Detail {

namespace {

// Takes a 2xx answer's body from inside libcurl; the exchange passes it on
// from the event loop, where a receiver may stop the request.
class BodySink : public QIODevice
{
public:
    explicit BodySink(std::function<void(const char *, qint64)> onData)
        : m_onData(std::move(onData))
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        m_onData(data, length);
        return length;
    }

private:
    std::function<void(const char *, qint64)> m_onData;
};

class CurlExchange : public WebExchange
{
public:
    CurlExchange(const WebRequest &request, QObject *parent)
        : WebExchange(parent)
        , m_sink([this](const char *data, qint64 length) { received(data, length); })
    {
        // The job's own children: a password question finds its delegate.
        m_transfer = new HttpTransfer(request.method, request.url, this);
        m_transfer->setAnyStatusFinishes(true);
        for (const auto &h : request.headers) {
            if (!m_transfer->request()->setHeader(h.first, h.second)) {
                finish(ErrorInternal, QStringLiteral("refused request header %1").arg(QString::fromLatin1(h.first)));
                return;
            }
        }
        if (!request.body.isEmpty())
            m_transfer->request()->setBody(request.body);
        m_transfer->request()->setResponseDevice(&m_sink);
        connect(m_transfer, &ProtocolOperation::finished, this, [this] { ended(); });
        m_transfer->start();
    }

    ~CurlExchange() override
    {
        if (m_transfer)
            m_transfer->abort();
    }

    void abort() override
    {
        WebExchange::abort();
        if (m_transfer)
            m_transfer->abort();
    }

private:
    void received(const char *data, qint64 length)
    {
        m_pending.append(data, qsizetype(length));
        if (!m_flushQueued) {
            m_flushQueued = true;
            QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
        }
    }

    void sendHead()
    {
        if (m_headSent)
            return;
        m_headSent = true;
        const HttpRequest *r = m_transfer->request();
        WebHeaders headers;
        headers.reserve(r->headers().size());
        for (const auto &h : r->headers())
            headers.append(h);
        setHead(r->status(), headers);
    }

    void flush()
    {
        m_flushQueued = false;
        if (isAborted() || m_pending.isEmpty())
            return;
        QPointer<CurlExchange> guard(this);
        sendHead();
        if (!guard || isAborted())
            return;
        deliver(std::exchange(m_pending, QByteArray()));
    }

    void ended()
    {
        QPointer<CurlExchange> guard(this);
        flush();
        if (!guard || isAborted())
            return;
        if (m_transfer->error()) {
            finish(m_transfer->error(), m_transfer->errorText());
            return;
        }
        sendHead();
        if (guard && !isAborted())
            finish();
    }

    BodySink m_sink;
    HttpTransfer *m_transfer = nullptr;
    QByteArray m_pending;
    bool m_flushQueued = false;
    bool m_headSent = false;
};

class CurlWebTransport : public WebTransport
{
public:
    WebExchange *send(const WebRequest &request, QObject *parent) override
    {
        return new CurlExchange(request, parent);
    }
};

} // namespace

} // namespace Fetch::Detail

// What the host loads from this library for the WebDAV jobs.
extern "C" LINTRAHOSTNETWORK_EXPORT Fetch::Detail::WebTransport *lintrahost_web_transport()
{
    static Fetch::Detail::CurlWebTransport transport;
    return &transport;
}
