#ifndef LINTRAHOST_PROTOCOLOPERATION_H
#define LINTRAHOST_PROTOCOLOPERATION_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>

namespace Fetch {

class ProtocolOperationPrivate;

// One running operation of a protocol handler (a get, a put, a stat, ...).
// Handlers create it, report progress into it and end it with finish() or
// fail(); the job that asked for it owns and deletes it.
//
// finished() is always delivered from the event loop, so a handler may call
// finish() or fail() while it is still inside the call that created the
// operation. After abort() nothing is emitted any more.
class LINTRAHOST_EXPORT ProtocolOperation : public QObject
{
    Q_OBJECT
public:
    // An operation that has not finished.
    explicit ProtocolOperation(QObject *parent = nullptr);
    ~ProtocolOperation() override;

    // Whether finish() or fail() was called.
    bool isFinished() const;
    // Whether abort() was called.
    bool isAborted() const;
    // 0 on success, else a value of Fetch::Error.
    int error() const;
    // For the user: names the URL without its password.
    QString errorText() const;

    // Bytes transferred so far.
    qint64 processedBytes() const;
    qint64 totalBytes() const; // -1 while unknown
    QString mimeType() const;  // empty while unknown
    // Results of stat().
    bool exists() const;
    // The size that stat() found; -1 when unknown.
    qint64 size() const;
    // Result of mostLocalUrl().
    QUrl localUrl() const;
    // The entity tag of the document in the server's answer (GET, PUT,
    // stat()) as sent, weak prefix included; empty when there was none.
    QByteArray etag() const;
    // The document's date of change in the answer; invalid when there was none.
    QDateTime lastModified() const;

    // Stops the work; no signal follows. Subclasses stop their I/O and call
    // this base version.
    virtual void abort();

    // For handlers.
    void setProgress(qint64 processed, qint64 total);
    // Reports the document's MIME type; emits mimeTypeFound().
    void setMimeType(const QString &mimeType);
    // Reports the result of stat().
    void setStatResult(bool exists, qint64 size);
    // Reports the result of mostLocalUrl().
    void setLocalUrl(const QUrl &url);
    // Reports the validators of the answer.
    void setValidators(const QByteArray &etag, const QDateTime &lastModified);
    // Ends the operation successfully.
    void finish();
    // Ends the operation with an error code and a text for the user.
    void fail(int error, const QString &text);

Q_SIGNALS:
    // Bytes transferred so far of total (-1 while unknown).
    void progress(qint64 processed, qint64 total);
    // The document's MIME type became known.
    void mimeTypeFound(const QString &mimeType);
    // The operation ended; always delivered from the event loop.
    void finished(Fetch::ProtocolOperation *operation);

private:
    Q_DISABLE_COPY(ProtocolOperation)
    std::unique_ptr<ProtocolOperationPrivate> const d;
};

} // namespace Fetch

#endif
