#ifndef LINTRAHOST_HTTPHANDLER_P_H
#define LINTRAHOST_HTTPHANDLER_P_H

#include "protocolhandler.h"

namespace Fetch::Detail {

// "http" and "https" on the libcurl stack (HttpTransfer); uploads are WebDAV PUTs.
class HttpHandler : public ProtocolHandler
{
public:
    QString protocolClass() const override;
    ProtocolOperation *get(const QUrl &url, QIODevice *sink) override;
    ProtocolOperation *put(QIODevice *source, const QUrl &url, JobFlags flags) override;
    ProtocolOperation *conditionalPut(QIODevice *source, const QUrl &url, JobFlags flags,
                                      const RequestConditions &conditions) override;
    ProtocolOperation *stat(const QUrl &url) override;
    ProtocolOperation *remove(const QUrl &url) override;
};

} // namespace Fetch::Detail

#endif
