#include "httpupload_p.h"

#include "httpconnections_p.h"
#include "httpoperation_p.h"
#include "httputil_p.h"
#include "transfersettings.h"

#include <QtCore/QIODevice>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslSocket>

namespace Fetch::Detail {

using namespace Http;

namespace {
// How much may wait in the socket's buffer: enough to keep the connection
// busy between two event-loop turns, small enough to bound memory.
constexpr qint64 maxQueued = 4 * chunkSize;
// Bytes flushed in one call before other events get their turn.
constexpr qint64 maxFlushedPerCall = 16 * chunkSize;
// Servers that ignore "Expect: 100-continue" get the body after this wait.
constexpr int continueWaitMsecs = 1000;
}

HttpUpload::HttpUpload(const QUrl &url, QIODevice *source, JobFlags flags)
    : m_url(url)
    , m_current(url.adjusted(QUrl::RemoveUserInfo))
    , m_user(url.userName(QUrl::FullyDecoded))
    , m_password(url.password(QUrl::FullyDecoded))
    , m_source(source)
    , m_flags(flags)
{
    m_continueTimer.setSingleShot(true);
    connect(&m_continueTimer, &QTimer::timeout, this, &HttpUpload::startBody);
    connect(&m_watchdog, &QTimer::timeout, this, &HttpUpload::onStallCheck);
}

HttpUpload::~HttpUpload()
{
    closeSocket();
}

void HttpUpload::start()
{
    m_stallTimeout = TransferSettings::stallTimeout();
    m_size = m_source->size();
    if (m_flags & Overwrite)
        connectToServer();
    else
        checkExistence();
}

void HttpUpload::abort()
{
    m_watchdog.stop();
    m_continueTimer.stop();
    closeSocket();
    if (m_check) {
        m_check->abort();
        delete m_check;
    }
    ProtocolOperation::abort();
}

void HttpUpload::failWith(int error, const QString &text)
{
    m_watchdog.stop();
    m_continueTimer.stop();
    closeSocket();
    fail(error, text);
}

void HttpUpload::checkExistence()
{
    m_check = new HttpOperation(HttpOperation::Head, m_url, nullptr);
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

void HttpUpload::closeSocket()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// After an answer that ended completely to a request that was sent whole,
// the connection can serve the next upload.
void HttpUpload::releaseSocket()
{
    if (!m_socket)
        return;
    if (!m_parser.isComplete() || !m_parser.keepAlive() || m_sent < m_size || m_socket->bytesAvailable() > 0
        || m_socket->state() != QAbstractSocket::ConnectedState) {
        closeSocket();
        return;
    }
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    HttpConnections::forCurrentThread()->keepIdle(m_current, socket);
}

void HttpUpload::connectToServer(bool fresh)
{
    releaseSocket();
    m_parser.reset();
    m_haveAnswer = false;
    m_sslErrors.clear();
    m_sent = 0;
    m_sendingBody = false;
    if (!m_source->seek(0)) {
        failWith(ErrorCouldNotRead, failedText(m_url, m_source->errorString()));
        return;
    }
    if (m_buffer.isEmpty())
        m_buffer.resize(chunkSize);
    touch();
    m_watchdog.start(qBound(20, m_stallTimeout / 10, 1000));

    if (!fresh) {
        if (QTcpSocket *socket = HttpConnections::forCurrentThread()->takeIdle(m_current)) {
            m_reused = true;
            attachSocket(socket);
            sendHead();
            return;
        }
    }
    m_reused = false;
    const bool tls = m_current.scheme() == QLatin1String("https");
    const quint16 port = quint16(m_current.port(tls ? 443 : 80));
    if (tls) {
        auto *socket = new QSslSocket;
        socket->setSslConfiguration(tlsConfiguration());
        attachSocket(socket);
        connect(socket, &QSslSocket::encrypted, this, &HttpUpload::sendHead);
        socket->connectToHostEncrypted(m_current.host(), port);
    } else {
        auto *socket = new QTcpSocket;
        attachSocket(socket);
        connect(socket, &QTcpSocket::connected, this, &HttpUpload::sendHead);
        socket->connectToHost(m_current.host(), port);
    }
}

void HttpUpload::attachSocket(QTcpSocket *socket)
{
    socket->setParent(this);
    m_socket = socket;
    // Only answers are read, and their bodies skipped: a small buffer will do.
    socket->setReadBufferSize(HttpResponseParser::maxHeadSize);
    if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
        connect(tls, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            QStringList texts;
            for (const QSslError &e : errors)
                texts.append(e.errorString());
            m_sslErrors = texts.join(QLatin1String("; "));
        });
        connect(tls, &QSslSocket::encryptedBytesWritten, this, [this] {
            touch();
            sendBody();
        });
    }
    connect(socket, &QAbstractSocket::readyRead, this, &HttpUpload::onReadyRead);
    connect(socket, &QAbstractSocket::bytesWritten, this, [this] {
        touch();
        sendBody();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpUpload::onSocketError);
}

void HttpUpload::sendHead()
{
    touch();
    QByteArray target = m_current.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_current.hasQuery())
        target += '?' + m_current.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = "PUT " + target + " HTTP/1.1\r\n";
    head += "Host: " + m_current.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    head += QByteArray("User-Agent: ") + userAgent + "\r\n";
    head += "Content-Type: application/octet-stream\r\n";
    head += "Content-Length: " + QByteArray::number(m_size) + "\r\n";
    if (!(m_flags & Overwrite))
        head += "If-None-Match: *\r\n";
    if (!m_authorization.isEmpty())
        head += "Authorization: " + m_authorization + "\r\n";
    const bool expect = m_size > 0 && !m_expectRefused;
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
    if (!m_sendingBody || !m_socket || m_sent >= m_size)
        return;
    // A socket hands one buffered block to the kernel per write
    // notification, and an encrypting one makes a block of every TLS record
    // (16 KiB); so the data is flushed here, as long as the kernel takes it.
    // The socket does not report what a flush inside its own bytesWritten
    // wrote, so the call only returns with data still queued: the socket
    // then reports again when that is gone.
    qint64 flushed = 0;
    for (;;) {
        while (m_sent < m_size && queuedBytes() < maxQueued) {
            const qint64 n = m_source->read(m_buffer.data(), qMin(chunkSize, m_size - m_sent));
            if (n <= 0) {
                failWith(ErrorCouldNotRead, failedText(m_url, m_source->errorString()));
                return;
            }
            m_socket->write(m_buffer.constData(), n);
            m_sent += n;
        }
        if (m_sent >= m_size || flushed >= maxFlushedPerCall)
            break;
        const qint64 before = queuedBytes();
        m_socket->flush();
        const qint64 after = queuedBytes();
        if (after >= before)
            break;
        flushed += before - after;
    }
    setProgress(m_sent, m_size);
}

