#include "readwritepart.h"
#include "readwritepart_p.h"

#include "documentuidelegate.h"
#include "documentwatcher_p.h"
#include "partslog_p.h"
#include "recoverystore_p.h"
#include "saveexpectation_p.h"
#include "temporaryfiles_p.h"
#include "uploadqueue_p.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/guiitem.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/standardguiitem.h>

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryFile>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <optional>

namespace Lintra {

namespace {

// How long a save waits for the lock being taken on its document.
constexpr int maxLockWaitMsecs = 5000;

} // namespace

ReadWritePartPrivate::ReadWritePartPrivate(const PluginMetaData &data)
    : ReadOnlyPartPrivate(data)
{
}

ReadWritePartPrivate::~ReadWritePartPrivate()
{
    if (uploads)
        uploads->orphan();
}

UploadQueue *ReadWritePartPrivate::uploadQueue()
{
    Q_Q(ReadWritePart);
    if (!uploads) {
        uploads = new UploadQueue;
        QObject::connect(uploads, &UploadQueue::uploadStarted, q, [this](quint64 ticket, Fetch::FileCopyJob *job) {
            if (ticket == currentUpload)
                uploadJob = job;
        });
        QObject::connect(uploads, &UploadQueue::uploadFinished, q,
                         [this](quint64 ticket, const UploadOutcome &outcome) { slotUploadFinished(ticket, outcome); });
        uploads->setConditionSource([this](const QUrl &target) { return knownVersion(target); });
        // An upload sent while the lock is being taken would lack its token,
        // and the server would refuse it once the lock is there. Asking
        // whether the server locks at all holds nothing up.
        uploads->setHoldSource([this](const QUrl &target) {
            return lock && lock->url() == target && lock->isLocking() && lockAsked.isValid()
                && lockAsked.elapsed() < maxLockWaitMsecs;
        });
    }
    return uploads;
}

void ReadWritePartPrivate::abandonUpload()
{
    // The running upload still ends on the wire, but reports nothing; one
    // that has not started yet is not sent at all.
    if (uploads && currentUpload)
        uploads->drop(currentUpload);
    currentUpload = 0;
    uploadJob = nullptr;
}

void ReadWritePartPrivate::prepareSaving()
{
    if (url.isLocalFile()) {
        if (localFileIsTemporary) {
            // A save-as keeps the old temporary file until it has succeeded,
            // so that a failure can go back to it.
            if (!saveAsInProgress)
                TemporaryFiles::remove(localFilePath);
            localFileIsTemporary = false;
        }
        localFilePath = url.toLocalFile();
    } else if (localFilePath.isEmpty() || !localFileIsTemporary) {
        QTemporaryFile tempFile;
        tempFile.setAutoRemove(false);
        tempFile.open();
        localFilePath = tempFile.fileName();
        TemporaryFiles::track(localFilePath);
        localFileIsTemporary = true;
    }
    localFileIsCurrent = true;
}

QString ReadWritePartPrivate::saveRefusal(bool toCurrentUrl) const
{
    switch (loadState) {
    case LoadState::Loading:
        return LocalizedString("lintra6", "%1 is still loading and cannot be saved before it has been loaded.")
            .subs(displayUrl())
            .toString();
    case LoadState::Failed:
        return LocalizedString("lintra6", "%1 was not loaded, so there is nothing to save.")
            .subs(displayUrl())
            .toString();
    case LoadState::None:
    case LoadState::Loaded:
        break;
    }
    if (toCurrentUrl && url.isEmpty())
        return LocalizedString::translate("lintra6", "The document has no address yet; save it under a name first.");
    return QString();
}

void ReadWritePartPrivate::restoreBeforeSaveAs()
{
    // Only a temporary file made for this save-as is removed; the earlier
    // file, whatever it is, stays.
    if (localFileIsTemporary && localFilePath != localFilePathBeforeSaveAs)
        TemporaryFiles::remove(localFilePath);
    localFilePath = localFilePathBeforeSaveAs;
    localFileIsTemporary = localFileIsTemporaryBeforeSaveAs;
    localFileIsCurrent = localFileIsCurrentBeforeSaveAs;
    url = urlBeforeSaveAs;
}

bool ReadWritePartPrivate::rollBackSaveAs()
{
    if (!saveAsInProgress)
        return false;
    restoreBeforeSaveAs();
    endSaveAs(false);
    return true;
}

bool ReadWritePartPrivate::announceRollback(const QUrl &failedUrl)
{
    Q_Q(ReadWritePart);
    QPointer<ReadWritePart> guard(q);
    if (url != failedUrl)
        Q_EMIT q->urlChanged(url);
    if (!guard)
        return false;
    // saveAs() announced the target as the caption.
    Q_EMIT q->setWindowCaption(url.isEmpty() ? QString() : displayUrl());
    return guard;
}

void ReadWritePartPrivate::endSaveAs(bool succeeded)
{
    if (succeeded && saveAsInProgress && localFileIsTemporaryBeforeSaveAs
        && localFilePathBeforeSaveAs != localFilePath)
        TemporaryFiles::remove(localFilePathBeforeSaveAs);
    saveAsInProgress = false;
    urlBeforeSaveAs = QUrl();
    localFilePathBeforeSaveAs = QString();
    localFileIsTemporaryBeforeSaveAs = false;
    localFileIsCurrentBeforeSaveAs = false;
}

void ReadWritePartPrivate::wakeWaiter()
{
    // The waiter waits for the current save, or for the upload of the last
    // save of a document closed meanwhile; an abandoned upload does not count.
    if (waitingForSave && !currentUpload && !closedUploadAwaited && saveEventLoop)
        saveEventLoop->quit();
}

void ReadWritePartPrivate::documentClosed()
{
    // Closed or discarded: the server's lock goes back at once.
    if (lock) {
        lock->release();
        lock->deleteLater();
        lock = nullptr;
    }
    // A running upload goes on, but its outcome belongs to the closed
    // document and is no longer applied to the part.
    if (currentUpload) {
        closedUploads.insert(currentUpload);
        // It is still the last save, whose outcome waitSaveComplete() tells.
        closedUploadAwaited = currentUpload;
    }
    currentUpload = 0;
    uploadJob = nullptr;
    // Nothing can go back to the earlier file of the closed document either.
    if (saveAsInProgress)
        endSaveAs(true);
    if (recovery)
        recovery->discard();
    wakeWaiter();
}

namespace {

// Tags compared modulo weakness: the server may give the weak form of the
// same version for a while after a change.
QByteArray strongTag(const QByteArray &tag)
{
    return tag.startsWith("W/") ? tag.mid(2) : tag;
}

// How long a server that just gave a weak tag needs before the version
// passes a strong comparison; a strong tag is tried again soon.
constexpr int weakTagWaitMsecs = 1100;
constexpr int strongTagWaitMsecs = 200;
constexpr int maxResends = 3;

} // namespace

Fetch::RequestConditions ReadWritePartPrivate::knownVersion(const QUrl &target) const
{
    Fetch::RequestConditions conditions;
    if (target != url)
        return conditions;
    if (!remoteEtag.isEmpty())
        conditions.ifMatch = strongTag(remoteEtag);
    else if (remoteLastModified.isValid())
        conditions.ifUnmodifiedSince = remoteLastModified;
    if (lock && lock->url() == target)
        conditions.lockToken = lock->token();
    return conditions;
}

namespace {

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("webdav")
        || scheme == QLatin1String("webdavs");
}

} // namespace

