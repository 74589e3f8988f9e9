/*
 * Turns an image file into a small PNG kept on disk and finds it again. A path becomes a URI, and
 * the MD5 of that URI names the PNG. find() and hasFailed() both read through readValid(), which
 * accepts a PNG only if the URI and modification time written in it match. create() writes those
 * same texts and hands the image to store(), under the fail folder if decoding failed. It does no
 * lookup itself, so a caller asks find() and hasFailed() first, with the same mtime.
 */
#include "thumbnailcache.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// The failures of this program, versioned: a better reader starts afresh.
const QString failFolder = QStringLiteral("lintra-folderview-1");

// Pixels of an image decoded whole for its thumbnail, at most.
constexpr qint64 wholeDecodeLimit = 50'000'000;

const char *sizeFolder(ThumbnailCache::Size size)
{
    return size == ThumbnailCache::Large ? "large" : "normal";
}

bool makeFolder(const QString &path)
{
    // A folder that exists keeps its mode; only one made here is set to 0700, since mkpath()
    // leaves the mode to the umask.
    if (QFileInfo(path).isDir())
        return true;
    // Private to the user, as the thumbnails in it.
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

} // namespace

ThumbnailCache::ThumbnailCache(const QString &root)
    : m_root(root.isEmpty()
                 ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails")
                 : root)
{
}

QString ThumbnailCache::uriOf(const QString &path)
{
    const QByteArray utf8 = QFileInfo(path).absoluteFilePath().toUtf8();
    QByteArray uri("file://");
    uri.reserve(uri.size() + utf8.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || std::strchr("-._~!$&'()*+,=:@/", c) != nullptr;
        // strchr() also finds the NUL that ends its list, so a zero byte would count as plain
        // without the second test. A space (0x20) becomes %20, and "é" (0xC3 0xA9) becomes %C3%A9.
        if (plain && u != 0) {
            uri += c;
        } else {
            uri += '%';
            uri += hex[u >> 4];
            uri += hex[u & 0xf];
        }
    }
    return QString::fromLatin1(uri);
}

QString ThumbnailCache::fileNameOf(const QString &uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
}

QString ThumbnailCache::thumbnailPath(const QString &uri, Size size) const
{
    return m_root + QLatin1Char('/') + QLatin1String(sizeFolder(size)) + QLatin1Char('/') + fileNameOf(uri);
}

QString ThumbnailCache::failPath(const QString &uri) const
{
    // No size in the path: one failure mark serves both sizes.
    return m_root + QStringLiteral("/fail/") + failFolder + QLatin1Char('/') + fileNameOf(uri);
}

bool ThumbnailCache::isInside(const QString &path) const
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The slash keeps a sibling such as "thumbnails-old" from passing as something inside
    // "thumbnails".
    return absolute.startsWith(QFileInfo(m_root).absoluteFilePath() + QLatin1Char('/'));
}

QImage ThumbnailCache::readValid(const QString &file, const QString &uri, qint64 mtime)
{
    QImageReader reader(file, "png");
    // A thumbnail is small; anything else in its place is not one.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > Large || size.height() > Large)
        return QImage();
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    if (image.text(QStringLiteral("Thumb::URI")) != uri)
        return QImage();
    bool ok = false;
    const qint64 stored = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok);
    // Any difference counts, also an older time, as when a backup copy is put back.
    if (!ok || stored != mtime)
        return QImage();
    return image;
}

QImage ThumbnailCache::find(const QString &path, qint64 mtime, Size size) const
{
    const QString uri = uriOf(path);
    QImage image = readValid(thumbnailPath(uri, size), uri, mtime);
    // Only Normal falls back: a 256×192 thumbnail shrinks to 128×96, whereas a small one enlarged
    // would be blurred. The shrunk copy is not stored.
    if (image.isNull() && size == Normal) {
        image = readValid(thumbnailPath(uri, Large), uri, mtime);
        if (!image.isNull() && (image.width() > size || image.height() > size))
            image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

bool ThumbnailCache::hasFailed(const QString &path, qint64 mtime) const
{
    const QString uri = uriOf(path);
    const QString file = failPath(uri);
    // The mark is a tiny PNG with the same two texts, so readValid() judges it like a thumbnail,
    // and a changed file gets another try.
    return QFileInfo::exists(file) && !readValid(file, uri, mtime).isNull();
}

bool ThumbnailCache::store(const QImage &image, const QString &file)
{
    if (!makeFolder(QFileInfo(file).absolutePath()))
        return false;
    // QTemporaryFile makes its file 0600, as thumbnails must be.
    QTemporaryFile temporary(QFileInfo(file).absolutePath() + QStringLiteral("/.lintra-XXXXXX.png"));
    if (!temporary.open())
        return false;
    QImageWriter writer(&temporary, "png");
    // flush() empties Qt's buffer before the rename; otherwise the final name could point to a
    // file missing its end. On failure the temporary file removes itself.
    if (!writer.write(image) || !temporary.flush() || temporary.error() != QFileDevice::NoError)
        return false;
    // A lost or cut thumbnail is made again; no fsync for a cache.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(file).constData()) != 0)
        return false;
    temporary.setAutoRemove(false);
    return true;
}

QImage ThumbnailCache::create(const QString &path, qint64 mtime, Size size) const
{
    const QString uri = uriOf(path);
    const QFileInfo info(path);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Readers other than JPEG's decode the whole image before scaling it:
    // beyond this size a thumbnail would take a worker seconds and hundreds
    // of megabytes. Not a failure of the file, so none is recorded.
    const QByteArray format = reader.format();
    // The product is taken in 64 bits, as 50,000 × 50,000 would overflow an int. An 8000×6000 PNG
    // (48 million pixels) goes on, a 10000×6000 one stops here.
    if (full.isValid() && qint64(full.width()) * full.height() > wholeDecodeLimit && format != "jpeg")
        return QImage();
    // Lets the reader deliver the small size directly: 6000×4000 becomes 128×85 for Normal. A
    // 4000×10 strip would come out as 128×0, so each side is kept at 1 or more.
    if (full.isValid() && (full.width() > size || full.height() > size))
        reader.setScaledSize(full.scaled(size, size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    auto describe = [&](QImage &thumbnail) {
        thumbnail.setText(QStringLiteral("Thumb::URI"), uri);
        thumbnail.setText(QStringLiteral("Thumb::MTime"), QString::number(mtime));
        thumbnail.setText(QStringLiteral("Thumb::Size"), QString::number(info.size()));
        thumbnail.setText(QStringLiteral("Software"), QStringLiteral("Lintra"));
    };
    if (image.isNull()) {
        QImage failure(1, 1, QImage::Format_ARGB32);
        failure.fill(Qt::transparent);
        describe(failure);
        store(failure, failPath(uri));
        return QImage();
    }
    // Needed when the reader could not tell the size beforehand, so that nothing was scaled above.
    // Smaller images are not enlarged.
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    describe(image);
    image.setText(QStringLiteral("Thumb::Mimetype"), QMimeDatabase().mimeTypeForFile(info).name());
    if (full.isValid()) {
        // The size from the file's header, before any turning by setAutoTransform().
        image.setText(QStringLiteral("Thumb::Image::Width"), QString::number(full.width()));
        image.setText(QStringLiteral("Thumb::Image::Height"), QString::number(full.height()));
    }
    // Shown even when the cache cannot be written.
    store(image, thumbnailPath(uri, size));
    return image;
}
