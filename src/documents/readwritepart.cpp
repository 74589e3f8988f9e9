#include "readwritepart.h"
#include "readwritepart_p.h"

#include "documentwatcher_p.h"
#include "partslog_p.h"
#include "recoverystore_p.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/standardguiitem.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTemporaryFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include <unistd.h>

namespace Lintra {

namespace {

// Upload links of jobs still running when the application ends: a job that
// never finishes is never destroyed either, so they are removed at exit.
QMutex pendingUploadFilesMutex;
QSet<QString> *pendingUploadFiles = nullptr;

void removePendingUploadFiles()
{
    QMutexLocker locker(&pendingUploadFilesMutex);
    if (!pendingUploadFiles)
        return;
    for (const QString &path : std::as_const(*pendingUploadFiles))
        QFile::remove(path);
    delete pendingUploadFiles;
    pendingUploadFiles = nullptr;
}

void trackUploadFile(const QString &path)
{
    QMutexLocker locker(&pendingUploadFilesMutex);
    if (!pendingUploadFiles) {
        pendingUploadFiles = new QSet<QString>;
        qAddPostRoutine(removePendingUploadFiles);
    }
    pendingUploadFiles->insert(path);
}

void releaseUploadFile(const QString &path)
{
    QFile::remove(path);
    QMutexLocker locker(&pendingUploadFilesMutex);
    if (pendingUploadFiles)
        pendingUploadFiles->remove(path);
}

} // namespace

ReadWritePartPrivate::ReadWritePartPrivate(const PluginMetaData &data)
    : ReadOnlyPartPrivate(data)
{
}

ReadWritePartPrivate::~ReadWritePartPrivate() = default;

void ReadWritePartPrivate::prepareSaving()
{
    if (url.isLocalFile()) {
        if (localFileIsTemporary) {
            // A save-as keeps the old temporary file until it has succeeded,
            // so that a failure can go back to it.
            if (!saveAsInProgress)
                QFile::remove(localFilePath);
            localFileIsTemporary = false;
        }
        localFilePath = url.toLocalFile();
    } else if (localFilePath.isEmpty() || !localFileIsTemporary) {
        QTemporaryFile tempFile;
        tempFile.setAutoRemove(false);
        tempFile.open();
        localFilePath = tempFile.fileName();
        localFileIsTemporary = true;
    }
}

void ReadWritePartPrivate::restoreBeforeSaveAs(bool announce)
{
    Q_Q(ReadWritePart);
    // Only a temporary file made for this save-as is removed; the earlier
    // file, whatever it is, stays.
    if (localFileIsTemporary && localFilePath != localFilePathBeforeSaveAs)
        QFile::remove(localFilePath);
    if (announce)
        q->setUrl(urlBeforeSaveAs);
    else
        url = urlBeforeSaveAs;
    localFilePath = localFilePathBeforeSaveAs;
    localFileIsTemporary = localFileIsTemporaryBeforeSaveAs;
}

void ReadWritePartPrivate::endSaveAs(bool succeeded)
{
    if (succeeded && saveAsInProgress && localFileIsTemporaryBeforeSaveAs
        && localFilePathBeforeSaveAs != localFilePath)
        QFile::remove(localFilePathBeforeSaveAs);
    saveAsInProgress = false;
    urlBeforeSaveAs = QUrl();
    localFilePathBeforeSaveAs = QString();
    localFileIsTemporaryBeforeSaveAs = false;
}

void ReadWritePartPrivate::wakeWaiter()
{
    // The waiter waits for the current upload; an abandoned one does not count.
    if (waitingForSave && !uploadJob && saveEventLoop)
        saveEventLoop->quit();
}

void ReadWritePartPrivate::documentClosed()
{
    // A running upload goes on, but its outcome belongs to the closed
    // document and is no longer applied to the part.
    uploadJob = nullptr;
    // Nothing can go back to the earlier file of the closed document either.
    if (saveAsInProgress)
        endSaveAs(true);
    if (recovery)
        recovery->discard();
    wakeWaiter();
}

void ReadWritePartPrivate::slotUploadFinished(Fetch::Job *job)
{
    Q_Q(ReadWritePart);
    auto *copyJob = static_cast<Fetch::FileCopyJob *>(job);
    const bool current = job == uploadJob;
    if (job->error()) {
        QFile::remove(copyJob->srcUrl().toLocalFile());
        const QString errorText = job->errorText();
        if (current) {
            uploadJob = nullptr;
            if (saveAsInProgress)
                restoreBeforeSaveAs(true);
        }
        Q_EMIT q->canceled(errorText);
    } else if (current) {
        uploadJob = nullptr;
        q->setModified(false);
        Q_EMIT q->completed();
        saveSucceeded = true;
    } else {
        Q_EMIT q->completed();
    }
    if (current)
        endSaveAs(!job->error());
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
    if (d->localFilePath.isEmpty())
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
    // A local save ends the save-as inside save(), so the earlier URL is kept here as well.
    const QUrl previousUrl = d->url;
    d->saveAsInProgress = true;
    d->urlBeforeSaveAs = d->url;
    d->localFilePathBeforeSaveAs = d->localFilePath;
    d->localFileIsTemporaryBeforeSaveAs = d->localFileIsTemporary;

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
    if (d->url.isLocalFile()) {
        setModified(false);
        Q_EMIT completed();
        d->saveSucceeded = true;
        d->endSaveAs(true);
        return true;
    }

    if (d->uploadJob) {
        QFile::remove(d->uploadJob->srcUrl().toLocalFile());
        d->uploadJob->kill(Fetch::Job::Quietly);
        d->uploadJob = nullptr;
    }

    // The upload moves a hard link, so the part's own file stays in place.
    QString uploadFile;
    {
        QTemporaryFile tempFile;
        tempFile.open();
        uploadFile = tempFile.fileName();
    }
    if (::link(QFile::encodeName(d->localFilePath).constData(), QFile::encodeName(uploadFile).constData()) != 0) {
        d->wakeWaiter();
        return false;
    }

    Fetch::FileCopyJob *job = Fetch::file_move(QUrl::fromLocalFile(uploadFile), d->url, -1, Fetch::Overwrite);
    // The link goes with the job, also when the part is gone before the
    // upload ends or the job is killed; a finished move has removed it already.
    trackUploadFile(uploadFile);
    QObject::connect(job, &QObject::destroyed, [uploadFile] { releaseUploadFile(uploadFile); });
    d->uploadJob = job;
    JobWidgets::setWindow(job, widget());
    connect(job, &Fetch::Job::result, this, [d](Fetch::Job *finished) { d->slotUploadFinished(finished); });
    return true;
}

bool ReadWritePart::isWritingRecoveryCopy() const
{
    Q_D(const ReadWritePart);
    return d->recovery && d->recovery->isWriting();
}

bool ReadWritePart::waitSaveComplete()
{
    Q_D(ReadWritePart);
    if (!d->uploadJob)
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
