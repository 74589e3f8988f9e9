/*
 * Turns the raw bytes of one HTTP answer into a sequence of events, without touching a socket
 * itself. The append() overloads put bytes into m_buffer, and next() runs a state machine over
 * them from m_offset, going from the head through a sized, chunked or close-delimited body to
 * Done. Input may be split anywhere: a step that lacks bytes returns NeedMore and leaves its state
 * in place for the next append(). An error is final until reset(), which must also come before the
 * next answer is read.
 */
#include "httpresponseparser_p.h"

#include <QtCore/QList>

namespace Fetch::Detail {

namespace {
// Longer chunk-size lines are no chunk size (extensions included).
constexpr qsizetype maxChunkLine = 4096;

// False for empty text, so a missing status code or length fails the same check as a malformed
// one.
bool isDigits(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A comma-separated header value contains token (case-insensitive).
bool listContains(const QByteArray &value, const char *token)
{
    const QList<QByteArray> items = value.split(',');
    for (const QByteArray &item : items) {
        if (item.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
} // namespace

void HttpResponseParser::reset(bool headRequest)
{
    // The assignment below puts every field back to its default, pending bytes included; only the
    // delivery setting outlives it.
    const bool deliver = m_deliverBody;
    *this = HttpResponseParser();
    m_headRequest = headRequest;
    m_deliverBody = deliver;
}

void HttpResponseParser::append(QByteArrayView data)
{
    if (data.isEmpty())
        return;
    m_receivedData = true;
    if (m_state == Failed)
        return;
    // Used bytes are dropped here and not in next(), because body() still points into m_buffer
    // after a Body event. This is where that view ends.
    if (m_offset > 0) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    m_buffer.append(data.data(), data.size());
}

void HttpResponseParser::append(const QByteArray &data)
{
    // Nothing unread is left, so the buffer can be replaced as a whole and no bytes need to be
    // moved.
    if (m_offset == m_buffer.size() && !data.isEmpty() && m_state != Failed) {
        m_receivedData = true;
        m_buffer = data;
        m_offset = 0;
        return;
    }
    append(QByteArrayView(data));
}

HttpResponseParser::Event HttpResponseParser::fail(const char *why)
{
    // With the state at Failed, append() ignores further bytes and each later next() returns Error
    // again.
    m_state = Failed;
    m_error = why;
    m_buffer.clear();
    m_offset = 0;
    return Error;
}

bool HttpResponseParser::takeLine(QByteArray *line)
{
    const qsizetype end = m_buffer.indexOf('\n', m_offset);
    if (end < 0)
        return false;
    // The length check keeps the look at end - 1 from reaching back before m_offset when the line
    // is empty.
    qsizetype length = end - m_offset;
    if (length > 0 && m_buffer.at(end - 1) == '\r')
        --length;
    *line = m_buffer.mid(m_offset, length);
    m_offset = end + 1;
    return true;
}

// Reads the head from m_offset up to end, the LF of its last line. It leaves m_offset alone;
// next() moves it past the empty line afterwards.
HttpResponseParser::Event HttpResponseParser::parseHead(qsizetype end)
{
    const QList<QByteArray> lines = m_buffer.mid(m_offset, end - m_offset).split('\n');
    const QByteArray statusLine = lines.value(0).trimmed();
    // "HTTP/1.1 200 OK" gives the version "HTTP/1.1", the code "200" and the reason "OK". Without
    // a space, rest is empty and isDigits() rejects the code.
    const qsizetype firstSpace = statusLine.indexOf(' ');
    const QByteArray version = statusLine.left(firstSpace);
    const QByteArray rest = firstSpace < 0 ? QByteArray() : statusLine.mid(firstSpace + 1);
    const QByteArray code = rest.left(3);
    if (!version.startsWith("HTTP/") || !isDigits(code) || (rest.size() > 3 && rest.at(3) != ' '))
        return fail("not an HTTP answer");
    m_status = code.toInt();
    if (m_status < 100)
        return fail("not an HTTP answer");
    m_reason = rest.mid(4).trimmed();
    m_headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // Repeated fields are one list, so that none of them goes unseen
        // (two challenges, two different lengths).
        QByteArray &value = m_headers[line.left(colon).trimmed().toLower()];
        if (!value.isEmpty())
            value += ", ";
        value += line.mid(colon + 1).trimmed();
    }

    // The state stays ReadingHead, so the following next() looks for another head behind this one.
    if (m_status < 200) {
        if (m_status == 101)
            return fail("an unexpected protocol switch");
        return Interim;
    }

    // HTTP/1.1 connections persist unless the server says "close"; for other versions it has to
    // say "keep-alive".
    const QByteArray connection = header("connection");
    m_keepAlive = version == "HTTP/1.1" ? !listContains(connection, "close") : listContains(connection, "keep-alive");
    m_remaining = 0;
    // These answers have no body even if the head gives a length, so this test comes before the
    // length headers are looked at.
    if (m_headRequest || m_status == 204 || m_status == 304) {
        m_bodyKind = NoBody;
    } else if (m_headers.contains("transfer-encoding")) {
        // Transfer-Encoding is tested first and so wins over a Content-Length. Only the last
        // coding frames the body: "gzip, chunked" is read as chunks, while "gzip" alone runs to
        // the close.
        const QList<QByteArray> codings = header("transfer-encoding").split(',');
        if (codings.last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0) {
            m_bodyKind = Chunked;
        } else {
            m_bodyKind = UntilClose;
            m_keepAlive = false;
        }
    } else if (m_headers.contains("content-length")) {
        // "5, 5" is one length said twice; anything else is no length.
        const QList<QByteArray> values = header("content-length").split(',');
        const QByteArray first = values.first().trimmed();
        for (const QByteArray &value : values) {
            // Up to 18 digits always fit into a qint64, so toLongLong() below cannot overflow.
            if (value.trimmed() != first || !isDigits(first) || first.size() > 18)
                return fail("an invalid Content-Length");
        }
        m_remaining = first.toLongLong();
        m_bodyKind = m_remaining > 0 ? Sized : NoBody;
    } else {
        m_bodyKind = UntilClose;
        m_keepAlive = false;
    }
    m_state = m_bodyKind == Chunked ? ReadingChunkSize : ReadingBody;
    return Head;
}

HttpResponseParser::Event HttpResponseParser::next()
{
    for (;;) {
        switch (m_state) {
        case ReadingHead: {
            // The head ends with an empty line; bare LFs are tolerated.
            qsizetype end = -1;
            qsizetype skip = 0;
            // Finds the LF that ends the last header line by what follows it. For "HTTP/1.1 200
            // OK\r\n\r\n" end is 16 and skip is 3, so m_offset becomes 19.
            for (qsizetype i = m_buffer.indexOf('\n', m_offset); i >= 0; i = m_buffer.indexOf('\n', i + 1)) {
                if (i + 1 < m_buffer.size() && m_buffer.at(i + 1) == '\n') {
                    end = i;
                    skip = 2;
                    break;
                }
                if (i + 2 < m_buffer.size() && m_buffer.at(i + 1) == '\r' && m_buffer.at(i + 2) == '\n') {
                    end = i;
                    skip = 3;
                    break;
                }
            }
            if (end < 0) {
                if (m_buffer.size() - m_offset > maxHeadSize)
                    return fail("oversized response header");
                return NeedMore;
            }
            if (end - m_offset > maxHeadSize)
                return fail("oversized response header");
            const Event event = parseHead(end);
            // fail() has emptied the buffer and reset m_offset, so the offset must not be advanced
            // any more.
            if (event == Error)
                return event;
            m_offset = end + skip;
            return event;
        }
        case ReadingBody: {
            // Also ends answers without a body, since parseHead() leaves m_remaining at 0 for
            // them.
            if (m_bodyKind != UntilClose && m_remaining == 0) {
                m_state = Done;
                return Complete;
            }
            qint64 n = m_buffer.size() - m_offset;
            if (m_bodyKind != UntilClose)
                n = qMin<qint64>(m_remaining, n);
            if (n == 0)
                return NeedMore;
            m_body = QByteArrayView(m_buffer.constData() + m_offset, n);
            m_offset += n;
            if (m_bodyKind != UntilClose)
                m_remaining -= n;
            if (m_deliverBody)
                return Body;
            // Skipped bytes give no event; the loop goes round again and ends in Complete or
            // NeedMore.
            break;
        }
        case ReadingChunkSize: {
            QByteArray line;
            if (!takeLine(&line)) {
                if (m_buffer.size() - m_offset > maxChunkLine)
                    return fail("an invalid chunk");
                return NeedMore;
            }
            const qsizetype semicolon = line.indexOf(';');
            // Extensions after the semicolon are ignored: "1a;x=y" is a chunk of 26 bytes.
            const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
            bool ok = false;
            // Fifteen hex digits stay below 2^60. Longer text leaves ok false, and toLongLong()
            // would accept a sign, hence the separate tests for one.
            const qint64 size = digits.size() <= 15 ? digits.toLongLong(&ok, 16) : -1;
            if (!ok || size < 0 || digits.startsWith('-') || digits.startsWith('+'))
                return fail("an invalid chunk");
            m_remaining = size;
            // A chunk of size 0 is the last one; trailer lines up to an empty line follow it.
            m_state = size == 0 ? ReadingTrailer : ReadingChunkData;
            break;
        }
        case ReadingChunkData: {
            if (m_remaining == 0) {
                m_state = ReadingChunkEnd;
                break;
            }
            const qint64 n = qMin<qint64>(m_remaining, m_buffer.size() - m_offset);
            if (n == 0)
                return NeedMore;
            m_body = QByteArrayView(m_buffer.constData() + m_offset, n);
            m_offset += n;
            m_remaining -= n;
            if (m_deliverBody)
                return Body;
            break;
        }
        case ReadingChunkEnd: {
            QByteArray line;
            if (!takeLine(&line)) {
                // Only a line end may follow the chunk's data, so at most a lone CR can be waiting
                // for its LF.
                if (m_buffer.size() - m_offset > 1)
                    return fail("an invalid chunk");
                return NeedMore;
            }
            if (!line.isEmpty())
                return fail("an invalid chunk");
            m_state = ReadingChunkSize;
            break;
        }
        case ReadingTrailer: {
            QByteArray line;
            if (!takeLine(&line)) {
                if (m_buffer.size() - m_offset > maxHeadSize)
                    return fail("oversized response header");
                return NeedMore;
            }
            if (line.isEmpty()) {
                m_state = Done;
                return Complete;
            }
            break; // trailer fields are not needed
        }
        case Done:
            // Bytes after the end of the answer stay unread in the buffer.
            return NeedMore;
        case Failed:
            return Error;
        }
    }
}

// Call next() until it returns NeedMore first: pieces still in the buffer are not reported once
// the state is Done. A sized or chunked body that was cut short gives false.
bool HttpResponseParser::finishAtClose()
{
    if (m_state == ReadingBody && m_bodyKind == UntilClose)
        m_state = Done;
    return m_state == Done;
}

} // namespace Fetch::Detail
