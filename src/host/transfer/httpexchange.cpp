/*
 * Carries one HTTP/1.1 request and its answer over a socket and leaves to the subclass what is
 * sent and what becomes of the answer. openConnection() takes a kept connection or makes a new
 * one, after which sendRequest() runs; received bytes pass through onReadyRead() into m_parser and
 * on to readAnswer(). A 401 goes to takeChallenge(), which chooses credentials and repeats the
 * request through resendRequest(). Socket errors meet in onSocketError(), which hands over to
 * answerCut(), retries once or fails. m_socket is null whenever no connection is in use, so code
 * that runs after a callback has to test it again.
 */
#include "httpexchange_p.h"

#include "hostlog_p.h"
#include "httpauth_p.h"
#include "httpconnections_p.h"
#include "httputil_p.h"
#include "job.h"
#include "jobuidelegate.h"
#include "jobwidgets.h"
#include "localizedstring.h"
#include "transfersettings.h"

#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslSocket>

namespace Fetch::Detail {

using namespace Http;

namespace {
// Questions for a password before the exchange fails with the 401.
constexpr int maxQuestions = 3;
// Questions open on this thread; the others wait for their answer.
thread_local int questionsOpen = 0;
constexpr int questionPollMsecs = 20;
// New nonces taken in one exchange (a server that calls every nonce stale).
constexpr int maxStaleNonces = 3;
}

HttpExchange::HttpExchange(const QUrl &url)
    : m_url(url)
    , m_current(url.adjusted(QUrl::RemoveUserInfo))
    , m_user(url.userName(QUrl::FullyDecoded))
    , m_password(url.password(QUrl::FullyDecoded))
{
    m_stallTimeout = TransferSettings::stallTimeout();
    connect(&m_watchdog, &QTimer::timeout, this, &HttpExchange::onStallCheck);
}

// stopTimers() is not called here: the derived part is already destroyed, so the call would reach
// only the empty base version.
HttpExchange::~HttpExchange()
{
    closeSocket();
}

void HttpExchange::abort()
{
    m_watchdog.stop();
    stopTimers();
    closeSocket();
    ProtocolOperation::abort();
}

// Callers must return right after this, since m_socket is null from here on. Texts taken from the
// socket or the parser are still good, because the arguments are built before the call.
void HttpExchange::failWith(int error, const QString &text)
{
    m_watchdog.stop();
    stopTimers();
    closeSocket();
    fail(error, text);
}

// Leaves the socket alone, so the caller hands it back first, as HttpDownload::complete() does
// with releaseSocket().
void HttpExchange::succeed()
{
    m_watchdog.stop();
    stopTimers();
    finish();
}

void HttpExchange::closeSocket()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    // Cleared and disconnected before abort(), which emits signals at once and would otherwise
    // re-enter this exchange. deleteLater() is needed because this often runs inside a signal of
    // the same socket.
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void HttpExchange::releaseSocket(bool requestSent)
{
    if (!m_socket)
        return;
    // A connection can be used again only if nothing of this answer is left on it: unread bytes
    // would be taken for the start of the next answer.
    if (!requestSent || !m_parser.isComplete() || !m_parser.keepAlive() || m_socket->bytesAvailable() > 0
        || m_socket->state() != QAbstractSocket::ConnectedState) {
        closeSocket();
        return;
    }
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    // Filed under m_current, so a redirect must not change that URL before the connection is
    // released.
    HttpConnections::forCurrentThread()->keepIdle(m_current, socket);
}

void HttpExchange::openConnection(bool fresh)
{
    m_parser.reset();
    m_sslErrors.clear();
    touch();
    // Checks ten times per timeout, but at least 20 ms and at most 1 s apart: a timeout of 5000 is
    // checked every 500 ms, one of 30000 every 1000 ms, one of 100 every 20 ms.
    m_watchdog.start(qBound(20, m_stallTimeout / 10, 1000));
    if (!fresh) {
        if (QTcpSocket *socket = HttpConnections::forCurrentThread()->takeIdle(m_current)) {
            // The connection is already up and no connected signal will come, so the request is
            // sent from here, before openConnection() returns.
            m_reused = true;
            attachSocket(socket);
            sendRequest();
            return;
        }
    }
    m_reused = false;
    const bool tls = m_current.scheme() == QLatin1String("https");
    const quint16 port = quint16(m_current.port(tls ? 443 : 80));
    if (tls) {
        auto *socket = new QSslSocket;
        QSslConfiguration configuration = tlsConfiguration();
        // Qt hands out session tickets only with this option off; without it there would be
        // nothing to store for the next connection.
        configuration.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        const QByteArray ticket = HttpConnections::forCurrentThread()->sessionTicket(m_current);
        if (!ticket.isEmpty())
            configuration.setSessionTicket(ticket);
        socket->setSslConfiguration(configuration);
        attachSocket(socket);
        // With TLS 1.3 the ticket arrives after the handshake, so it is taken when Qt announces it
        // and not in onConnected().
        connect(socket, &QSslSocket::newSessionTicketReceived, this, [this, socket] {
            const QByteArray received = socket->sslConfiguration().sessionTicket();
            if (!received.isEmpty())
                HttpConnections::forCurrentThread()->setSessionTicket(m_current, received);
        });
        // Waits for encrypted and not for connected, so that the request goes out only once the
        // handshake is done.
        connect(socket, &QSslSocket::encrypted, this, &HttpExchange::onConnected);
        socket->connectToHostEncrypted(m_current.host(), port);
    } else {
        auto *socket = new QTcpSocket;
        attachSocket(socket);
        connect(socket, &QTcpSocket::connected, this, &HttpExchange::onConnected);
        socket->connectToHost(m_current.host(), port);
    }
}

void HttpExchange::onConnected()
{
    // The last piece of a request or of a body goes at once instead of
    // waiting for the server to acknowledge the one before.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    sendRequest();
}

void HttpExchange::attachSocket(QTcpSocket *socket)
{
    socket->setParent(this);
    m_socket = socket;
    // What Qt may hold for us before we read it.
    socket->setReadBufferSize(readBufferSize);
    if (auto *tls = qobject_cast<QSslSocket *>(socket)) {
        // Only the texts are kept. The errors are not ignored here, so the handshake fails and
        // onSocketError() shows them.
        connect(tls, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
            QStringList texts;
            for (const QSslError &e : errors)
                texts.append(e.errorString());
            m_sslErrors = texts.join(QLatin1String("; "));
        });
        // On a TLS socket bytesWritten counts plain data and this signal the encrypted data that
        // really left. Both are connected, so socketWritten() can be called twice for the same
        // data.
        connect(tls, &QSslSocket::encryptedBytesWritten, this, [this] {
            touch();
            socketWritten();
        });
    }
    connect(socket, &QAbstractSocket::readyRead, this, &HttpExchange::onReadyRead);
    connect(socket, &QAbstractSocket::bytesWritten, this, [this] {
        touch();
        socketWritten();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpExchange::onSocketError);
}

// Ends without the empty line, so that the caller can add headers of its own; the caller must then
// close the head with "\r\n".
QByteArray HttpExchange::requestHead(const char *method)
{
    QByteArray target = m_current.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_current.hasQuery())
        target += '?' + m_current.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = method + (' ' + target) + " HTTP/1.1\r\n";
    // authority() would include user info, which the constructor has removed from m_current. An
    // explicit port stays, as in example.org:8080.
    head += "Host: " + m_current.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    head += QByteArray("User-Agent: ") + userAgent + "\r\n";
    // Credentials go to the server they were given for, never along a redirect.
    if (m_authorization.isSet() && sameOrigin(m_current, m_authorizationOrigin))
        head += "Authorization: " + m_authorization.value(method, target) + "\r\n";
    return head;
}