void ReadWritePartPrivate::makeLock()
{
    Q_Q(ReadWritePart);
    if (lock)
        return;
    lock = new Fetch::DocumentLock(url, q);
    lock->setWindow(q->widget());
    QObject::connect(lock, &Fetch::DocumentLock::stateChanged, q,
                     [this](Fetch::DocumentLock::State state) { lockStateChanged(state); });
}

void ReadWritePartPrivate::lockForEditing()
{
    if (!Fetch::DocumentLock::editingLocksEnabled() || !isWebUrl(url))
        return;
    if (lock && lock->url() != url) {
        lock->release();
        lock->deleteLater();
        lock = nullptr;
    }
    makeLock();
    // Taken once; someone else's lock is told once.
    if (lock->state() != Fetch::DocumentLock::Unlocked)
        return;
    Q_Q(ReadWritePart);
    lockAsked.start();
    lock->acquire();
    // A server that does not answer holds no save up for long.
    if (lock && lock->state() == Fetch::DocumentLock::Acquiring)
        QTimer::singleShot(maxLockWaitMsecs, q, [this] {
            if (uploads)
                uploads->resume();
        });
}

void ReadWritePartPrivate::lockStateChanged(Fetch::DocumentLock::State state)
{
    Q_Q(ReadWritePart);
    // A save that waited for the lock goes out now, with its token if it came.
    if (uploads)
        uploads->resume();
    QWidget *parent = q->widget() ? q->widget() : QApplication::activeWindow();
    const QString name = url.fileName(QUrl::FullyDecoded);
    if (state == Fetch::DocumentLock::LockedByOther) {
        const QString owner = lock->otherOwner().isEmpty()
            ? LocalizedString::translate("lintra6", "someone whose name the server does not tell")
            : lock->otherOwner();
        QPointer<ReadWritePart> guard(q);
        const int answer = MessageBox::questionTwoActions(
            parent,
            LocalizedString("lintra6", "“%1” is locked on the server by %2, who is editing it.\n"
                                       "Open it read-only, or edit it anyway? Your save will then be refused "
                                       "while their lock holds.")
                .subs(name)
                .subs(owner)
                .toString(),
            LocalizedString::translate("lintra6", "Document Locked"),
            GuiItem(LocalizedString::translate("lintra6", "Open &Read-Only"), QStringLiteral("document-open")),
            GuiItem(LocalizedString::translate("lintra6", "&Edit Anyway"), QStringLiteral("document-edit")));
        if (!guard || answer != MessageBox::PrimaryAction)
            return;
        // The edit so far is dropped with the rest: the document is shown
        // again as the server has it.
        const QUrl shown = url;
        q->setModified(false);
        q->setReadWrite(false);
        QTimer::singleShot(0, q, [q, shown] { q->openUrl(shown); });
    } else if (state == Fetch::DocumentLock::Lost) {
        MessageBox::error(parent, lock->errorText());
    }
}

