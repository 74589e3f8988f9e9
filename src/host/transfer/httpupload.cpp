#include "httpupload_p.h"

#include "httpoperation_p.h"
#include "httputil_p.h"
#include <QtCore/QIODevice>
#include <QtNetwork/QSslSocket>

namespace Fetch::Detail {

using namespace Http;

namespace {
// How much may wait in the socket's buffer: enough to keep the connection
// busy between two event-loop turns, small enough to bound memory.
constexpr qint64 maxQueued = 4 * chunkSize;
// What is read from the file and handed to the socket at a time.
constexpr qint64 pieceSize = 64 * 1024;
// Bytes flushed in one call before other events get their turn.
constexpr qint64 maxFlushedPerCall = 16 * chunkSize;
// Servers that ignore "Expect: 100-continue" get the body after this wait.
constexpr int continueWaitMsecs = 1000;
constexpr qint64 expectThreshold = chunkSize;
}

HttpUpload::HttpUpload(const QUrl &url, QIODevice *source, JobFlags flags, const RequestConditions &conditions)
    : HttpExchange(url)
    , m_source(source)
    , m_flags(flags)
    , m_conditions(conditions)
{
    m_continueTimer.setSingleShot(true);
    connect(&m_continueTimer, &QTimer::timeout, this, &HttpUpload::startBody);
}

HttpUpload::~HttpUpload() = default;

void HttpUpload::start()
{
    m_size = m_source->size();
    if (m_flags & Overwrite)
        connectToServer();
    else
        checkExistence();
}

void HttpUpload::abort()
{
    if (m_check) {
        m_check->abort();
        delete m_check;
    }
    HttpExchange::abort();
}

void HttpUpload::checkExistence()
{
    m_check = new HttpOperation(HttpOperation::Head, m_url);
    m_check->setParent(this);
    connect(m_check, &ProtocolOperation::finished, this, [this](ProtocolOperation *check) {
        check->deleteLater();
        switch (check->error()) {
        case NoError:
            if (check->exists()) {
                failWith(ErrorAlreadyExists, alreadyExistsText(m_url));
                return;
            }
            break;
        case ErrorConnectionRefused:
        case ErrorHostNotFound:
        case ErrorTimeout:
        case ErrorSsl:
        case ErrorNetwork:
            failWith(check->error(), check->errorText());
            return;
        default:
            break; // an answer that HEAD cannot give; the PUT decides
        }
        connectToServer();
    });
    m_check->start();
}

void HttpUpload::connectToServer()
{
    releaseSocket(m_sent >= m_size);
    openConnection();
}

void HttpUpload::resendRequest()
{
    connectToServer();
}

void HttpUpload::sendRequest()
{
    touch();
    // A retry on a fresh connection starts the body again.
    m_sent = 0;
    m_sendingBody = false;
    m_haveAnswer = false;
    if ((m_source->isSequential() || m_source->pos() != 0) && !m_source->seek(0)) {
        failWith(ErrorCouldNotRead, failedText(m_url, m_source->errorString()));
        return;
    }
    QByteArray head = requestHead("PUT");
    head += "Content-Type: application/octet-stream\r\n";
    head += "Content-Length: " + QByteArray::number(m_size) + "\r\n";
    RequestConditions conditions = m_conditions;
    if (!(m_flags & Overwrite))
        conditions.ifNoneMatchAny = true;
    head += conditionLines(conditions);
    // A small body goes at once: waiting for the server's consent costs a
    // round trip, more than sending it in vain.
    const bool expect = m_size > expectThreshold && !m_expectRefused;
    if (expect)
        head += "Expect: 100-continue\r\n";
    head += "\r\n";
    m_socket->write(head);
    if (expect) {
        m_continueTimer.start(continueWaitMsecs);
    } else {
        m_sendingBody = true;
        sendBody();
    }
}

void HttpUpload::startBody()
{
    if (m_sendingBody || !m_socket)
        return;
    m_sendingBody = true;
    sendBody();
}

// What waits to be sent: QSslSocket encrypts what it is given at once, and
// the encrypted copy waits in a buffer of its own.
qint64 HttpUpload::queuedBytes() const
{
    qint64 queued = m_socket->bytesToWrite();
    if (const auto *tls = qobject_cast<const QSslSocket *>(m_socket.data()))
        queued += tls->encryptedBytesToWrite();
    return queued;
}

void HttpUpload::sendBody()
{
    // A flush emits bytesWritten, which lands here again.
    if (!m_sendingBody || !m_socket || m_sent >= m_size || m_inSendBody)
        return;
    // Each piece goes to the kernel as soon as it is read: the server works
    // on one while we read the next, and starts on a body at its first
    // piece instead of after a whole chunk was read and queued. A socket
    // only hands its buffer to the kernel a block per write notification
    // otherwise, and an encrypting one makes a block of every TLS record.
    // The loop ends when the kernel takes no more (the socket reports again
    // when it has sent what waits) or with the body all given.
    const bool tls = qobject_cast<const QSslSocket *>(m_socket.data());
    // An encrypting socket encrypts all it is given before it sends any of
    // it, so it gets one piece at a time.
    const qint64 bound = tls ? pieceSize : maxQueued;
    static thread_local QByteArray piece;
    if (piece.size() < pieceSize)
        piece.resize(pieceSize);
    m_inSendBody = true;
    qint64 flushed = 0;
    while (m_sent < m_size) {
        const qint64 queued = queuedBytes();
        if (queued >= bound)
            break;
        const qint64 n = m_source->read(piece.data(), qMin(pieceSize, m_size - m_sent));
        if (n <= 0) {
            m_inSendBody = false;
            failWith(ErrorCouldNotRead, failedText(m_url, m_source->errorString()));
            return;
        }
        m_socket->write(piece.constData(), n);
        m_sent += n;
        // The piece waits in the socket's buffer, so the socket reports
        // when it has sent it and the rest follows then.
        if (flushed >= maxFlushedPerCall)
            break;
        m_socket->flush();
        if (!m_socket) {
            m_inSendBody = false;
            return; // failed meanwhile
        }
        flushed += queued + n - queuedBytes();
    }
    m_inSendBody = false;
    setProgress(m_sent, m_size);
}

void HttpUpload::readAnswer()
{
    for (;;) {
        switch (m_parser.next()) {
        case HttpResponseParser::NeedMore:
            return;
        case HttpResponseParser::Error:
            failWith(ErrorNetwork, failedText(m_url, QString::fromLatin1(m_parser.errorString())));
            return;
        case HttpResponseParser::Interim:
            if (m_parser.status() == 100) {
                m_continueTimer.stop();
                startBody();
            }
            break;
        case HttpResponseParser::Head:
            m_continueTimer.stop();
            m_haveAnswer = true;
            // Waiting for the end of the answer only pays when the
            // connection can serve another request afterwards.
            if (m_sent < m_size || !m_parser.keepAlive() || m_parser.bodyKind() == HttpResponseParser::UntilClose) {
                handleResponse();
                return;
            }
            break;
        case HttpResponseParser::Complete:
            handleResponse();
            return;
        case HttpResponseParser::Body:
            break; // skipped by the parser
        }
    }
}

void HttpUpload::handleResponse()
{
    m_continueTimer.stop();
    const int status = m_parser.status();
    const QString reason = QString::fromLatin1(m_parser.reason());
    if (status >= 200 && status < 300) {
        if (m_sent < m_size) {
            failWith(ErrorNetwork, closedText(m_url));
            return;
        }
        setValidators(m_parser.header("etag"), parseHttpDate(m_parser.header("last-modified")));
        releaseSocket(true);
        succeed();
        return;
    }
    if (status == 401 && takeChallenge())
        return;
    if (status == 417 && !m_expectRefused) {
        // A server or proxy that does not know "Expect": send without it.
        m_expectRefused = true;
        connectToServer();
        return;
    }
    if (status == 412 && !(m_flags & Overwrite)) {
        failWith(ErrorAlreadyExists, alreadyExistsText(m_url));
        return;
    }
    if (isRedirect(status) && m_parser.headers().contains("location")) {
        QUrl target = m_current.resolved(QUrl::fromEncoded(m_parser.header("location")));
        target.setUserInfo(QString());
        // Only a same-origin 307/308 repeats an upload; a client that follows
        // 301/302/303 sends a GET, and the upload would look done.
        if ((status == 307 || status == 308) && sameOrigin(target, m_current) && m_redirects < maxRedirects) {
            ++m_redirects;
            m_current = target;
            connectToServer();
            return;
        }
        failWith(ErrorRedirect, uploadRedirectText(m_url, statusLine(status, reason), target));
        return;
    }
    const LocalError error = statusError(m_url, status, reason);
    failWith(error.code, error.text);
}

bool HttpUpload::answerCut()
{
    if (!m_haveAnswer)
        return false;
    // Its status is known; only the skipped body was cut.
    handleResponse();
    return true;
}

} // namespace Fetch::Detail

#include "moc_httpupload_p.cpp"
