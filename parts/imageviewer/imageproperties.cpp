#include "imageproperties.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>
#include <QtGui/QImageReader>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>

#ifdef LINTRA_HAVE_LIBEXIF
#include <libexif/exif-data.h>
#endif

ImageProperties::Exif ImageProperties::readExif(const QString &path)
{
    Exif exif;
#ifdef LINTRA_HAVE_LIBEXIF
    ExifData *data = exif_data_new_from_file(QFile::encodeName(path).constData());
    if (!data)
        return exif;
    auto value = [data](ExifIfd ifd, ExifTag tag) {
        ExifEntry *entry = exif_content_get_entry(data->ifd[ifd], tag);
        if (!entry)
            return QString();
        char buffer[256] = {};
        exif_entry_get_value(entry, buffer, sizeof buffer - 1);
        return QString::fromUtf8(buffer).trimmed();
    };
    QString taken = value(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL);
    if (taken.isEmpty())
        taken = value(EXIF_IFD_0, EXIF_TAG_DATE_TIME);
    // "2024:05:01 14:30:00", shown in the user's format.
    const QDateTime when = QDateTime::fromString(taken, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    exif.taken = when.isValid() ? QLocale().toString(when, QLocale::LongFormat) : taken;
    const QString make = value(EXIF_IFD_0, EXIF_TAG_MAKE);
    QString model = value(EXIF_IFD_0, EXIF_TAG_MODEL);
    // Models often repeat the maker's name.
    exif.camera = make.isEmpty() || model.startsWith(make, Qt::CaseInsensitive)
        ? model
        : (model.isEmpty() ? make : make + QLatin1Char(' ') + model);
    exif_data_unref(data);
#else
    Q_UNUSED(path)
#endif
    return exif;
}

ImageProperties::ImageProperties(const QString &path, const QString &name, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("imagePropertiesDialog"));
    setWindowTitle(LocalizedString("lintra6", "Properties of %1").subs(name).toString());
    auto *form = new QFormLayout(this);
    auto row = [&](const char *object, const QString &label, const QString &value) {
        if (value.isEmpty())
            return;
        auto *shown = new QLabel(value, this);
        shown->setObjectName(QLatin1String(object));
        shown->setTextFormat(Qt::PlainText);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        form->addRow(label, shown);
    };
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    row("name", LocalizedString::translate("lintra6", "Name:"), name);
    if (size.isValid())
        row("pixels", LocalizedString::translate("lintra6", "Size:"),
            LocalizedString("lintra6", "%1 × %2 pixels").subs(size.width()).subs(size.height()).toString());
    row("type", LocalizedString::translate("lintra6", "Type:"), QMimeDatabase().mimeTypeForFile(path).comment());
    const qint64 bytes = QFileInfo(path).size();
    row("fileSize", LocalizedString::translate("lintra6", "File size:"),
        LocalizedString("lintra6", "%1 (%2 bytes)")
            .subs(QLocale().formattedDataSize(bytes))
            .subs(QLocale().toString(bytes))
            .toString());
    const Exif exif = readExif(path);
    row("taken", LocalizedString::translate("lintra6", "Taken:"), exif.taken);
    row("camera", LocalizedString::translate("lintra6", "Camera:"), exif.camera);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}
