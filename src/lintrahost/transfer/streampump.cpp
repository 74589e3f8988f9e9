/*
 * Copies in short slices: start() arms a zero-interval timer, and each timeout runs step() until
 * the source ends or a device fails. The timer is stopped before finished() is emitted. The
 * devices are borrowed, so both must stay open and alive while the pump runs.
 */
#include "streampump_p.h"

#include "transferutil_p.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QIODevice>

namespace Fetch::Detail {

namespace {
constexpr qint64 chunkSize = 1024 * 1024;
// Work done per event-loop turn, so that other events keep flowing.
constexpr qint64 bytesPerStep = 16 * chunkSize;
// Whichever limit is met first ends the turn, 16 MiB or 20 ms. The clock is read only between
// chunks, so one slow read or write can exceed it.
constexpr qint64 msecsPerStep = 20;
}

StreamPump::StreamPump(QIODevice *from, QIODevice *to, QObject *parent)
    : QObject(parent)
    , m_from(from)
    , m_to(to)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &StreamPump::step);
}

void StreamPump::start()
{
    if (m_buffer.isEmpty())
        m_buffer.resize(chunkSize);
    m_timer.start();
}

void StreamPump::stop()
{
    m_timer.stop();
}

void StreamPump::step()
{
    QElapsedTimer clock;
    clock.start();
    qint64 done = 0;
    while (done < bytesPerStep && clock.elapsed() < msecsPerStep) {
        const qint64 n = m_from->read(m_buffer.data(), chunkSize);
        if (n < 0) {
            m_timer.stop();
            Q_EMIT finished(ReadFailed);
            return;
        }
        // Zero bytes counts as the end, so the source must not return 0 while more data is still
        // to come.
        if (n == 0) {
            m_timer.stop();
            Q_EMIT progress(m_copied);
            Q_EMIT finished(Done);
            return;
        }
        if (!writeAll(m_to, m_buffer.constData(), n)) {
            m_timer.stop();
            Q_EMIT finished(WriteFailed);
            return;
        }
        m_copied += n;
        done += n;
    }
    Q_EMIT progress(m_copied);
}

} // namespace Fetch::Detail

#include "moc_streampump_p.cpp"
