#ifndef LINTRAHOST_JOBTRACKER_H
#define LINTRAHOST_JOBTRACKER_H

#include <LintraHost/lintrahost_export.h>

#include <QtCore/QList>
#include <QtCore/QObject>

#include <memory>

class QWidget;

namespace Fetch {

class Job;
class JobTrackerPrivate;

// Follows running jobs for a progress display. JobWidgets::tracker() is the
// one that jobs report to by themselves; JobStatusWidget shows it.
class LINTRAHOST_EXPORT JobTracker : public QObject
{
    Q_OBJECT
public:
    // A tracker; parent owns it.
    explicit JobTracker(QObject *parent = nullptr);
    ~JobTracker() override;

    // Follows job until it ends.
    void registerJob(Fetch::Job *job);
    // The running jobs it tracks.
    QList<Fetch::Job *> jobs() const;

Q_SIGNALS:
    // A job is being tracked.
    void jobAdded(Fetch::Job *job);
    // Progress or description of job changed.
    void jobChanged(Fetch::Job *job);
    // job has ended (or was killed); do not use the pointer afterwards.
    void jobRemoved(Fetch::Job *job);
    // A job ended whose finished notification was not hidden: text says how
    // it ended (done, or its error text); window is the job's window.
    void finishedNotification(QWidget *window, const QString &text);

private:
    Q_DISABLE_COPY(JobTracker)
    std::unique_ptr<JobTrackerPrivate> const d;
};

} // namespace Fetch

#endif
