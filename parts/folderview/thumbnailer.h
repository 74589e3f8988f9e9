#ifndef THUMBNAILER_H
#define THUMBNAILER_H

#include "thumbnailcache.h"

#include <QtCore/QCache>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtGui/QPixmap>

#include <memory>

class QThread;

// Thumbnails for the GUI thread: looked up in the user's thumbnail cache,
// or made and stored there, in worker threads, newest request first. The
// caller paints what is ready and is told when more is.
class Thumbnailer : public QObject
{
    Q_OBJECT

public:
    // Large thumbnails are for screens of two device pixels to the pixel:
    // their pixmaps are of that ratio.
    explicit Thumbnailer(const ThumbnailCache &cache = ThumbnailCache(),
                         ThumbnailCache::Size size = ThumbnailCache::Normal, QObject *parent = nullptr);
    // Waits for the file being worked on, drops the rest.
    ~Thumbnailer() override;

    // The thumbnail of the file as it is at mtime (seconds); null until it
    // is ready (asked for then) or when the file has none.
    QPixmap thumbnail(const QString &path, qint64 mtime);
    // Drops the requests not yet worked on, as when another folder is shown.
    void cancelPending();

    // Whether Qt can read the type at all.
    static bool canThumbnail(const QString &mimeType);

Q_SIGNALS:
    void thumbnailReady(const QString &path);

private:
    struct Queue;
    void received(const QString &key, const QString &path, const QImage &image);

    const ThumbnailCache::Size m_size;
    std::shared_ptr<Queue> m_queue;
    QList<QThread *> m_threads;
    // By path and time: a file changed on disk is asked for anew.
    // Kept for the files shown lately, by pixel count.
    QCache<QString, QPixmap> m_ready;
    QSet<QString> m_none;
    QSet<QString> m_asked;
};

#endif
