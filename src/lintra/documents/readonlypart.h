#ifndef LINTRA_READONLYPART_H
#define LINTRA_READONLYPART_H

#include <Lintra/lintra_export.h>
#include <Lintra/openurlarguments.h>
#include <Lintra/part.h>
#include <LintraHost/job.h>

#include <QtCore/QUrl>

namespace Lintra {

class DocumentUiDelegate;
class NavigationExtension;
class ReadOnlyPartPrivate;

// A part that shows a document named by a URL. It turns the URL into a local
// file (the file itself for a local URL, its most local form for protocols
// that map onto local files, else a download into a temporary file of its
// own) and then calls openFile(), which subclasses implement. Progress and
// outcome are reported through started(), completed() and canceled().
//
// A subclass may instead replace openUrl() altogether, or accept the
// document as a stream through the handle*Stream() hooks.
class LINTRA_EXPORT ReadOnlyPart : public Part
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url)

public:
    // How far the document named by url() has been loaded.
    enum class LoadState {
        None, // no document, or one given as a stream that has not begun
        Loading, // a lookup, download, openFile() or stream is under way
        Loaded, // the document is what the part shows
        Failed, // the load failed or was stopped; url() names what was asked for
    };
    Q_ENUM(LoadState)

    // A part with no document, created from the plugin metadata data.
    explicit ReadOnlyPart(QObject *parent = nullptr, const PluginMetaData &data = PluginMetaData());
    ~ReadOnlyPart() override;

    // Whether downloads show their progress in the window (default true).
    void setProgressInfoEnabled(bool show);
    // Whether downloads show their progress.
    bool isProgressInfoEnabled() const;

    // A local document is watched for changes that others make to its file.
    // With the reaction enabled (the default) the part handles them itself:
    // an unmodified document is reloaded; a modified one, or a deleted file
    // of a read-write part, makes the part ask the user what to do. Disabled,
    // it only emits fileChangedOnDisk() and fileDeletedOnDisk(). Either way a
    // read-write part asks before a save overwrites a file that changed since
    // it was loaded or last saved.
    void setDiskChangeReactionEnabled(bool enabled);
    // Whether the part reacts to changes on disk itself; see setDiskChangeReactionEnabled().
    bool isDiskChangeReactionEnabled() const;

public Q_SLOTS:
    // Closes the current document (closeUrl()) and opens url. Returns false for
    // an invalid URL, when closing was refused, or when a local file could not
    // be opened; a remote document reports its outcome later.
    virtual bool openUrl(const QUrl &url);

public:
    // The URL of the open document, or an empty URL.
    QUrl url() const;
    // The local file that openFile() reads; it keeps its value after closeUrl().
    QString localFilePath() const;
    // How far the current document has been loaded; loadStateChanged() follows it.
    LoadState loadState() const;

    // Who answers the part's questions about its document; null for the
    // application's default delegate (DocumentUiDelegate::setDefault()).
    // The part does not own it.
    void setUiDelegate(DocumentUiDelegate *delegate);
    // The part's own delegate, or null.
    DocumentUiDelegate *uiDelegate() const;

    // Stops loading, forgets the URL and the arguments and deletes the part's
    // temporary file. Always true here; read-write parts may refuse.
    virtual bool closeUrl();

    // The arguments for the next openUrl(); openUrl() keeps them.
    void setArguments(const OpenUrlArguments &arguments);
    // The arguments the document was opened with.
    OpenUrlArguments arguments() const;

    // Feeds a document as a stream instead of a URL; they return what the
    // handle*Stream() hooks return (false here).
    bool openStream(const QString &mimeType, const QUrl &url);
    // Hands the next piece of the streamed document to handleWriteStream().
    bool writeStream(const QByteArray &data);
    // Ends the streamed document through handleCloseStream().
    bool closeStream();

    // The first navigation extension among all the part's descendants, or null.
    NavigationExtension *navigationExtension() const;

Q_SIGNALS:
    // Loading has begun; job is the download, or null when no transfer is needed.
    void started(Fetch::Job *job);
    // Loading (or saving, for read-write parts) has finished successfully.
    void completed();
    // For subclasses; the library never emits it.
    void completedWithPendingAction();
    // Loading (or saving) failed; errMsg is a user-readable reason or empty.
    void canceled(const QString &errMsg);
    // The part's URL changed, to an empty one when the document was closed.
    void urlChanged(const QUrl &url);
    // loadState() changed; emitted before started(), completed() and
    // canceled() of the same load. Not emitted while the part is destroyed.
    void loadStateChanged(Lintra::ReadOnlyPart::LoadState state);
    // Someone else changed or replaced the document's local file; emitted once
    // for each new version, before the part's own reaction. The part's own
    // saves never cause it.
    void fileChangedOnDisk();
    // Someone else deleted (or moved away) the document's local file.
    void fileDeletedOnDisk();

protected:
    // Begins a streamed document of mimeType; return true to accept streams.
    virtual bool handleOpenStream(const QString &mimeType);
    // Takes the next piece of a streamed document.
    virtual bool handleWriteStream(const QByteArray &data);
    // Ends a streamed document.
    virtual bool handleCloseStream();

    // Reads localFilePath() and returns success.
    virtual bool openFile();

    // Emits setWindowCaption() with the document's URL when the GUI is merged.
    void guiActivateEvent(GUIActivateEvent *event) override;

    // Emits urlChanged() when url differs from the current one.
    void setUrl(const QUrl &url);
    // Sets the local file that openFile() reads, for parts that replace openUrl().
    void setLocalFilePath(const QString &localFilePath);

    // Stops a running lookup or download quietly.
    void abortLoad();

    // Only for the part classes of this library: the record type is not installed.
    LINTRA_NO_EXPORT ReadOnlyPart(ReadOnlyPartPrivate &dd, QObject *parent);

private:
    // Reloads the document with the view's offsets in its arguments.
    friend class DocumentWatcher;
    friend class ReadOnlyPartPrivate;
    Q_DECLARE_PRIVATE_D(PartBase::d_ptr, ReadOnlyPart)
    Q_DISABLE_COPY(ReadOnlyPart)
};

} // namespace Lintra

#endif
