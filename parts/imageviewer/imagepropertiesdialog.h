#ifndef IMAGEPROPERTIESDIALOG_H
#define IMAGEPROPERTIESDIALOG_H

#include <QtWidgets/QDialog>

struct ImageProperties;

// Name, pixel size, type and file size of an image, and the date and
// camera where its EXIF data has them.
class ImagePropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    ImagePropertiesDialog(const QString &name, const ImageProperties &properties, QWidget *parent = nullptr);
};

#endif
