#include "curlstack_p.h"

#include "hostlog_p.h"
#include "httprequest_p.h"
#include "httputil_p.h"
#include "transfersettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtNetwork/QSslCertificate>

#include <mutex>

namespace Fetch::Detail {

namespace {

thread_local CurlStack *current = nullptr;

void dropMainThreadStack()
{
    delete current;
    current = nullptr;
}

// One lock per kind of data the share handle holds.
struct Share {
    Share()
    {
        handle = curl_share_init();
        curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &Share::lock);
        curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &Share::unlock);
        curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
        // Connections stay with the multi handle of their thread: libcurl
        // does not hand one connection to handles of several multi handles
        // safely. TLS sessions and DNS answers serve every thread.
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *self)
    {
        static_cast<Share *>(self)->mutexes[data % CURL_LOCK_DATA_LAST].lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *self)
    {
        static_cast<Share *>(self)->mutexes[data % CURL_LOCK_DATA_LAST].unlock();
    }
    CURLSH *handle = nullptr;
    std::mutex mutexes[CURL_LOCK_DATA_LAST];
};

// Never cleaned up: handles of any thread may use it until the process ends.
Share &share()
{
    static Share *instance = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return new Share;
    }();
    return *instance;
}

// The certificates trusted beyond the system's, as PEM, and the system's folder.
struct Trust {
    QMutex mutex;
    QList<QSslCertificate> certificates;
    QByteArray pem;
};

QByteArray additionalPem()
{
    static Trust trust;
    const QList<QSslCertificate> extra = TransferSettings::additionalCaCertificates();
    QMutexLocker locker(&trust.mutex);
    if (extra != trust.certificates) {
        trust.certificates = extra;
        trust.pem.clear();
        for (const QSslCertificate &certificate : extra)
            trust.pem += certificate.toPem();
    }
    return trust.pem;
}

QString environment(const char *lower, const char *upper)
{
    QString value = qEnvironmentVariable(lower);
    if (value.isEmpty())
        value = qEnvironmentVariable(upper);
    return value.trimmed();
}

} // namespace

CurlStack *CurlStack::forCurrentThread()
{
    if (current)
        return current;
    share();
    current = new CurlStack;
    QThread *thread = QThread::currentThread();
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && thread == app->thread()) {
        qAddPostRoutine(dropMainThreadStack);
    } else {
        // Emitted in the thread itself, just before it ends.
        connect(thread, &QThread::finished, current, [] {
            delete current;
            current = nullptr;
        }, Qt::DirectConnection);
    }
    return current;
}

CurlStack::CurlStack()
{
    m_multi = curl_multi_init();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlStack::socketFunction);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlStack::timerFunction);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { action(CURL_SOCKET_TIMEOUT, 0); });
}

CurlStack::~CurlStack()
{
    const QList<CURL *> handles = m_requests.keys();
    for (CURL *handle : handles)
        curl_multi_remove_handle(m_multi, handle);
    m_requests.clear();
    for (const Watch &w : std::as_const(m_watches)) {
        delete w.read;
        delete w.write;
    }
    m_watches.clear();
    curl_multi_cleanup(m_multi);
}

QString CurlStack::proxyFor(const QUrl &url)
{
    QString proxy = url.scheme() == QLatin1String("https") ? environment("https_proxy", "HTTPS_PROXY")
                                                            : environment("http_proxy", "HTTP_PROXY");
    if (proxy.isEmpty())
        proxy = environment("all_proxy", "ALL_PROXY");
    // "host:3128" is an http proxy, as libcurl reads it.
    if (!proxy.isEmpty() && !proxy.contains(QLatin1String("://")))
        proxy.prepend(QLatin1String("http://"));
    return proxy;
}

void CurlStack::applyProxy(CURL *handle, const QUrl &url)
{
    // Read here rather than by libcurl, which ignores HTTP_PROXY in upper
    // case; an empty value keeps it from looking itself.
    const QByteArray proxy = proxyFor(url).toUtf8();
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy.constData());
    const QByteArray noProxy = environment("no_proxy", "NO_PROXY").toUtf8();
    curl_easy_setopt(handle, CURLOPT_NOPROXY, noProxy.isEmpty() ? nullptr : noProxy.constData());
}

