#include "httpoperation_p.h"

#include "localizedstring.h"
#include "transfersettings.h"
#include "transferutil_p.h"

#include <QtCore/QFileDevice>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslConfiguration>

namespace Fetch::Detail {

namespace {

// Bounded memory: Qt stops reading the socket while this much is unread, and
// the body moves to the sink in chunks of this size.
constexpr qint64 readBufferSize = 2 * 1024 * 1024;
constexpr qint64 chunkSize = 1024 * 1024;
constexpr int maxRedirects = 10;

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const int defaultPortA = a.scheme() == QLatin1String("https") ? 443 : 80;
    const int defaultPortB = b.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPortA) == b.port(defaultPortB);
}

const char *standardReason(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 507: return "Insufficient Storage";
    default: return "";
    }
}

QString seconds(int msecs)
{
    return QString::number(msecs / 1000.0, 'g', 3);
}

} // namespace

HttpOperation::HttpOperation(Method method, const QUrl &url, QIODevice *device, JobFlags flags)
    : m_method(method)
    , m_url(url)
    , m_device(device)
    , m_flags(flags)
{
    // Credentials stay here: they answer an authentication request of the
    // URL's own server and never travel with a request to another host.
    m_user = url.userName(QUrl::FullyDecoded);
    m_password = url.password(QUrl::FullyDecoded);
    m_current = url.adjusted(QUrl::RemoveUserInfo);
    m_existenceCheck = method == Put && !(flags & Overwrite);
    connect(&m_watchdog, &QTimer::timeout, this, &HttpOperation::onStallCheck);
}

HttpOperation::~HttpOperation()
{
    dropReply();
}

void HttpOperation::start()
{
    m_stallTimeout = TransferSettings::stallTimeout();
    m_watchdog.start(qBound(20, m_stallTimeout / 10, 1000));
    m_manager = new QNetworkAccessManager(this);
    m_manager->setAutoDeleteReplies(false);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &HttpOperation::onAuthentication);
    m_buffer.resize(chunkSize);
    send();
}

void HttpOperation::abort()
{
    m_watchdog.stop();
    dropReply();
    ProtocolOperation::abort();
}

void HttpOperation::send()
{
    QNetworkRequest request(m_current);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 keeps the status reason phrase that error texts show.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("User-Agent", "Lintra-Fetch/1");
    if (m_current.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        const QList<QSslCertificate> extra = TransferSettings::additionalCaCertificates();
        if (!extra.isEmpty())
            tls.addCaCertificates(extra);
        request.setSslConfiguration(tls);
    }

    QNetworkReply *reply = nullptr;
    const Method method = m_existenceCheck ? Head : m_method;
    switch (method) {
    case Get:
        // The stored bytes, not a copy that Qt decompressed on the fly.
        request.setRawHeader("Accept-Encoding", "identity");
        reply = m_manager->get(request);
        break;
    case Head:
        request.setRawHeader("Accept-Encoding", "identity");
        reply = m_manager->head(request);
        break;
    case Delete:
        reply = m_manager->deleteResource(request);
        break;
    case Put:
        m_device->seek(0);
        request.setHeader(QNetworkRequest::ContentLengthHeader, m_device->size());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        if (!(m_flags & Overwrite))
            request.setRawHeader("If-None-Match", "*");
        reply = m_manager->put(request, m_device);
        break;
    }
    reply->setReadBufferSize(readBufferSize);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpOperation::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpOperation::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpOperation::onFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { touch(); });
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        touch();
        if (m_method == Put && !m_existenceCheck && total > 0)
            setProgress(sent, total);
    });
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
        QStringList texts;
        for (const QSslError &e : errors)
            texts.append(e.errorString());
        m_sslErrors = texts.join(QLatin1String("; "));
    });
    touch();
}

void HttpOperation::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void HttpOperation::restart()
{
    dropReply();
    m_accepted = false;
    m_expected = -1;
    m_received = 0;
    m_sslErrors.clear();
    send();
}

void HttpOperation::failWith(int error, const QString &text)
{
    m_watchdog.stop();
    dropReply();
    fail(error, text);
}

