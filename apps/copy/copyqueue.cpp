/*
 * Keeps jobs in flight: start() fills the free slots, and each result handler then takes the next
 * pair, so copies start in list order. finished() is emitted when m_running is empty and nothing
 * more is to start, because the list is used up or cancel() was called.
 */
#include "copyqueue.h"

#include <LintraHost/filecopyjob.h>

#include <QtCore/QTimer>

#include <cstdio>

CopyQueue::CopyQueue(const QList<QPair<QUrl, QUrl>> &copies, int parallel, Fetch::JobFlags flags)
    : m_copies(copies)
    , m_parallel(qMax(1, parallel))
    , m_flags(flags)
{
}

void CopyQueue::start()
{
    if (m_copies.isEmpty()) {
        QTimer::singleShot(0, this, &CopyQueue::finished);
        return;
    }
    while (m_running.size() < m_parallel && m_next < m_copies.size())
        startNext();
}

void CopyQueue::cancel()
{
    m_cancelled = true;
    // Iterates over a copy, because kill() may run the result handler at once, which removes the
    // job from m_running.
    const QSet<Fetch::Job *> running = m_running;
    for (Fetch::Job *job : running)
        job->kill(Fetch::Job::EmitResult);
}

void CopyQueue::startNext()
{
    const auto &[source, destination] = m_copies.at(m_next++);
    Fetch::FileCopyJob *job = Fetch::file_copy(source, destination, -1, m_flags);
    m_running.insert(job);
    connect(job, &Fetch::Job::result, this, [this](Fetch::Job *done) {
        m_running.remove(done);
        // A cancelled job counts as a failure too, but prints nothing.
        if (done->error()) {
            ++m_failures;
            if (done->error() != Fetch::ErrorCancelled) {
                const QByteArray text = done->errorText().toLocal8Bit();
                std::fprintf(stderr, "lintra-copy: %s\n", text.constData());
            }
        }
        if (!m_cancelled && m_next < m_copies.size())
            startNext();
        else if (m_running.isEmpty())
            Q_EMIT finished();
    });
}
