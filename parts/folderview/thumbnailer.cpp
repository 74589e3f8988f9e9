/*
 * Serves thumbnails to the GUI without making it wait for decoding. thumbnail() answers from
 * memory or queues a request; a worker takes it, asks the disk cache, makes the image if need be
 * and posts it to received(), which files the result and emits thumbnailReady(). The threads share
 * the queue under its mutex; m_ready, m_none and m_asked have no lock and belong to the object's
 * own thread.
 */
#include "thumbnailer.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtCore/QWaitCondition>
#include <QtGui/QImageReader>

#include <tuple>

namespace {

// Requests beyond these are the oldest and long scrolled away.
constexpr qsizetype pendingLimit = 1024;
// About 64 MiB of 128-pixel thumbnails.
constexpr int keptPixels = 4096 * 128 * 128 / 1024;

} // namespace

struct Thumbnailer::Queue
{
    QMutex mutex;
    QWaitCondition wake;
    // Keys and paths, the newest last.
    QList<std::pair<QString, QString>> pending;
    bool stop = false;
};

Thumbnailer::Thumbnailer(const ThumbnailCache &cache, ThumbnailCache::Size size, QObject *parent)
    : QObject(parent)
    , m_size(size)
    , m_queue(std::make_shared<Queue>())
    , m_ready(keptPixels)
{
    setObjectName(QStringLiteral("thumbnailer"));
    std::shared_ptr<Queue> queue = m_queue;
    auto work = [this, queue, cache, size] {
        for (;;) {
            QString key;
            QString path;
            {
                QMutexLocker lock(&queue->mutex);
                // A loop, since a wakeup may be spurious or another worker may have taken the
                // request.
                while (queue->pending.isEmpty() && !queue->stop)
                    queue->wake.wait(&queue->mutex);
                if (queue->stop)
                    return;
                std::tie(key, path) = queue->pending.takeLast();
            }
            QImage image;
            const QFileInfo info(path);
            // Anything else leaves the image null, which is still posted so that the key leaves
            // m_asked.
            if (info.isFile() && !cache.isInside(path)) {
                const qint64 mtime = info.lastModified().toSecsSinceEpoch();
                image = cache.find(path, mtime, size);
                if (image.isNull() && !cache.hasFailed(path, mtime))
                    image = cache.create(path, mtime, size);
            }
            // Dropped with the posted event if the thumbnailer is gone.
            QMetaObject::invokeMethod(
                this, [this, key, path, image] { received(key, path, image); }, Qt::QueuedConnection);
        }
    };
    // A screen of thumbnails read side by side; the machine's other cores
    // stay free for the rest.
    const int threads = qBound(1, QThread::idealThreadCount() / 2, 4);
    for (int i = 0; i < threads; ++i) {
        QThread *thread = QThread::create(work);
        thread->setObjectName(QStringLiteral("thumbnails"));
        thread->start(QThread::LowPriority);
        m_threads.append(thread);
    }
}

Thumbnailer::~Thumbnailer()
{
    {
        QMutexLocker lock(&m_queue->mutex);
        m_queue->stop = true;
        m_queue->pending.clear();
        m_queue->wake.wakeAll();
    }
    // The lock must be released by now, or a waking worker could not take it and wait() would not
    // return. The threads end before the members go, because their work uses this object.
    for (QThread *thread : std::as_const(m_threads)) {
        thread->wait();
        delete thread;
    }
}

bool Thumbnailer::canThumbnail(const QString &mimeType)
{
    static const QSet<QString> types = [] {
        QSet<QString> set;
        const QList<QByteArray> supported = QImageReader::supportedMimeTypes();
        for (const QByteArray &type : supported)
            set.insert(QString::fromLatin1(type));
        return set;
    }();
    return types.contains(mimeType);
}

QPixmap Thumbnailer::thumbnail(const QString &path, qint64 mtime)
{
    const QString key = QString::number(mtime) + QLatin1Char(':') + path;
    // A pixmap that m_ready has dropped is in neither m_none nor m_asked, so it is requested
    // again.
    if (const QPixmap *ready = m_ready.object(key))
        return *ready;
    if (m_none.contains(key) || m_asked.contains(key))
        return QPixmap();
    m_asked.insert(key);
    QMutexLocker lock(&m_queue->mutex);
    m_queue->pending.append({key, path});
    if (m_queue->pending.size() > pendingLimit) {
        // Room is made at the old end: with 1025 waiting, the first goes. Its key must leave
        // m_asked too, or later calls would take the file for requested and not queue it again.
        const qsizetype excess = m_queue->pending.size() - pendingLimit;
        for (qsizetype i = 0; i < excess; ++i)
            m_asked.remove(m_queue->pending.at(i).first);
        m_queue->pending.remove(0, excess);
    }
    m_queue->wake.wakeOne();
    return QPixmap();
}

void Thumbnailer::cancelPending()
{
    QMutexLocker lock(&m_queue->mutex);
    // A request that a worker already holds is not here; its result still arrives.
    for (const auto &request : std::as_const(m_queue->pending))
        m_asked.remove(request.first);
    m_queue->pending.clear();
}

void Thumbnailer::received(const QString &key, const QString &path, const QImage &image)
{
    m_asked.remove(key);
    if (image.isNull()) {
        m_none.insert(key);
    } else {
        auto *pixmap = new QPixmap(QPixmap::fromImage(image));
        if (m_size == ThumbnailCache::Large)
            pixmap->setDevicePixelRatio(2);
        // The cost counts units of 1024 pixels, at least 1: a 128×128 pixmap costs 16, so 4096 of
        // them fill the limit of 65536. The cache owns the pixmap from here on and may delete it
        // at once.
        m_ready.insert(key, pixmap, qMax(1, pixmap->width() * pixmap->height() / 1024));
    }
    Q_EMIT thumbnailReady(path);
}
