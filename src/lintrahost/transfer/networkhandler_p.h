#ifndef LINTRAHOST_NETWORKHANDLER_P_H
#define LINTRAHOST_NETWORKHANDLER_P_H

#include "protocolhandler.h"

#include <functional>

namespace Fetch::Detail {

// Stands for the http and https handler of the host's network library,
// which it loads on the first operation; until then nothing of Qt's network
// stack is in the process.
class NetworkHandler : public ProtocolHandler
{
public:
    QString protocolClass() const override;
    ProtocolOperation *get(const QUrl &url, QIODevice *sink) override;
    ProtocolOperation *put(QIODevice *source, const QUrl &url, JobFlags flags) override;
    ProtocolOperation *conditionalPut(QIODevice *source, const QUrl &url, JobFlags flags,
                                      const RequestConditions &conditions) override;
    ProtocolOperation *stat(const QUrl &url) override;
    ProtocolOperation *remove(const QUrl &url) override;

private:
    // The loaded handler, or nullptr with the reason in *error.
    static ProtocolHandler *loaded(QString *error);
    // The operation on the loaded handler, or one that fails with the reason.
    static ProtocolOperation *forward(const std::function<ProtocolOperation *(ProtocolHandler *)> &operation);
};

} // namespace Fetch::Detail

#endif