void ReadWritePartPrivate::adoptLock(const QByteArray &token)
{
    if (token.isEmpty() || !isWebUrl(url))
        return;
    makeLock();
    lock->adopt(token);
}

void ReadWritePartPrivate::failSave(const QString &text)
{
    Q_Q(ReadWritePart);
    QPointer<ReadWritePart> guard(q);
    // Someone else's lock refused it: say whose, not only the status.
    QString errorText = text;
    if (lock && lock->state() == Fetch::DocumentLock::LockedByOther)
        errorText = LocalizedString("lintra6", "“%1” was not saved: %2 holds a lock on it on the server. Save it "
                                               "under another name, or again once the lock is gone.")
                        .subs(url.fileName(QUrl::FullyDecoded))
                        .subs(lock->otherOwner())
                        .toString();
    currentUpload = 0;
    uploadJob = nullptr;
    // Rolled back before anyone hears of it: a slot may start the next save.
    const QUrl failedUrl = url;
    if (rollBackSaveAs() && !announceRollback(failedUrl))
        return;
    Q_EMIT q->canceled(errorText);
    if (guard)
        wakeWaiter();
}

bool ReadWritePartPrivate::resend(bool matchKnown)
{
    Q_Q(ReadWritePart);
    const quint64 ticket = uploadQueue()->enqueue(localFilePath, url, q->widget(), matchKnown);
    if (!ticket)
        return false;
    currentUpload = ticket;
    uploadJob = uploads->job(ticket);
    return true;
}