QString HttpOperation::statusText(int status) const
{
    QString reason;
    if (m_reply)
        reason = QString::fromLatin1(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray()).trimmed();
    if (reason.isEmpty())
        reason = QString::fromLatin1(standardReason(status));
    return reason.isEmpty() ? QString::number(status) : QString::number(status) + QLatin1Char(' ') + reason;
}

void HttpOperation::failWithStatus(int status)
{
    int code = ErrorHttpStatus;
    if (status == 404 || status == 410)
        code = ErrorDoesNotExist;
    else if (status == 401 || status == 403)
        code = ErrorAccessDenied;
    else if (status == 412 && m_method == Put && !(m_flags & Overwrite))
        code = ErrorAlreadyExists;
    const QString text = code == ErrorAlreadyExists
        ? alreadyExistsText(m_url)
        : LocalizedString("lintra6", "The server answered %1 for %2.").subs(statusText(status)).subs(displayUrl(m_url)).toString();
    failWith(code, text);
}

void HttpOperation::onMetaData()
{
    if (!m_reply)
        return;
    touch();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isRedirect(status) && m_reply->hasRawHeader("Location")) {
        if (m_existenceCheck) {
            // Not conclusive; the PUT itself meets the redirect rules.
            m_existenceCheck = false;
            restart();
            return;
        }
        followRedirect(status);
        return;
    }
    if (status >= 200 && status < 300) {
        if (m_method == Get && !m_existenceCheck) {
            m_accepted = true;
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            m_expected = length.isValid() ? length.toLongLong() : -1;
            setProgress(0, m_expected);
            const QString type = m_reply->header(QNetworkRequest::ContentTypeHeader).toString();
            setMimeType(type.section(QLatin1Char(';'), 0, 0).trimmed().toLower());
        }
        return;
    }
    // An error page is no document: stop a download at once. Other methods,
    // and a refused authentication, are judged when they finish.
    if (status >= 300 && status != 401 && status != 407 && m_method == Get)
        failWithStatus(status);
}

void HttpOperation::followRedirect(int status)
{
    QUrl target = m_current.resolved(m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
    target.setUserInfo(QString());
    if (m_method == Put || m_method == Delete) {
        // Qt would re-issue 301/302/303 as GET, which would make a failed
        // upload look like a success; only a same-origin 307/308 repeats it.
        if ((status == 307 || status == 308) && sameOrigin(target, m_current) && m_redirects < maxRedirects) {
            ++m_redirects;
            m_current = target;
            restart();
            return;
        }
        failWith(ErrorRedirect, LocalizedString("lintra6", "The server answered %1 with %2, a redirect to %3; nothing was changed there.")
                                    .subs(displayUrl(m_url)).subs(statusText(status)).subs(displayUrl(target)).toString());
        return;
    }
    if (m_redirects >= maxRedirects) {
        failWith(ErrorRedirect, LocalizedString("lintra6", "%1 was redirected more than %2 times.")
                                    .subs(displayUrl(m_url)).subs(maxRedirects).toString());
        return;
    }
    const QString scheme = target.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        failWith(ErrorRedirect, LocalizedString("lintra6", "%1 was redirected to %2, which is not a web address.")
                                    .subs(displayUrl(m_url)).subs(displayUrl(target)).toString());
        return;
    }
    if (m_current.scheme() == QLatin1String("https") && scheme == QLatin1String("http")) {
        failWith(ErrorRedirect, LocalizedString("lintra6", "%1 was redirected to %2, which is not encrypted; the transfer was stopped.")
                                    .subs(displayUrl(m_url)).subs(displayUrl(target)).toString());
        return;
    }
    ++m_redirects;
    m_current = target;
    restart();
}

