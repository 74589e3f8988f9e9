#include "readwritepart.h"
#include "readwritepart_p.h"

#include "documentwatcher_p.h"
#include "partslog_p.h"
#include "recoverystore_p.h"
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
#include <QtWidgets/QFileDialog>

namespace Lintra {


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

void ReadWritePartPrivate::restoreBeforeSaveAs(bool announce)
{
    Q_Q(ReadWritePart);
    // Only a temporary file made for this save-as is removed; the earlier
    // file, whatever it is, stays.
    if (localFileIsTemporary && localFilePath != localFilePathBeforeSaveAs)
        TemporaryFiles::remove(localFilePath);
    localFilePath = localFilePathBeforeSaveAs;
    localFileIsTemporary = localFileIsTemporaryBeforeSaveAs;
    localFileIsCurrent = localFileIsCurrentBeforeSaveAs;
    if (!announce) {
        url = urlBeforeSaveAs;
        return;
    }
    q->setUrl(urlBeforeSaveAs);
    // saveAs() announced the target as the caption.
    Q_EMIT q->setWindowCaption(url.isEmpty() ? QString() : displayUrl());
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
    // The waiter waits for the current save; an abandoned upload does not count.
    if (waitingForSave && !currentUpload && saveEventLoop)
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
    if (currentUpload)
        closedUploads.insert(currentUpload);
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
    if (lock->state() == Fetch::DocumentLock::Unlocked)
        lock->acquire();
}

void ReadWritePartPrivate::lockStateChanged(Fetch::DocumentLock::State state)
{
    Q_Q(ReadWritePart);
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
    if (saveAsInProgress)
        restoreBeforeSaveAs(true);
    Q_EMIT q->canceled(errorText);
    endSaveAs(false);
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
    QPointer<QWidget> parentWidget = q->widget();
    if (!parentWidget)
        parentWidget = QApplication::activeWindow();
    const QString text = savingToNewUrl()
        ? LocalizedString("lintra6", "There is already a document at %1.\nDo you want to overwrite it with yours, save yours under another name, or cancel?")
              .subs(displayUrl()).toString()
        : LocalizedString("lintra6", "%1 was changed on the server by someone else since you loaded or last saved it.\nDo you want to overwrite their version with yours, save yours under another name, or cancel?")
              .subs(displayUrl()).toString();
    QPointer<ReadWritePart> guard(q);
    const int answer = MessageBox::warningTwoActionsCancel(
        parentWidget, text, LocalizedString::translate("lintra6", "Save Conflict"),
        GuiItem(LocalizedString::translate("lintra6", "Overwrite"), QStringLiteral("document-save")),
        GuiItem(LocalizedString::translate("lintra6", "Save As…"), QStringLiteral("document-save-as")),
        StandardGuiItem::cancel(), QString(), MessageBox::Notify | MessageBox::Dangerous);
    if (!guard || ticket != currentUpload)
        return;
    if (answer == MessageBox::PrimaryAction) {
        if (!resend(false))
            failSave(QString());
        return;
    }
    if (answer == MessageBox::SecondaryAction) {
        const QUrl target = QFileDialog::getSaveFileUrl(parentWidget);
        if (!guard || ticket != currentUpload)
            return;
        if (!target.isEmpty()) {
            // The refused save ends quietly; the save under the new name
            // reports for both, and a waiter waits for it.
            currentUpload = 0;
            uploadJob = nullptr;
            if (saveAsInProgress) {
                restoreBeforeSaveAs(true);
                endSaveAs(false);
            }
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
    if (failed) {
        Q_EMIT q->canceled(outcome.errorText);
    } else if (current) {
        currentUpload = 0;
        uploadJob = nullptr;
        // Edits made while the upload ran are not in what it sent.
        if (!modifiedDuringUpload)
            q->setModified(false);
        Q_EMIT q->completed();
        saveSucceeded = true;
    } else {
        Q_EMIT q->completed();
    }
    if (current)
        endSaveAs(true);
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
    if (modified && d->currentUpload)
        d->modifiedDuringUpload = true;
    if (modified && !d->modified)
        d->lockForEditing();
    d->modified = modified;
    if (modified)
        RecoveryStore::of(this, d, d->recovery)->documentEdited();
    else if (d->recovery)
        d->recovery->discard();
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
        const QUrl target = QFileDialog::getSaveFileUrl(parentWidget);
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
    if (const QString refusal = d->saveRefusal(true); !refusal.isEmpty()) {
        Q_EMIT canceled(refusal);
        return false;
    }
    if (d->localFilePath.isEmpty() || !d->localFileIsCurrent)
        d->prepareSaving();
    QPointer<ReadWritePart> guard(this);
    if (d->watcher && d->url.isLocalFile() && !d->watcher->confirmOverwrite(d->localFilePath)) {
        if (guard)
            Q_EMIT canceled(QString());
        return false;
    }
    if (!saveToLocalFile()) {
        Q_EMIT canceled(QString());
        return false;
    }
    const bool saved = saveToUrl();
    if (saved && guard)
        DocumentWatcher::documentSaved(this, d->watcher, d->url);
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
    d->saveAsInProgress = true;
    d->urlBeforeSaveAs = d->url;
    d->localFilePathBeforeSaveAs = d->localFilePath;
    d->localFileIsTemporaryBeforeSaveAs = d->localFileIsTemporary;
    d->localFileIsCurrentBeforeSaveAs = d->localFileIsCurrent;

    d->url = url;
    d->prepareSaving();

    QPointer<ReadWritePart> guard(this);
    const bool saved = save();
    if (!guard)
        return false;
    if (saved) {
        if (previousUrl != d->url)
            Q_EMIT urlChanged(d->url);
        Q_EMIT setWindowCaption(d->url.toDisplayString(QUrl::PreferLocalFile));
        return true;
    }
    d->restoreBeforeSaveAs(false);
    d->endSaveAs(false);
    return false;
}

bool ReadWritePart::saveToUrl()
{
    Q_D(ReadWritePart);
    // Any new save takes over from an upload that still runs.
    d->abandonUpload();
    if (d->url.isLocalFile()) {
        setModified(false);
        Q_EMIT completed();
        d->saveSucceeded = true;
        d->endSaveAs(true);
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
    if (!d->currentUpload)
        return d->saveSucceeded;

    QPointer<ReadWritePart> guard(this);
    QEventLoop loop;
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
