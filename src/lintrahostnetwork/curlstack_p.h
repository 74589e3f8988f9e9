#ifndef LINTRAHOST_CURLSTACK_P_H
#define LINTRAHOST_CURLSTACK_P_H

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <curl/curl.h>

class QSocketNotifier;
class QUrl;

namespace Fetch::Detail {

class HttpRequest;

// The one place that owns what HTTP requests share: libcurl's share handle
// (connections, TLS sessions and DNS answers for the whole process, so many
// jobs to one server pay the handshake once), the trusted authorities, the
// proxies of the environment, and per thread a multi handle driven from that
// thread's event loop (socket notifiers and a timer).
class CurlStack : public QObject
{
    Q_OBJECT
public:
    static CurlStack *forCurrentThread();
    ~CurlStack() override;

    // A new easy handle with the settings every request has (share handle,
    // TLS trust, protocols, proxy, limits); the caller owns it.
    static CURL *newHandle(const QUrl &url);
    // Points handle at the proxy the environment names for url (none too).
    static void applyProxy(CURL *handle, const QUrl &url);
    // The proxy URL for url ("http://host:3128", the scheme added when the
    // environment names none), empty for none; no_proxy is left to libcurl.
    static QString proxyFor(const QUrl &url);

    void add(HttpRequest *request, CURL *handle);
    void remove(CURL *handle);
    // Whether libcurl is running one of our callbacks on this thread: a
    // request may not be removed then.
    bool inCallback() const { return m_depth > 0; }
    // After the current call into libcurl, removes handle (an aborted request's).
    void removeLater(CURL *handle);

private:
    CurlStack();
    static int socketFunction(CURL *easy, curl_socket_t socket, int what, void *self, void *);
    static int timerFunction(CURLM *multi, long msecs, void *self);
    void watch(curl_socket_t socket, int what);
    void action(curl_socket_t socket, int events);
    void finishDone();

    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    CURLM *m_multi = nullptr;
    QHash<curl_socket_t, Watch> m_watches;
    QHash<CURL *, QPointer<HttpRequest>> m_requests;
    QList<CURL *> m_removeLater;
    QTimer m_timer;
    int m_depth = 0;
};

} // namespace Fetch::Detail

#endif
