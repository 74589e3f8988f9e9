#include "documentwatcher_p.h"

#include "documentuidelegate.h"
#include "navigationextension.h"
#include "readonlypart.h"
#include "readonlypart_p.h"
#include "readwritepart.h"
#include "readwritepart_p.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtGui/QGuiApplication>

#include <sys/stat.h>

namespace Lintra {

namespace {

// Writers that rewrite a file in place send several notifications; one look
// after they have settled is enough.
constexpr int checkDelayMs = 50;
// A question about a modified document waits until the user has paused this
// long, so that it does not come up in the middle of a word and take the
// keys meant for the document.
constexpr qint64 typingPauseMs = 1500;

// One watcher for the whole process: every file-system watcher holds an
// inotify instance, of which a user has only a few (128 by default) across
// all programs. Each path is watched while at least one document uses it.
struct SharedWatch {
    QFileSystemWatcher *watcher = nullptr;
    QHash<QString, int> uses;
};

SharedWatch &sharedWatch()
{
    static SharedWatch shared;
    return shared;
}

QFileSystemWatcher *sharedWatcher()
{
    SharedWatch &shared = sharedWatch();
    if (!shared.watcher && QCoreApplication::instance()) {
        // It goes with the application; documents that outlive it watch nothing.
        shared.watcher = new QFileSystemWatcher(QCoreApplication::instance());
        QObject::connect(shared.watcher, &QObject::destroyed, [] {
            sharedWatch().watcher = nullptr;
            sharedWatch().uses.clear();
        });
    }
    return shared.watcher;
}

// A file replaced by a rename or deleted drops out of the watch list, and
// is put back when it is there again.
void ensureWatched(const QString &path)
{
    QFileSystemWatcher *watcher = sharedWatcher();
    if (watcher && !watcher->files().contains(path) && !watcher->directories().contains(path) && QFileInfo::exists(path))
        watcher->addPath(path);
}

void usePath(const QString &path)
{
    if (!sharedWatcher())
        return;
    ++sharedWatch().uses[path];
    ensureWatched(path);
}

void releasePath(const QString &path)
{
    SharedWatch &shared = sharedWatch();
    auto it = shared.uses.find(path);
    if (!shared.watcher || it == shared.uses.end())
        return;
    if (--it.value() > 0)
        return;
    shared.uses.erase(it);
    if (shared.watcher->files().contains(path) || shared.watcher->directories().contains(path))
        shared.watcher->removePath(path);
}

} // namespace

DocumentWatcher::DocumentWatcher(ReadOnlyPart *part)
    : QObject(part)
    , m_part(part)
{
    m_delay.setSingleShot(true);
    m_delay.setInterval(checkDelayMs);
    connect(&m_delay, &QTimer::timeout, this, &DocumentWatcher::check);
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &DocumentWatcher::reactWhenQuiet);
    if (QFileSystemWatcher *watcher = sharedWatcher()) {
        const auto notified = [this](const QString &path) {
            if (!m_path.isEmpty() && (path == m_path || path == m_folder))
                scheduleCheck();
        };
        connect(watcher, &QFileSystemWatcher::fileChanged, this, notified);
        connect(watcher, &QFileSystemWatcher::directoryChanged, this, notified);
    }
    // Notifications can be missed (a full inotify queue, a network file
    // system): coming back to the application looks again.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                scheduleCheck();
        });
    }
}

DocumentWatcher::~DocumentWatcher()
{
    stop();
}

DocumentWatcher *DocumentWatcher::of(ReadOnlyPart *part, DocumentWatcher *&slot)
{
    if (!slot)
        slot = new DocumentWatcher(part);
    return slot;
}

void DocumentWatcher::documentSaved(ReadOnlyPart *part, DocumentWatcher *&slot, const QUrl &url,
                                    const FileStamp &written)
{
    if (url.isLocalFile())
        of(part, slot)->watch(url.toLocalFile(), written);
    else if (slot)
        slot->stop();
}

void DocumentWatcher::watch(const QString &path, const FileStamp &version)
{
    if (path != m_path) {
        stop();
        m_path = path;
        m_folder = QFileInfo(path).absolutePath();
    }
    acceptCurrent();
    // The version just written, not whatever the path names after the save:
    // another program may have replaced it since, and that is no version
    // of ours.
    if (version.exists)
        m_known = version;
    rearm();
}

void DocumentWatcher::watchSince(const QString &path, FileStamp version)
{
    watch(path);
    if (!version.exists)
        return;
    // What is there now is not announced: the user chose to recover the
    // edits seeing it. Only the save asks.
    version.device = m_reported.device;
    m_known = version;
}

void DocumentWatcher::stop()
{
    m_delay.stop();
    m_quiet.stop();
    if (m_using) {
        releasePath(m_path);
        releasePath(m_folder);
        m_using = false;
    }
    m_path.clear();
    m_folder.clear();
    m_known = FileStamp();
    m_reported = FileStamp();
}

void DocumentWatcher::acceptCurrent()
{
    m_known = FileStamp::of(m_path);
    m_reported = m_known;
}

DocumentWatcher::Change DocumentWatcher::change() const
{
    const FileStamp now = FileStamp::of(m_path);
    if (now == m_known)
        return Unchanged;
    return now.exists ? Changed : Deleted;
}

