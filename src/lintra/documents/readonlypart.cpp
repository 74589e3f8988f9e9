/*
 * Turns a URL or a stream into a loaded document and reports the outcome. openUrl() closes the old
 * document, then goes straight to openLocalFile(), asks a stat job for a local path, or has
 * openRemoteFile() download into a temporary file; these routes meet in finishLoad(), which calls
 * the subclass's openFile(). Streams go through the handle hooks instead. Both kinds of load move
 * loadState through setLoadState(), whose signal can run slots that delete the part, so a QPointer
 * guard is checked before the record is used again.
 */
#include "readonlypart.h"
#include "readonlypart_p.h"

#include "documentuidelegate.h"
#include "documentwatcher_p.h"
#include "guiactivateevent.h"
#include "navigationextension.h"
#include "partslog_p.h"
#include "temporaryfiles_p.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/protocolinfo.h>
#include <LintraHost/statjob.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryFile>

namespace Lintra {

namespace {

void registerReadOnlyPartTypes()
{
    qRegisterMetaType<Lintra::ReadOnlyPart *>();
}

// Longest plugin id and extension that go into a temporary file's name, so
// that the name stays within the file system's limit.
constexpr int maxPluginIdLength = 64;
constexpr int maxExtensionLength = 32;

// Outside text used inside one file name: no directory separators or NULs,
// so that it cannot lead out of the temporary folder.
QString withinFileName(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QChar(), QLatin1Char('_'));
    return text;
}

// Builds the QTemporaryFile pattern, in which XXXXXX is replaced by unique characters. For plugin
// id "viewer" and a URL ending in /a.tar.gz, the name is viewerXXXXXX.tar.gz in the temporary
// folder.
QString temporaryFileTemplate(const PluginMetaData &metaData, const QUrl &url)
{
    QString extension;
    const QString suffix = QFileInfo(url.fileName(QUrl::FullyDecoded)).completeSuffix();
    // With a query, the path may name a script rather than the document, so its suffix is not
    // used. A suffix of 31 characters is kept and one of 32 is dropped whole, since a cut one
    // would name another type.
    if (!suffix.isEmpty() && !url.hasQuery() && suffix.size() < maxExtensionLength)
        extension = QLatin1Char('.') + withinFileName(suffix);
    const QString pluginId = withinFileName(metaData.pluginId()).left(maxPluginIdLength);
    return QDir::tempPath() + QLatin1Char('/') + pluginId + QLatin1String("XXXXXX") + extension;
}

} // namespace

// Runs the registration when the library is loaded, before a queued connection or QVariant needs
// the pointer type by name.
Q_CONSTRUCTOR_FUNCTION(registerReadOnlyPartTypes)

ReadOnlyPartPrivate::ReadOnlyPartPrivate(const PluginMetaData &data)
    : PartPrivate(data)
    , progressInfoEnabled(true)
    , saveSucceeded(false)
    , waitingForSave(false)
    , saveAsInProgress(false)
    , localFileIsTemporary(false)
    , mimeTypeAutoDetected(false)
{
}

ReadOnlyPartPrivate::~ReadOnlyPartPrivate() = default;

QString ReadOnlyPartPrivate::displayUrl() const
{
    return url.toDisplayString(QUrl::PreferLocalFile);
}

void ReadOnlyPartPrivate::setLoadState(LoadState state)
{
    Q_Q(ReadOnlyPart);
    // Repeated calls with the same state emit nothing, so each step of a load can set Loading
    // without announcing it twice.
    if (loadState == state)
        return;
    // Stored before the signal, so that a slot calling loadState() sees the new value.
    loadState = state;
    if (!closingForDestruction)
        Q_EMIT q->loadStateChanged(state);
}

