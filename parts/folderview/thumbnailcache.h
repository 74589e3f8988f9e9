#ifndef THUMBNAILCACHE_H
#define THUMBNAILCACHE_H

#include <QtCore/QString>
#include <QtGui/QImage>

// The user's shared thumbnail cache as desktop file managers keep it:
// ROOT/{normal,large}/MD5(uri).png, each naming the file it shows
// (Thumb::URI) and that file's modification time (Thumb::MTime), and
// ROOT/fail/APP/ for the files an application could not make one of.
// Safe to use from any thread: it holds no state beyond its folders.
class ThumbnailCache
{
public:
    enum Size { Normal = 128, Large = 256 };

    // The default root is $XDG_CACHE_HOME/thumbnails.
    explicit ThumbnailCache(const QString &root = QString());

    QString root() const { return m_root; }

    // The file's URI as the cache names it: percent-encoded UTF-8, only
    // unreserved characters and !$&'()*+,=:@/ left as they are (as GLib
    // writes it).
    static QString uriOf(const QString &path);
    // MD5 of the URI in hexadecimal, with ".png".
    static QString fileNameOf(const QString &uri);

    QString thumbnailPath(const QString &uri, Size size) const;
    QString failPath(const QString &uri) const;
    // Files of the cache itself get no thumbnails.
    bool isInside(const QString &path) const;

    // A stored thumbnail of path at size (or the larger one, scaled down)
    // that still matches the file; null when there is none.
    QImage find(const QString &path, qint64 mtime, Size size) const;
    // True when this program failed on the file as it is now.
    bool hasFailed(const QString &path, qint64 mtime) const;
    // Makes the thumbnail and stores it; when the file cannot be read as
    // an image, records the failure and returns null. Null, and nothing
    // recorded, for an image too large to decode whole (JPEGs never are).
    QImage create(const QString &path, qint64 mtime, Size size) const;

private:
    static QImage readValid(const QString &file, const QString &uri, qint64 mtime);
    // Written to a private temporary sibling, then renamed into place: a
    // reader sees the old file or the whole new one, never a part.
    static bool store(const QImage &image, const QString &file);

    QString m_root;
};

#endif
