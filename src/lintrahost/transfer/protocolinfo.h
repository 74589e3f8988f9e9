#ifndef LINTRAHOST_PROTOCOLINFO_H
#define LINTRAHOST_PROTOCOLINFO_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace Fetch {
class ProtocolHandler;
}

// The register of protocol handlers, by scheme (case-insensitive). "file"
// (class ":local"), "http" and "https" (class ":internet") are built in; an
// application may add its own schemes or replace a built-in handler. A job
// that is running keeps the handler it started with.
class LINTRAHOST_EXPORT ProtocolInfo
{
public:
    // The handler's class for scheme, or an empty string without a handler.
    static QString protocolClass(const QString &scheme);
    // Whether a handler is registered for scheme.
    static bool isKnownProtocol(const QString &scheme);
    // The schemes with a registered handler.
    static QStringList protocols();

    // Makes handler serve scheme, in place of any earlier one.
    static void registerHandler(const QString &scheme, std::shared_ptr<Fetch::ProtocolHandler> handler);
    // Removes the handler of scheme.
    static void unregisterHandler(const QString &scheme);
    // The handler of scheme, or null.
    static std::shared_ptr<Fetch::ProtocolHandler> handler(const QString &scheme);

private:
    ProtocolInfo() = delete;
};

#endif