// Every emission below may run a slot that deletes the part, closes its
// document or starts another load or save: the record is touched after one
// only when the part is still there, and the state it reports is set first.
bool ReadOnlyPartPrivate::openLocalFile()
{
    Q_Q(ReadOnlyPart);
    QPointer<ReadOnlyPart> guard(q);
    setLoadState(LoadState::Loading);
    if (!guard)
        return false;
    Q_EMIT q->started(nullptr);
    if (!guard)
        return false;
    localFileIsTemporary = false;
    if (arguments.mimeType().isEmpty()) {
        // Detection only fills a gap: a type set by the caller stays. The default type means
        // nothing was recognised, so the arguments are then left empty for openFile() to see.
        const QMimeType mime = QMimeDatabase().mimeTypeForUrl(url);
        if (!mime.isDefault()) {
            arguments.setMimeType(mime.name());
            mimeTypeAutoDetected = true;
        }
    }
    return finishLoad();
}

// Last step shared by local files and finished downloads: reads the file through openFile() and
// announces the result, state first and signal after.
bool ReadOnlyPartPrivate::finishLoad()
{
    Q_Q(ReadOnlyPart);
    QPointer<ReadOnlyPart> guard(q);
    setLoadState(LoadState::Loading);
    if (!guard)
        return false;
    // The version on disk is taken before reading, so that a change made
    // meanwhile is not mistaken for it.
    if (url.isLocalFile())
        DocumentWatcher::of(q, watcher)->watch(localFilePath);
    const bool opened = q->openFile();
    if (!guard)
        return false;
    // A file that could not be opened has no loaded version to compare with, so watching it ends
    // here.
    if (!opened && watcher)
        watcher->stop();
    setLoadState(opened ? LoadState::Loaded : LoadState::Failed);
    // The part is gone, but the caller still gets the true result of openFile().
    if (!guard)
        return opened;
    if (opened) {
        Q_EMIT q->setWindowCaption(displayUrl());
        if (!guard)
            return true;
        Q_EMIT q->completed();
    } else {
        Q_EMIT q->canceled(QString());
    }
    return opened;
}

void ReadOnlyPartPrivate::openRemoteFile()
{
    Q_Q(ReadOnlyPart);
    QPointer<ReadOnlyPart> guard(q);
    setLoadState(LoadState::Loading);
    if (!guard)
        return;
    localFileIsTemporary = true;
    remoteEtag.clear();
    remoteLastModified = QDateTime();
    {
        QTemporaryFile tempFile(temporaryFileTemplate(metaData, url));
        // The file must outlive this block, because the job writes to it by name after tempFile is
        // destroyed. From here removeTemporaryFile() is what deletes it.
        tempFile.setAutoRemove(false);
        tempFile.open();
        localFilePath = tempFile.fileName();
        TemporaryFiles::track(localFilePath);
        localFileIsCurrent = true;
    }

    // The temporary file already exists, empty, so the copy has to be allowed to replace it.
    Fetch::JobFlags flags = Fetch::Overwrite;
    if (!progressInfoEnabled)
        flags |= Fetch::HideProgressInfo;
    // Mode 0600 lets only the file's owner read and write the downloaded document.
    Fetch::FileCopyJob *job = Fetch::file_copy(url, QUrl::fromLocalFile(localFilePath), 0600, flags);
    transferJob = job;
    job->setFinishedNotificationHidden(true);
    JobWidgets::setWindow(job, q->widget());
    QObject::connect(job, &Fetch::Job::result, q, [this](Fetch::Job *finished) { slotJobFinished(finished); });
    QObject::connect(job, &Fetch::FileCopyJob::mimeTypeFound, q,
                     [this](Fetch::Job *, const QString &mimeType) { slotGotMimeType(mimeType); });
    // Comes last, with the job stored and connected, because a slot may close the document or
    // delete the part; nothing here touches the record afterwards.
    Q_EMIT q->started(job);
}

void ReadOnlyPartPrivate::slotStatJobFinished(Fetch::Job *job)
{
    // A result from a lookup that has since been dropped or replaced must not open a file for the
    // current document.
    if (job != statJob)
        return;
    statJob = nullptr;
    // A failed lookup is not a failed load: it falls through to the download, as does an answer
    // that is not a local file.
    if (!job->error()) {
        const QUrl localUrl = static_cast<Fetch::StatJob *>(job)->mostLocalUrl();
        if (localUrl.isLocalFile()) {
            localFilePath = localUrl.toLocalFile();
            localFileIsCurrent = true;
            openLocalFile();
            return;
        }
    }
    openRemoteFile();
}

