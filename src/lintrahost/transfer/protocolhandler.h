#ifndef LINTRAHOST_PROTOCOLHANDLER_H
#define LINTRAHOST_PROTOCOLHANDLER_H

#include <LintraHost/job.h>
#include <LintraHost/requestconditions.h>

#include <QtCore/QString>
#include <QtCore/QUrl>

class QIODevice;

namespace Fetch {

class ProtocolOperation;

// Handles the URLs of one or more schemes. Register an instance with
// ProtocolInfo::registerHandler(); jobs then use it for those schemes.
//
// Each operation returns a new ProtocolOperation (owned by the caller) that
// reports its end through finished(). The default implementations fail with
// ErrorUnsupportedAction, except mostLocalUrl() (ErrorNoLocalUrl) and copy(),
// which returns nullptr. All of it runs on the thread of the job, normally the
// GUI thread.
class LINTRAHOST_EXPORT ProtocolHandler
{
public:
    ProtocolHandler();
    virtual ~ProtocolHandler();

    // ":local" for schemes whose URLs may name local files (mostLocalUrl()
    // maps them), ":internet" for network protocols, or a class of your own.
    virtual QString protocolClass() const = 0;

    // Writes the document at url into sink, which is open for writing. Reads
    // and writes in bounded chunks; reports the total size when known and
    // the document's MIME type through ProtocolOperation::setMimeType().
    virtual ProtocolOperation *get(const QUrl &url, QIODevice *sink);
    // Sends all of source (open for reading, at position 0) to url. Without
    // Overwrite in flags an existing document at url is ErrorAlreadyExists.
    virtual ProtocolOperation *put(QIODevice *source, const QUrl &url, JobFlags flags);
    // put() under conditions. The default ignores them and calls put(), as a
    // server does that does not know them.
    virtual ProtocolOperation *conditionalPut(QIODevice *source, const QUrl &url, JobFlags flags,
                                              const RequestConditions &conditions);
    // Whether url exists, and its size (-1 when unknown).
    virtual ProtocolOperation *stat(const QUrl &url);
    // The local-file URL that url stands for, or ErrorNoLocalUrl.
    virtual ProtocolOperation *mostLocalUrl(const QUrl &url);
    // Deletes the document at url.
    virtual ProtocolOperation *remove(const QUrl &url);
    // A copy or move between two URLs of this handler that needs no local
    // file in between; nullptr when the handler has none, and the job then
    // uses get() and put().
    virtual ProtocolOperation *copy(const QUrl &src, const QUrl &dest, int permissions, JobFlags flags, bool move);

protected:
    // An operation that fails from the event loop, for unsupported calls.
    static ProtocolOperation *failed(int error, const QString &text);

private:
    Q_DISABLE_COPY(ProtocolHandler)
};

} // namespace Fetch

#endif
