#include "httpdownload_p.h"

#include "httputil_p.h"
#include "job.h"
#include "localizedstring.h"

#include <QtCore/QFileDevice>
#include <QtNetwork/QTcpSocket>

#include <cstring>
#include <utility>

namespace Fetch::Detail {

using namespace Http;

namespace {
// How long received data may wait in the buffer before it is written.
constexpr qint64 maxHoldMsecs = 50;
// A piece this large is written as it came (a socket's read of a plain
// connection is about 128 KiB): a copy into the buffer costs more than the
// extra write. TLS records (16 KiB) are gathered.
constexpr qint64 directWriteSize = 64 * 1024;
// A body this far along is written by the writer thread: a small file is
// done before a thread would pay off.
constexpr qint64 writerThreshold = 4 * 1024 * 1024;
}

HttpDownload::HttpDownload(const QUrl &url, QIODevice *sink)
    : HttpExchange(url)
    , m_device(sink)
    , m_writer(sink)
{
    m_parser.setDeliverBody(true);
}

void HttpDownload::start()
{
    m_buffer.resize(chunkSize);
    m_lastWrite.start();
    openConnection();
}

void HttpDownload::sendRequest()
{
    touch();
    m_accepted = false;
    m_expected = -1;
    m_received = 0;
    m_filled = 0;
    // The stored bytes, not a compressed copy.
    m_socket->write(requestHead("GET") + "Accept-Encoding: identity\r\n\r\n");
}

void HttpDownload::readAnswer()
{
    // The exchange may end in any progress signal (a killed job).
    while (m_socket) {
        switch (m_parser.next()) {
        case HttpResponseParser::NeedMore:
            // A slow server's data is not held back for long.
            if (m_filled > 0 && m_lastWrite.hasExpired(maxHoldMsecs))
                writeBuffer();
            return;
        case HttpResponseParser::Error:
            failWith(ErrorNetwork, failedText(m_url, QString::fromLatin1(m_parser.errorString())));
            return;
        case HttpResponseParser::Interim:
            break;
        case HttpResponseParser::Head:
            if (!handleHead())
                return;
            break;
        case HttpResponseParser::Body: {
            QByteArrayView piece = m_parser.body();
            m_received += piece.size();
            if (!m_writer.isRunning() && m_received > writerThreshold && qobject_cast<QFileDevice *>(m_device))
                m_writer.start();
            if (m_filled == 0 && piece.size() >= directWriteSize) {
                // Large enough to go out as it is, without a copy.
                if (!store(m_parser.bodyHolder(), piece.data(), piece.size())) {
                    m_received -= piece.size();
                    writeFailed();
                    return;
                }
                m_lastWrite.start();
                setProgress(m_received, m_expected);
                break;
            }
            while (!piece.isEmpty()) {
                const qsizetype n = qMin<qsizetype>(chunkSize - m_filled, piece.size());
                std::memcpy(m_buffer.data() + m_filled, piece.data(), size_t(n));
                m_filled += n;
                piece = piece.sliced(n);
                if (m_filled == chunkSize && !writeBuffer())
                    return;
            }
            break;
        }
        case HttpResponseParser::Complete:
            complete();
            return;
        }
    }
}

bool HttpDownload::handleHead()
{
    const int status = m_parser.status();
    if (isRedirect(status) && m_parser.headers().contains("location"))
        return followRedirect();
    if (status == 401 && takeChallenge())
        return false;
    if (status < 200 || status >= 300) {
        const LocalError error = statusError(m_url, status, QString::fromLatin1(m_parser.reason()));
        failWith(error.code, error.text);
        return false;
    }
    m_accepted = true;
    setValidators(m_parser.header("etag"), parseHttpDate(m_parser.header("last-modified")));
    bool ok = false;
    const qint64 length = m_parser.header("content-length").toLongLong(&ok);
    m_expected = ok && m_parser.bodyKind() != HttpResponseParser::Chunked ? length : -1;
    setProgress(0, m_expected);
    const QString type = QString::fromLatin1(m_parser.header("content-type"));
    setMimeType(type.section(QLatin1Char(';'), 0, 0).trimmed().toLower());
    return true;
}

void HttpDownload::resendRequest()
{
    closeSocket();
    openConnection();
}

bool HttpDownload::followRedirect()
{
    QUrl target = m_current.resolved(QUrl::fromEncoded(m_parser.header("location")));
    target.setUserInfo(QString());
    const LocalError refused = redirectError(m_url, m_current, target, m_redirects);
    if (refused.code) {
        failWith(refused.code, refused.text);
        return false;
    }
    ++m_redirects;
    closeSocket();
    m_current = target;
    openConnection();
    return false;
}

void HttpDownload::stopTimers()
{
    m_writer.cancel();
}

bool HttpDownload::store(const QByteArray &holder, const char *data, qint64 size)
{
    if (!m_writer.isRunning())
        return writeAll(m_device, data, size);
    if (m_writer.write(holder, data, size))
        return true;
    // The device is ours again, with the error of the failed write.
    m_writer.cancel();
    return false;
}

bool HttpDownload::writeBuffer()
{
    if (m_filled > 0) {
        bool ok;
        if (m_writer.isRunning()) {
            // The full buffer goes to the writer; the next pieces gather in a new one.
            const QByteArray full = std::exchange(m_buffer, QByteArray(chunkSize, Qt::Uninitialized));
            ok = store(full, full.constData(), m_filled);
        } else {
            ok = writeAll(m_device, m_buffer.constData(), m_filled);
        }
        if (!ok) {
            writeFailed();
            return false;
        }
    }
    m_filled = 0;
    m_lastWrite.start();
    setProgress(m_received, m_expected);
    return true;
}

void HttpDownload::writeFailed()
{
    const auto *file = qobject_cast<QFileDevice *>(m_device);
    const bool full = file && file->error() == QFileDevice::ResourceError;
    failWith(full ? ErrorDiskFull : ErrorCouldNotWrite,
             LocalizedString("lintra6", "Cannot store the data of %1: %2")
                 .subs(displayUrl(m_url)).subs(m_device->errorString()).toString());
}

void HttpDownload::complete()
{
    if (!writeBuffer())
        return;
    if (!m_writer.finish()) {
        writeFailed();
        return;
    }
    releaseSocket(true);
    succeed();
}

bool HttpDownload::answerCut()
{
    if (!m_accepted)
        return false;
    if (m_parser.finishAtClose()) {
        // No length and no chunks: the close is the body's end.
        complete();
        return true;
    }
    failWith(ErrorIncompleteData, brokeOffText(m_url, m_received, m_expected));
    return true;
}

} // namespace Fetch::Detail

#include "moc_httpdownload_p.cpp"