void ReadOnlyPartPrivate::slotJobFinished(Fetch::Job *job)
{
    Q_Q(ReadOnlyPart);
    if (job != transferJob)
        return;
    // Cleared before anything is emitted, so that a slot closing the document does not make
    // abortLoad() kill a job that has already finished.
    transferJob = nullptr;
    if (job->error()) {
        const QString errorText = job->errorText();
        QPointer<ReadOnlyPart> guard(q);
        setLoadState(LoadState::Failed);
        if (guard)
            Q_EMIT q->canceled(errorText);
        return;
    }
    // Remembered before finishLoad(), whose signals may delete the part; openRemoteFile() cleared
    // both values when the download began.
    remoteEtag = static_cast<Fetch::FileCopyJob *>(job)->etag();
    remoteLastModified = static_cast<Fetch::FileCopyJob *>(job)->lastModified();
    finishLoad();
}

void ReadOnlyPartPrivate::slotGotMimeType(const QString &mimeType)
{
    if (arguments.mimeType().isEmpty()) {
        arguments.setMimeType(mimeType);
        // Marks the type as found rather than given, so that the next openUrl() does not apply it
        // to another document.
        mimeTypeAutoDetected = true;
    }
}

void ReadOnlyPartPrivate::removeTemporaryFile()
{
    // Files the part did not create are never deleted here. Clearing the flag makes a second call
    // harmless, and the path itself is kept.
    if (localFileIsTemporary) {
        TemporaryFiles::remove(localFilePath);
        localFileIsTemporary = false;
    }
}

// Does nothing for a plain read-only part. closeUrl() calls it once the temporary file is removed
// and the watcher stopped, but before the state becomes None.
void ReadOnlyPartPrivate::documentClosed()
{
}

ReadOnlyPart::ReadOnlyPart(QObject *parent, const PluginMetaData &data)
    : ReadOnlyPart(*new ReadOnlyPartPrivate(data), parent)
{
}

ReadOnlyPart::ReadOnlyPart(ReadOnlyPartPrivate &dd, QObject *parent)
    : Part(dd, parent)
{
    // A streamed document's outcome is told by the subclass from inside
    // handleCloseStream(); its state changes first, as for any other load.
    // Connected first, these run before anyone else hears the outcome.
    connect(this, &ReadOnlyPart::completed, this, [this] {
        Q_D(ReadOnlyPart);
        if (d->closingStream && d->loadState == LoadState::Loading)
            d->setLoadState(LoadState::Loaded);
    });
    connect(this, &ReadOnlyPart::canceled, this, [this] {
        Q_D(ReadOnlyPart);
        if (d->closingStream && d->loadState == LoadState::Loading)
            d->setLoadState(LoadState::Failed);
    });
}

ReadOnlyPart::~ReadOnlyPart()
{
    Q_D(ReadOnlyPart);
    // Set first, so that closing emits neither loadStateChanged() nor urlChanged() from a
    // half-destroyed part. Subclass destructors have already run, so their closeUrl() overrides
    // are out of reach here.
    d->closingForDestruction = true;
    ReadOnlyPart::closeUrl();
}

void ReadOnlyPart::setProgressInfoEnabled(bool show)
{
    Q_D(ReadOnlyPart);
    // Read when a lookup or download is created, so a job already running keeps the setting it
    // started with.
    d->progressInfoEnabled = show;
}

bool ReadOnlyPart::isProgressInfoEnabled() const
{
    Q_D(const ReadOnlyPart);
    return d->progressInfoEnabled;
}

void ReadOnlyPart::setDiskChangeReactionEnabled(bool enabled)
{
    Q_D(ReadOnlyPart);
    d->diskChangeReactionEnabled = enabled;
}

bool ReadOnlyPart::isDiskChangeReactionEnabled() const
{
    Q_D(const ReadOnlyPart);
    return d->diskChangeReactionEnabled;
}

QUrl ReadOnlyPart::url() const
{
    Q_D(const ReadOnlyPart);
    return d->url;
}

QString ReadOnlyPart::localFilePath() const
{
    Q_D(const ReadOnlyPart);
    return d->localFilePath;
}

ReadOnlyPart::LoadState ReadOnlyPart::loadState() const
{
    Q_D(const ReadOnlyPart);
    return d->loadState;
}

