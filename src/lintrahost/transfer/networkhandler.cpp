#include "networkhandler_p.h"

#include "hostlog_p.h"
#include "localizedstring.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtCore/QMutex>

#include <dlfcn.h>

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

// The folder this library was loaded from: the network library is installed
// beside it, in the build tree as well.
QString ownFolder()
{
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&module), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace

ProtocolHandler *NetworkHandler::loaded(QString *error)
{
    Module &m = module();
    QMutexLocker locker(&m.mutex);
    if (!m.tried) {
        m.tried = true;
        const QString name = QStringLiteral(LINTRAHOST_NETWORK_LIBRARY);
        const QString folder = ownFolder();
        // Never unloaded: its operations and sockets live until the process ends.
        QLibrary library(folder.isEmpty() ? name : QDir(folder).filePath(name));
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            // Not beside this library: wherever the dynamic loader finds it.
            library.setFileName(name);
            library.load();
        }
        const auto create = reinterpret_cast<HandlerFunction>(library.resolve("lintrahost_network_handler"));
        m.handler = create ? create() : nullptr;
        if (!m.handler) {
            m.error = library.errorString();
            qCWarning(LINTRAHOST_LOG, "The network library could not be loaded: %ls", qUtf16Printable(m.error));
        }
    }
    *error = m.error;
    return m.handler;
}

ProtocolOperation *NetworkHandler::forward(const std::function<ProtocolOperation *(ProtocolHandler *)> &operation)
{
    QString error;
    if (ProtocolHandler *handler = loaded(&error))
        return operation(handler);
    return failed(ErrorInternal,
                  LocalizedString("lintra6", "The network library of Lintra could not be loaded: %1").subs(error).toString());
}

QString NetworkHandler::protocolClass() const
{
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
