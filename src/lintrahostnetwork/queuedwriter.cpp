/*
 * Moves writes to a device off the caller's thread through a queue bounded by the memory its
 * pieces hold. write() adds pieces, run() takes them out in order in m_thread, and finish() and
 * cancel() both end it through stop(). m_mutex guards the queue, the byte count and both flags,
 * while the device write itself happens outside it.
 */
#include "queuedwriter_p.h"

#include "transferutil_p.h"

namespace Fetch::Detail {

void QueuedWriter::start()
{
    if (isRunning())
        return;
    m_queue.clear();
    m_queued = 0;
    m_ending = false;
    m_failed = false;
    m_thread = std::thread([this] { run(); });
}

bool QueuedWriter::write(const QByteArray &holder, const char *data, qint64 size)
{
    std::unique_lock lock(m_mutex);
    // Tested before the new piece is added, so the total can pass the limit: with 3 MiB held, a 2
    // MiB piece still goes in and the next call waits.
    m_room.wait(lock, [this] { return m_failed || m_queued < maxQueued; });
    if (m_failed)
        return false;
    // The memory held, not only the bytes to write: a short piece may keep
    // a large buffer alive.
    const qint64 cost = qMax(size, qint64(holder.size()));
    m_queue.push_back(Piece{holder, data, size, cost});
    m_queued += cost;
    const bool wasIdle = m_queue.size() == 1;
    lock.unlock();
    if (wasIdle)
        m_wake.notify_one();
    return true;
}

bool QueuedWriter::finish()
{
    if (!isRunning())
        return true;
    stop(false);
    // Read without the lock, since stop() has joined the thread.
    return !m_failed;
}

void QueuedWriter::cancel()
{
    if (isRunning())
        stop(true);
}

void QueuedWriter::stop(bool drop)
{
    std::deque<Piece> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        if (drop) {
            dropped.swap(m_queue);
            m_queued = 0;
        }
    }
    m_wake.notify_one();
    m_thread.join();
}

void QueuedWriter::run()
{
    for (;;) {
        Piece piece;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_ending; });
            // An empty queue here means m_ending is set; pieces still queued at finish() are
            // written first.
            if (m_queue.empty())
                return;
            piece = std::move(m_queue.front());
            m_queue.pop_front();
        }
        const bool ok = writeAll(m_device, piece.data, piece.size);
        piece.holder = QByteArray();
        {
            std::lock_guard lock(m_mutex);
            m_queued -= piece.cost;
            if (!ok) {
                m_failed = true;
                m_queue.clear();
                m_queued = 0;
            }
        }
        m_room.notify_one();
        if (!ok)
            return;
    }
}

} // namespace Fetch::Detail
