/*
 * Runs a HEAD or a DELETE through a network manager shared by the thread. start() picks the
 * manager and send() issues the request; from then on the reply's signals drive the work:
 * onMetaData() follows redirects, onReadyRead() discards bodies and onFinished() turns the outcome
 * into a result or an error. m_reply is the one request that counts, and the handlers do nothing
 * without it. It is therefore dropped before a restart and before any end.
 */
#include "httpoperation_p.h"

#include "httpauth_p.h"
#include "httpconnections_p.h"
#include "httputil_p.h"
#include "localizedstring.h"
#include "transfersettings.h"

#include <QtCore/QFileDevice>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace Fetch::Detail {

using namespace Http;

HttpOperation::HttpOperation(Method method, const QUrl &url)
    : m_method(method)
    , m_url(url)
{
    // Credentials stay here: they answer an authentication request of the
    // URL's own server and never travel with a request to another host.
    m_user = url.userName(QUrl::FullyDecoded);
    m_password = url.password(QUrl::FullyDecoded);
    // This URL moves with each redirect, while m_url stays as given for messages, the choice of
    // manager and the origin check of the credentials.
    m_current = url.adjusted(QUrl::RemoveUserInfo);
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
    m_manager = HttpConnections::forCurrentThread()->manager(m_url);
    // The manager serves other operations too and emits this for their replies as well, so
    // onAuthentication() has to compare the reply with its own.
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &HttpOperation::onAuthentication);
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
    // Qt then reports a redirect instead of following it, and followRedirect() applies the rules
    // for each method.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 keeps the status reason phrase that error texts show.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The answer has to show the server's present state, not a cached one.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("User-Agent", userAgent);
    if (m_current.scheme() == QLatin1String("https"))
        request.setSslConfiguration(tlsConfiguration());

    if (!m_manager) {
        // The application is going; its shared connections are gone.
        failWith(ErrorNetwork, closedText(m_url));
        return;
    }
    QNetworkReply *reply = nullptr;
    switch (m_method) {
    case Head:
        // Asks for the length of the stored bytes; with compression Content-Length would give the
        // size of the compressed copy.
        request.setRawHeader("Accept-Encoding", "identity");
        reply = m_manager->head(request);
        break;
    case Delete:
        reply = m_manager->deleteResource(request);
        break;
    }
    reply->setReadBufferSize(readBufferSize);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpOperation::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpOperation::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &HttpOperation::onFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { touch(); });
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
    // abort() emits finished() at once. Without clearing and disconnecting first, onFinished()
    // would report an error for a request dropped on purpose.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

// The redirect count, the offered credentials and the watchdog carry over, so a chain of redirects
// stays bounded.
void HttpOperation::restart()
{
    dropReply();
    m_sslErrors.clear();
    send();
}

// The text is built before the call, so callers may still read it from m_reply, which is gone
// afterwards.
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
        reason = QString::fromLatin1(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    return statusLine(status, reason);
}

void HttpOperation::failWithStatus(int status)
{
    QString reason;
    if (m_reply)
        reason = QString::fromLatin1(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    const LocalError error = statusError(m_url, status, reason);
    failWith(error.code, error.text);
}

// Comes with the headers, so a redirect is followed without waiting for its body.
void HttpOperation::onMetaData()
{
    if (!m_reply)
        return;
    touch();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (isRedirect(status) && m_reply->hasRawHeader("Location")) {
        followRedirect(status);
        return;
    }
    // Bodies are skipped; onFinished() reports the status.
}

void HttpOperation::followRedirect(int status)
{
    QUrl target = m_current.resolved(m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
    target.setUserInfo(QString());
    if (m_method == Delete) {
        // Qt would re-issue 301/302/303 as GET; only a same-origin 307/308
        // repeats a request that changes something.
        if ((status == 307 || status == 308) && sameOrigin(target, m_current) && m_redirects < maxRedirects) {
            ++m_redirects;
            m_current = target;
            restart();
            return;
        }
        failWith(ErrorRedirect, uploadRedirectText(m_url, statusText(status), target));
        return;
    }
    const LocalError refused = redirectError(m_url, m_current, target, m_redirects);
    if (refused.code) {
        failWith(refused.code, refused.text);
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
    // The read buffer is limited, so a body left unread could fill it and hold up the finished
    // signal.
    m_reply->skip(m_reply->bytesAvailable());
}

void HttpOperation::onFinished()
{
    if (!m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool success = status >= 200 && status < 300;

    if (error == QNetworkReply::NoError) {
        // Qt reports no error for some answers outside 2xx, such as a redirect without a Location;
        // they fail with their status.
        if (!success) {
            failWithStatus(status);
            return;
        }
        if (m_method == Head) {
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            // A length of -1 means that the server named none. Everything is read from the reply
            // before dropReply() takes it away.
            setStatResult(true, length.isValid() ? length.toLongLong() : -1);
            setValidators(m_reply->rawHeader("ETag"), parseHttpDate(m_reply->rawHeader("Last-Modified")));
        }
        m_watchdog.stop();
        dropReply();
        finish();
        return;
    }

    // For a HEAD, a missing resource is a valid result and not a failure. A DELETE goes on to fail
    // with the same status below.
    if (m_method == Head && (status == 404 || status == 410)) {
        setStatResult(false, -1);
        m_watchdog.stop();
        dropReply();
        finish();
        return;
    }

    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        failWith(ErrorConnectionRefused, connectionRefusedText(m_url));
        return;
    case QNetworkReply::HostNotFoundError:
        failWith(ErrorHostNotFound, hostNotFoundText(m_url));
        return;
    case QNetworkReply::TimeoutError:
        failWith(ErrorTimeout, timeoutText(m_url, m_stallTimeout));
        return;
    case QNetworkReply::SslHandshakeFailedError:
        failWith(ErrorSsl, tlsText(m_url, m_sslErrors.isEmpty() ? m_reply->errorString() : m_sslErrors));
        return;
    default:
        break;
    }
    // Qt turns statuses such as 403 or 503 into errors of its own; the server's status says more
    // than Qt's text. An error after a 2xx status, such as a connection lost midway, falls through
    // to the network errors.
    if (status >= 300) {
        failWithStatus(status);
        return;
    }
    if (error == QNetworkReply::RemoteHostClosedError) {
        failWith(ErrorNetwork, closedText(m_url));
        return;
    }
    failWith(ErrorNetwork, failedText(m_url, m_reply->errorString()));
}

void HttpOperation::onStallCheck()
{
    // send() calls touch(), so each request after a redirect gets the full timeout again.
    if (!m_reply || m_lastActivity.elapsed() < m_stallTimeout)
        return;
    failWith(ErrorTimeout, timeoutText(m_url, m_stallTimeout));
}

void HttpOperation::onAuthentication(QNetworkReply *reply, QAuthenticator *authenticator)
{
    // Answer once, with the URL's credentials for the URL's own server, else
    // with those the user gave for the server and realm earlier; a second
    // request means they were refused, and Qt then reports 401.
    if (reply != m_reply || m_credentialsOffered)
        return;
    QString user = m_user;
    QString password = m_password;
    if ((user.isEmpty() && password.isEmpty()) || !sameOrigin(reply->url(), m_url)) {
        // With nothing to offer the authenticator stays unchanged, and Qt ends the request with
        // the 401. The flag is not set then, as no credentials were used up.
        if (!CredentialCache::lookup(reply->url(), authenticator->realm(), &user, &password))
            return;
    }
    m_credentialsOffered = true;
    authenticator->setUser(user);
    authenticator->setPassword(password);
}

} // namespace Fetch::Detail

#include "moc_httpoperation_p.cpp"