void HttpOperation::onReadyRead()
{
    if (!m_reply)
        return;
    touch();
    if (!m_accepted) {
        // Bodies of redirects and answers to other methods.
        m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    for (;;) {
        const qint64 n = m_reply->read(m_buffer.data(), chunkSize);
        if (n <= 0)
            break;
        if (!writeAll(m_device, m_buffer.constData(), n)) {
            const auto *file = qobject_cast<QFileDevice *>(m_device);
            const bool full = file && file->error() == QFileDevice::ResourceError;
            failWith(full ? ErrorDiskFull : ErrorCouldNotWrite,
                     LocalizedString("lintra6", "Cannot store the data of %1: %2")
                         .subs(displayUrl(m_url)).subs(m_device->errorString()).toString());
            return;
        }
        m_received += n;
    }
    setProgress(m_received, m_expected);
}

void HttpOperation::onFinished()
{
    if (!m_reply)
        return;
    if (m_accepted)
        onReadyRead();
    if (!m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool success = status >= 200 && status < 300;

    if (m_existenceCheck) {
        if (success) {
            failWith(ErrorAlreadyExists, alreadyExistsText(m_url));
            return;
        }
        if (error == QNetworkReply::NoError || status >= 400) {
            // Missing (or not answerable with HEAD): the PUT decides.
            m_existenceCheck = false;
            restart();
            return;
        }
    }

    if (error == QNetworkReply::NoError || (success && error == QNetworkReply::RemoteHostClosedError)) {
        if (!success) {
            failWithStatus(status);
            return;
        }
        if (m_method == Get && m_expected >= 0 && m_received < m_expected) {
            failWith(ErrorIncompleteData, LocalizedString("lintra6", "The download of %1 broke off after %2 of %3 bytes.")
                                              .subs(displayUrl(m_url)).subs(m_received).subs(m_expected).toString());
            return;
        }
        if (m_method == Head) {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            setStatResult(true, length.isValid() ? length.toLongLong() : -1);
        }
        m_watchdog.stop();
        dropReply();
        finish();
        return;
    }

    if (m_method == Head && (status == 404 || status == 410)) {
        setStatResult(false, -1);
        m_watchdog.stop();
        dropReply();
        finish();
        return;
    }

    const QString url = displayUrl(m_url);
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        failWith(ErrorConnectionRefused, LocalizedString("lintra6", "Could not connect to the server of %1: the connection was refused.")
                                             .subs(url).toString());
        return;
    case QNetworkReply::HostNotFoundError:
        failWith(ErrorHostNotFound, LocalizedString("lintra6", "The host %1 of %2 was not found.")
                                        .subs(m_current.host()).subs(url).toString());
        return;
    case QNetworkReply::TimeoutError:
        failWith(ErrorTimeout, LocalizedString("lintra6", "The server of %1 sent no data for %2 seconds; the transfer was stopped.")
                                   .subs(url).subs(seconds(m_stallTimeout)).toString());
        return;
    case QNetworkReply::SslHandshakeFailedError:
        failWith(ErrorSsl, LocalizedString("lintra6", "The secure connection to %1 failed: %2")
                               .subs(url).subs(m_sslErrors.isEmpty() ? m_reply->errorString() : m_sslErrors).toString());
        return;
    default:
        break;
    }
    if (status >= 300) {
        failWithStatus(status);
        return;
    }
    if (m_method == Get && m_accepted && m_expected >= 0 && m_received < m_expected) {
        failWith(ErrorIncompleteData, LocalizedString("lintra6", "The download of %1 broke off after %2 of %3 bytes.")
                                          .subs(url).subs(m_received).subs(m_expected).toString());
        return;
    }
    if (error == QNetworkReply::RemoteHostClosedError) {
        failWith(ErrorNetwork, LocalizedString("lintra6", "The server of %1 closed the connection unexpectedly.")
                                   .subs(url).toString());
        return;
    }
    failWith(ErrorNetwork, LocalizedString("lintra6", "The transfer of %1 failed: %2").subs(url).subs(m_reply->errorString()).toString());
}

void HttpOperation::onStallCheck()
{
    if (!m_reply || m_lastActivity.elapsed() < m_stallTimeout)
        return;
    failWith(ErrorTimeout, LocalizedString("lintra6", "The server of %1 sent no data for %2 seconds; the transfer was stopped.")
                               .subs(displayUrl(m_url)).subs(seconds(m_stallTimeout)).toString());
}

void HttpOperation::onAuthentication(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // Answer once, and only the server the credentials were given for; a
    // second request means they were refused, and Qt then reports 401.
    if (reply != m_reply || m_credentialsOffered || (m_user.isEmpty() && m_password.isEmpty()))
        return;
    if (!sameOrigin(reply->url(), m_url))
        return;
    m_credentialsOffered = true;
    authenticator->setUser(m_user);
    authenticator->setPassword(m_password);
}

} // namespace Fetch::Detail

#include "moc_httpoperation_p.cpp"
