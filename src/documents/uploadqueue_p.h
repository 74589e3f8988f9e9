#ifndef LINTRA_UPLOADQUEUE_P_H
#define LINTRA_UPLOADQUEUE_P_H

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

namespace Fetch {
class FileCopyJob;
class Job;
}

namespace Lintra {

// Sends the saved copies of one part's documents one after the other. A body
// that a server has received may still be committed after the client gave
// up on it, so a newer upload is only put on the wire once the one before
// has ended. Each upload sends a hard link to the saved file, made when it
// is queued, so later saves cannot change what it sends.
//
// The queue outlives its part (orphan()): what was saved still goes out, and
// the queue deletes itself once nothing is left.
class UploadQueue : public QObject
{
    Q_OBJECT
public:
    UploadQueue();
    ~UploadQueue() override;

    // Queues a copy of file for url and starts it when nothing else runs;
    // window is given to the job. Returns the upload's ticket, or 0 when no
    // link to file can be made.
    quint64 enqueue(const QString &file, const QUrl &url, QWidget *window);
    // Forgets a queued upload that has not started yet, with its link.
    void drop(quint64 ticket);
    // The job of the upload, while it is on the wire.
    Fetch::FileCopyJob *job(quint64 ticket) const;

    // The part is going away.
    void orphan();

Q_SIGNALS:
    void uploadStarted(quint64 ticket, Fetch::FileCopyJob *job);
    // job is null when the job went away without a result.
    void uploadFinished(quint64 ticket, Fetch::Job *job);

private:
    struct Waiting {
        quint64 ticket;
        QString link;
        QUrl url;
        QPointer<QWidget> window;
    };

    void startNext();
    void deleteWhenIdle();

    QList<Waiting> m_waiting;
    QPointer<Fetch::FileCopyJob> m_running;
    quint64 m_runningTicket = 0;
    quint64 m_lastTicket = 0;
    bool m_orphaned = false;
};

} // namespace Lintra

#endif
