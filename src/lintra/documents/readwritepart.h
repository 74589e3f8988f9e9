#ifndef LINTRA_READWRITEPART_H
#define LINTRA_READWRITEPART_H

#include <Lintra/lintra_export.h>
#include <Lintra/readonlypart.h>

#include <functional>

class QIODevice;

namespace Lintra {

class ReadWritePartPrivate;

// A read-only part whose document can be edited and saved. The subclass
// writes the document to localFilePath() in saveToLocalFile(); the part then
// is done (local URL) or uploads that file to the document's URL. Before a
// modified document is closed, the user is asked whether to save it.
class LINTRA_EXPORT ReadWritePart : public ReadOnlyPart
{
    Q_OBJECT

public:
    // An editable part with no document, created from the plugin metadata data.
    explicit ReadWritePart(QObject *parent = nullptr, const PluginMetaData &data = PluginMetaData());
    // Closes the document without asking, also when it is modified.
    ~ReadWritePart() override;

    // Whether the part lets the user edit the document (default true).
    bool isReadWrite() const;
    // Switches editing on or off; a modified document stays modified.
    virtual void setReadWrite(bool readWrite);

    // Whether the document has changes that are not saved.
    bool isModified() const;

    // Asks whether a modified document may be closed, offering to save it
    // first; true when it may be closed.
    virtual bool queryClose();

    // Asks before closing a modified document (queryClose()); false keeps it open.
    bool closeUrl() override;
    // With askUser false, closes without asking.
    virtual bool closeUrl(bool askUser);

    // Saves the document under url, which becomes the part's URL when the save succeeds.
    virtual bool saveAs(const QUrl &url);

    // Marks the document as changed or unchanged; refused in read-only mode.
    virtual void setModified(bool modified);

    // True when the last save ended because the user declined a question
    // (to overwrite a file changed on disk, or in a save conflict): its
    // canceled() carried no reason, and there is no failure to report.
    bool isSaveDeclined() const;

    // Writes the document as it is now to the local file path through
    // saveToLocalFile(), leaving its URL, its file and its modified state
    // as they were. A failure is reported as a save's, through canceled().
    bool saveCopyTo(const QString &path);

Q_SIGNALS:
    // Emitted when the user chose to save in the close question. A slot that
    // takes the saving over sets *handled, and sets *abortClosing as well to
    // keep the document open.
    void sigQueryClose(bool *handled, bool *abortClosing);

public Q_SLOTS:
    // Same as setModified(true).
    void setModified();

    // Writes the document (saveToLocalFile()) and, for a remote URL, starts
    // the upload; true when the document was saved or the upload started.
    virtual bool save();

    // Waits for a running upload in a nested event loop that leaves out user
    // input, then returns whether the last save succeeded.
    bool waitSaveComplete();

protected:
    // Writes the document to localFilePath(); returns success.
    virtual bool saveToLocalFile() = 0;
    // Sends the saved local file to url(): nothing to do for a local URL, else an upload.
    virtual bool saveToUrl();
    // Tells the part that the user edited the document, for every edit
    // (typing, paste, undo, replace), so that the crash-recovery copy
    // follows the edit, and an edit made while an upload runs keeps the
    // document modified after the upload. It does not mark the document
    // modified: the part calls setModified(true) at the first edit, before
    // or after this call. A part that never calls it gets a new copy every
    // few seconds while the document is modified, unless it calls
    // setModified(true) at every edit.
    void reportEdit();
    // True while saveToLocalFile() writes a crash-recovery copy of the
    // document to localFilePath() instead of saving it: a part that records
    // what it saved leaves that record alone.
    bool isWritingRecoveryCopy() const;
    // True while saveToLocalFile() writes a copy of the document (a
    // crash-recovery copy or one that saveCopyTo() asked for) rather than
    // saving it.
    bool isWritingCopy() const;

    // Writes the content of a crash-recovery copy to device; false when it could not.
    using RecoveryWriter = std::function<bool(QIODevice *device)>;
    // Lets crash-recovery copies be written off the GUI thread. When a copy
    // is due, snapshot is called on the GUI thread; it takes what the copy is
    // to hold, cheaply (a copy of the text, say), and returns a writer that
    // holds it. The writer runs in a worker thread, possibly after the part is
    // gone, so it must not touch the part. An empty writer skips this copy.
    // Without a snapshot (the default) copies are written by saveToLocalFile()
    // on the GUI thread.
    void setRecoverySnapshot(const std::function<RecoveryWriter()> &snapshot);

    // Only for the part classes of this library: the record type is not installed.
    LINTRA_NO_EXPORT ReadWritePart(ReadWritePartPrivate &dd, QObject *parent);

private:
    // Writes crash-recovery copies through saveToLocalFile().
    friend class RecoveryStore;
    // Opens a recovery copy under the document's original URL.
    friend class RecoveryCopy;
    friend class ReadWritePartPrivate;
    Q_DECLARE_PRIVATE_D(PartBase::d_ptr, ReadWritePart)
    Q_DISABLE_COPY(ReadWritePart)
};

} // namespace Lintra

#endif