void ReadWritePartPrivate::checkConflict(quint64 ticket, const QString &errorText)
{
    Q_Q(ReadWritePart);
    if (savingToNewUrl() || (remoteEtag.isEmpty() && !remoteLastModified.isValid())) {
        askAboutConflict(ticket);
        return;
    }
    conflictCheck = Fetch::stat(url, Fetch::HideProgressInfo);
    QObject::connect(conflictCheck, &Fetch::Job::result, q, [this, q, ticket, errorText](Fetch::Job *job) {
        conflictCheck = nullptr;
        // A newer save or a close took over meanwhile.
        if (ticket != currentUpload)
            return;
        if (job->error()) {
            // Nothing tells whether it changed; the user hears why it was not saved.
            failSave(errorText);
            return;
        }
        const auto *stat = static_cast<Fetch::StatJob *>(job);
        const bool sameVersion = stat->exists() && !remoteEtag.isEmpty() && strongTag(stat->etag()) == strongTag(remoteEtag);
        if (!sameVersion) {
            askAboutConflict(ticket);
            return;
        }
        if (resends >= maxResends) {
            // Refused although nothing changed: not a conflict the user could settle.
            failSave(errorText);
            return;
        }
        ++resends;
        const int wait = stat->etag().startsWith("W/") ? weakTagWaitMsecs : strongTagWaitMsecs;
        QTimer::singleShot(wait, q, [this, ticket] {
            if (ticket == currentUpload && !resend(true))
                failSave(QString());
        });
    });
}

void ReadWritePartPrivate::askAboutConflict(quint64 ticket)
{
    Q_Q(ReadWritePart);
    QPointer<ReadWritePart> guard(q);
    DocumentUiDelegate *delegate = DocumentUiDelegate::of(q);
    const DocumentUiDelegate::Conflict answer = delegate->askSaveConflict(q, url, savingToNewUrl());
    if (!guard || ticket != currentUpload)
        return;
    if (answer == DocumentUiDelegate::Conflict::Overwrite) {
        if (!resend(false))
            failSave(QString());
        return;
    }
    saveDeclined = true;
    if (answer == DocumentUiDelegate::Conflict::SaveAs) {
        const QUrl target = DocumentUiDelegate::of(q)->askSaveAsTarget(q);
        if (!guard || ticket != currentUpload)
            return;
        if (!target.isEmpty()) {
            // The refused save ends quietly; the save under the new name
            // reports for both, and a waiter waits for it.
            currentUpload = 0;
            uploadJob = nullptr;
            const QUrl failedUrl = url;
            if (rollBackSaveAs() && !announceRollback(failedUrl))
                return;
            if (q->saveAs(target) || !guard)
                return;
            wakeWaiter();
            return;
        }
    }
    failSave(QString());
}

void ReadWritePartPrivate::slotUploadFinished(quint64 ticket, const UploadOutcome &outcome)
{
    Q_Q(ReadWritePart);
    const bool current = ticket == currentUpload;
    const bool ofClosedDocument = closedUploads.remove(ticket);
    // Whichever save put it there, the server now has this version.
    if (!ofClosedDocument && !outcome.error && outcome.url == url) {
        remoteEtag = outcome.etag;
        remoteLastModified = outcome.lastModified;
    }
    // Abandoned by a newer save, which reports for itself.
    if (!current && !ofClosedDocument)
        return;
    const bool failed = outcome.error != 0;
    if (current && outcome.error == Fetch::ErrorPreconditionFailed) {
        checkConflict(ticket, outcome.errorText);
        return;
    }
    if (failed && current) {
        failSave(outcome.errorText);
        return;
    }
    // The state is final before the signal: its slot may start the next save.
    QPointer<ReadWritePart> guard(q);
    if (ofClosedDocument && ticket == closedUploadAwaited) {
        closedUploadAwaited = 0;
        saveSucceeded = !failed;
    }
    if (failed) {
        Q_EMIT q->canceled(outcome.errorText);
    } else if (current) {
        currentUpload = 0;
        uploadJob = nullptr;
        // Edits made while the upload ran are not in what it sent.
        if (!modifiedDuringUpload)
            q->setModified(false);
        if (!guard)
            return;
        endSaveAs(true);
        saveSucceeded = true;
        saved();
        Q_EMIT q->completed();
    } else {
        Q_EMIT q->completed();
    }
    if (guard)
        wakeWaiter();
}

