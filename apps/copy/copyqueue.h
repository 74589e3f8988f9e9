#ifndef LINTRA_COPY_COPYQUEUE_H
#define LINTRA_COPY_COPYQUEUE_H

#include <LintraHost/job.h>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QUrl>

// Runs copy jobs, at most a number at once, in the order given, and
// reports each failure on stderr.
class CopyQueue : public QObject
{
    Q_OBJECT
public:
    CopyQueue(const QList<QPair<QUrl, QUrl>> &copies, int parallel, Fetch::JobFlags flags);

    // Starts the first copies; finished() follows when all have ended.
    void start();
    // Stops the running copies (their partial files go) and starts no more.
    void cancel();

    int failures() const { return m_failures; }

Q_SIGNALS:
    void finished();

private:
    void startNext();

    QList<QPair<QUrl, QUrl>> m_copies;
    QSet<Fetch::Job *> m_running;
    qsizetype m_next = 0;
    int m_parallel;
    int m_failures = 0;
    Fetch::JobFlags m_flags;
    bool m_cancelled = false;
};

#endif