void ReadOnlyPart::setUiDelegate(DocumentUiDelegate *delegate)
{
    Q_D(ReadOnlyPart);
    d->uiDelegate = delegate;
}

DocumentUiDelegate *ReadOnlyPart::uiDelegate() const
{
    Q_D(const ReadOnlyPart);
    return d->uiDelegate.data();
}

void ReadOnlyPart::setUrl(const QUrl &url)
{
    Q_D(ReadOnlyPart);
    // Opening the same URL again emits nothing, because openUrl() leaves the old URL in place
    // while it closes the document.
    if (d->url == url)
        return;
    d->url = url;
    if (!d->closingForDestruction)
        Q_EMIT urlChanged(url);
}

void ReadOnlyPart::setLocalFilePath(const QString &localFilePath)
{
    Q_D(ReadOnlyPart);
    // Once the path names another file, the part's temporary file is no
    // longer in use, and the new file is not one the part may delete.
    if (localFilePath != d->localFilePath)
        d->removeTemporaryFile();
    d->localFilePath = localFilePath;
    d->localFileIsCurrent = true;
}

void ReadOnlyPart::setArguments(const OpenUrlArguments &arguments)
{
    Q_D(ReadOnlyPart);
    d->arguments = arguments;
    d->mimeTypeAutoDetected = arguments.mimeType().isEmpty();
}

OpenUrlArguments ReadOnlyPart::arguments() const
{
    Q_D(const ReadOnlyPart);
    return d->arguments;
}

bool ReadOnlyPart::openUrl(const QUrl &url)
{
    Q_D(ReadOnlyPart);
    if (!url.isValid())
        return false;
    // A type detected for the previous document is dropped, while one given through setArguments()
    // is kept. For example, a detected text/plain is cleared before an image is opened.
    if (d->mimeTypeAutoDetected) {
        d->arguments.setMimeType(QString());
        d->mimeTypeAutoDetected = false;
    }
    // closeUrl() resets the arguments, so they are saved here and put back once it has succeeded.
    const OpenUrlArguments args = d->arguments;

    QPointer<ReadOnlyPart> guard(this);
    // Tells closeUrl() to keep the old URL and not to announce an empty one, so listeners hear
    // only the change to the new URL.
    d->closingForOpen = true;
    const bool closed = closeUrl();
    if (!guard)
        return false;
    d->closingForOpen = false;
    if (!closed)
        return false;

    d->arguments = args;
    // Loading from here on: a slot of urlChanged() cannot save the document
    // that is not there yet over its URL.
    d->setLoadState(LoadState::Loading);
    if (!guard)
        return false;
    setUrl(url);
    // Gone, or a slot opened or closed another document meanwhile.
    if (!guard || d->url != url || d->loadState != LoadState::Loading)
        return false;
    d->localFilePath = QString();

    if (d->url.isLocalFile()) {
        d->localFilePath = d->url.toLocalFile();
        d->localFileIsCurrent = true;
        return d->openLocalFile();
    }
    // Protocols of this class may map onto local files, so a path is looked up first to spare a
    // download.
    if (ProtocolInfo::protocolClass(url.scheme()) == QLatin1String(":local")) {
        const Fetch::JobFlags flags = d->progressInfoEnabled ? Fetch::DefaultFlags : Fetch::HideProgressInfo;
        Fetch::StatJob *job = Fetch::mostLocalUrl(d->url, flags);
        d->statJob = job;
        JobWidgets::setWindow(job, widget());
        connect(job, &Fetch::Job::result, this, [d](Fetch::Job *finished) { d->slotStatJobFinished(finished); });
        // Only says that the lookup has begun; the outcome follows through completed() or
        // canceled().
        return true;
    }
    d->openRemoteFile();
    return true;
}

