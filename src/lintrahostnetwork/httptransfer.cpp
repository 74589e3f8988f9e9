/*
 * Takes one HTTP operation to a single success or error, if need be over several tries of the same
 * HttpRequest. Every try begins in send(); redirects, continued downloads, credentials and the
 * retry without "Expect" change the state and call it again. onFinished() decides what follows a
 * try, and a take...() method that returns true has taken charge, by a new try, a question or a
 * failure. Credentials are kept apart for server and proxy and go out only where their origin
 * matches. The folders that accepted credentials are in a table the threads share under a mutex,
 * while a timer watches that data still moves.
 */
#include "httptransfer_p.h"

#include "curlstack_p.h"
#include "hostlog_p.h"
#include "httpauth_p.h"
#include "httprequest_p.h"
#include "httputil_p.h"
#include "job.h"
#include "jobuidelegate.h"
#include "jobwidgets.h"
#include "localizedstring.h"
#include "transfersettings.h"

#include <QtCore/QFileDevice>
#include <QtCore/QMutex>
#include <QtNetwork/QSslError>

#include <curl/curl.h>

namespace Fetch::Detail {

using namespace Http;

namespace {
// Questions for a password before the operation fails with the 401.
constexpr int maxQuestions = 3;
// Questions open on this thread; the others wait for their answer.
thread_local int questionsOpen = 0;
// How long a transfer waits before it looks again whether the open question has been answered.
constexpr int questionPollMsecs = 20;
// Continuations of a download that broke off.
constexpr int maxResumes = 3;

// Gives one scheme, so that libcurl uses just the one picked from the challenge. None gives 0,
// which HttpRequest would read as any scheme; takeChallenge() returns before that can happen.
unsigned long schemesOf(Challenge::Scheme scheme)
{
    switch (scheme) {
    case Challenge::Basic: return CURLAUTH_BASIC;
    case Challenge::Digest: return CURLAUTH_DIGEST;
    case Challenge::Ntlm: return CURLAUTH_NTLM;
    case Challenge::None: break;
    }
    return 0;
}

// Lower case and with the port written out, so that an https URL without a port and one with 443
// share a key.
QString originKey(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

// Where a server asked for credentials that were then accepted: the folder,
// the realm and the scheme, so that later requests below that folder send
// the remembered answer at once instead of after a 401.
struct Space {
    // The percent-encoded path up to and including its last slash.
    QString folder;
    QString realm;
    unsigned long schemes = 0;
};
QMutex spacesMutex;
// The caller has to hold spacesMutex for as long as it uses the reference.
QHash<QString, QList<Space>> &spaces()
{
    static QHash<QString, QList<Space>> table;
    return table;
}

// "/a/b/c.txt" and "/a/b/" both give "/a/b/". An empty path gives an empty folder, which every
// path starts with.
QString folderOf(const QUrl &url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The first match is the deepest folder, thanks to the order rememberSpace() keeps. The slash at
// the end of a folder keeps "/a/" from matching "/ab/x".
bool findSpace(const QUrl &url, Space *found)
{
    QMutexLocker locker(&spacesMutex);
    // value() adds no entry for an origin that is not in the table, as operator[] would.
    const QList<Space> list = spaces().value(originKey(url));
    const QString path = url.path(QUrl::FullyEncoded);
    for (const Space &space : list) {
        if (path.startsWith(space.folder)) {
            *found = space;
            return true;
        }
    }
    return false;
}

// Keeps one entry for a folder: a later success with another realm or scheme replaces the earlier
// one.
void rememberSpace(const QUrl &url, const QString &realm, unsigned long schemes)
{
    QMutexLocker locker(&spacesMutex);
    QList<Space> &list = spaces()[originKey(url)];
    const QString folder = folderOf(url);
    for (Space &space : list) {
        if (space.folder == folder) {
            space.realm = realm;
            space.schemes = schemes;
            return;
        }
    }
    // Deeper folders first, so the closest one is found.
    list.append({folder, realm, schemes});
    std::sort(list.begin(), list.end(), [](const Space &a, const Space &b) { return a.folder.size() > b.folder.size(); });
}

// Takes the certificate check's X509_V_* result. A number that is not listed gives
// UnspecifiedError, for which requestFailed() shows libcurl's own text.
QSslError::SslError sslErrorOf(long verifyResult)
{
    switch (verifyResult) {
    case 2: return QSslError::UnableToGetIssuerCertificate;
    case 4: return QSslError::UnableToDecryptCertificateSignature;
    case 6: return QSslError::UnableToDecodeIssuerPublicKey;
    case 7: return QSslError::CertificateSignatureFailed;
    case 9: return QSslError::CertificateNotYetValid;
    case 10: return QSslError::CertificateExpired;
    case 13: return QSslError::InvalidNotBeforeField;
    case 14: return QSslError::InvalidNotAfterField;
    case 18: return QSslError::SelfSignedCertificate;
    case 19: return QSslError::SelfSignedCertificateInChain;
    case 20: return QSslError::UnableToGetLocalIssuerCertificate;
    case 21: return QSslError::UnableToVerifyFirstCertificate;
    case 23: return QSslError::CertificateRevoked;
    case 24: return QSslError::InvalidCaCertificate;
    case 25: return QSslError::PathLengthExceeded;
    case 26: return QSslError::InvalidPurpose;
    case 27: return QSslError::CertificateUntrusted;
    case 28: return QSslError::CertificateRejected;
    case 62: return QSslError::HostNameMismatch;
    default: return QSslError::UnspecifiedError;
    }
}

// libcurl puts a Digest user name into its header as it is.
bool sendable(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\0'; });
}

struct Credentials {
    // Told apart from an empty user name, which may be a real answer.
    bool set = false;
    QUrl space; // the server (or proxy) they are for
    QString realm;
    QString user;
    QString password;
    unsigned long schemes = 0;
    // Decides what a refusal does: remembered ones are also removed from the cache.
    bool remembered = false; // from CredentialCache
};
} // namespace

struct HttpTransfer::Private {
    QByteArray method;
    // As the caller gave it, for messages and for judging where its user name and password may go.
    // Redirects change only current.
    QUrl url;
    QUrl current;
    // A child of the transfer, used for every try, so that the libcurl handle keeps what it
    // learned.
    HttpRequest *request = nullptr;
    bool anyStatus = false;
    bool follow = false;
    // Once false, start() fails instead of sending: without its condition the request could change
    // something the caller wanted protected.
    bool conditionsOk = true;
    QByteArray unsafeHeader;
    int redirects = 0;
    int resumes = 0;
    // Where the last continuation began. The next break has to lie beyond it, or the download is
    // making no headway.
    qint64 resumedAt = 0;
    bool expectDropped = false;

    QString urlUser;
    QString urlPassword;
    // Each source of credentials is offered once, so that refused ones lead on to the next source
    // and not to an endless round.
    bool urlTried = false;
    bool proxyUrlTried = false;
    Credentials server;
    Credentials proxy;
    // Set by send() for each try. Tells credentials that were refused from those that were never
    // sent.
    bool serverSent = false; // with the last try
    bool proxySent = false;
    // Indexed by the proxy flag: 0 for the server, 1 for the proxy.
    bool rememberedTried[2] = {false, false};
    int questions = 0;

    QTimer watchdog;
    QElapsedTimer lastActivity;
    // Runs from start() over all tries, unlike lastActivity, which begins anew with each.
    QElapsedTimer started;
    quint64 activity = 0;
    int stallTimeout = 0;
};

HttpTransfer::HttpTransfer(const QByteArray &method, const QUrl &url, QObject *parent)
    : ProtocolOperation(parent)
    , d(new Private)
{
    d->method = method;
    d->url = url;
    d->current = url.adjusted(QUrl::RemoveUserInfo);
    d->urlUser = url.userName(QUrl::FullyDecoded);
    d->urlPassword = url.password(QUrl::FullyDecoded);
    // If either cannot be sent, both are dropped, as if the URL had none; half a pair would be of
    // no use.
    if (!sendable(d->urlUser) || !sendable(d->urlPassword)) {
        d->urlUser.clear();
        d->urlPassword.clear();
    }
    // These methods ask and change nothing, so they may be repeated elsewhere. Others fall under
    // the stricter rule in takeRedirect().
    d->follow = method == "GET" || method == "HEAD" || method == "PROPFIND" || method == "OPTIONS";
    d->request = new HttpRequest(method, d->current, this);
    connect(d->request, &HttpRequest::headReceived, this, &HttpTransfer::onHead);
    connect(d->request, &HttpRequest::progress, this, &HttpTransfer::onProgress);
    connect(d->request, &HttpRequest::finished, this, &HttpTransfer::onFinished);
    connect(&d->watchdog, &QTimer::timeout, this, &HttpTransfer::onStallCheck);
}

HttpTransfer::~HttpTransfer()
{
    // The request is a child and is destroyed only after this object's members. Stopped here, it
    // cannot signal into a transfer that is half gone.
    d->request->abort();
}

HttpRequest *HttpTransfer::request() const
{
    return d->request;
}

QUrl HttpTransfer::url() const
{
    return d->url;
}

QUrl HttpTransfer::currentUrl() const
{
    return d->current;
}

// Goes on after a refused header, so unsafeHeader names the last one refused. A later call with
// good headers does not take the failure back.
bool HttpTransfer::setConditions(const RequestConditions &conditions)
{
    const auto headers = conditionHeaders(conditions);
    for (const auto &h : headers) {
        if (!d->request->setHeader(h.first, h.second)) {
            d->conditionsOk = false;
            d->unsafeHeader = h.first;
        }
    }
    return d->conditionsOk;
}

void HttpTransfer::setAnyStatusFinishes(bool any)
{
    d->anyStatus = any;
}

void HttpTransfer::setFollowRedirects(bool follow)
{
    d->follow = follow;
}

int HttpTransfer::status() const
{
    return d->request->status();
}

QByteArray HttpTransfer::header(const QByteArray &name) const
{
    return d->request->header(name);
}

QByteArray HttpTransfer::body() const
{
    return d->request->body();
}

void HttpTransfer::start()
{
    if (!d->conditionsOk) {
        failWith(ErrorNetwork, unsafeHeaderText(d->url, d->unsafeHeader));
        return;
    }
    d->stallTimeout = TransferSettings::stallTimeout();
    d->started.start();
    // Credentials the server of this folder took before go at once.
    Space space;
    if (findSpace(d->current, &space)) {
        QString user;
        QString password;
        // The URL's own password goes before a remembered one. Marking it as tried makes a refusal
        // move on to the cache or a question.
        if (!d->urlPassword.isEmpty()) {
            d->urlTried = true;
            useCredentials(false, d->current, space.realm, space.schemes, d->urlUser, d->urlPassword, false);
        } else if (CredentialCache::lookup(d->current, space.realm, &user, &password)
                   && (d->urlUser.isEmpty() || d->urlUser == user)) {
            // A user name in the URL without a password narrows the cache: an entry of another
            // user is not taken.
            d->rememberedTried[0] = true;
            useCredentials(false, d->current, space.realm, space.schemes, user, password, true);
        }
    }
    send();
}

void HttpTransfer::abort()
{
    d->watchdog.stop();
    d->request->abort();
    ProtocolOperation::abort();
}

// The timer and the request are stopped before the error is reported, so nothing of this try can
// follow it. After a finished try the request's abort() does nothing.
void HttpTransfer::failWith(int error, const QString &text)
{
    d->watchdog.stop();
    d->request->abort();
    fail(error, text);
}

void HttpTransfer::succeed()
{
    d->watchdog.stop();
    // A decoded body's size is known only now.
    if (d->request->wantsBody() && totalBytes() < 0)
        setProgress(d->request->bytesReceived(), d->request->bytesReceived());
    finish();
}

// Settles anew for each try which credentials go along, since current may have moved to another
// origin or behind another proxy.
void HttpTransfer::send()
{
    HttpRequest *r = d->request;
    r->setUrl(d->current);
    // Credentials go to the server they were given for, never along a redirect.
    d->serverSent = d->server.set && sameOrigin(d->current, d->server.space) && sendable(d->server.user)
        && sendable(d->server.password);
    // The empty branch matters too: the request keeps its credentials between tries, and those of
    // the last server would otherwise go to the next one.
    if (d->serverSent)
        r->setCredentials(d->server.user, d->server.password, d->server.schemes);
    else
        r->setCredentials(QString(), QString(), 0);
    const QString proxy = CurlStack::proxyFor(d->current);
    d->proxySent = d->proxy.set && !proxy.isEmpty() && sameOrigin(QUrl(proxy), d->proxy.space) && sendable(d->proxy.user)
        && sendable(d->proxy.password);
    if (d->proxySent)
        r->setProxyCredentials(d->proxy.user, d->proxy.password, d->proxy.schemes);
    else
        r->setProxyCredentials(QString(), QString(), 0);
    // Read before the start, because activity() runs on over the tries and only its change counts.
    d->activity = r->activity();
    d->lastActivity.start();
    // Looks ten times within the stall timeout, but not more often than every 20 ms nor less than
    // once a second: 5000 gives 500, 60000 gives 1000 and 100 gives 20.
    d->watchdog.start(qBound(20, d->stallTimeout / 10, 1000));
    r->start();
}

// Only a 2xx describes the document itself. The type and length of an error page or a redirect
// must not be taken for its own.
void HttpTransfer::onHead()
{
    const int status = d->request->status();
    if (status < 200 || status >= 300)
        return;
    setValidators(d->request->header("etag"), parseHttpDate(d->request->header("last-modified")));
    const QString type = QString::fromLatin1(d->request->header("content-type"));
    // Parameters are cut off: "Text/HTML; charset=utf-8" becomes "text/html".
    if (!type.isEmpty())
        setMimeType(type.section(QLatin1Char(';'), 0, 0).trimmed().toLower());
    // With a request body the progress counts what is sent, and the answer's length must not
    // replace that total.
    if (d->request->bodySize() < 0)
        setProgress(0, d->request->expectedLength());
}

// Progress goes by the upload if there is one, else by the download. The length of an answer that
// is no 2xx is given as unknown.
void HttpTransfer::onProgress(qint64 received, qint64 sent)
{
    const qint64 body = d->request->bodySize();
    if (body >= 0)
        setProgress(sent, body);
    else
        setProgress(received, d->request->status() >= 200 && d->request->status() < 300 ? d->request->expectedLength() : -1);
}

void HttpTransfer::onStallCheck()
{
    const quint64 activity = d->request->activity();
    // Any change since the last look starts the wait again. The time of the data itself is not
    // known, so the error may come about two intervals late.
    if (activity != d->activity) {
        d->activity = activity;
        d->lastActivity.start();
        return;
    }
    if (d->request->isRunning() && d->lastActivity.hasExpired(d->stallTimeout))
        failWith(ErrorTimeout, timeoutText(d->url, d->stallTimeout));
}

// The order of the tests matters: the proxy comes first, since a refused tunnel leaves no answer
// of the server, then broken transfers, and only then what a whole answer says.
void HttpTransfer::onFinished()
{
    d->watchdog.stop();
    HttpRequest *r = d->request;
    qCDebug(LINTRAHOST_LOG) << d->method.constData() << displayUrl(d->current) << "answered" << r->status() << "libcurl"
                            << r->curlCode() << "verify" << r->tlsVerifyResult();
    if (r->proxyStatus() == 407 && takeChallenge(true))
        return;
    const int status = r->status();
    const bool complete = r->curlCode() == CURLE_OK;
    // An answer whose body was not wanted counts even when that body was cut.
    const bool success = status >= 200 && status < 300;
    // Only a document somebody wants can be spoiled by a cut. A 404 whose page broke off is still
    // a 404.
    const bool bodyCut = success && r->wantsBody();
    // A change the server answered before it had all of it is not done.
    const bool sendCut = success && r->bodySize() >= 0 && r->bytesSent() < r->bodySize();
    // (libcurl may call a head cut before its end complete.)
    if (status == 0 || (!complete && (bodyCut || sendCut || r->limit() != HttpRequest::NoLimit))) {
        // Tried before the failure is reported. True means that the next try is already running.
        if (bodyCut && takeResume())
            return;
        requestFailed();
        return;
    }
    if (status == 401 && takeChallenge(false))
        return;
    if (status == 407 && takeChallenge(true))
        return;
    // Only an accepted answer is remembered, so refused credentials do not make later requests
    // send theirs at once.
    if (status >= 200 && status < 300 && d->serverSent)
        rememberSpace(d->current, d->server.realm, d->server.schemes);
    if (isRedirect(status) && !r->header("location").isEmpty() && takeRedirect())
        return;
    if (status == 417 && !d->expectDropped && r->bodySize() >= 0) {
        // A server or proxy that does not know "Expect": send without it.
        d->expectDropped = true;
        // The empty value makes a line that keeps libcurl from adding its own header. The flag
        // allows this once, so a second 417 is reported.
        r->setHeader("Expect", QByteArray());
        send();
        return;
    }
    answered();
}

// Returns true for a refused redirect too, since failWith() has ended the operation by then.
bool HttpTransfer::takeRedirect()
{
    HttpRequest *r = d->request;
    const int status = r->status();
    // A relative Location counts from the address that answered, which after earlier redirects is
    // not the first one.
    QUrl target = d->current.resolved(QUrl::fromEncoded(r->header("location")));
    // A Location cannot bring credentials of its own; send() alone decides what goes to the
    // target.
    target.setUserInfo(QString());
    if (d->follow) {
        const LocalError refused = redirectError(d->url, d->current, target, d->redirects);
        if (refused.code) {
            failWith(refused.code, refused.text);
            return true;
        }
    } else if (!((status == 307 || status == 308) && sameOrigin(target, d->current) && d->redirects < maxRedirects)) {
        // Only a same-origin 307/308 repeats a request that changes
        // something; a client that follows 301/302/303 sends a GET, and the
        // change would look done.
        failWith(ErrorRedirect, uploadRedirectText(d->url, statusLine(status, QString::fromLatin1(r->reason())), target));
        return true;
    }
    // Counted over the whole operation, so that a circle of redirects comes to an end even with
    // challenges in between.
    ++d->redirects;
    d->current = target;
    send();
    return true;
}

// False leaves the broken download to be reported as an error. Only a GET into a file can go on,
// as the bytes already stored have to stay where they are.
bool HttpTransfer::takeResume()
{
    HttpRequest *r = d->request;
    if (d->method != "GET" || !qobject_cast<QFileDevice *>(r->responseDevice()) || r->limit() != HttpRequest::NoLimit
        || d->resumes >= maxResumes)
        return false;
    // The ways in which a connection breaks in mid-body. After other errors, such as a timeout or
    // a failed TLS check, asking for the rest is not tried.
    switch (r->curlCode()) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        break;
    default:
        return false;
    }
    const int status = r->status();
    // Counts from the start of the document in a continued try as well, and the request has
    // written out what it had gathered, so this is what the file holds.
    const qint64 have = r->bytesReceived();
    const QByteArray coding = r->header("content-encoding").toLower();
    // Offsets count the bytes as stored; a decoded body has others.
    if ((status != 200 && status != 206) || have <= d->resumedAt || (!coding.isEmpty() && coding != "identity")
        || r->header("accept-ranges").toLower() != "bytes")
        return false;
    QByteArray validator = r->header("etag");
    if (validator.isEmpty() || validator.startsWith("W/"))
        validator = r->header("last-modified"); // a weak tag cannot ask for a range
    // Without a validator the server could not tell whether the document is still the same, and
    // the file might join parts of two versions.
    if (validator.isEmpty() || !r->setResumeFrom(have, validator))
        return false;
    ++d->resumes;
    // A break at 1000 and then at 4000 continues both times; if the try from 4000 brings no new
    // byte, the download fails.
    d->resumedAt = have;
    qCDebug(LINTRAHOST_LOG) << "Continuing" << displayUrl(d->current) << "from byte" << have;
    send();
    return true;
}

// Goes through the sources in order: the URL's credentials, the cache, then a question to the
// user. False means that nothing is left to offer, and the caller carries on with the answer as it
// stands.
bool HttpTransfer::takeChallenge(bool proxy)
{
    HttpRequest *r = d->request;
    const QList<QByteArray> values = proxy ? r->proxyChallenges() : r->headerValues("www-authenticate");
    const Challenge challenge = pickChallenge(values.join(", "));
    if (challenge.scheme == Challenge::None)
        return false;
    const unsigned long schemes = schemesOf(challenge.scheme);
    const QUrl space = proxy ? QUrl(CurlStack::proxyFor(d->current)) : d->current;
    // A 407 although no proxy is known for this URL: there is nothing the credentials could belong
    // to.
    if (proxy && space.isEmpty())
        return false;
    Credentials &sent = proxy ? d->proxy : d->server;
    const bool sentHere = proxy ? d->proxySent : d->serverSent;
    if (sentHere && sent.remembered) {
        // Refused: they are not offered again, to this or any later job.
        CredentialCache::remove(space, sent.realm, sent.user, sent.password);
    }
    // Compared with the first URL, because a redirect to another origin must not be given the
    // password written for this one.
    if (!proxy && !d->urlTried && !d->urlPassword.isEmpty() && sameOrigin(d->current, d->url)) {
        d->urlTried = true;
        useCredentials(false, space, challenge.realm, schemes, d->urlUser, d->urlPassword, false);
        send();
        return true;
    }
    if (proxy && !d->proxyUrlTried && !space.password().isEmpty() && !sentHere) {
        // The proxy's own URL has them; libcurl sent them unless its scheme differed.
        d->proxyUrlTried = true;
        useCredentials(true, space, challenge.realm, schemes, space.userName(QUrl::FullyDecoded),
                       space.password(QUrl::FullyDecoded), false);
        send();
        return true;
    }
    QString user;
    QString password;
    // The pair just refused is not taken from the cache again; one that another transfer has
    // stored since may be.
    if (!d->rememberedTried[proxy] && CredentialCache::lookup(space, challenge.realm, &user, &password)
        && !(sentHere && sent.user == user && sent.password == password)) {
        d->rememberedTried[proxy] = true;
        useCredentials(proxy, space, challenge.realm, schemes, user, password, true);
        send();
        return true;
    }
    Job *job = nullptr;
    // The transfer may sit several objects below its job, so the parents are searched upwards.
    for (QObject *o = parent(); o && !job; o = o->parent())
        job = qobject_cast<Job *>(o);
    // Without anyone to ask, or after three questions for server and proxy together, the 401 or
    // 407 stands as the result.
    if (d->questions >= maxQuestions || !JobWidgets::uiDelegate(job))
        return false;
    ++d->questions;
    // Empty on a first question; the user hears of a refusal only if credentials did go out with
    // this try.
    const QString refusal = sentHere
        ? LocalizedString::translate("lintra6", "The user name or the password was not accepted.")
        : QString();
    const LocalError unauthorized = proxy ? statusError(d->url, 407, QString::fromLatin1(r->reason())) : statusFailure();
    const QString realm = challenge.realm;
    // Asked from the event loop, outside the request's signal.
    QMetaObject::invokeMethod(this, [this, proxy, space, realm, schemes, refusal, unauthorized] {
        askForCredentials(proxy, space, realm, schemes, refusal, unauthorized);
    }, Qt::QueuedConnection);
    // The operation now rests: no try runs and the watchdog is stopped, so time spent on the
    // answer is no stall.
    return true;
}

void HttpTransfer::askForCredentials(bool proxy, const QUrl &space, const QString &realm, unsigned long schemes,
                                     const QString &refusal, const LocalError &unauthorized)
{
    // The call was queued or came from a timer, and the operation may have ended in the meantime.
    if (isFinished() || isAborted())
        return;
    Job *job = nullptr;
    for (QObject *o = parent(); o && !job; o = o->parent())
        job = qobject_cast<Job *>(o);
    JobUiDelegate *delegate = JobWidgets::uiDelegate(job);
    if (!delegate) {
        failWith(unauthorized.code, unauthorized.text);
        return;
    }
    // The count is per thread, so a transfer reaches this while another one's question is still
    // open further down the same stack.
    if (questionsOpen > 0) {
        // One question at a time: its answer may do for this request too.
        QTimer::singleShot(questionPollMsecs, this, [=] {
            askForCredentials(proxy, space, realm, schemes, refusal, unauthorized);
        });
        return;
    }
    const Credentials &sent = proxy ? d->proxy : d->server;
    QString user;
    QString password;
    // The pair this transfer has already used does not count as a new answer and would only be
    // refused again.
    if (CredentialCache::lookup(space, realm, &user, &password)
        && !(sent.set && sent.user == user && sent.password == password)) {
        // Given meanwhile, in the question of another job.
        useCredentials(proxy, space, realm, schemes, user, password, true);
        send();
        return;
    }
    qCDebug(LINTRAHOST_LOG) << "Asking for credentials of" << displayUrl(space) << "realm" << realm;
    // Offers the name used last, else the one from the proxy's or the request's URL, for the user
    // to correct or complete.
    user = sent.set ? sent.user : (proxy ? space.userName(QUrl::FullyDecoded) : d->urlUser);
    password.clear();
    QPointer<HttpTransfer> self(this);
    ++questionsOpen;
    const bool answered = delegate->askCredentials(job, space.adjusted(QUrl::RemoveUserInfo), realm, refusal, &user, &password);
    // The counter belongs to the thread and not to the transfer, so it is put back even when self
    // is gone; otherwise later questions would wait for ever.
    --questionsOpen;
    // The job may have been killed while the question was open.
    if (!self || isFinished() || isAborted())
        return;
    // A declined question ends the operation with the 401 or 407 that led to it.
    if (!answered) {
        failWith(unauthorized.code, unauthorized.text);
        return;
    }
    // Stored before the server has judged it, so that waiting transfers can use it. Passing it on
    // as remembered lets takeChallenge() remove it again if it is refused.
    CredentialCache::store(space, realm, user, password);
    useCredentials(proxy, space, realm, schemes, user, password, true);
    send();
}

// Only notes the credentials; they go out with the next send(), if their origin fits. User info is
// cut from space, which serves for the comparison alone.
void HttpTransfer::useCredentials(bool proxy, const QUrl &space, const QString &realm, unsigned long schemes,
                                  const QString &user, const QString &password, bool remembered)
{
    Credentials &c = proxy ? d->proxy : d->server;
    c.set = true;
    c.space = space.adjusted(QUrl::RemoveUserInfo);
    c.realm = realm;
    c.user = user;
    c.password = password;
    c.schemes = schemes;
    c.remembered = remembered;
}

QString HttpTransfer::curlDetail() const
{
    // libcurl may quote a proxy address as it was given, password and all.
    QString detail = d->request->curlMessage();
    const QUrl proxy(CurlStack::proxyFor(d->current));
    // A password may appear decoded or percent-encoded, so both forms of the proxy's are replaced
    // by an ellipsis.
    for (const QString &secret : {proxy.password(QUrl::FullyDecoded), proxy.password(QUrl::FullyEncoded), d->urlPassword,
                                  d->server.password, d->proxy.password}) {
        // Replacing an empty string would put an ellipsis between all the characters.
        if (!secret.isEmpty())
            detail.replace(secret, QString(QChar(0x2026)));
    }
    return detail;
}

LocalError HttpTransfer::statusFailure() const
{
    return statusError(d->url, d->request->status(), QString::fromLatin1(d->request->reason()));
}

// A caller that accepts any status gets a 404 as a success and reads status() itself.
void HttpTransfer::answered()
{
    const int status = d->request->status();
    if (d->anyStatus || (status >= 200 && status < 300)) {
        succeed();
        return;
    }
    const LocalError error = statusFailure();
    failWith(error.code, error.text);
}

// Looks for the cause from the surest to the vaguest: a limit of the request itself, for which
// libcurl would only tell of a failed callback, then libcurl's code, then how far the answer came.
void HttpTransfer::requestFailed()
{
    HttpRequest *r = d->request;
    const QUrl &url = d->url;
    switch (r->limit()) {
    // The request was stopped on purpose, so no error is reported.
    case HttpRequest::Aborted:
        return;
    case HttpRequest::InterimLimit:
        failWith(ErrorNetwork, interimLimitText(url, HttpRequest::maxInterimHeads));
        return;
    case HttpRequest::HeadLimit:
        failWith(ErrorNetwork, headLimitText(url, HttpRequest::maxHeadBytes));
        return;
    case HttpRequest::TrailerLimit:
        failWith(ErrorNetwork, trailerLimitText(url, HttpRequest::maxTrailerBytes));
        return;
    case HttpRequest::MemoryLimit:
        failWith(ErrorNetwork, memoryLimitText(url, r->body().size()));
        return;
    case HttpRequest::WriteFailed: {
        QIODevice *device = r->responseDevice();
        const auto *file = qobject_cast<QFileDevice *>(device);
        // Tells a full disk from other write errors by the file's own error state; a device that
        // is no file gets the general error.
        const bool full = file && file->error() == QFileDevice::ResourceError;
        failWith(full ? ErrorDiskFull : ErrorCouldNotWrite,
                 LocalizedString("lintra6", "Cannot store the data of %1: %2")
                     .subs(displayUrl(url)).subs(device ? device->errorString() : QString()).toString());
        return;
    }
    case HttpRequest::ReadFailed:
        failWith(ErrorCouldNotRead, failedText(url, r->bodyDevice() ? r->bodyDevice()->errorString() : QString()));
        return;
    case HttpRequest::BadRange:
        failWith(ErrorNetwork, LocalizedString("lintra6", "The server of %1 answered the rest of a broken-off download with another part of the document.")
                                   .subs(displayUrl(url)).toString());
        return;
    case HttpRequest::NoLimit:
        break;
    }
    const int status = r->status();
    switch (r->curlCode()) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_PROXY:
        if (const QString proxy = CurlStack::proxyFor(d->current); !proxy.isEmpty()) {
            // Whatever failed, it was on the way to the proxy.
            QString shown = proxy;
            // Begins after "://", or at 0 without a scheme. If that is 7 and the last "@" is at
            // 10, the four characters "u:p@" go. The last "@" counts because a password may hold
            // one.
            const qsizetype start = shown.indexOf(QLatin1String("://")) < 0 ? 0 : shown.indexOf(QLatin1String("://")) + 3;
            const qsizetype at = shown.lastIndexOf(QLatin1Char('@'));
            if (at >= start)
                shown.remove(start, at + 1 - start); // the user name and password
            // With a proxy in use these codes concern the proxy, so the message names it and not
            // the server.
            failWith(r->curlCode() == CURLE_COULDNT_CONNECT ? ErrorConnectionRefused : ErrorHostNotFound,
                     LocalizedString("lintra6", "Could not use the proxy %1 for %2: %3")
                         .subs(shown).subs(displayUrl(url)).subs(curlDetail()).toString());
            return;
        }
        failWith(ErrorConnectionRefused, connectionRefusedText(url));
        return;
    case CURLE_COULDNT_RESOLVE_HOST:
        failWith(ErrorHostNotFound, hostNotFoundText(url));
        return;
    case CURLE_OPERATION_TIMEDOUT: {
        // libcurl says which limit it was only in its message.
        const int total = TransferSettings::requestTimeout();
        if (r->curlMessage().contains(QLatin1String("too slow")))
            failWith(ErrorTimeout, lowSpeedText(url, minimumSpeed, lowSpeedWindowMsecs(d->stallTimeout)));
        else if (total > 0 && d->started.elapsed() >= total * 9 / 10)
            failWith(ErrorTimeout, requestTimeoutText(url, total));
        else
            failWith(ErrorTimeout, timeoutText(url, d->stallTimeout));
        return;
    }
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: {
        QString detail;
        if (r->curlCode() == CURLE_PEER_FAILED_VERIFICATION) {
            // libcurl checks the name itself, after the chain was verified.
            const bool name = r->curlMessage().contains(QLatin1String("host name"));
            // The chain's result does not tell of a wrong name, so the message is asked first.
            // Without a known reason detail stays empty and libcurl's text is shown.
            const QSslError::SslError e = name ? QSslError::HostNameMismatch : sslErrorOf(r->tlsVerifyResult());
            if (e != QSslError::UnspecifiedError)
                detail = QSslError(e).errorString();
        }
        failWith(ErrorSsl, tlsText(url, detail.isEmpty() ? curlDetail() : detail));
        return;
    }
    default:
        break;
    }
    // Comes after the connection and TLS errors, which say more. A 2xx counts as broken off even
    // before its first byte if a length was announced.
    if (status >= 200 && status < 300 && r->wantsBody()
        && (r->bytesReceived() > 0 || r->expectedLength() > 0 || r->curlCode() == CURLE_PARTIAL_FILE)) {
        failWith(ErrorIncompleteData, brokeOffText(url, r->bytesReceived(), r->expectedLength()));
        return;
    }
    switch (r->curlCode()) {
    case CURLE_OK:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
        // No final head, or a 2xx that no case above explained: the connection ended too early.
        // With another status the general text below is used.
        if (status == 0 || (status >= 200 && status < 300)) {
            failWith(ErrorNetwork, closedText(url));
            return;
        }
        break;
    default:
        break;
    }
    failWith(ErrorNetwork, failedText(url, curlDetail()));
}

} // namespace Fetch::Detail

#include "moc_httptransfer_p.cpp"
