#ifndef LINTRAHOST_HTTPRESPONSEPARSER_P_H
#define LINTRAHOST_HTTPRESPONSEPARSER_P_H

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QHash>

namespace Fetch::Detail {

// Reads the answers of an HTTP/1.1 server to one request from the bytes of
// the connection: interim 1xx heads, then the final head and its body, which
// is skipped or handed out (Content-Length, chunked, or up to the close). It
// holds at most maxHeadSize bytes, whatever it is fed. It needs nothing but
// QtCore, so that tests and fuzzers can build it on its own.
//
//     parser.append(socket->readAll());
//     for (;;) {
//         switch (parser.next()) { case NeedMore: ...; case Interim: ...; }
//     }
class HttpResponseParser
{
public:
    enum Event {
        NeedMore,     // all bytes so far are used up
        Interim,      // a 1xx head was read; status() gives it
        Head,         // the final head was read; its body follows
        Complete,     // the final answer has ended (for a close-delimited body: never, see finishAtClose())
        Error,        // not an HTTP answer; errorString() says why
        Body          // with deliverBody(): body() holds the next piece of the body
    };
    enum BodyKind { NoBody, Sized, Chunked, UntilClose };

    static constexpr qsizetype maxHeadSize = 64 * 1024;

    // After a HEAD request an answer has no body, whatever its head says.
    void reset(bool headRequest = false);
    // Body pieces are reported (Body events) instead of skipped.
    void setDeliverBody(bool deliver) { m_deliverBody = deliver; }
    void append(QByteArrayView data);
    // The same; shares data instead of copying it when nothing is pending.
    void append(const QByteArray &data);
    Event next();
    // The connection closed: true when that is the regular end of the answer.
    bool finishAtClose();

    int status() const { return m_status; }
    QByteArray reason() const { return m_reason; }
    // Names in lower case; a repeated name keeps its last value.
    const QHash<QByteArray, QByteArray> &headers() const { return m_headers; }
    QByteArray header(const QByteArray &lowerCaseName) const { return m_headers.value(lowerCaseName); }
    BodyKind bodyKind() const { return m_bodyKind; }
    // Whether the server lets the connection serve another request.
    bool keepAlive() const { return m_keepAlive; }
    bool hasReceivedData() const { return m_receivedData; }
    // Valid until the next append().
    QByteArrayView body() const { return m_body; }
    // The bytes body() points into: a copy of it keeps the piece valid
    // after the next append(), without copying the piece.
    const QByteArray &bodyHolder() const { return m_buffer; }
    bool isComplete() const { return m_state == Done; }
    QByteArray errorString() const { return m_error; }

private:
    enum State { ReadingHead, ReadingBody, ReadingChunkSize, ReadingChunkData, ReadingChunkEnd, ReadingTrailer, Done, Failed };

    Event fail(const char *why);
    Event parseHead(qsizetype end);
    // Takes one line ending in LF off the buffer; false while it is not all there.
    bool takeLine(QByteArray *line);

    QByteArray m_buffer;
    qsizetype m_offset = 0; // bytes of m_buffer already used
    State m_state = ReadingHead;
    bool m_headRequest = false;
    bool m_deliverBody = false;
    QByteArrayView m_body;
    bool m_receivedData = false;
    int m_status = 0;
    QByteArray m_reason;
    QHash<QByteArray, QByteArray> m_headers;
    BodyKind m_bodyKind = NoBody;
    qint64 m_remaining = 0; // of the sized body or the current chunk
    bool m_keepAlive = false;
    QByteArray m_error;
};

} // namespace Fetch::Detail

#endif