void DocumentWatcher::scheduleCheck()
{
    if (!m_path.isEmpty())
        m_delay.start();
}

void DocumentWatcher::rearm()
{
    // The folder's watch sees a replaced or deleted file come back, and the
    // file's own watch is renewed for it.
    if (m_using) {
        ensureWatched(m_path);
        ensureWatched(m_folder);
    } else {
        usePath(m_path);
        usePath(m_folder);
        m_using = true;
    }
}

void DocumentWatcher::check()
{
    if (m_path.isEmpty() || m_asking)
        return;
    rearm();
    const FileStamp now = FileStamp::of(m_path);
    if (now == m_known || now == m_reported)
        return;
    m_reported = now;

    QPointer<DocumentWatcher> self(this);
    if (now.exists)
        Q_EMIT m_part->fileChangedOnDisk();
    else
        Q_EMIT m_part->fileDeletedOnDisk();
    if (!self || m_path.isEmpty() || !m_part->isDiskChangeReactionEnabled())
        return;
    reactWhenQuiet();
}

void DocumentWatcher::reactWhenQuiet()
{
    if (m_path.isEmpty() || m_asking)
        return;
    // Saved, or taken as the document's version, meanwhile.
    const Change now = change();
    if (now == Unchanged)
        return;
    auto *editor = qobject_cast<ReadWritePart *>(m_part);
    if (editor && editor->isReadWrite() && editor->isModified()) {
        const qint64 since = ReadWritePartPrivate::msSinceEdit(editor);
        if (since >= 0 && since < typingPauseMs) {
            m_quiet.start(int(typingPauseMs - since));
            return;
        }
    }
    react(now);
}

void DocumentWatcher::react(Change change)
{
    auto *editor = qobject_cast<ReadWritePart *>(m_part);
    const bool editing = editor && editor->isReadWrite();
    if (change == Changed && !(editing && editor->isModified())) {
        reload();
        return;
    }
    // A viewer keeps showing what it has.
    if (change == Deleted && !editing)
        return;

    QPointer<DocumentWatcher> self(this);
    DocumentUiDelegate *delegate = DocumentUiDelegate::of(m_part);
    m_asking = true;
    DocumentUiDelegate::OutsideChange changeAnswer = DocumentUiDelegate::OutsideChange::Undecided;
    DocumentUiDelegate::Deletion deletionAnswer = DocumentUiDelegate::Deletion::Undecided;
    if (change == Changed)
        changeAnswer = delegate->askOutsideChange(m_part, documentName());
    else
        deletionAnswer = delegate->askDeletion(m_part, documentName());
    if (!self)
        return;
    m_asking = false;

    // Closing the question without an answer decides nothing: the next save asks.
    if (changeAnswer == DocumentUiDelegate::OutsideChange::Reload) {
        // The edits stay in the recovery folder until the next save.
        ReadWritePartPrivate::keepRecoveryCopy(editor);
        if (!self)
            return;
        editor->setModified(false);
        reload();
    } else if (changeAnswer == DocumentUiDelegate::OutsideChange::KeepMine) {
        acceptCurrent();
    } else if (deletionAnswer == DocumentUiDelegate::Deletion::SaveAgain) {
        acceptCurrent();
        editor->save();
    } else if (deletionAnswer == DocumentUiDelegate::Deletion::Close) {
        // The edits exist nowhere else: the close question still comes.
        editor->closeUrl();
    }
    // More may have happened while the question was shown.
    if (self)
        scheduleCheck();
}

void DocumentWatcher::reload()
{
    // openUrl() keeps the arguments: given the view's offsets now and marked
    // as a reload, a part that honours them stays where it was. They are put
    // back afterwards, so that the next document opened in the part does not
    // get them.
    ReadOnlyPartPrivate *d = m_part->d_func();
    const OpenUrlArguments before = d->arguments;
    if (NavigationExtension *navigation = m_part->navigationExtension()) {
        d->arguments.setXOffset(navigation->xOffset());
        d->arguments.setYOffset(navigation->yOffset());
    }
    d->arguments.setReload(true);
    QPointer<ReadOnlyPart> part(m_part);
    part->openUrl(part->url());
    if (!part)
        return;
    d->arguments.setXOffset(before.xOffset());
    d->arguments.setYOffset(before.yOffset());
    d->arguments.setReload(before.reload());
}

bool DocumentWatcher::confirmOverwrite(const QString &path)
{
    if (m_path.isEmpty() || path != m_path || m_asking)
        return true;
    const Change now = change();
    if (now == Unchanged)
        return true;

    QPointer<DocumentWatcher> self(this);
    m_asking = true;
    const bool overwrite = DocumentUiDelegate::of(m_part)->askOverwrite(m_part, documentName(), now == Deleted);
    if (!self)
        return false;
    m_asking = false;
    if (!overwrite)
        return false;
    acceptCurrent();
    return true;
}

QString DocumentWatcher::documentName() const
{
    const QString name = m_part->url().fileName(QUrl::FullyDecoded);
    return name.isEmpty() ? QFileInfo(m_path).fileName() : name;
}

} // namespace Lintra
