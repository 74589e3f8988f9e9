/*
 * Builds a dialog that shows the details of one entry, read from disk once while the constructor
 * runs. Each detail becomes a labelled row of a form through one local helper, and
 * permissionText() spells out the access bits. Later changes on disk do not reach an open dialog.
 */
#include "folderproperties.h"

#include <LintraHost/localizedstring.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>

namespace {

// "rwxr-x---", as ls shows them.
QString permissionText(QFile::Permissions permissions)
{
    // The order of this table is the order of the letters: owner, group, others, each as read,
    // write, execute. An owner who may read and write and a group that may read give "rw-r-----".
    const std::pair<QFile::Permission, char> bits[] = {
        {QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'}, {QFile::ExeOwner, 'x'},
        {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
        {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'},
    };
    QString text;
    for (const auto &[bit, letter] : bits)
        text += permissions & bit ? QLatin1Char(letter) : QLatin1Char('-');
    return text;
}

} // namespace

FolderProperties::FolderProperties(const FileItem &item, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("propertiesDialog"));
    const QFileInfo info(item.localPath());
    setWindowTitle(LocalizedString("lintra6", "Properties of %1").subs(info.fileName()).toString());
    auto *form = new QFormLayout(this);
    // The object name lets a row's value label be found by name. The text can be selected for
    // copying, and plain text keeps a file name holding markup from being rendered as such.
    auto row = [&](const char *name, const QString &label, const QString &value) {
        auto *shown = new QLabel(value, this);
        shown->setObjectName(QLatin1String(name));
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        shown->setTextFormat(Qt::PlainText);
        form->addRow(label, shown);
    };
    row("name", LocalizedString::translate("lintra6", "Name:"), info.fileName());
    const QMimeType type = QMimeDatabase().mimeTypeForName(item.mimeType());
    // A type the MIME database does not know has no description, so its bare name is shown.
    row("type", LocalizedString::translate("lintra6", "Type:"), type.isValid() ? type.comment() : item.mimeType());
    row("location", LocalizedString::translate("lintra6", "Location:"), QDir::toNativeSeparators(info.absolutePath()));
    QString size;
    // For a folder the entries directly inside are counted, hidden ones too but not "." and "..",
    // without going into subfolders. A file of 2048 bytes reads "2.00 KiB (2,048 bytes)" in an
    // English locale.
    if (info.isDir()) {
        const qsizetype entries =
            QDir(info.filePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size();
        size = LocalizedString("lintra6", "%1 entries").subs(QLocale().toString(entries)).toString();
    } else {
        size = LocalizedString("lintra6", "%1 (%2 bytes)")
                   .subs(QLocale().formattedDataSize(info.size()))
                   .subs(QLocale().toString(info.size()))
                   .toString();
    }
    row("size", LocalizedString::translate("lintra6", "Size:"), size);
    row("modified", LocalizedString::translate("lintra6", "Modified:"),
        QLocale().toString(info.lastModified(), QLocale::LongFormat));
    row("owner", LocalizedString::translate("lintra6", "Owner:"),
        LocalizedString("lintra6", "%1, group %2").subs(info.owner()).subs(info.group()).toString());
    row("permissions", LocalizedString::translate("lintra6", "Permissions:"), permissionText(info.permissions()));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so pressing it emits rejected() and not accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}
