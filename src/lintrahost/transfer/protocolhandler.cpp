/*
 * Supplies the fallback answers that a scheme handler inherits for whatever it does not override.
 * Most refusals come back as an operation that has already failed, so a caller learns of them
 * through the same finished() signal as any other failure. The texts name the URL through
 * displayUrl(), which drops the password.
 */
#include "protocolhandler.h"

#include "localizedstring.h"
#include "protocoloperation.h"
#include "transferutil_p.h"

namespace Fetch {

using Detail::displayUrl;

ProtocolHandler::ProtocolHandler() = default;
ProtocolHandler::~ProtocolHandler() = default;

ProtocolOperation *ProtocolHandler::get(const QUrl &url, QIODevice *)
{
    return failed(ErrorUnsupportedAction,
                  LocalizedString("lintra6", "Reading %1 is not supported.").subs(displayUrl(url)).toString());
}

ProtocolOperation *ProtocolHandler::put(QIODevice *, const QUrl &url, JobFlags)
{
    return failed(ErrorUnsupportedAction,
                  LocalizedString("lintra6", "Writing to %1 is not supported.").subs(displayUrl(url)).toString());
}

ProtocolOperation *ProtocolHandler::conditionalPut(QIODevice *source, const QUrl &url, JobFlags flags,
                                                   const RequestConditions &)
{
    // The call is virtual, so a handler that overrides only put() has its own version run here.
    return put(source, url, flags);
}

ProtocolOperation *ProtocolHandler::stat(const QUrl &url)
{
    return failed(ErrorUnsupportedAction,
                  LocalizedString("lintra6", "Looking up %1 is not supported.").subs(displayUrl(url)).toString());
}

ProtocolOperation *ProtocolHandler::mostLocalUrl(const QUrl &url)
{
    return failed(ErrorNoLocalUrl,
                  Detail::noLocalUrlText(url));
}

ProtocolOperation *ProtocolHandler::remove(const QUrl &url)
{
    return failed(ErrorUnsupportedAction,
                  LocalizedString("lintra6", "Deleting %1 is not supported.").subs(displayUrl(url)).toString());
}

ProtocolOperation *ProtocolHandler::copy(const QUrl &, const QUrl &, int, JobFlags, bool)
{
    // Unlike the other defaults this gives no operation, so callers must test the pointer before
    // connecting to it.
    return nullptr;
}

ProtocolOperation *ProtocolHandler::failed(int error, const QString &text)
{
    auto *operation = new ProtocolOperation;
    // fail() only queues finished(), which leaves the caller time to connect to the returned
    // operation.
    operation->fail(error, text);
    return operation;
}

} // namespace Fetch
