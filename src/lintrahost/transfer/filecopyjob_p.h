#ifndef LINTRAHOST_FILECOPYJOB_P_H
#define LINTRAHOST_FILECOPYJOB_P_H

#include "filecopyjob.h"
#include "job_p.h"
#include "partialfile_p.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>

#include <memory>

namespace Fetch {

class ProtocolHandler;
class ProtocolOperation;

class FileCopyJobPrivate : public JobPrivate
{
public:
    // What the running operation does.
    enum Stage {
        Direct,         // the handler copies or moves by itself (local paths)
        Download,       // remote source into a sibling of the local destination
        Upload,         // local source to the remote destination
        StagedDownload, // remote to remote: source into a local temporary file
        StagedUpload,   // remote to remote: temporary file to the destination
        RemoveSource    // the copy of a move is complete
    };

    QString cancelledText() const override;

    void fail(int error, const QString &text);
    void run(ProtocolOperation *operation, Stage stage);
    void operationFinished(ProtocolOperation *operation);
    void startDownload();
    void startUpload();
    void startStaged();
    void removeSource();
    void emitMimeType(const QString &mimeType);
    void emitLocalMimeType();
    void cleanUp();
    void dropStaging();

    QUrl src;
    QUrl dest;
    int permissions = -1;
    bool move = false;
    std::shared_ptr<ProtocolHandler> srcHandler;
    std::shared_ptr<ProtocolHandler> destHandler;
    ProtocolOperation *operation = nullptr;
    Stage stage = Direct;
    QFile source;
    Detail::PartialFile partial;
    std::unique_ptr<QTemporaryFile> staging;
    bool mimeTypeEmitted = false;
    RequestConditions conditions;
    QByteArray etag;
    QDateTime lastModified;

    Q_DECLARE_PUBLIC(FileCopyJob)
};

} // namespace Fetch

#endif
