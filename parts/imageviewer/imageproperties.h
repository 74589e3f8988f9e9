#ifndef IMAGEPROPERTIES_H
#define IMAGEPROPERTIES_H

#include <QtCore/QByteArray>
#include <QtCore/QSize>
#include <QtCore/QString>

// What the properties dialog tells about an image file.
struct ImageProperties
{
    // As shown: turned as the file asks.
    QSize pixelSize;
    // The type's description and the format Qt reads it as.
    QString typeName;
    QByteArray format;
    qint64 fileSize = -1;
    // From the EXIF data, where the file has them; the date as the camera
    // wrote it ("YYYY:MM:DD HH:MM:SS") when it is not a date.
    QString dateTaken;
    QString camera;

    static ImageProperties read(const QString &path);
};

#endif