// Tries in turn a new nonce, the URL's credentials, remembered ones and a question. With a wrong
// password in the URL and nothing remembered, the first 401 sends the URL's pair, the next three
// each ask the user, and the fifth returns false. After true the old socket is gone and the caller
// must stop reading.
bool HttpExchange::takeChallenge()
{
    const Challenge challenge = pickChallenge(m_parser.header("www-authenticate"));
    if (challenge.scheme == Challenge::None)
        return false;
    const QString &realm = challenge.realm;
    const bool sentHere = m_authorization.isSet() && sameOrigin(m_current, m_authorizationOrigin);
    // Once maxStaleNonces renewals are used up, a stale answer is treated below like a refusal.
    if (sentHere && challenge.stale && m_authorization.challenge().scheme == Challenge::Digest
        && m_staleNonces < maxStaleNonces) {
        // Only the server's nonce ran out; the credentials were right.
        ++m_staleNonces;
        m_authorization.renew(challenge);
        resendRequest();
        return true;
    }
    if (sentHere && m_sentRemembered) {
        // Refused: they are not offered again, to this or any later job.
        CredentialCache::remove(m_current, realm, m_authorization.user(), m_authorization.password());
        m_sentRemembered = false;
    }
    if (!m_urlCredentialsTried && (!m_user.isEmpty() || !m_password.isEmpty()) && sameOrigin(m_current, m_url)) {
        m_urlCredentialsTried = true;
        authorize(challenge, m_user, m_password, false);
        resendRequest();
        return true;
    }
    QString user;
    QString password;
    // The flag is set only on a hit, so a miss leaves the lookup open for a later 401. The pair is
    // marked as remembered so that a refusal removes it.
    if (!m_rememberedTried && CredentialCache::lookup(m_current, realm, &user, &password)) {
        m_rememberedTried = true;
        authorize(challenge, user, password, true);
        resendRequest();
        return true;
    }
    if (m_questions >= maxQuestions || !JobWidgets::uiDelegate(qobject_cast<Job *>(parent())))
        return false;
    ++m_questions;
    const QString refusal = sentHere
        ? LocalizedString::translate("lintra6", "The user name or the password was not accepted.")
        : QString();
    // Built now, while the parser still holds the 401, for use if the question is declined later.
    const LocalError unauthorized = statusError(m_url, m_parser.status(), QString::fromLatin1(m_parser.reason()));
    // The user may take longer than the stall timeout, so neither connection nor watchdog waits
    // for the answer; openConnection() starts both again.
    closeSocket();
    m_watchdog.stop();
    // Asked from the event loop, outside the socket's signal.
    QMetaObject::invokeMethod(this, [this, challenge, refusal, unauthorized] {
        askForCredentials(challenge, refusal, unauthorized);
    }, Qt::QueuedConnection);
    return true;
}

