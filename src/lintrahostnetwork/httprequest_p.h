#ifndef LINTRAHOST_HTTPREQUEST_P_H
#define LINTRAHOST_HTTPREQUEST_P_H

#include "queuedwriter_p.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QUrl>

#include <memory>

class QIODevice;
typedef void CURL;

namespace Fetch::Detail {

class CurlStack;

// One HTTP request and its answer on the process's libcurl stack: any
// method, request headers, a body from a device or from bytes, and the
// answer's status and headers, with its body streamed into a device or
// kept in memory up to a bound. It follows no redirect and asks no one for
// a password (HttpTransfer does both); libcurl answers a challenge with the
// credentials set here, Basic, Digest or whatever else it knows.
//
// The request may be sent again (setUrl(), setCredentials(), start()) once
// it has finished: the same libcurl handle keeps what it learned of the
// server's challenge, so a second try with a password costs no extra
// round trip.
//
// Lives on the thread that created it; all signals are emitted from that
// thread's event loop, never from inside libcurl, so a slot may abort or
// delete the request.
class HttpRequest : public QObject
{
    Q_OBJECT
public:
    // Why the answer was stopped before its end by the request itself.
    enum Limit {
        NoLimit,
        InterimLimit,  // too many 1xx heads
        HeadLimit,     // a head larger than maxHeadBytes
        TrailerLimit,  // trailers larger than maxTrailerBytes
        MemoryLimit,   // a kept body larger than its bound
        WriteFailed,   // the sink refused a write
        ReadFailed,    // the body's device could not be read
        BadRange,      // a 206 that does not continue where the file ends
        Aborted
    };

    static constexpr int maxInterimHeads = 50;
    static constexpr qint64 maxHeadBytes = 256 * 1024;
    static constexpr qint64 maxTrailerBytes = 64 * 1024;

    // A request of method (upper case: "GET", "PROPFIND", ...) to url, whose
    // user info is ignored (credentials go through setCredentials()).
    HttpRequest(const QByteArray &method, const QUrl &url, QObject *parent = nullptr);
    ~HttpRequest() override;

    QByteArray method() const;
    QUrl url() const;
    void setUrl(const QUrl &url);

    // Adds a request header. Refused (false) when the name is no token or
    // name or value hold CR, LF or NUL: a value that came from a server
    // never splits a request head. "Name" with an empty value removes a
    // header libcurl would send.
    bool setHeader(const QByteArray &name, const QByteArray &value);
    void clearHeaders();
    // Drops the headers of that name set here.
    void removeHeader(const QByteArray &name);

    // Continues a download into the response device (a file, which holds
    // offset bytes of the document): asks for the rest with Range, under
    // If-Range validator. A 206 from offset appends; any 200 replaces what
    // the file held. 0 asks for all again.
    // False when the validator cannot go into a header.
    bool setResumeFrom(qint64 offset, const QByteArray &validator);

    // The body: size bytes of device from its current position (it must
    // stay open and may be read again from the start for a retry), or data.
    void setBody(QIODevice *device, qint64 size);
    void setBody(const QByteArray &data);
    // The body's size; -1 without one.
    qint64 bodySize() const;

    // Where a 2xx answer's body goes: into device (open for writing), or
    // kept in memory, at most maxBytes of it (more fails with MemoryLimit).
    // Bodies of other answers are skipped unless kept in memory. Without
    // either the body is skipped.
    void setResponseDevice(QIODevice *device);
    void setResponseInMemory(qint64 maxBytes);
    QIODevice *responseDevice() const;
    // Whether a 2xx answer's body is wanted (a device or memory takes it).
    bool wantsBody() const;
    QIODevice *bodyDevice() const;

    // Credentials for the server (and the mask of CURLAUTH_* schemes that
    // may carry them); an empty user drops them.
    void setCredentials(const QString &user, const QString &password, unsigned long schemes);
    void setProxyCredentials(const QString &user, const QString &password, unsigned long schemes);

    // Sends the request; finished() follows. Not while it runs.
    void start();
    // Stops it; no signal follows. Afterwards the request touches neither
    // its body's device nor its response device.
    void abort();
    bool isRunning() const;

    // The answer, valid from headReceived() on.
    int status() const;        // 0 before a final head
    QByteArray reason() const; // as sent (HTTP/1.x), else empty
    // The final head's headers in order, names in lower case.
    const QList<QPair<QByteArray, QByteArray>> &headers() const;
    // The value of the first header of that (lower-case) name; all of them
    // joined with ", " when several.
    QByteArray header(const QByteArray &name) const;
    QList<QByteArray> headerValues(const QByteArray &name) const;
    // The body kept in memory.
    QByteArray body() const;
    // The proxy's answer to a CONNECT that was no success (e.g. 407), else 0.
    int proxyStatus() const;
    // The Proxy-Authenticate values of that answer.
    QList<QByteArray> proxyChallenges() const;

    // After finished(): libcurl's result code (0 when an answer came whole),
    // its message, and what the request itself stopped.
    int curlCode() const;
    QString curlMessage() const;
    Limit limit() const;
    // TLS verification result (an X509_V_* value) of a failed handshake.
    long tlsVerifyResult() const;
    // Bytes of the body received (after decoding) and sent.
    qint64 bytesReceived() const;
    qint64 bytesSent() const;
    // Content-Length of the final answer, -1 when it had none or was encoded.
    qint64 expectedLength() const;
    // Grows with every byte of the answer or the body that moves; the stall
    // watch compares it.
    quint64 activity() const;

Q_SIGNALS:
    // The final head has arrived (after any 1xx and any challenge libcurl
    // answered itself).
    void headReceived();
    void progress(qint64 received, qint64 sent);
    void finished();

private:
    friend class CurlStack;
    // From CurlStack, outside libcurl: pending signals, and the end.
    static void deliver(HttpRequest *request);
    static void done(HttpRequest *request, int code);
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Fetch::Detail

#endif
