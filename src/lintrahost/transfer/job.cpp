/*
 * Runs the life cycle that transfer jobs share, as a state that moves from Created through Running
 * and ResultPending to Done. A zero timer set in the constructor starts the work, emitResult()
 * queues the delivery of the outcome, and kill() may step in at any point before Done. Each of
 * them checks the state first, which keeps a job from starting after a kill or delivering two
 * results. Subclasses report progress through the setters, which derive percentage and speed from
 * the byte counts.
 */
#include "job.h"
#include "job_p.h"

#include "jobhooks_p.h"
#include "localizedstring.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaType>
#include <QtCore/QTimer>

namespace Fetch {

namespace {
// Queued connections and QVariants find the pointer type by its name.
const int jobPointerType = qRegisterMetaType<Fetch::Job *>("Fetch::Job*");
// Null until a hook is set; jobs then start without being reported.
Detail::JobStartedHook jobStartedHook = nullptr;
}

void Detail::setJobStartedHook(JobStartedHook hook)
{
    jobStartedHook = hook;
}

JobPrivate::~JobPrivate() = default;

QString JobPrivate::cancelledText() const
{
    return LocalizedString::translate("lintra6", "The transfer was cancelled.");
}

Job::Job(JobFlags flags)
    : Job(*new JobPrivate, flags)
{
}

Job::Job(JobPrivate &dd, JobFlags flags)
    : d_ptr(&dd)
{
    Q_D(Job);
    Q_UNUSED(jobPointerType);
    d->q_ptr = this;
    d->flags = flags;
    // Deferred, so that the creator can connect, set a window or kill the
    // job before anything happens.
    QTimer::singleShot(0, this, [this] {
        Q_D(Job);
        if (d->state != JobPrivate::Created)
            return;
        // Set before start(), which may call emitResult() at once; set afterwards, it would
        // overwrite ResultPending.
        d->state = JobPrivate::Running;
        d->speedClock.start();
        if (!(d->flags & HideProgressInfo) && QCoreApplication::instance() && jobStartedHook)
            jobStartedHook(this);
        start();
    });
}

Job::~Job() = default;

int Job::error() const
{
    return d_func()->error;
}

QString Job::errorText() const
{
    return d_func()->errorText;
}

bool Job::kill(KillVerbosity verbosity)
{
    Q_D(Job);
    switch (d->state) {
    case JobPrivate::Done:
        return false;
    case JobPrivate::ResultPending:
        // The work is over; only a quiet kill changes anything: it keeps
        // the pending result from being delivered.
        if (verbosity != Quietly)
            return false;
        // The call queued by emitResult() may still run before the deferred deletion, so this flag
        // tells it to do nothing.
        d->resultSuppressed = true;
        d->state = JobPrivate::Done;
        Q_EMIT finished(this);
        deleteLater();
        return true;
    case JobPrivate::Running:
        // A refusal leaves state and error as they were, and the job runs on.
        if (!doKill())
            return false;
        break;
    case JobPrivate::Created:
        break;
    }
    if (verbosity == Quietly) {
        d->state = JobPrivate::Done;
        Q_EMIT finished(this);
        deleteLater();
        return true;
    }
    d->error = ErrorCancelled;
    d->errorText = d->cancelledText();
    if (d->state == JobPrivate::Created)
        d->state = JobPrivate::Running; // the start timer now does nothing
    emitResult();
    return true;
}

void Job::setFinishedNotificationHidden(bool hidden)
{
    d_func()->finishedNotificationHidden = hidden;
}

bool Job::isFinishedNotificationHidden() const
{
    return d_func()->finishedNotificationHidden;
}

JobFlags Job::flags() const
{
    return d_func()->flags;
}

bool Job::isFinished() const
{
    const Q_D(Job);
    return d->state == JobPrivate::ResultPending || d->state == JobPrivate::Done;
}

qint64 Job::totalBytes() const
{
    return d_func()->totalBytes;
}

qint64 Job::processedBytes() const
{
    return d_func()->processedBytes;
}

unsigned long Job::percent() const
{
    return d_func()->percent;
}

qint64 Job::bytesPerSecond() const
{
    return d_func()->bytesPerSecond;
}

QString Job::description() const
{
    return d_func()->description;
}

bool Job::doKill()
{
    return true;
}

void Job::setError(int error)
{
    d_func()->error = error;
}

void Job::setErrorText(const QString &text)
{
    d_func()->errorText = text;
}

void Job::emitResult()
{
    Q_D(Job);
    // The first outcome wins: once a result is pending or the job is done, a later call cannot
    // queue a second delivery.
    if (d->state == JobPrivate::ResultPending || d->state == JobPrivate::Done)
        return;
    d->state = JobPrivate::ResultPending;
    // Always from the event loop, also when a subclass ends inside start().
    QMetaObject::invokeMethod(this, [this] {
        Q_D(Job);
        if (d->resultSuppressed)
            return;
        d->state = JobPrivate::Done;
        Q_EMIT finished(this);
        Q_EMIT result(this);
        // Deferred deletion keeps the job valid for the slots of both signals, which read its
        // error and text.
        deleteLater();
    }, Qt::QueuedConnection);
}

void Job::setTotalBytes(qint64 bytes)
{
    Q_D(Job);
    if (d->totalBytes == bytes)
        return;
    d->totalBytes = bytes;
    Q_EMIT totalSize(this, bytes);
}

void Job::setProcessedBytes(qint64 bytes)
{
    Q_D(Job);
    // Without a new base, a count that falls from 900 to 0 would yield a negative speed.
    if (bytes < d->processedBytes) {
        // A new stage (upload after download) or a restarted request.
        d->speedBase = bytes;
        d->speedClock.restart();
    }
    d->processedBytes = bytes;
    Q_EMIT processedSize(this, bytes);

    if (d->totalBytes > 0) {
        // Rounded down and held within 0 to 100: 512 of 2048 bytes give 25, and 2050 of 2048 still
        // give 100. While the total is unknown or zero, the last percentage stays.
        const unsigned long p = static_cast<unsigned long>(qBound(qint64(0), bytes * 100 / d->totalBytes, qint64(100)));
        if (p != d->percent) {
            d->percent = p;
            Q_EMIT percentChanged(this, p);
        }
    }
    const qint64 elapsed = d->speedClock.isValid() ? d->speedClock.elapsed() : 0;
    // Speed is averaged over windows of at least a second: 3000000 bytes in 1500 ms give 2000000
    // per second. Shorter spans keep adding up, and the previous figure stands until then. The
    // clock is invalid before the job starts, which counts as no time elapsed.
    if (elapsed >= 1000) {
        d->bytesPerSecond = (bytes - d->speedBase) * 1000 / elapsed;
        d->speedBase = bytes;
        d->speedClock.restart();
        Q_EMIT speed(this, d->bytesPerSecond);
    }
}

void Job::setDescription(const QString &description)
{
    Q_D(Job);
    if (d->description == description)
        return;
    d->description = description;
    Q_EMIT descriptionChanged(this, description);
}

} // namespace Fetch