ReadWritePart::ReadWritePart(QObject *parent, const PluginMetaData &data)
    : ReadWritePart(*new ReadWritePartPrivate(data), parent)
{
}

ReadWritePart::ReadWritePart(ReadWritePartPrivate &dd, QObject *parent)
    : ReadOnlyPart(dd, parent)
{
}

ReadWritePart::~ReadWritePart() = default;

bool ReadWritePart::isReadWrite() const
{
    Q_D(const ReadWritePart);
    return d->readWrite;
}

void ReadWritePart::setReadWrite(bool readWrite)
{
    Q_D(ReadWritePart);
    d->readWrite = readWrite;
}

bool ReadWritePart::isModified() const
{
    Q_D(const ReadWritePart);
    return d->modified;
}

void ReadWritePart::setModified(bool modified)
{
    Q_D(ReadWritePart);
    if (!d->readWrite && modified) {
        qCCritical(LINTRA_LOG) << "Can't set a read-only document to 'modified' !";
        return;
    }
    // Told again while modified: the part reports every edit.
    if (modified && d->modified)
        d->reportsEdits = true;
    if (modified && !d->modified)
        d->lockForEditing();
    d->modified = modified;
    if (modified)
        d->noteEdit();
    else if (d->recovery)
        d->recovery->discard();
}

void ReadWritePart::reportEdit()
{
    Q_D(ReadWritePart);
    d->reportsEdits = true;
    d->lastEdit.start();
    // The first edit marks the document modified itself, in whichever order.
    if (d->modified)
        d->noteEdit();
}

bool ReadWritePart::isSaveDeclined() const
{
    Q_D(const ReadWritePart);
    return d->saveDeclined;
}

void ReadWritePartPrivate::keepRecoveryCopy(ReadWritePart *part)
{
    ReadWritePartPrivate *d = part ? part->d_func() : nullptr;
    if (d && d->modified)
        RecoveryStore::of(part, d, d->recovery)->keepUntilSaved();
}

void ReadWritePartPrivate::saved()
{
    if (recovery)
        recovery->dropKept();
}

qint64 ReadWritePartPrivate::msSinceEdit(ReadWritePart *part)
{
    const ReadWritePartPrivate *d = part->d_func();
    return d->lastEdit.isValid() ? d->lastEdit.elapsed() : -1;
}

void ReadWritePartPrivate::noteEdit()
{
    Q_Q(ReadWritePart);
    lastEdit.start();
    if (currentUpload)
        modifiedDuringUpload = true;
    RecoveryStore::of(q, this, recovery)->documentEdited();
}

void ReadWritePart::setModified()
{
    setModified(true);
}

bool ReadWritePart::queryClose()
{
    Q_D(ReadWritePart);
    if (!d->readWrite || !d->modified)
        return true;

    QString docName = d->url.fileName(QUrl::FullyDecoded);
    if (docName.isEmpty())
        docName = LocalizedString::translate("lintra6", "Untitled");
    QPointer<QWidget> parentWidget = widget();
    if (!parentWidget)
        parentWidget = QApplication::activeWindow();

    // The dialogs run modal loops, in which the part may go away.
    QPointer<ReadWritePart> guard(this);
    const int result = MessageBox::warningTwoActionsCancel(
        parentWidget,
        LocalizedString("lintra6",
                        "The document \"%1\" has been modified.\nDo you want to save your changes or discard them?")
            .subs(docName)
            .toString(),
        LocalizedString::translate("lintra6", "Close Document"), StandardGuiItem::save(), StandardGuiItem::discard(),
        StandardGuiItem::cancel(), QString(), MessageBox::Notify | MessageBox::Dangerous);
    if (!guard)
        return false;
    if (result == MessageBox::SecondaryAction)
        return true;
    if (result != MessageBox::PrimaryAction)
        return false;

    bool handled = false;
    bool abortClosing = false;
    Q_EMIT sigQueryClose(&handled, &abortClosing);
    if (!guard)
        return false;
    if (handled)
        return abortClosing ? false : waitSaveComplete();

    if (d->url.isEmpty()) {
        const QUrl target = DocumentUiDelegate::of(this)->askSaveAsTarget(this);
        if (!guard || target.isEmpty())
            return false;
        saveAs(target);
    } else {
        save();
    }
    if (!guard)
        return false;
    return waitSaveComplete();
}

