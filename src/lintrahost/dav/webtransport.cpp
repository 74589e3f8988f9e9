#include "webtransport_p.h"

#include "hostlibrary_p.h"
#include "hostlog_p.h"
#include "job.h"
#include "localizedstring.h"

#include <QtCore/QLibrary>
#include <QtCore/QMutex>
#include <QtCore/QTimer>

namespace Fetch::Detail {

WebExchange::WebExchange(QObject *parent)
    : QObject(parent)
{
}

WebExchange::~WebExchange() = default;

int WebExchange::status() const
{
    return m_status;
}

WebHeaders WebExchange::headers() const
{
    return m_headers;
}

QByteArray WebExchange::header(QByteArrayView name) const
{
    for (const auto &h : m_headers) {
        if (QByteArrayView(h.first).compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

int WebExchange::error() const
{
    return m_error;
}

QString WebExchange::errorText() const
{
    return m_errorText;
}

bool WebExchange::isFinished() const
{
    return m_finished;
}

bool WebExchange::isAborted() const
{
    return m_aborted;
}

void WebExchange::abort()
{
    m_aborted = true;
}

void WebExchange::setHead(int status, const WebHeaders &headers)
{
    if (m_aborted || m_finished)
        return;
    m_status = status;
    m_headers = headers;
    Q_EMIT headReceived(this);
}

void WebExchange::deliver(const QByteArray &chunk)
{
    if (m_aborted || m_finished || chunk.isEmpty())
        return;
    Q_EMIT dataReceived(this, chunk);
}

void WebExchange::finish(int error, const QString &errorText)
{
    if (m_aborted || m_finished)
        return;
    m_finished = true;
    m_error = error;
    m_errorText = errorText;
    QTimer::singleShot(0, this, [this] {
        if (!m_aborted)
            Q_EMIT finished(this);
    });
}

namespace {

// Until the network library offers requests of any method, every one fails
// with this reason.
class UnavailableTransport : public WebTransport
{
public:
    explicit UnavailableTransport(const QString &reason)
        : m_reason(reason)
    {
    }

    WebExchange *send(const WebRequest &, QObject *parent) override
    {
        class Failed : public WebExchange
        {
        public:
            Failed(const QString &text, QObject *parent)
                : WebExchange(parent)
            {
                finish(ErrorUnsupportedAction, text);
            }
        };
        return new Failed(m_reason, parent);
    }

private:
    QString m_reason;
};

struct Registry {
    QMutex mutex;
    WebTransport *chosen = nullptr;
    WebTransport *library = nullptr;
    bool tried = false;
    std::unique_ptr<WebTransport> fallback;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

using TransportFunction = WebTransport *(*)();

} // namespace

WebTransport::WebTransport() = default;
WebTransport::~WebTransport() = default;

WebTransport *WebTransport::instance()
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    if (r.chosen)
        return r.chosen;
    if (!r.tried) {
        r.tried = true;
        QLibrary library;
        HostLibrary::load(QStringLiteral(LINTRAHOST_NETWORK_LIBRARY), &library);
        if (const auto create = reinterpret_cast<TransportFunction>(library.resolve("lintrahost_web_transport")))
            r.library = create();
        if (!r.library) {
            qCWarning(LINTRAHOST_LOG, "The network library offers no WebDAV requests: %ls",
                      qUtf16Printable(library.errorString()));
            r.fallback = std::make_unique<UnavailableTransport>(
                LocalizedString("lintra6", "This build of Lintra cannot send WebDAV requests: its network library "
                                           "does not offer them.")
                    .toString());
        }
    }
    return r.library ? r.library : r.fallback.get();
}

void WebTransport::setInstance(WebTransport *transport)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.chosen = transport;
}

QString statusLine(int status)
{
    static const struct {
        int code;
        const char *phrase;
    } phrases[] = {
        {400, "Bad Request"},        {401, "Unauthorized"},       {403, "Forbidden"},
        {404, "Not Found"},          {405, "Method Not Allowed"}, {409, "Conflict"},
        {410, "Gone"},               {412, "Precondition Failed"}, {413, "Content Too Large"},
        {415, "Unsupported Media Type"}, {423, "Locked"},          {424, "Failed Dependency"},
        {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
        {503, "Service Unavailable"}, {507, "Insufficient Storage"},
    };
    for (const auto &p : phrases) {
        if (p.code == status)
            return QString::number(status) + QLatin1Char(' ') + QLatin1String(p.phrase);
    }
    return QString::number(status);
}

} // namespace Fetch::Detail
