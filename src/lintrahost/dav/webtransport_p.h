#ifndef LINTRAHOST_WEBTRANSPORT_P_H
#define LINTRAHOST_WEBTRANSPORT_P_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

namespace Fetch::Detail {

using WebHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the WebDAV jobs need it: any method, extra headers, a
// small body. Connections, credentials, proxies, redirects and limits are
// the business of the stack behind WebTransport.
struct WebRequest
{
    QByteArray method;
    QUrl url;
    WebHeaders headers;
    QByteArray body;
    // The window (a QWidget) any question (a password) is asked over; may be
    // null. A QObject here, so that WebDAV needs no widgets.
    QPointer<QObject> window;
};

// One running request. Its answer arrives in pieces: the final status and
// headers, the body in chunks as they come, then the end. finished() is
// always delivered from the event loop. A status of any value is an answer;
// error() is set only when no whole answer arrived.
class LINTRAHOST_EXPORT WebExchange : public QObject
{
    Q_OBJECT
public:
    explicit WebExchange(QObject *parent = nullptr);
    ~WebExchange() override;

    // 0 until the head has arrived.
    int status() const;
    WebHeaders headers() const;
    // The value of the first header of that name (any case); empty when none.
    QByteArray header(QByteArrayView name) const;
    // 0, or a value of Fetch::Error when the answer did not arrive whole.
    int error() const;
    QString errorText() const;
    bool isFinished() const;

    // Stops the request; nothing is emitted afterwards.
    virtual void abort();

Q_SIGNALS:
    void headReceived(Fetch::Detail::WebExchange *exchange);
    void dataReceived(Fetch::Detail::WebExchange *exchange, const QByteArray &chunk);
    void finished(Fetch::Detail::WebExchange *exchange);

protected:
    // For the stack: report the head, each chunk, and the end.
    void setHead(int status, const WebHeaders &headers);
    void deliver(const QByteArray &chunk);
    void finish(int error = 0, const QString &errorText = QString());
    bool isAborted() const;

private:
    int m_status = 0;
    WebHeaders m_headers;
    int m_error = 0;
    QString m_errorText;
    bool m_finished = false;
    bool m_aborted = false;
};

// Sends requests. The WebDAV jobs reach the network stack only through
// this: the network library provides the instance; tests may set their own.
class LINTRAHOST_EXPORT WebTransport
{
public:
    WebTransport();
    virtual ~WebTransport();
    WebTransport(const WebTransport &) = delete;
    WebTransport &operator=(const WebTransport &) = delete;

    // A new exchange that starts at once, a child of parent (the job it
    // works for: questions for a password go to that job's delegate).
    virtual WebExchange *send(const WebRequest &request, QObject *parent) = 0;

    // The instance in use: one set by setInstance(), else the network
    // library's, else one whose requests fail with the reason.
    static WebTransport *instance();
    // Not owned; nullptr goes back to the network library's.
    static void setInstance(WebTransport *transport);
};

// Reason phrases for the messages (HTTP/2 answers carry none).
LINTRAHOST_EXPORT QString statusLine(int status);

} // namespace Fetch::Detail

#endif