bool ReadWritePart::closeUrl()
{
    Q_D(ReadWritePart);
    abortLoad();
    if (d->readWrite && d->modified) {
        QPointer<ReadWritePart> guard(this);
        if (!queryClose() || !guard)
            return false;
    }
    return ReadOnlyPart::closeUrl();
}

bool ReadWritePart::closeUrl(bool askUser)
{
    return askUser ? closeUrl() : ReadOnlyPart::closeUrl();
}

bool ReadWritePart::save()
{
    Q_D(ReadWritePart);
    d->saveSucceeded = false;
    d->saveDeclined = false;
    // A new save is the last one, whatever became of a closed document's.
    d->closedUploadAwaited = 0;
    QPointer<ReadWritePart> guard(this);
    // A failed save-as is undone before canceled(), whose slot may save again.
    const auto fail = [this, d, &guard](const QString &reason) {
        // Only the save-as this save writes for; one whose upload runs stays.
        if (d->saveAsWriting) {
            d->saveAsWriting = false;
            d->rollBackSaveAs();
        }
        Q_EMIT canceled(reason);
        if (guard)
            d->wakeWaiter();
        return false;
    };
    if (const QString refusal = d->saveRefusal(true); !refusal.isEmpty())
        return fail(refusal);
    if (d->localFilePath.isEmpty() || !d->localFileIsCurrent)
        d->prepareSaving();
    if (d->watcher && d->url.isLocalFile() && !d->watcher->confirmOverwrite(d->localFilePath)) {
        if (!guard)
            return false;
        d->saveDeclined = true;
        return fail(QString());
    }
    FileStamp written;
    {
        // The version the user saw (or agreed to overwrite) is the one the
        // save may replace, checked again at the rename: another program may
        // save it in between.
        std::optional<SaveExpectation> expectation;
        if (d->watcher && d->url.isLocalFile() && d->watcher->path() == d->localFilePath)
            expectation.emplace(d->localFilePath, d->watcher->version());
        if (!saveToLocalFile()) {
            if (!guard)
                return false;
            return fail(QString());
        }
        if (expectation && guard)
            written = expectation->written();
    }
    if (!guard)
        return false;
    const bool saved = saveToUrl();
    if (saved && guard)
        DocumentWatcher::documentSaved(this, d->watcher, d->url, written);
    return saved;
}

bool ReadWritePart::saveAs(const QUrl &url)
{
    Q_D(ReadWritePart);
    if (!url.isValid()) {
        qCCritical(LINTRA_LOG) << "saveAs: Malformed URL" << url;
        return false;
    }
    if (const QString refusal = d->saveRefusal(false); !refusal.isEmpty()) {
        Q_EMIT canceled(refusal);
        return false;
    }
    // A local save ends the save-as inside save(), so the earlier URL is kept here as well.
    const QUrl previousUrl = d->url;
    const QUrl target = url;
    // A slot of a signal of the save may begin another save-as; this one
    // then leaves that one's state alone.
    const quint64 serial = ++d->saveAsSerial;
    d->saveAsInProgress = true;
    d->urlBeforeSaveAs = d->url;
    d->localFilePathBeforeSaveAs = d->localFilePath;
    d->localFileIsTemporaryBeforeSaveAs = d->localFileIsTemporary;
    d->localFileIsCurrentBeforeSaveAs = d->localFileIsCurrent;

    d->url = target;
    d->prepareSaving();

    QPointer<ReadWritePart> guard(this);
    d->saveAsWriting = true;
    const bool saved = save();
    if (!guard)
        return saved;
    d->saveAsWriting = false;
    if (saved) {
        // Unless a slot took the document elsewhere meanwhile, which announced that.
        if (d->url != target)
            return true;
        if (previousUrl != d->url) {
            Q_EMIT urlChanged(d->url);
            if (!guard || d->url != target)
                return true;
        }
        Q_EMIT setWindowCaption(d->url.toDisplayString(QUrl::PreferLocalFile));
        return true;
    }
    if (d->saveAsSerial == serial)
        d->rollBackSaveAs();
    return false;
}

