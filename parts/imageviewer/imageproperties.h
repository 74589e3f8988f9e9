#ifndef IMAGEPROPERTIES_H
#define IMAGEPROPERTIES_H

#include <QtCore/QString>
#include <QtWidgets/QDialog>

// What an image file says of itself: its size in pixels, type and file size,
// and from its EXIF data (where it has any) when it was taken and with which
// camera.
class ImageProperties : public QDialog
{
public:
    ImageProperties(const QString &path, const QString &name, QWidget *parent = nullptr);

    struct Exif
    {
        QString taken;
        QString camera;
    };
    // Empty texts for a file without EXIF data (or without those entries).
    static Exif readExif(const QString &path);
};

#endif
