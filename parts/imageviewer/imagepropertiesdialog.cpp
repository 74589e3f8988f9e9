/*
 * Shows the facts already gathered about an image as a form of labels with a Close button. The
 * constructor does all the work: it copies the values into labels, so the properties need not
 * outlive the call, and it reads no file itself. Rows for pixel size, file size, date and camera
 * are left out when their value is unknown.
 */
#include "imagepropertiesdialog.h"
#include "imageproperties.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QLocale>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

ImagePropertiesDialog::ImagePropertiesDialog(const QString &name, const ImageProperties &properties, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("imagePropertiesDialog"));
    setWindowTitle(LocalizedString::translate("lintra6", "Image Properties"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto addRow = [&](const char *objectName, const QString &label, const QString &value) {
        auto *text = new QLabel(value, this);
        text->setObjectName(QLatin1String(objectName));
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Names and camera texts come from the file: without this, QLabel could take one
        // containing "<b>" for rich text and hide the tag.
        text->setTextFormat(Qt::PlainText);
        form->addRow(label, text);
    };
    addRow("propertyName", LocalizedString::translate("lintra6", "Name:"), name);
    // A default QSize is invalid, as when the reader could not tell the size.
    if (properties.pixelSize.isValid()) {
        addRow("propertyPixels", LocalizedString::translate("lintra6", "Size:"),
               LocalizedString("lintra6", "%1 × %2 pixels")
                   .subs(properties.pixelSize.width())
                   .subs(properties.pixelSize.height())
                   .toString());
    }
    QString type = properties.typeName;
    // Gives, for example, "PNG image (png)"; without a format the description stands alone.
    if (!properties.format.isEmpty())
        type = LocalizedString("lintra6", "%1 (%2)").subs(type).subs(QString::fromLatin1(properties.format)).toString();
    addRow("propertyType", LocalizedString::translate("lintra6", "Type:"), type);
    // -1 stands for a file that does not exist, while an empty file still gets its row. In an
    // English locale 1536 bytes read "1.50 KiB (1,536 bytes)".
    if (properties.fileSize >= 0) {
        const QLocale locale;
        addRow("propertyFileSize", LocalizedString::translate("lintra6", "File size:"),
               LocalizedString("lintra6", "%1 (%2 bytes)")
                   .subs(locale.formattedDataSize(properties.fileSize))
                   .subs(locale.toString(properties.fileSize))
                   .toString());
    }
    if (!properties.dateTaken.isEmpty())
        addRow("propertyDateTaken", LocalizedString::translate("lintra6", "Taken:"), properties.dateTaken);
    if (!properties.camera.isEmpty())
        addRow("propertyCamera", LocalizedString::translate("lintra6", "Camera:"), properties.camera);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so its click arrives as rejected(), not accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
