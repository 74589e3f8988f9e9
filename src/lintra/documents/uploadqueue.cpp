#include "uploadqueue_p.h"

#include "temporaryfiles_p.h"

#include <LintraHost/filecopyjob.h>
#include <LintraHost/jobwidgets.h>
#include <LintraHost/statjob.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>

#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lintra {

namespace {

// Copies the bytes of in to out, from where each stands; false on any
// error, a short read included.
bool copyBytes(int in, int out)
{
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (copied == 0)
            return true;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        // Not between these file systems or kernels: by hand.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

// A private copy of file, as it is now, under a fresh name in the temporary
// folder, or an empty string. The upload reads it at its own pace, so a part
// that rewrites its file in place meanwhile cannot change what is sent. A
// file system that shares blocks between files makes it a clone.
QString makeSnapshot(const QString &file)
{
    const int in = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return QString();
    QTemporaryFile copy;
    copy.setAutoRemove(false);
    if (!copy.open()) {
        ::close(in);
        return QString();
    }
    const QString name = copy.fileName();
    TemporaryFiles::track(name);
    const int out = copy.handle();
    bool ok = ::ioctl(out, FICLONE, in) == 0;
    if (!ok) {
        // A failed clone may have left nothing or everything; start afresh.
        ok = ::ftruncate(out, 0) == 0 && ::lseek(out, 0, SEEK_SET) == 0 && copyBytes(in, out);
    }
    // Whole, or not at all: a copy that stopped early is no snapshot.
    struct stat source;
    struct stat copied;
    ok = ok && ::fstat(in, &source) == 0 && ::fstat(out, &copied) == 0 && source.st_size == copied.st_size;
    ::close(in);
    copy.close();
    if (!ok || copy.error() != QFileDevice::NoError) {
        TemporaryFiles::remove(name);
        return QString();
    }
    return name;
}

} // namespace

UploadQueue::UploadQueue()
    : QObject(QCoreApplication::instance())
{
}

UploadQueue::~UploadQueue()
{
    for (const Waiting &waiting : std::as_const(m_waiting))
        TemporaryFiles::remove(waiting.snapshot);
}

quint64 UploadQueue::enqueue(const QString &file, const QUrl &url, QWidget *window, bool matchKnown,
                             const Fetch::RequestConditions &conditions)
{
    const QString snapshot = makeSnapshot(file);
    if (snapshot.isEmpty())
        return 0;
    const quint64 ticket = ++m_lastTicket;
    Fetch::RequestConditions fallback = conditions;
    if (matchKnown && m_conditionSource)
        fallback = m_conditionSource(url);
    m_waiting.append({ticket, snapshot, url, window, matchKnown, fallback});
    startNext();
    return ticket;
}

void UploadQueue::drop(quint64 ticket)
{
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (m_waiting.at(i).ticket == ticket) {
            TemporaryFiles::remove(m_waiting.takeAt(i).snapshot);
            return;
        }
    }
}

Fetch::FileCopyJob *UploadQueue::job(quint64 ticket) const
{
    return ticket && ticket == m_runningTicket ? m_running.data() : nullptr;
}

void UploadQueue::setConditionSource(std::function<Fetch::RequestConditions(const QUrl &)> source)
{
    m_conditionSource = std::move(source);
}

void UploadQueue::setHoldSource(std::function<bool(const QUrl &)> source)
{
    m_holdSource = std::move(source);
}

void UploadQueue::resume()
{
    startNext();
}

void UploadQueue::orphan()
{
    m_orphaned = true;
    // What is left goes out on the conditions known when it was queued.
    m_conditionSource = nullptr;
    m_holdSource = nullptr;
    deleteWhenIdle();
}

void UploadQueue::startNext()
{
    if (m_runningTicket || m_waiting.isEmpty())
        return;
    if (m_holdSource && m_holdSource(m_waiting.first().url))
        return;
    const Waiting next = m_waiting.takeFirst();
    const quint64 ticket = next.ticket;
    // The upload moves the snapshot, so the part's own file stays in place.
    Fetch::FileCopyJob *job = Fetch::file_move(QUrl::fromLocalFile(next.snapshot), next.url, -1, Fetch::Overwrite);
    Fetch::RequestConditions conditions = next.conditions;
    if (m_conditionSource) {
        const Fetch::RequestConditions known = m_conditionSource(next.url);
        if (next.matchKnown)
            conditions = known;
        // Also an upload that replaces whatever is there (the user chose to
        // overwrite) carries the document's lock: the server refuses the
        // lock holder's own save without it.
        conditions.lockToken = known.lockToken;
    }
    job->setConditions(conditions);
    m_running = job;
    m_runningTicket = ticket;
    JobWidgets::setWindow(job, next.window);
    // The snapshot goes with the job, also when it is killed; a finished move
    // has removed it already.
    const QString snapshot = next.snapshot;
    connect(job, &QObject::destroyed, [snapshot] { TemporaryFiles::remove(snapshot); });
    const QUrl url = next.url;
    connect(job, &QObject::destroyed, this, [this, ticket, url] {
        if (m_runningTicket != ticket || m_check)
            return;
        UploadOutcome outcome;
        outcome.url = url;
        outcome.error = -1;
        finish(ticket, outcome);
    });
    connect(job, &Fetch::Job::result, this, [this, ticket, snapshot, url](Fetch::Job *finished) {
        // A failed upload leaves its snapshot behind; it goes before anyone hears of the end.
        TemporaryFiles::remove(snapshot);
        m_running = nullptr;
        auto *copy = static_cast<Fetch::FileCopyJob *>(finished);
        UploadOutcome outcome;
        outcome.url = url;
        outcome.error = finished->error();
        outcome.errorText = finished->errorText();
        outcome.etag = copy->etag();
        outcome.lastModified = copy->lastModified();
        if (outcome.error || !outcome.etag.isEmpty()) {
            finish(ticket, outcome);
            return;
        }
        // Many servers answer an upload without its new tag; the next
        // upload's condition needs it.
        m_check = Fetch::stat(url, Fetch::HideProgressInfo);
        connect(m_check, &Fetch::Job::result, this, [this, ticket, outcome](Fetch::Job *checked) mutable {
            m_check = nullptr;
            if (!checked->error()) {
                auto *stat = static_cast<Fetch::StatJob *>(checked);
                outcome.etag = stat->etag();
                if (stat->lastModified().isValid())
                    outcome.lastModified = stat->lastModified();
            }
            finish(ticket, outcome);
        });
    });
    Q_EMIT uploadStarted(ticket, job);
}

void UploadQueue::finish(quint64 ticket, const UploadOutcome &outcome)
{
    m_runningTicket = 0;
    Q_EMIT uploadFinished(ticket, outcome);
    startNext();
    deleteWhenIdle();
}

void UploadQueue::deleteWhenIdle()
{
    if (m_orphaned && !m_runningTicket && m_waiting.isEmpty())
        deleteLater();
}

} // namespace Lintra