bool ReadOnlyPart::closeUrl()
{
    Q_D(ReadOnlyPart);
    QPointer<ReadOnlyPart> guard(this);
    abortLoad();
    // Gone with its document; the destructor has closed it.
    if (!guard)
        return true;
    d->arguments = OpenUrlArguments();
    // The document is closed in full before anyone hears of it.
    const bool announce = !d->closingForOpen && !d->url.isEmpty() && !d->closingForDestruction;
    // Whether to announce the change was decided above, while the old URL could still be tested
    // for being empty.
    if (!d->closingForOpen)
        d->url = QUrl();
    d->removeTemporaryFile();
    d->localFileIsCurrent = false;
    if (d->watcher)
        d->watcher->stop();
    d->documentClosed();
    d->setLoadState(LoadState::None);
    if (guard && announce)
        Q_EMIT urlChanged(QUrl());
    return true;
}

void ReadOnlyPart::abortLoad()
{
    Q_D(ReadOnlyPart);
    // With no job running the state is left alone, so closing a loaded document does not pass
    // through Failed.
    if (!d->statJob && !d->transferJob)
        return;
    if (d->statJob) {
        d->statJob->kill(Fetch::Job::Quietly);
        // Cleared before the state change below, whose slots may call back into this part.
        d->statJob = nullptr;
    }
    if (d->transferJob) {
        d->transferJob->kill(Fetch::Job::Quietly);
        d->transferJob = nullptr;
    }
    // The document was never read in full.
    d->setLoadState(LoadState::Failed);
}

bool ReadOnlyPart::openFile()
{
    qCWarning(LINTRA_LOG) << "Default implementation of ReadOnlyPart::openFile called!"
                          << metaObject()->className() << "should reimplement either openUrl or openFile.";
    // The load then ends as Failed, with canceled() carrying an empty message.
    return false;
}

void ReadOnlyPart::guiActivateEvent(GUIActivateEvent *event)
{
    Q_D(ReadOnlyPart);
    if (!event->activated())
        return;
    Q_EMIT setWindowCaption(d->url.isEmpty() ? QString() : d->displayUrl());
}

bool ReadOnlyPart::openStream(const QString &mimeType, const QUrl &url)
{
    Q_D(ReadOnlyPart);
    // Saved because closeUrl() resets the arguments. Unlike openUrl(), closing here also clears
    // the old URL, so urlChanged() may fire twice: empty, then the new one.
    const OpenUrlArguments args = d->arguments;
    QPointer<ReadOnlyPart> guard(this);
    if (!closeUrl() || !guard)
        return false;
    d->arguments = args;
    setUrl(url);
    if (!guard)
        return false;
    // Loading before the subclass announces it with started().
    d->setLoadState(LoadState::Loading);
    if (!guard)
        return false;
    const bool opened = handleOpenStream(mimeType);
    if (guard)
        d->setLoadState(opened ? LoadState::Loading : LoadState::Failed);
    return opened;
}

bool ReadOnlyPart::writeStream(const QByteArray &data)
{
    Q_D(ReadOnlyPart);
    QPointer<ReadOnlyPart> guard(this);
    const bool written = handleWriteStream(data);
    // Once a piece is refused the state is Failed, and closeStream() leaves it so, since it acts
    // only on Loading.
    if (guard && !written && d->loadState == LoadState::Loading)
        d->setLoadState(LoadState::Failed);
    return written;
}

bool ReadOnlyPart::closeStream()
{
    Q_D(ReadOnlyPart);
    QPointer<ReadOnlyPart> guard(this);
    // Lets the constructor's slots set the state when the subclass emits completed() or canceled()
    // inside the hook.
    d->closingStream = true;
    const bool closed = handleCloseStream();
    if (guard)
        d->closingStream = false;
    // Still Loading means the hook announced no outcome, so its return value decides. If it
    // emitted canceled(), the state stays Failed even when it returned true.
    if (guard && d->loadState == LoadState::Loading)
        d->setLoadState(closed ? LoadState::Loaded : LoadState::Failed);
    return closed;
}

NavigationExtension *ReadOnlyPart::navigationExtension() const
{
    return findChild<NavigationExtension *>();
}

bool ReadOnlyPart::handleOpenStream(const QString &)
{
    // Streams are refused unless a subclass overrides the hook, so openStream() ends in Failed.
    return false;
}

bool ReadOnlyPart::handleWriteStream(const QByteArray &)
{
    return false;
}

bool ReadOnlyPart::handleCloseStream()
{
    return false;
}

} // namespace Lintra
