#ifndef LINTRAHOST_STREAMPUMP_P_H
#define LINTRAHOST_STREAMPUMP_P_H

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QTimer>

class QIODevice;

namespace Fetch::Detail {

// Copies one device into another in bounded chunks from the event loop, so
// that a large local copy neither blocks the GUI nor can outrun a kill.
class StreamPump : public QObject
{
    Q_OBJECT
public:
    enum Status { Done, ReadFailed, WriteFailed };

    StreamPump(QIODevice *from, QIODevice *to, QObject *parent = nullptr);
    void start();
    void stop();
    qint64 copied() const { return m_copied; }

Q_SIGNALS:
    void progress(qint64 copied);
    void finished(Fetch::Detail::StreamPump::Status status);

private:
    void step();

    QIODevice *m_from;
    QIODevice *m_to;
    QTimer m_timer;
    QByteArray m_buffer;
    qint64 m_copied = 0;
};

} // namespace Fetch::Detail

#endif
