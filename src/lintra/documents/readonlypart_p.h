#ifndef LINTRA_READONLYPART_P_H
#define LINTRA_READONLYPART_P_H

#include "part_p.h"
#include "readonlypart.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

namespace Fetch {
class FileCopyJob;
class StatJob;
}

namespace Lintra {

class DocumentUiDelegate;
class DocumentWatcher;

class ReadOnlyPartPrivate : public PartPrivate
{
public:
    explicit ReadOnlyPartPrivate(const PluginMetaData &data);
    ~ReadOnlyPartPrivate() override;

    bool openLocalFile();
    void openRemoteFile();
    void slotStatJobFinished(Fetch::Job *job);
    void slotJobFinished(Fetch::Job *job);
    void slotGotMimeType(const QString &mimeType);
    // Removes the part's temporary file, if localFilePath names one.
    void removeTemporaryFile();
    // The last step of closing a document, for read-write parts to let go of
    // a save that belongs to it.
    virtual void documentClosed();
    QString displayUrl() const;
    // Ends a load with the subclass's openFile() and reports the outcome.
    bool finishLoad();

    // Guarded: someone else may kill and so delete a job before its result.
    QPointer<Fetch::FileCopyJob> transferJob;
    QPointer<Fetch::StatJob> statJob;
    Fetch::FileCopyJob *uploadJob = nullptr;
    QUrl urlBeforeSaveAs;
    QString localFilePathBeforeSaveAs;
    bool progressInfoEnabled : 1;
    bool saveSucceeded : 1;
    bool waitingForSave : 1;
    bool saveAsInProgress : 1;
    bool localFileIsTemporary : 1;
    bool mimeTypeAutoDetected : 1;
    bool closingForOpen = false;
    bool closingForDestruction = false;
    // Inside handleCloseStream(), where the subclass tells the outcome.
    bool closingStream = false;
    bool diskChangeReactionEnabled = true;
    // Watches the file of a local document; a child of the part, made on first use.
    DocumentWatcher *watcher = nullptr;
    QUrl url;
    QString localFilePath;
    OpenUrlArguments arguments;
    // The server's validators of the version of a remote document the part
    // holds (loaded or last saved): a save only replaces that version.
    QByteArray remoteEtag;
    QDateTime remoteLastModified;

    // How far the document named by url has been loaded. A document that is
    // still loading, or whose load failed or was stopped, is not what the
    // part holds, so it must not be saved over its URL.
    using LoadState = ReadOnlyPart::LoadState;
    LoadState loadState = LoadState::None;
    // Changes loadState and announces it; the part may be gone afterwards.
    void setLoadState(LoadState state);
    // The part's own delegate for questions; null for the default one.
    QPointer<DocumentUiDelegate> uiDelegate;
    // localFilePath is the current document's file; once the document is
    // closed or a stream replaced it, the path is only kept for reading.
    bool localFileIsCurrent = false;

    // The public object; the record's owner is its PartBase side.
    ReadOnlyPart *q_func() { return static_cast<ReadOnlyPart *>(owner); }
    const ReadOnlyPart *q_func() const { return static_cast<const ReadOnlyPart *>(owner); }
};

} // namespace Lintra

#endif