void HttpUpload::onReadyRead()
{
    if (!m_socket)
        return;
    touch();
    m_parser.append(m_socket->readAll());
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
        m_watchdog.stop();
        releaseSocket();
        finish();
        return;
    }
    if (status == 401 && !m_authorizationTried && !(m_user.isEmpty() && m_password.isEmpty())
        && m_parser.header("www-authenticate").toLower().startsWith("basic")) {
        m_authorizationTried = true;
        m_authorization = "Basic " + (m_user + QLatin1Char(':') + m_password).toUtf8().toBase64();
        connectToServer();
        return;
    }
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

void HttpUpload::onSocketError(QAbstractSocket::SocketError error)
{
    if (!m_socket)
        return;
    // The final answer may sit in the buffer right before the close.
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
    if (!m_socket || isFinished())
        return;
    if (m_haveAnswer) {
        // Its status is known; only the skipped body was cut.
        handleResponse();
        return;
    }
    if (m_reused && !m_retried && !m_parser.hasReceivedData()) {
        // The server dropped the kept connection before it read the request.
        m_retried = true;
        closeSocket();
        connectToServer(true);
        return;
    }
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        failWith(ErrorConnectionRefused, connectionRefusedText(m_url));
        return;
    case QAbstractSocket::HostNotFoundError:
        failWith(ErrorHostNotFound, hostNotFoundText(m_url));
        return;
    case QAbstractSocket::SocketTimeoutError:
        failWith(ErrorTimeout, timeoutText(m_url, m_stallTimeout));
        return;
    case QAbstractSocket::SslHandshakeFailedError:
        failWith(ErrorSsl, tlsText(m_url, m_sslErrors.isEmpty() ? m_socket->errorString() : m_sslErrors));
        return;
    case QAbstractSocket::RemoteHostClosedError:
        failWith(ErrorNetwork, closedText(m_url));
        return;
    default:
        failWith(ErrorNetwork, failedText(m_url, m_socket->errorString()));
        return;
    }
}

void HttpUpload::onStallCheck()
{
    if (m_socket && m_lastActivity.elapsed() >= m_stallTimeout)
        failWith(ErrorTimeout, timeoutText(m_url, m_stallTimeout));
}

} // namespace Fetch::Detail

#include "moc_httpupload_p.cpp"
