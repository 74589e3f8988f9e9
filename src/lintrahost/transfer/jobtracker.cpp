/*
 * Lists running jobs and passes their signals on as the tracker's own. A job enters through
 * registerJob() and leaves at finished or destroyed, whichever comes first. Unless its finished
 * notification is hidden, a result signal after finished then yields one closing text.
 */
#include "jobtracker.h"

#include "job.h"
#include "jobwidgets.h"
#include "localizedstring.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace Fetch {

class JobTrackerPrivate
{
public:
    QList<Job *> jobs;
};

JobTracker::JobTracker(QObject *parent)
    : QObject(parent)
    , d(new JobTrackerPrivate)
{
}

JobTracker::~JobTracker() = default;

void JobTracker::registerJob(Job *job)
{
    if (!job || d->jobs.contains(job) || job->isFinished())
        return;
    d->jobs.append(job);
    auto changed = [this, job] { Q_EMIT jobChanged(job); };
    connect(job, &Job::totalSize, this, changed);
    connect(job, &Job::processedSize, this, changed);
    connect(job, &Job::descriptionChanged, this, changed);
    auto remove = [this, job] {
        // removeOne() succeeds only once, so jobRemoved comes once per registration, also when the
        // job is destroyed after finishing.
        if (d->jobs.removeOne(job)) {
            disconnect(job, nullptr, this, nullptr);
            Q_EMIT jobRemoved(job);
        }
    };
    connect(job, &Job::finished, this, [this, job, remove] {
        remove();
        if (job->isFinishedNotificationHidden())
            return;
        // result() follows right away when the job was not killed quietly.
        QPointer<QWidget> window = JobWidgets::window(job);
        // Connected after remove(), whose disconnect() would cut this connection too.
        connect(job, &Job::result, this, [this, window](Job *ended) {
            QString text = ended->errorText();
            if (!ended->error())
                text = ended->description().isEmpty()
                    ? LocalizedString::translate("lintra6", "Transfer finished.")
                    : LocalizedString("lintra6", "%1: finished.").subs(ended->description()).toString();
            Q_EMIT finishedNotification(window, text);
        }, Qt::SingleShotConnection);
    });
    connect(job, &QObject::destroyed, this, remove);
    // Comes last, so that receivers already find the job in jobs().
    Q_EMIT jobAdded(job);
}

QList<Job *> JobTracker::jobs() const
{
    return d->jobs;
}

} // namespace Fetch
