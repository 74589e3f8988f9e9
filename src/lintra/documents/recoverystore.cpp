#include "recoverystore_p.h"

#include "documentwatcher_p.h"
#include "partslog_p.h"
#include "readwritepart.h"
#include "readwritepart_p.h"

#include <LintraHost/configgroup.h>
#include <LintraHost/sharedconfig.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutex>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtCore/QSignalBlocker>
#include <QtCore/QThreadPool>
#include <QtCore/QUuid>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lintra {

// What a store's writes share with the worker thread.
struct RecoveryFiles {
    QString folder;
    QString copyPath;
    QString recordPath;
    QMutex mutex;
    // Guarded by mutex. The copy may be in place; a write that began before
    // the last discard is dropped.
    bool written = false;
    quint64 discards = 0;
};

namespace {

// What a part's snapshot returns: the content of one copy, written to a device.
using Writer = std::function<bool(QIODevice *)>;

constexpr int defaultDelaySeconds = 5;
// How long an exiting application waits for a copy being written; one stuck
// in a hung file system is not waited for without end.
constexpr int exitWaitMs = 10000;

QThreadPool *writerPool = nullptr;

void stopWriters()
{
    if (writerPool && writerPool->waitForDone(exitWaitMs))
        delete writerPool;
    writerPool = nullptr;
}

// The one worker for the copies of all parts; null without an application,
// which would not wait for it.
QThreadPool *writers()
{
    if (!writerPool && QCoreApplication::instance()) {
        writerPool = new QThreadPool;
        writerPool->setMaxThreadCount(1);
        qAddPostRoutine(stopWriters);
    }
    return writerPool;
}

// Creates dir and the folders above it that are missing, each for the user
// alone whatever the umask: they hold copies of the user's documents.
bool makePrivatePath(const QString &dir)
{
    const QString clean = QDir::cleanPath(dir);
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent != clean && !makePrivatePath(parent))
        return false;
    return ::mkdir(QFile::encodeName(clean).constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(clean).isDir());
}

bool prepareFolder(const QString &dir)
{
    if (!makePrivatePath(dir)) {
        qCWarning(LINTRA_LOG) << "Cannot create the recovery folder" << dir;
        return false;
    }
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    return true;
}

// A new file at path that only the user may read, holding what write puts
// in it, on disk; on any failure false, and nothing is left at path.
bool writeNewFile(const QString &path, const Writer &write)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    {
        QFile file;
        ok = ok && file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        ok = ok && write(&file) && file.flush() && file.error() == QFileDevice::NoError;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(name.constData());
    return ok;
}

bool renameFile(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Puts the new copy at copyNext and its record in place, unless the document
// was discarded since the write began; what is left of them goes.
bool putInPlace(RecoveryFiles &files, quint64 discards, const QString &copyNext, const QByteArray &record)
{
    const QString recordNext = files.recordPath + QStringLiteral(".new");
    bool ok = writeNewFile(recordNext, [&record](QIODevice *device) { return device->write(record) == record.size(); });
    bool dropped = false;
    {
        QMutexLocker locker(&files.mutex);
        dropped = files.discards != discards;
        ok = ok && !dropped && renameFile(copyNext, files.copyPath);
        if (ok) {
            files.written = true;
            ok = renameFile(recordNext, files.recordPath);
        }
    }
    if (!ok) {
        QFile::remove(copyNext);
        QFile::remove(recordNext);
        if (!dropped)
            qCWarning(LINTRA_LOG) << "Cannot write the recovery copy" << files.copyPath;
        return false;
    }
    // The renames, too, survive a crash of the machine.
    const int dir = ::open(QFile::encodeName(files.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool isCurrent(RecoveryFiles &files, quint64 discards)
{
    QMutexLocker locker(&files.mutex);
    return files.discards == discards;
}

// Writes a copy through a part's snapshot, in whichever thread.
bool writeSnapshot(RecoveryFiles &files, quint64 discards, const Writer &write,
                   const QByteArray &record)
{
    // Discarded before its turn came: nothing to write.
    if (!isCurrent(files, discards) || !prepareFolder(files.folder))
        return false;
    const QString next = files.copyPath + QStringLiteral(".new");
    if (!writeNewFile(next, write)) {
        qCWarning(LINTRA_LOG) << "Cannot write the recovery copy" << next;
        return false;
    }
    return putInPlace(files, discards, next, record);
}

} // namespace

// When the process started, in clock ticks since boot, or 0: with the id it
// tells the writer of a copy from a later process given the same id.
qint64 RecoveryStore::processStartTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold blanks; the fields after it do not.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // A process killed but not yet reaped by its parent runs no more.
    if (fields.isEmpty() || fields.first() == "Z" || fields.first() == "X")
        return 0;
    // Field 22 of the line is the 20th after the name.
    return fields.size() > 19 ? fields.at(19).toLongLong() : 0;
}

bool RecoveryStore::writerOfId(const QString &id, qint64 *pid, qint64 *start)
{
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]+)-([0-9]+)-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QRegularExpressionMatch match = form.match(id);
    if (!match.hasMatch())
        return false;
    *pid = match.captured(1).toLongLong();
    *start = match.captured(2).toLongLong();
    return true;
}

