#ifndef LINTRAHOST_QUEUEDWRITER_P_H
#define LINTRAHOST_QUEUEDWRITER_P_H

#include <QtCore/QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class QIODevice;

namespace Fetch::Detail {

// Writes pieces into a file device in a thread of its own, so that reading
// the next data from the network and writing the last overlap. The pieces
// stay in the buffers they came in (shared, not copied); write() blocks
// while those buffers hold maxQueued bytes. While it runs, no one else
// touches the device; after finish() or cancel() the caller has it back,
// with the error state of any failed write.
class QueuedWriter
{
public:
    // More only keeps the buffers out of the cache longer.
    static constexpr qint64 maxQueued = 4 * 1024 * 1024;

    explicit QueuedWriter(QIODevice *device) : m_device(device) {}
    ~QueuedWriter() { cancel(); }

    void start();
    bool isRunning() const { return m_thread.joinable(); }
    // Queues size bytes at data, which holder keeps alive. False once a
    // write has failed (the thread has then stopped).
    bool write(const QByteArray &holder, const char *data, qint64 size);
    // Waits until all is written and stops; false when a write failed.
    bool finish();
    // Drops what waits and stops once the current write has returned.
    void cancel();

private:
    Q_DISABLE_COPY(QueuedWriter)
    struct Piece
    {
        QByteArray holder;
        const char *data = nullptr;
        qint64 size = 0;
        qint64 cost = 0; // counted against maxQueued
    };
    void run();
    void stop(bool drop);

    QIODevice *m_device;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake; // a piece came, or the end
    std::condition_variable m_room; // a piece was written
    std::deque<Piece> m_queue;
    qint64 m_queued = 0;
    bool m_ending = false;
    bool m_failed = false;
};

} // namespace Fetch::Detail

#endif
