#include "imageproperties.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>
#include <QtGui/QImageIOHandler>
#include <QtGui/QImageReader>

#include <libexif/exif-data.h>
#include <libexif/exif-loader.h>

#include <memory>

namespace {

struct ExifDataDeleter
{
    void operator()(ExifData *data) const { exif_data_unref(data); }
};
using ExifDataPtr = std::unique_ptr<ExifData, ExifDataDeleter>;

// The EXIF block of a file, read by libexif's loader, which stops at the
// block (it never reads a whole large image).
ExifDataPtr loadExif(const QString &path)
{
    ExifLoader *loader = exif_loader_new();
    if (!loader)
        return nullptr;
    exif_loader_write_file(loader, QFile::encodeName(path).constData());
    ExifDataPtr data(exif_loader_get_data(loader));
    exif_loader_unref(loader);
    return data;
}

QString textEntry(ExifData *data, ExifIfd ifd, ExifTag tag)
{
    ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data || entry->size == 0)
        return QString();
    // ASCII fields end at their first NUL; some cameras pad with blanks.
    const QByteArray raw(reinterpret_cast<const char *>(entry->data), int(qMin<unsigned>(entry->size, 256)));
    const qsizetype end = raw.indexOf('\0');
    return QString::fromLatin1(end < 0 ? raw : raw.left(end)).simplified();
}

QString cameraOf(ExifData *data)
{
    const QString make = textEntry(data, EXIF_IFD_0, EXIF_TAG_MAKE);
    const QString model = textEntry(data, EXIF_IFD_0, EXIF_TAG_MODEL);
    // Many cameras repeat the maker, or its first word, in the model.
    if (make.isEmpty() || model.startsWith(make.section(QLatin1Char(' '), 0, 0), Qt::CaseInsensitive))
        return model;
    if (model.isEmpty())
        return make;
    return make + QLatin1Char(' ') + model;
}

QString dateOf(ExifData *data)
{
    QString raw = textEntry(data, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    if (raw.isEmpty())
        raw = textEntry(data, EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    if (raw.isEmpty())
        return QString();
    const QDateTime when = QDateTime::fromString(raw, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    // Cameras write the local time of where the picture was taken: shown as
    // it stands, in the user's format.
    return when.isValid() ? QLocale().toString(when, QLocale::ShortFormat) : raw;
}

} // namespace

ImageProperties ImageProperties::read(const QString &path)
{
    ImageProperties properties;
    const QFileInfo info(path);
    properties.fileSize = info.exists() ? info.size() : -1;
    properties.typeName = QMimeDatabase().mimeTypeForFile(path).comment();

    QImageReader reader(path);
    reader.setAutoTransform(true);
    properties.format = reader.format();
    QSize size = reader.size();
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    properties.pixelSize = size;

    if (ExifDataPtr exif = loadExif(path)) {
        properties.dateTaken = dateOf(exif.get());
        properties.camera = cameraOf(exif.get());
    }
    return properties;
}