bool ReadWritePart::saveToUrl()
{
    Q_D(ReadWritePart);
    // Any new save takes over from an upload that still runs.
    d->abandonUpload();
    d->saveAsWriting = false;
    if (d->url.isLocalFile()) {
        QPointer<ReadWritePart> guard(this);
        setModified(false);
        if (!guard)
            return true;
        // Final before the signal: its slot may start the next save.
        d->saveSucceeded = true;
        d->endSaveAs(true);
        d->saved();
        Q_EMIT completed();
        if (guard)
            d->wakeWaiter();
        return true;
    }

    // A lock that is gone on the server is told now, not only at its next
    // refresh.
    if (d->lock && d->lock->url() == d->url)
        d->lock->refresh();
    // A document the server already has is replaced only in the version the
    // part holds; a new URL only when nothing is there yet.
    Fetch::RequestConditions conditions;
    conditions.ifNoneMatchAny = d->savingToNewUrl();
    d->resends = 0;
    const quint64 ticket = d->uploadQueue()->enqueue(d->localFilePath, d->url, widget(), !conditions.ifNoneMatchAny, conditions);
    if (!ticket) {
        d->wakeWaiter();
        return false;
    }
    d->currentUpload = ticket;
    d->uploadJob = d->uploads->job(ticket);
    d->modifiedDuringUpload = false;
    return true;
}

bool ReadWritePart::saveCopyTo(const QString &path)
{
    Q_D(ReadWritePart);
    if (path.isEmpty() || d->writingCopy)
        return false;
    const QString documentFile = d->localFilePath;
    const bool wasModified = d->modified;
    d->writingCopy = true;
    d->localFilePath = path;
    const bool written = saveToLocalFile();
    d->localFilePath = documentFile;
    d->writingCopy = false;
    // A part may treat any write as a save; the document is as unsaved as it was.
    if (wasModified && !d->modified)
        setModified(true);
    return written;
}

bool ReadWritePart::isWritingCopy() const
{
    Q_D(const ReadWritePart);
    return d->writingCopy || isWritingRecoveryCopy();
}

bool ReadWritePart::isWritingRecoveryCopy() const
{
    Q_D(const ReadWritePart);
    return d->recovery && d->recovery->isWriting();
}

void ReadWritePart::setRecoverySnapshot(const std::function<RecoveryWriter()> &snapshot)
{
    Q_D(ReadWritePart);
    d->recoverySnapshot = snapshot;
}

bool ReadWritePart::waitSaveComplete()
{
    Q_D(ReadWritePart);
    if (!d->currentUpload && !d->closedUploadAwaited)
        return d->saveSucceeded;

    QPointer<ReadWritePart> guard(this);
    QEventLoop loop;
    // A part destroyed meanwhile wakes every wait.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A wait may start inside another one; the outer loop is woken in turn.
    QEventLoop *outerLoop = d->saveEventLoop;
    d->saveEventLoop = &loop;
    d->waitingForSave = true;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!guard)
        return false;
    d->saveEventLoop = outerLoop;
    d->waitingForSave = outerLoop != nullptr;
    const bool succeeded = d->saveSucceeded;
    d->wakeWaiter();
    return succeeded;
}

} // namespace Lintra