RecoveryStore::RecoveryStore(ReadWritePart *part, ReadWritePartPrivate *d)
    : QObject(part)
    , m_part(part)
    , m_d(d)
    // The writer in the name tells whose new files a crash left, before
    // any record of them is whole.
    , m_id(newId())
    , m_files(std::make_shared<RecoveryFiles>())
{
    m_files->folder = folder();
    m_files->copyPath = copyPath();
    m_files->recordPath = recordPath();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryStore::copyDue);
    connect(&m_running, &QFutureWatcher<bool>::finished, this, &RecoveryStore::writeFinished);
}

QString RecoveryStore::newId()
{
    return QStringLiteral("%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(processStartTicks(QCoreApplication::applicationPid()))
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

void RecoveryStore::keepUntilSaved()
{
    if (!write())
        return;
    // Under a name of its own, which the copies of later edits do not replace.
    QMutexLocker locker(&m_files->mutex);
    if (!m_files->written)
        return;
    const QString base = folder() + QLatin1Char('/') + newId();
    if (!renameFile(m_files->copyPath, base + QStringLiteral(".data")))
        return;
    renameFile(m_files->recordPath, base + QStringLiteral(".json"));
    m_files->written = false;
    m_kept.append(base);
}

void RecoveryStore::dropKept()
{
    for (const QString &base : std::as_const(m_kept)) {
        QFile::remove(base + QStringLiteral(".data"));
        QFile::remove(base + QStringLiteral(".json"));
    }
    m_kept.clear();
}

RecoveryStore::~RecoveryStore()
{
    dropKept();
    // The part goes away: its edits are the owner's business now, not a crash's.
    // (The part's record is gone already; only files are touched here.) A
    // write still running in the worker is dropped there.
    removeCopy();
}

RecoveryStore *RecoveryStore::of(ReadWritePart *part, ReadWritePartPrivate *d, RecoveryStore *&slot)
{
    if (!slot)
        slot = new RecoveryStore(part, d);
    return slot;
}

QString RecoveryStore::folder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/lintra/recovery");
}

int RecoveryStore::delay()
{
    const SharedConfig::Ptr config = SharedConfig::openConfig(QStringLiteral("lintrarc"), SharedConfig::SimpleConfig,
                                                              QStandardPaths::GenericConfigLocation);
    const double seconds = config->group(QStringLiteral("Recovery")).readEntry(QStringLiteral("SaveDelay"),
                                                                               double(defaultDelaySeconds));
    if (!(seconds > 0))
        return 0;
    return int(qMin(seconds, 24.0 * 3600) * 1000);
}

QString RecoveryStore::copyPath() const
{
    return folder() + QLatin1Char('/') + m_id + QStringLiteral(".data");
}

QString RecoveryStore::recordPath() const
{
    return folder() + QLatin1Char('/') + m_id + QStringLiteral(".json");
}

void RecoveryStore::documentEdited()
{
    if (m_writing)
        return;
    arm();
}

void RecoveryStore::arm()
{
    // Not restarted by further edits: a copy is never older than the delay.
    if (m_timer.isActive())
        return;
    const int ms = delay();
    if (ms > 0)
        m_timer.start(ms);
}

void RecoveryStore::discard()
{
    m_timer.stop();
    m_again = false;
    removeCopy();
}

void RecoveryStore::removeCopy()
{
    // A write still running in the worker sees the count and drops its copy.
    QMutexLocker locker(&m_files->mutex);
    ++m_files->discards;
    if (m_files->written) {
        QFile::remove(m_files->copyPath);
        QFile::remove(m_files->recordPath);
        m_files->written = false;
    }
}

void RecoveryStore::followUnreportedEdits()
{
    // A part that tells only of its first edit may have changed the
    // document since: the copy is renewed while it stays modified.
    if (!m_d->reportsEdits && m_part->isReadWrite() && m_part->isModified())
        arm();
}

void RecoveryStore::copyDue()
{
    QThreadPool *pool = writers();
    if (!m_d->recoverySnapshot || !pool) {
        write();
        followUnreportedEdits();
        return;
    }
    followUnreportedEdits();
    // One write at a time; the next takes what the document is by then.
    if (m_running.isRunning()) {
        m_again = true;
        return;
    }
    if (!m_part->isReadWrite() || !m_part->isModified())
        return;
    Writer writer = m_d->recoverySnapshot();
    if (!writer)
        return;
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    m_running.setFuture(promise->future());
    pool->start([promise, files = m_files, discards = discards(), writer = std::move(writer), record = record()] {
        promise->addResult(writeSnapshot(*files, discards, writer, record));
        promise->finish();
    });
}

void RecoveryStore::writeFinished()
{
    if (!m_again)
        return;
    m_again = false;
    copyDue();
}

bool RecoveryStore::write()
{
    m_timer.stop();
    m_again = false;
    // The write in the worker goes first: both use the same new files.
    m_running.waitForFinished();
    if (!m_part->isReadWrite() || !m_part->isModified())
        return false;
    if (!m_d->recoverySnapshot)
        return writeThroughPart();
    const Writer writer = m_d->recoverySnapshot();
    if (!writer)
        return false;
    const quint64 discards = this->discards();
    return writeSnapshot(*m_files, discards, writer, record());
}

quint64 RecoveryStore::discards() const
{
    QMutexLocker locker(&m_files->mutex);
    return m_files->discards;
}

bool RecoveryStore::writeThroughPart()
{
    if (!prepareFolder(m_files->folder))
        return false;
    const quint64 discards = this->discards();

    // The part writes a new file beside the last copy, which stays whole
    // until the new one is complete. Made beforehand so that it is the
    // user's alone, whatever mode the part would give it.
    const QString next = copyPath() + QStringLiteral(".new");
    const QByteArray nextName = QFile::encodeName(next);
    const int fd = ::open(nextName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(LINTRA_LOG) << "Cannot write the recovery copy" << next;
        return false;
    }
    ::close(fd);

    bool written;
    {
        m_writing = true;
        // Failures of this copy are not the document's: no canceled() for the host.
        const QSignalBlocker blocker(m_part);
        const QString documentFile = m_d->localFilePath;
        m_d->localFilePath = next;
        written = m_part->saveToLocalFile();
        m_d->localFilePath = documentFile;
        // A part may treat any write as a save; the document is still unsaved.
        if (!m_part->isModified())
            m_part->setModified(true);
        m_writing = false;
    }
    ::chmod(nextName.constData(), 0600);
    if (!written) {
        qCWarning(LINTRA_LOG) << "Cannot write the recovery copy" << copyPath();
        QFile::remove(next);
        return false;
    }
    return putInPlace(*m_files, discards, next, record());
}

QByteArray RecoveryStore::record() const
{
    QJsonObject record;
    // A password has no business on disk.
    record.insert(QStringLiteral("url"), m_part->url().toString(QUrl::RemovePassword));
    record.insert(QStringLiteral("partId"), m_part->metaData().pluginId());
    record.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // The server's version the edits are based on: the first save after a
    // crash replaces that version only, not one written meanwhile.
    if (m_part->url().isLocalFile()) {
        // The local file's version, as one stat tells it.
        const FileStamp version = m_d->watcher ? m_d->watcher->version() : FileStamp();
        if (version.exists) {
            record.insert(QStringLiteral("size"), version.size);
            record.insert(QStringLiteral("modifiedNs"), version.modifiedNs());
            record.insert(QStringLiteral("inode"), qint64(version.inode));
        }
    } else {
        if (!m_d->remoteEtag.isEmpty())
            record.insert(QStringLiteral("etag"), QString::fromLatin1(m_d->remoteEtag));
        else if (m_d->remoteLastModified.isValid())
            record.insert(QStringLiteral("lastModified"), m_d->remoteLastModified.toUTC().toString(Qt::ISODateWithMs));
        // A crash leaves the server's lock behind; a recovery gives it back.
        if (m_d->lock && !m_d->lock->token().isEmpty())
            record.insert(QStringLiteral("lockToken"), QString::fromLatin1(m_d->lock->token()));
    }
    const qint64 pid = QCoreApplication::applicationPid();
    record.insert(QStringLiteral("pid"), pid);
    record.insert(QStringLiteral("processStart"), processStartTicks(pid));
    return QJsonDocument(record).toJson();
}

} // namespace Lintra
