/*
 * Passes each transfer operation on to a handler that a separately loaded library creates. The
 * first operation loads that library; later ones share the outcome, handler or error, kept in one
 * process-wide record. With no handler, the caller gets an operation that fails with the stored
 * error.
 */
#include "networkhandler_p.h"

#include "hostlibrary_p.h"
#include "hostlog_p.h"
#include "localizedstring.h"

#include <QtCore/QLibrary>
#include <QtCore/QMutex>

namespace Fetch::Detail {

namespace {

using HandlerFunction = ProtocolHandler *(*)();

struct Module {
    QMutex mutex;
    bool tried = false;
    ProtocolHandler *handler = nullptr;
    QString error;
};

Module &module()
{
    static Module instance;
    return instance;
}

} // namespace

ProtocolHandler *NetworkHandler::loaded(QString *error)
{
    Module &m = module();
    QMutexLocker locker(&m.mutex);
    if (!m.tried) {
        // Set before the attempt: a failure is final for the process, logged once and not retried.
        m.tried = true;
        // Its operations and sockets live until the process ends.
        QLibrary library;
        // The QLibrary object going out of scope does not unload the library, so m.handler stays
        // usable after this block.
        HostLibrary::load(QStringLiteral(LINTRAHOST_NETWORK_LIBRARY), &library);
        const auto create = reinterpret_cast<HandlerFunction>(library.resolve("lintrahost_network_handler"));
        m.handler = create ? create() : nullptr;
        if (!m.handler) {
            m.error = library.errorString();
            qCWarning(LINTRAHOST_LOG, "The network library could not be loaded: %ls", qUtf16Printable(m.error));
        }
    }
    *error = m.error;
    // The lock covers loading only; operations on the handler run after it is released.
    return m.handler;
}

ProtocolOperation *NetworkHandler::forward(const std::function<ProtocolOperation *(ProtocolHandler *)> &operation)
{
    QString error;
    // operation is called before forward() returns, so the callers' lambdas can capture their
    // arguments by reference.
    if (ProtocolHandler *handler = loaded(&error))
        return operation(handler);
    return failed(ErrorInternal,
                  LocalizedString("lintra6", "The network library of Lintra could not be loaded: %1").subs(error).toString());
}

QString NetworkHandler::protocolClass() const
{
    // Answered here, so asking for it does not load the library.
    return QStringLiteral(":internet");
}

ProtocolOperation *NetworkHandler::get(const QUrl &url, QIODevice *sink)
{
    return forward([&](ProtocolHandler *h) { return h->get(url, sink); });
}

ProtocolOperation *NetworkHandler::put(QIODevice *source, const QUrl &url, JobFlags flags)
{
    return forward([&](ProtocolHandler *h) { return h->put(source, url, flags); });
}

ProtocolOperation *NetworkHandler::conditionalPut(QIODevice *source, const QUrl &url, JobFlags flags,
                                                  const RequestConditions &conditions)
{
    return forward([&](ProtocolHandler *h) { return h->conditionalPut(source, url, flags, conditions); });
}

ProtocolOperation *NetworkHandler::stat(const QUrl &url)
{
    return forward([&](ProtocolHandler *h) { return h->stat(url); });
}

ProtocolOperation *NetworkHandler::remove(const QUrl &url)
{
    return forward([&](ProtocolHandler *h) { return h->remove(url); });
}

} // namespace Fetch::Detail
