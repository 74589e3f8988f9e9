/*
 * Turns the host's transfer requests into operations: get makes an HttpDownload, both forms of put
 * an HttpUpload, and stat and remove an HttpOperation. Each call creates a new object, which
 * started() sets going before it is returned. The exported C function gives the host the one
 * shared handler.
 */
#include "httphandler_p.h"

#include "httpdownload_p.h"
#include "httpoperation_p.h"
#include "httpupload_p.h"

#include <LintraHost/lintrahostnetwork_export.h>

namespace Fetch::Detail {

QString HttpHandler::protocolClass() const
{
    return QStringLiteral(":internet");
}

template<typename Operation>
static ProtocolOperation *started(Operation *operation)
{
    // Runs before the caller has the pointer, so it cannot yet have connected to signals emitted
    // in here.
    operation->start();
    return operation;
}

ProtocolOperation *HttpHandler::get(const QUrl &url, QIODevice *sink)
{
    return started(new HttpDownload(url, sink));
}

ProtocolOperation *HttpHandler::put(QIODevice *source, const QUrl &url, JobFlags flags)
{
    return started(new HttpUpload(url, source, flags));
}

ProtocolOperation *HttpHandler::conditionalPut(QIODevice *source, const QUrl &url, JobFlags flags,
                                               const RequestConditions &conditions)
{
    return started(new HttpUpload(url, source, flags, conditions));
}

ProtocolOperation *HttpHandler::stat(const QUrl &url)
{
    return started(new HttpOperation(HttpOperation::Head, url));
}

ProtocolOperation *HttpHandler::remove(const QUrl &url)
{
    return started(new HttpOperation(HttpOperation::Delete, url));
}

} // namespace Fetch::Detail

// What the host loads from this library.
extern "C" LINTRAHOSTNETWORK_EXPORT Fetch::ProtocolHandler *lintrahost_network_handler()
{
    // Created on the first call and owned by the library; the caller must not delete it.
    static Fetch::Detail::HttpHandler handler;
    return &handler;
}
