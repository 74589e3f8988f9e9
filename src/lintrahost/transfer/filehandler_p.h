/*
 * Declares the handler for local paths, which holds no state of its own: what a transfer needs
 * while it runs lives in the operation returned, and copy() returns null unless both URLs are
 * local.
 */
#ifndef LINTRAHOST_FILEHANDLER_P_H
#define LINTRAHOST_FILEHANDLER_P_H

#include "protocolhandler.h"

namespace Fetch::Detail {

// The "file" scheme: local paths.
class FileHandler : public ProtocolHandler
{
public:
    QString protocolClass() const override;
    ProtocolOperation *get(const QUrl &url, QIODevice *sink) override;
    ProtocolOperation *put(QIODevice *source, const QUrl &url, JobFlags flags) override;
    ProtocolOperation *stat(const QUrl &url) override;
    ProtocolOperation *mostLocalUrl(const QUrl &url) override;
    ProtocolOperation *remove(const QUrl &url) override;
    ProtocolOperation *copy(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags, bool move) override;
};

} // namespace Fetch::Detail

#endif