CURL *CurlStack::newHandle(const QUrl &url)
{
    share();
    CURL *h = curl_easy_init();
    if (!h)
        return nullptr;
    curl_easy_setopt(h, CURLOPT_SHARE, share().handle);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are ours: their rules (and where credentials go) are the job's.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, Http::userAgent);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    // Jobs started together wait for the first connection's answer to
    // whether it multiplexes (HTTP/2) rather than open one each.
    curl_easy_setopt(h, CURLOPT_PIPEWAIT, 1L);
    // The document is the server's content: whatever libcurl can decode it
    // asks for (unless a request asks for "identity") and decodes, transfer
    // codings included.
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_TRANSFER_ENCODING, 1L);
    // In the order browsers offer them: AES-128-GCM (the suite every TLS 1.3
    // peer has) first, it costs less to decrypt than AES-256.
    curl_easy_setopt(h, CURLOPT_TLS13_CIPHERS, "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray pem = additionalPem();
    if (!pem.isEmpty()) {
        // Replaces the bundle file; the system's authorities still come from
        // their folder.
        curl_blob blob{const_cast<char *>(pem.constData()), size_t(pem.size()), CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (QDir(QStringLiteral("/etc/ssl/certs")).exists())
        curl_easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
    const int stall = TransferSettings::stallTimeout();
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(stall));
    // A trickle is no better than silence.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, Http::minimumSpeed);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(Http::lowSpeedWindowMsecs(stall) / 1000));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(TransferSettings::requestTimeout()));
    applyProxy(h, url);
    return h;
}

void CurlStack::add(HttpRequest *request, CURL *handle)
{
    m_requests.insert(handle, request);
    m_removeLater.removeAll(handle);
    curl_multi_add_handle(m_multi, handle);
}

void CurlStack::remove(CURL *handle)
{
    if (!m_requests.remove(handle))
        return;
    curl_multi_remove_handle(m_multi, handle);
}

void CurlStack::removeLater(CURL *handle)
{
    if (!m_removeLater.contains(handle))
        m_removeLater.append(handle);
}

int CurlStack::socketFunction(CURL *, curl_socket_t socket, int what, void *self, void *)
{
    static_cast<CurlStack *>(self)->watch(socket, what);
    return 0;
}

int CurlStack::timerFunction(CURLM *, long msecs, void *self)
{
    auto *stack = static_cast<CurlStack *>(self);
    if (msecs < 0)
        stack->m_timer.stop();
    else
        stack->m_timer.start(int(msecs));
    return 0;
}

void CurlStack::watch(curl_socket_t socket, int what)
{
    Watch &w = m_watches[socket];
    auto drop = [](QSocketNotifier *&notifier) {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    };
    if (what == CURL_POLL_REMOVE) {
        drop(w.read);
        drop(w.write);
        m_watches.remove(socket);
        return;
    }
    const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
    const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
    if (wantRead && !w.read) {
        w.read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
        connect(w.read, &QSocketNotifier::activated, this, [this, socket] { action(socket, CURL_CSELECT_IN); });
    } else if (!wantRead) {
        drop(w.read);
    }
    if (wantWrite && !w.write) {
        w.write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, this);
        connect(w.write, &QSocketNotifier::activated, this, [this, socket] { action(socket, CURL_CSELECT_OUT); });
    } else if (!wantWrite) {
        drop(w.write);
    }
}

void CurlStack::action(curl_socket_t socket, int events)
{
    int running = 0;
    ++m_depth;
    curl_multi_socket_action(m_multi, socket, events, &running);
    --m_depth;
    if (m_depth > 0)
        return;
    while (!m_removeLater.isEmpty())
        remove(m_removeLater.takeFirst());
    finishDone();
    // Signals only now, outside libcurl: a slot may abort or delete a request.
    const QList<QPointer<HttpRequest>> requests = m_requests.values();
    for (const QPointer<HttpRequest> &request : requests) {
        if (request)
            HttpRequest::deliver(request);
    }
}

void CurlStack::finishDone()
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL *handle = message->easy_handle;
        const CURLcode code = message->data.result;
        const QPointer<HttpRequest> request = m_requests.value(handle);
        remove(handle);
        if (request)
            HttpRequest::done(request, int(code));
    }
}

} // namespace Fetch::Detail

#include "moc_curlstack_p.cpp"
