#ifndef LINTRA_READWRITEPART_P_H
#define LINTRA_READWRITEPART_P_H

#include "readonlypart_p.h"
#include "readwritepart.h"
#include "uploadqueue_p.h"

#include <LintraHost/documentlock.h>
#include <LintraHost/statjob.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QSet>

class QEventLoop;

namespace Lintra {

class RecoveryStore;

class ReadWritePartPrivate : public ReadOnlyPartPrivate
{
public:
    explicit ReadWritePartPrivate(const PluginMetaData &data);
    ~ReadWritePartPrivate() override;

    void prepareSaving();
    // Why the document cannot be saved now, or an empty string. A save to
    // the current URL also needs a URL.
    QString saveRefusal(bool toCurrentUrl) const;
    UploadQueue *uploadQueue();
    // A new save takes over: the current upload's end is no longer reported.
    void abandonUpload();
    void slotUploadFinished(quint64 ticket, const UploadOutcome &outcome);
    // Conditions for replacing the version of target the part holds.
    Fetch::RequestConditions knownVersion(const QUrl &target) const;
    // Sends the saved file again as the current save; false when it cannot.
    bool resend(bool matchKnown);
    // The server refused the current save's condition: a change of its own
    // tag only (a weak tag that became strong) is sent again, anything
    // else is a conflict for the user.
    void checkConflict(quint64 ticket, const QString &errorText);
    void askAboutConflict(quint64 ticket);
    // The current save failed; errorText goes with canceled().
    void failSave(const QString &errorText);
    // The save goes to a URL the document did not come from.
    bool savingToNewUrl() const { return saveAsInProgress && url != urlBeforeSaveAs; }
    // Puts the URL and the local file of before the save-as back and removes
    // the temporary file the save-as made, without a signal.
    void restoreBeforeSaveAs();
    // A running save-as is undone and over; false when none ran.
    bool rollBackSaveAs();
    // Announces the URL a rollback put back (urlChanged() unless it is
    // failedUrl, then the caption); false when the part is gone.
    bool announceRollback(const QUrl &failedUrl);
    // The save-as is over: forgets what it kept, and after a success removes
    // the temporary file that the document used before.
    void endSaveAs(bool succeeded);
    void wakeWaiter();
    void documentClosed() override;
    // The user edits a remote document: its server is asked for a lock.
    void lockForEditing();
    // The lock object for url, made on first use.
    void makeLock();
    void lockStateChanged(Fetch::DocumentLock::State state);
    // A lock token left by a crashed process, taken over by a recovery.
    void adoptLock(const QByteArray &token);

    bool modified = false;
    bool readWrite = true;
    // The loop that waitSaveComplete() runs, while it runs. It lives on that
    // call's stack, so that the part may be destroyed while it waits.
    QEventLoop *saveEventLoop = nullptr;
    // localFileIsTemporary as it was when the save-as began.
    bool localFileIsTemporaryBeforeSaveAs = false;
    // localFileIsCurrent as it was when the save-as began.
    bool localFileIsCurrentBeforeSaveAs = false;
    // The part's uploads, one on the wire at a time.
    QPointer<UploadQueue> uploads;
    // The upload of the last save, queued or running; 0 when none. uploadJob
    // is its job while it runs.
    quint64 currentUpload = 0;
    // Uploads of closed documents, whose end is still reported.
    QSet<quint64> closedUploads;
    // The upload of the last save, of a document closed since: its outcome
    // is the last save's. 0 when none.
    quint64 closedUploadAwaited = 0;
    // saveAs() is in its save(), which has not reached saveToUrl() yet.
    bool saveAsWriting = false;
    // Counts the save-as operations begun.
    quint64 saveAsSerial = 0;
    // The last save ended because the user declined to overwrite.
    bool saveDeclined = false;
    // An edit of the document: what was sent so far does not hold it, and
    // the recovery copy follows.
    void noteEdit();
    // Milliseconds since part's last edit, or -1 when none was told.
    static qint64 msSinceEdit(ReadWritePart *part);
    QElapsedTimer lastEdit;
    // Before a reload drops part's edits: their recovery copy stays until the next save.
    static void keepRecoveryCopy(ReadWritePart *part);
    // A save succeeded: copies kept from before a reload go.
    void saved();
    // The part has told of an edit of an already modified document: it
    // reports every edit, so recovery copies follow its reports.
    bool reportsEdits = false;
    // An edit came after the current upload had been queued.
    bool modifiedDuringUpload = false;
    // The crash-recovery copy of the modified document; a child of the part.
    RecoveryStore *recovery = nullptr;
    // Hands the document over for copies written in a worker; empty when
    // copies are written through saveToLocalFile().
    std::function<std::function<bool(QIODevice *)>()> recoverySnapshot;
    // The check of the server's version after a refused save.
    QPointer<Fetch::StatJob> conflictCheck;
    // Times the current save was sent again because only the tag's form changed.
    int resends = 0;
    // saveCopyTo() is writing through saveToLocalFile().
    bool writingCopy = false;
    // The server's lock on the remote document while it is edited.
    QPointer<Fetch::DocumentLock> lock;
    // Since when the lock is being taken; an upload waits for it a while.
    QElapsedTimer lockAsked;

    ReadWritePart *q_func() { return static_cast<ReadWritePart *>(owner); }
    const ReadWritePart *q_func() const { return static_cast<const ReadWritePart *>(owner); }
};

} // namespace Lintra

#endif
