#ifndef LINTRA_UPLOADQUEUE_P_H
#define LINTRA_UPLOADQUEUE_P_H

#include <LintraHost/requestconditions.h>

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>

namespace Fetch {
class FileCopyJob;
class Job;
class StatJob;
}

namespace Lintra {

// Sends the saved copies of one part's documents one after the other. A body
// that a server has received may still be committed after the client gave
// up on it, so a newer upload is only put on the wire once the one before
// has ended. Each upload sends a private copy of the saved file, made when
// it is queued, so later saves cannot change what it sends.
//
// The queue outlives its part (orphan()): what was saved still goes out, and
// the queue deletes itself once nothing is left.
// How an upload ended. A server that sends no validators with its answer to
// the upload is asked for them at once, before the next upload goes out.
struct UploadOutcome {
    QUrl url;
    // -1: the job went away without a result.
    int error = 0;
    QString errorText;
    QByteArray etag;
    QDateTime lastModified;
};

class UploadQueue : public QObject
{
    Q_OBJECT
public:
    UploadQueue();
    ~UploadQueue() override;

    // Queues a copy of file for url and starts it when nothing else runs;
    // window is given to the job. With matchKnown the upload is made on
    // condition that the server still has the version conditionSource()
    // names when the upload starts (it knows the outcome of every upload
    // before), else on conditions. Returns the upload's ticket, or 0 when
    // no copy of file can be made.
    quint64 enqueue(const QString &file, const QUrl &url, QWidget *window, bool matchKnown,
                    const Fetch::RequestConditions &conditions = {});
    // Gives the conditions of the version of url the part knows.
    void setConditionSource(std::function<Fetch::RequestConditions(const QUrl &)> source);
    // Tells whether the next upload to a URL waits (its lock is being
    // taken, and the upload needs the lock's token); resume() when that changed.
    void setHoldSource(std::function<bool(const QUrl &)> source);
    // Starts the next upload if nothing holds it any more.
    void resume();
    // Forgets a queued upload that has not started yet, with its snapshot.
    void drop(quint64 ticket);
    // The job of the upload, while it is on the wire.
    Fetch::FileCopyJob *job(quint64 ticket) const;

    // The part is going away.
    void orphan();

Q_SIGNALS:
    void uploadStarted(quint64 ticket, Fetch::FileCopyJob *job);
    // job is null when the job went away without a result.
    void uploadFinished(quint64 ticket, const Lintra::UploadOutcome &outcome);

private:
    struct Waiting {
        quint64 ticket;
        QString snapshot;
        QUrl url;
        QPointer<QWidget> window;
        bool matchKnown;
        Fetch::RequestConditions conditions;
    };

    void startNext();
    void finish(quint64 ticket, const UploadOutcome &outcome);
    void deleteWhenIdle();

    QList<Waiting> m_waiting;
    QPointer<Fetch::FileCopyJob> m_running;
    quint64 m_runningTicket = 0;
    quint64 m_lastTicket = 0;
    bool m_orphaned = false;
    std::function<Fetch::RequestConditions(const QUrl &)> m_conditionSource;
    std::function<bool(const QUrl &)> m_holdSource;
    QPointer<Fetch::StatJob> m_check;
};

} // namespace Lintra

#endif
