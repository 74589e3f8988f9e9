/*
 * Helpers for HTTP transfers: they classify statuses, compare origins, convert dates, build
 * precondition headers and word failures for the user. None of them keeps state, so there is no
 * order of calls to observe. A failed status goes through statusError, which takes its wording
 * from statusLine and, where the server gave no reason, from standardReason. statusError and
 * redirectError return a code together with its text; the functions ending in Text return the text
 * alone and leave the code to the caller.
 */
#include "httputil_p.h"

#include <QtCore/QLocale>

#include "job.h"
#include "localizedstring.h"
#include "transfersettings.h"


namespace Fetch::Detail::Http {

// Only the statuses that send the client to another URL count. 304 is left out because it answers
// a conditional request and names no new place, and 300 because it offers a choice.
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // Any scheme other than https gets 80; the scheme comparison below still keeps different
    // schemes apart.
    const int defaultPortA = a.scheme() == QLatin1String("https") ? 443 : 80;
    const int defaultPortB = b.scheme() == QLatin1String("https") ? 443 : 80;
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPortA) == b.port(defaultPortB);
}


// Fallback wording for answers without a reason phrase, which HTTP/2 never carries. A status not
// listed gives an empty string, and statusLine then shows the bare number.
static const char *standardReason(int status)
{
    switch (status) {
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 407: return "Proxy Authentication Required";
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

// The server's own reason wins if anything is left after trimming. Status 404 with a blank reason
// becomes "404 Not Found"; 299 with a blank reason becomes just "299".
QString statusLine(int status, const QString &reason)
{
    QString text = reason.trimmed();
    if (text.isEmpty())
        text = QString::fromLatin1(standardReason(status));
    return text.isEmpty() ? QString::number(status) : QString::number(status) + QLatin1Char(' ') + text;
}

// Maps a status to an error code, with ErrorHttpStatus for those that have no closer match. 412
// returns early because its text tells of a conflicting change instead of quoting the status line.
LocalError statusError(const QUrl &url, int status, const QString &reason)
{
    int code = ErrorHttpStatus;
    if (status == 404 || status == 410)
        code = ErrorDoesNotExist;
    else if (status == 401 || status == 403 || status == 407)
        code = ErrorAccessDenied;
    else if (status == 412)
        return {ErrorPreconditionFailed, preconditionFailedText(url)};
    return {code, LocalizedString("lintra6", "The server answered %1 for %2.")
                      .subs(statusLine(status, reason)).subs(displayUrl(url)).toString()};
}

QString preconditionFailedText(const QUrl &url)
{
    return LocalizedString("lintra6", "The server did not replace %1: it was changed or created by someone else in the meantime.")
        .subs(displayUrl(url)).toString();
}

// Returns the time in UTC, or an invalid QDateTime when the value is empty or cannot be parsed, so
// callers must check isValid().
QDateTime parseHttpDate(const QByteArray &value)
{
    const QString text = QString::fromLatin1(value).trimmed();
    if (text.isEmpty())
        return QDateTime();
    QDateTime time = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!time.isValid()) {
        // "GMT" is the only zone HTTP allows; some parsers want a number.
        QString numeric = text;
        // The text was trimmed above, so the zone is its last three characters: "10:00:00 GMT"
        // becomes "10:00:00 +0000", the same instant.
        if (numeric.endsWith(QLatin1String(" GMT")))
            numeric.replace(numeric.size() - 3, 3, QLatin1String("+0000"));
        time = QDateTime::fromString(numeric, Qt::RFC2822Date);
    }
    return time.isValid() ? time.toUTC() : QDateTime();
}

QByteArray formatHttpDate(const QDateTime &time)
{
    if (!time.isValid())
        return QByteArray();
    // The C locale keeps day and month names English whatever the user's language, as HTTP
    // requires. GMT is a quoted literal, so the time must be converted to UTC first: 14:30 at
    // +02:00 is written as 12:30:00 GMT.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

// Each condition that is set adds one header, and with none set the list is empty. The entity tag
// is passed on as it stands, quotes included, while the lock token must come without angle
// brackets, since they are added here: token T is sent as (<T>).
QList<QPair<QByteArray, QByteArray>> conditionHeaders(const RequestConditions &conditions)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!conditions.ifMatch.isEmpty())
        headers.append(qMakePair(QByteArray("If-Match"), conditions.ifMatch));
    if (conditions.ifNoneMatchAny)
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    if (conditions.ifUnmodifiedSince.isValid())
        headers.append(qMakePair(QByteArray("If-Unmodified-Since"), formatHttpDate(conditions.ifUnmodifiedSince)));
    // The document's lock on a WebDAV server: without it the server refuses
    // the lock holder's own save.
    if (!conditions.lockToken.isEmpty())
        headers.append(qMakePair(QByteArray("If"), "(<" + conditions.lockToken + ">)"));
    return headers;
}

QString connectionRefusedText(const QUrl &url)
{
    return LocalizedString("lintra6", "Could not connect to the server of %1: the connection was refused.")
        .subs(displayUrl(url)).toString();
}

QString hostNotFoundText(const QUrl &url)
{
    return LocalizedString("lintra6", "The host %1 of %2 was not found.").subs(url.host()).subs(displayUrl(url)).toString();
}