void HttpExchange::askForCredentials(const Challenge &challenge, const QString &refusal, const LocalError &unauthorized)
{
    // The exchange may have ended between the queued call or timer and now.
    if (isFinished() || isAborted())
        return;
    auto *job = qobject_cast<Job *>(parent());
    JobUiDelegate *delegate = JobWidgets::uiDelegate(job);
    if (!delegate) {
        failWith(unauthorized.code, unauthorized.text);
        return;
    }
    if (questionsOpen > 0) {
        // One question at a time: its answer may do for this exchange too.
        QTimer::singleShot(questionPollMsecs, this, [this, challenge, refusal, unauthorized] {
            askForCredentials(challenge, refusal, unauthorized);
        });
        return;
    }
    QString user;
    QString password;
    // The pair that this exchange sent last is skipped, as the server has just refused it.
    if (CredentialCache::lookup(m_current, challenge.realm, &user, &password)
        && !(m_authorization.isSet() && m_authorization.user() == user && m_authorization.password() == password)) {
        // Given meanwhile, in the question of another exchange.
        authorize(challenge, user, password, true);
        resendRequest();
        return;
    }
    qCDebug(LINTRAHOST_LOG) << "Asking for credentials of" << displayUrl(m_current) << "realm" << challenge.realm;
    user = m_authorization.isSet() ? m_authorization.user() : m_user;
    password.clear();
    // The job and this exchange may be deleted while the question is open. So self is tested
    // before any member is touched, and the counter is a thread-local variable and not a member.
    QPointer<HttpExchange> self(this);
    ++questionsOpen;
    const bool answered = delegate->askCredentials(job, m_current, challenge.realm, refusal, &user, &password);
    --questionsOpen;
    // The job may have been killed while the question was open.
    if (!self || isFinished() || isAborted())
        return;
    if (!answered) {
        failWith(unauthorized.code, unauthorized.text);
        return;
    }
    // Stored before the server has accepted it, so that waiting exchanges find it at their next
    // poll; takeChallenge() removes it again if it is refused.
    CredentialCache::store(m_current, challenge.realm, user, password);
    authorize(challenge, user, password, true);
    resendRequest();
}

// Binds the credentials to the server of m_current at this moment; requestHead() leaves them out
// once a redirect leads to another origin.
void HttpExchange::authorize(const Challenge &challenge, const QString &user, const QString &password, bool remembered)
{
    m_sentRemembered = remembered;
    m_authorizationOrigin = m_current;
    m_authorization.set(challenge, user, password);
}

void HttpExchange::onReadyRead()
{
    if (!m_socket)
        return;
    touch();
    m_parser.append(m_socket->readAll());
    readAnswer();
}

void HttpExchange::onSocketError(QAbstractSocket::SocketError error)
{
    if (!m_socket)
        return;
    // The final answer may sit in the buffer right before the close.
    if (m_socket->bytesAvailable() > 0)
        onReadyRead();
    // Reading the rest may have completed the answer, failed or closed the socket.
    if (!m_socket || isFinished())
        return;
    if (answerCut())
        return;
    // m_retried is never reset, so an exchange gets one such retry even when it sends several
    // requests. The new connection is a fresh one, because other kept connections may have been
    // dropped too.
    if (m_reused && !m_retried && !m_parser.hasReceivedData()) {
        // The server dropped the kept connection before it read the request.
        m_retried = true;
        closeSocket();
        openConnection(true);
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

void HttpExchange::onStallCheck()
{
    // openConnection() calls touch() before it starts the timer, so the clock is running here.
    // Silence is noticed up to one check interval late.
    if (m_socket && m_lastActivity.elapsed() >= m_stallTimeout)
        failWith(ErrorTimeout, timeoutText(m_url, m_stallTimeout));
}

} // namespace Fetch::Detail

#include "moc_httpexchange_p.cpp"
