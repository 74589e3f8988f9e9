#ifndef LINTRAHOST_HTTPUTIL_P_H
#define LINTRAHOST_HTTPUTIL_P_H

#include "transferutil_p.h"

#include "requestconditions.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QUrl>


namespace Fetch::Detail::Http {

constexpr int maxRedirects = 10;
// Bytes per second below which a transfer counts as stalled, over a window
// a second longer than the stall time-out (whole seconds, libcurl's unit),
// so that silence is told as silence.
constexpr long minimumSpeed = 100;
inline int lowSpeedWindowMsecs(int stallMsecs) { return ((stallMsecs + 999) / 1000 + 1) * 1000; }
constexpr const char *userAgent = "Lintra-Fetch/1";

bool isRedirect(int status);
bool sameOrigin(const QUrl &a, const QUrl &b);

// "404 Not Found"; the standard reason when the server sent none.
QString statusLine(int status, const QString &reason);
// The error code and text for a final status that is no success.
LocalError statusError(const QUrl &url, int status, const QString &reason);

QString connectionRefusedText(const QUrl &url);
QString hostNotFoundText(const QUrl &url);
QString timeoutText(const QUrl &url, int msecs);
QString tlsText(const QUrl &url, const QString &detail);
QString closedText(const QUrl &url);
QString failedText(const QUrl &url, const QString &detail);
// Why a redirect from current to target is not followed (code 0: it is).
LocalError redirectError(const QUrl &url, const QUrl &current, const QUrl &target, int redirects);
// The body of a download ended early; expected -1 when no length was given.
QString brokeOffText(const QUrl &url, qint64 received, qint64 expected);
// A conditional change that the server refused (412).
QString preconditionFailedText(const QUrl &url);
// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") and back; invalid or
// empty for what is not one.
QDateTime parseHttpDate(const QByteArray &value);
QByteArray formatHttpDate(const QDateTime &time);
// The request headers for conditions, as name and value.
QList<QPair<QByteArray, QByteArray>> conditionHeaders(const RequestConditions &conditions);
// Limits that end a server's answer.
QString interimLimitText(const QUrl &url, int heads);
QString headLimitText(const QUrl &url, qint64 bytes);
QString trailerLimitText(const QUrl &url, qint64 bytes);
QString memoryLimitText(const QUrl &url, qint64 bytes);
QString lowSpeedText(const QUrl &url, long bytesPerSecond, int msecs);
QString requestTimeoutText(const QUrl &url, int msecs);
// A value from the server (an entity tag) that cannot go into a request.
QString unsafeHeaderText(const QUrl &url, const QByteArray &name);
QString uploadRedirectText(const QUrl &url, const QString &status, const QUrl &target);

} // namespace Fetch::Detail::Http

#endif
