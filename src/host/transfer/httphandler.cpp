#include "httphandler_p.h"

#include "httpoperation_p.h"

namespace Fetch::Detail {

QString HttpHandler::protocolClass() const
{
    return QStringLiteral(":internet");
}

static ProtocolOperation *started(HttpOperation *operation)
{
    operation->start();
    return operation;
}

ProtocolOperation *HttpHandler::get(const QUrl &url, QIODevice *sink)
{
    return started(new HttpOperation(HttpOperation::Get, url, sink, DefaultFlags));
}

ProtocolOperation *HttpHandler::put(QIODevice *source, const QUrl &url, JobFlags flags)
{
    return started(new HttpOperation(HttpOperation::Put, url, source, flags));
}

ProtocolOperation *HttpHandler::stat(const QUrl &url)
{
    return started(new HttpOperation(HttpOperation::Head, url, nullptr, DefaultFlags));
}

ProtocolOperation *HttpHandler::remove(const QUrl &url)
{
    return started(new HttpOperation(HttpOperation::Delete, url, nullptr, DefaultFlags));
}

} // namespace Fetch::Detail
