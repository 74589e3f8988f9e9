#ifndef LINTRAHOST_HTTPDOWNLOAD_P_H
#define LINTRAHOST_HTTPDOWNLOAD_P_H

#include "httpexchange_p.h"
#include "queuedwriter_p.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>

class QIODevice;

namespace Fetch::Detail {

// A GET whose body goes into the sink, read straight from the socket.
//
// QNetworkAccessManager reads in a thread of its own and hands a TLS
// connection's data over one record (16 KiB) at a time, with a wake-up of
// the receiving thread for each; so downloads speak HTTP/1.1 themselves, on
// the thread's kept connections, and write in large chunks. Redirects are
// followed to http and https only, never from https to http; the stored
// bytes are asked for ("Accept-Encoding: identity"); a body that ends before
// its announced end (Content-Length, the last chunk) is a failure. Past the
// first few MiB, a file sink is written by a thread of its own.
class HttpDownload : public HttpExchange
{
    Q_OBJECT
public:
    HttpDownload(const QUrl &url, QIODevice *sink);

    void start();

private:
    void sendRequest() override;
    void resendRequest() override;
    void readAnswer() override;
    bool answerCut() override;
    bool handleHead();
    bool followRedirect();
    void stopTimers() override;
    // Writes a piece of the body, from the writer thread once the body is large.
    bool store(const QByteArray &holder, const char *data, qint64 size);
    bool writeBuffer();
    void writeFailed();
    void complete();

    QIODevice *m_device;
    bool m_accepted = false; // a 2xx answer whose body is the document
    qint64 m_expected = -1;
    qint64 m_received = 0;
    QByteArray m_buffer;
    qint64 m_filled = 0; // bytes of m_buffer not yet written
    QElapsedTimer m_lastWrite;
    QueuedWriter m_writer;
};

} // namespace Fetch::Detail

#endif
