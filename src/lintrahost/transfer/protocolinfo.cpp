/*
 * Keeps one process-wide table from lower-case scheme to handler, filled with the built-in ones
 * when it is first used. Each access holds the mutex only while it touches the table. Handlers are
 * given out as shared pointers, so work on them runs outside the lock.
 */
#include "protocolinfo.h"

#include "filehandler_p.h"
#include "networkhandler_p.h"
#include "protocolhandler.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace {

struct Registry {
    Registry()
    {
        handlers.insert(QStringLiteral("file"), std::make_shared<Fetch::Detail::FileHandler>());
        auto http = std::make_shared<Fetch::Detail::NetworkHandler>();
        // Both schemes share one instance; replacing the handler of one leaves the other as it
        // was.
        handlers.insert(QStringLiteral("http"), http);
        handlers.insert(QStringLiteral("https"), http);
    }
    QMutex mutex;
    QHash<QString, std::shared_ptr<Fetch::ProtocolHandler>> handlers;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

QString ProtocolInfo::protocolClass(const QString &scheme)
{
    // The local shared pointer keeps the handler alive during the call below, even if another
    // thread unregisters it meanwhile.
    const std::shared_ptr<Fetch::ProtocolHandler> h = handler(scheme);
    return h ? h->protocolClass() : QString();
}

bool ProtocolInfo::isKnownProtocol(const QString &scheme)
{
    return handler(scheme) != nullptr;
}

QStringList ProtocolInfo::protocols()
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    QStringList schemes = r.handlers.keys();
    // QHash returns its keys in no fixed order; sorting makes the list stable.
    schemes.sort();
    return schemes;
}

void ProtocolInfo::registerHandler(const QString &scheme, std::shared_ptr<Fetch::ProtocolHandler> handler)
{
    if (scheme.isEmpty())
        return;
    if (!handler) {
        // Must come before the lock below: unregisterHandler() takes the same mutex, which is not
        // recursive.
        unregisterHandler(scheme);
        return;
    }
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.handlers.insert(scheme.toLower(), std::move(handler));
}

void ProtocolInfo::unregisterHandler(const QString &scheme)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.handlers.remove(scheme.toLower());
}

std::shared_ptr<Fetch::ProtocolHandler> ProtocolInfo::handler(const QString &scheme)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    return r.handlers.value(scheme.toLower());
}
