/*
 * Decides which addresses the WebDAV jobs accept, how they look on the wire and which error code a
 * failed HTTP status becomes.
 */
#include "davutil_p.h"

#include "job.h"

namespace Fetch::Detail {

bool isDavScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("webdav")
        || scheme == QLatin1String("webdavs");
}

QUrl wireUrl(const QUrl &url)
{
    QUrl wire = url.adjusted(QUrl::RemoveFragment);
    if (wire.scheme() == QLatin1String("webdav"))
        wire.setScheme(QStringLiteral("http"));
    else if (wire.scheme() == QLatin1String("webdavs"))
        wire.setScheme(QStringLiteral("https"));
    return wire;
}

// Validity is tested first, so a malformed address is not reported as an unsupported protocol.
LocalError davUrlRefusal(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty())
        return {ErrorMalformedUrl, invalidUrlText(url)};
    if (!isDavScheme(url.scheme()))
        return {ErrorUnsupportedProtocol, unsupportedProtocolText(url)};
    return {};
}

int statusError(int status)
{
    switch (status) {
    case 401: case 403:
        return ErrorAccessDenied;
    case 404: case 410:
        return ErrorDoesNotExist;
    case 412:
        return ErrorPreconditionFailed;
    default:
        return ErrorHttpStatus;
    }
}

} // namespace Fetch::Detail