// The time comes in milliseconds and is shown in seconds with up to three significant digits:
// 30000 gives "30" and 1500 gives "1.5".
QString timeoutText(const QUrl &url, int msecs)
{
    return LocalizedString("lintra6", "The server of %1 sent no data for %2 seconds; the transfer was stopped.")
        .subs(displayUrl(url)).subs(QString::number(msecs / 1000.0, 'g', 3)).toString();
}

QString tlsText(const QUrl &url, const QString &detail)
{
    return LocalizedString("lintra6", "The secure connection to %1 failed: %2").subs(displayUrl(url)).subs(detail).toString();
}

QString closedText(const QUrl &url)
{
    return LocalizedString("lintra6", "The server of %1 closed the connection unexpectedly.").subs(displayUrl(url)).toString();
}

QString failedText(const QUrl &url, const QString &detail)
{
    return LocalizedString("lintra6", "The transfer of %1 failed: %2").subs(displayUrl(url)).subs(detail).toString();
}

// Decides whether a redirect may be followed; code 0 with an empty text means yes. The url is used
// only in the messages, while the checks look at the redirect count, current and target.
LocalError redirectError(const QUrl &url, const QUrl &current, const QUrl &target, int redirects)
{
    // A count equal to maxRedirects is already refused.
    if (redirects >= maxRedirects) {
        return {ErrorRedirect, LocalizedString("lintra6", "%1 was redirected more than %2 times.")
                                   .subs(displayUrl(url)).subs(maxRedirects).toString()};
    }
    // The target must be resolved to a full URL beforehand, as a relative one has an empty scheme
    // and would be refused here.
    const QString scheme = target.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        return {ErrorRedirect, LocalizedString("lintra6", "%1 was redirected to %2, which is not a web address.")
                                   .subs(displayUrl(url)).subs(displayUrl(target)).toString()};
    }
    // Compared with the hop just made, not with the first URL: in a chain from http to https and
    // back to http, the last step is refused although the transfer began unencrypted.
    if (current.scheme() == QLatin1String("https") && scheme == QLatin1String("http")) {
        return {ErrorRedirect, LocalizedString("lintra6", "%1 was redirected to %2, which is not encrypted; the transfer was stopped.")
                                   .subs(displayUrl(url)).subs(displayUrl(target)).toString()};
    }
    return {0, QString()};
}

QString brokeOffText(const QUrl &url, qint64 received, qint64 expected)
{
    // A negative expected means the full length is unknown, so only the received bytes are named.
    // Zero counts as a known length.
    if (expected < 0) {
        return LocalizedString("lintra6", "The download of %1 broke off after %2 bytes.")
            .subs(displayUrl(url)).subs(received).toString();
    }
    return LocalizedString("lintra6", "The download of %1 broke off after %2 of %3 bytes.")
        .subs(displayUrl(url)).subs(received).subs(expected).toString();
}

QString interimLimitText(const QUrl &url, int heads)
{
    return LocalizedString("lintra6", "The server of %1 sent more than %2 interim answers; the transfer was stopped.")
        .subs(displayUrl(url)).subs(heads).toString();
}

QString headLimitText(const QUrl &url, qint64 bytes)
{
    return LocalizedString("lintra6", "The server of %1 sent a head of more than %2 bytes; the transfer was stopped.")
        .subs(displayUrl(url)).subs(bytes).toString();
}

QString trailerLimitText(const QUrl &url, qint64 bytes)
{
    return LocalizedString("lintra6", "The server of %1 sent more than %2 bytes of trailers; the transfer was stopped.")
        .subs(displayUrl(url)).subs(bytes).toString();
}

// The number is the limit that was passed, not the size of the answer.
QString memoryLimitText(const QUrl &url, qint64 bytes)
{
    return LocalizedString("lintra6", "The answer of the server of %1 is larger than %2 bytes; the transfer was stopped.")
        .subs(displayUrl(url)).subs(bytes).toString();
}

QString lowSpeedText(const QUrl &url, long bytesPerSecond, int msecs)
{
    // The cast gives the speed the same fixed 64-bit type as the byte counts in the other
    // messages, since the width of long differs between platforms.
    return LocalizedString("lintra6", "The server of %1 sent less than %2 bytes a second for %3 seconds; the transfer was stopped.")
        .subs(displayUrl(url)).subs(qint64(bytesPerSecond)).subs(QString::number(msecs / 1000.0, 'g', 3)).toString();
}

QString requestTimeoutText(const QUrl &url, int msecs)
{
    return LocalizedString("lintra6", "The transfer of %1 took longer than %2 seconds and was stopped.")
        .subs(displayUrl(url)).subs(QString::number(msecs / 1000.0, 'g', 3)).toString();
}

// Only the header's name goes into the message; its value, with the control characters, is not
// even passed in.
QString unsafeHeaderText(const QUrl &url, const QByteArray &name)
{
    return LocalizedString("lintra6", "The server of %1 sent a value for %2 that holds a line break or a control character; "
                                      "it is not sent back, and nothing was changed.")
        .subs(displayUrl(url)).subs(QString::fromLatin1(name)).toString();
}

// The status arrives as finished text, so it is inserted unchanged, unlike in statusError, which
// takes the number and the reason.
QString uploadRedirectText(const QUrl &url, const QString &status, const QUrl &target)
{
    return LocalizedString("lintra6", "The server answered %1 with %2, a redirect to %3; nothing was changed there.")
        .subs(displayUrl(url)).subs(status).subs(displayUrl(target)).toString();
}

} // namespace Fetch::Detail::Http
