/*
 * Gives a part the menu actions for printing, previewing and PDF export, and carries them out. All
 * three hand the same layout function, m_print, a paged device to draw on; they differ in where
 * that device comes from. Print and preview resolve an entry point in a separately loaded module
 * and pass m_print to it, while the PDF path makes its own QPdfWriter and needs no module.
 * Failures to load, print or save end in a message box over the view, and a cancelled dialog ends
 * quietly.
 */
#include "documentprinter.h"
#include "printdialogmodule.h"
#include "themeicon.h"

#include <Lintra/readonlypart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/safesavefile.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QFileDialog>

#include <dlfcn.h>

// The part is also the QObject parent, so this object and its actions are deleted along with it.
// That is why m_part can be a plain pointer, while the view is held in a QPointer.
DocumentPrinter::DocumentPrinter(Lintra::ReadOnlyPart *part, QWidget *view, PrintFunction print)
    : QObject(part)
    , m_part(part)
    , m_view(view)
    , m_print(std::move(print))
{
    ActionCollection *actions = part->actionCollection();
    auto *printAction = new QAction(LocalizedString::translate("lintra6", "&Print…"), this);
    printAction->setIcon(themeIcon(QStringLiteral("document-print")));
    // The platform's Print bindings may be empty or already hold Ctrl+P, so it is appended only
    // when missing and never listed twice.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Print);
    const QKeySequence fallback(Qt::CTRL | Qt::Key_P);
    if (!keys.contains(fallback))
        keys.append(fallback);
    printAction->setShortcuts(keys);
    connect(actions->addAction(QStringLiteral("file_print"), printAction), &QAction::triggered, this,
            &DocumentPrinter::print);

    auto *previewAction = new QAction(LocalizedString::translate("lintra6", "Print Pre&view…"), this);
    previewAction->setIcon(themeIcon(QStringLiteral("document-print-preview")));
    connect(actions->addAction(QStringLiteral("file_print_preview"), previewAction), &QAction::triggered, this,
            &DocumentPrinter::printPreview);

    auto *pdfAction = new QAction(LocalizedString::translate("lintra6", "Print to P&DF…"), this);
    pdfAction->setIcon(themeIcon(QStringLiteral("application-pdf")));
    connect(actions->addAction(QStringLiteral("file_print_pdf"), pdfAction), &QAction::triggered, this,
            &DocumentPrinter::printToPdf);
}

QString DocumentPrinter::documentName() const
{
    // Decoded for people to read: "a%20b.txt" gives "a b.txt". A URL without a file name, such as
    // an empty one or one ending in a slash, gives "Untitled".
    const QString name = m_part->url().fileName(QUrl::FullyDecoded);
    return name.isEmpty() ? LocalizedString::translate("lintra6", "Untitled") : name;
}

namespace {

// An entry point of the print dialog module, from the folder "partsupport"
// beside the folder of this part's plugin. Loaded once and kept: Qt's print
// support stays out of the process until the first Print.
QFunctionPointer printModuleFunction(const char *name, QString *error)
{
    // Shared by both entry points: the folder is looked up on the first call only, and a failed
    // lookup is remembered, not tried again.
    static QString folder;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        Dl_info info;
        // The address of this very function leads to the binary it was linked into, so the folder
        // is the plugin's and not that of the running program.
        if (dladdr(reinterpret_cast<void *>(&printModuleFunction), &info) && info.dli_fname)
            folder = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
        else
            failure = QString::fromLocal8Bit(dlerror());
    }
    if (folder.isEmpty()) {
        *error = failure;
        return nullptr;
    }
    QLibrary library(QDir(folder).filePath(QStringLiteral("../partsupport/printdialog")));
    // Must be set before resolve(), which loads the library. The returned pointer outlives this
    // local QLibrary and is valid only while the module stays loaded.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    const QFunctionPointer function = library.resolve(name);
    if (!function)
        *error = library.errorString();
    return function;
}

PrintDialogModule::PrintWithDialog printWithDialog(QString *error)
{
    // The symbol comes back untyped, so the compiler cannot check this cast: the module's function
    // must match the alias in printdialogmodule.h exactly.
    return reinterpret_cast<PrintDialogModule::PrintWithDialog>(
        printModuleFunction(PrintDialogModule::entryPoint, error));
}

} // namespace

void DocumentPrinter::print()
{
    QString error;
    const PrintDialogModule::PrintWithDialog printIt = printWithDialog(&error);
    if (!printIt) {
        MessageBox::error(m_view, LocalizedString("lintra6", "Printing is not available: %1").subs(error).toString());
        return;
    }
    if (printIt(m_view, documentName(), m_print) == PrintDialogModule::PrinterError) {
        MessageBox::error(m_view, LocalizedString("lintra6", "Could not print %1.").subs(documentName()).toString());
    }
}

void DocumentPrinter::printPreview()
{
    QString error;
    const auto preview = reinterpret_cast<PrintDialogModule::PrintPreview>(
        printModuleFunction(PrintDialogModule::previewEntryPoint, &error));
    if (!preview) {
        MessageBox::error(m_view, LocalizedString("lintra6", "Printing is not available: %1").subs(error).toString());
        return;
    }
    if (preview(m_view, documentName(), m_print) == PrintDialogModule::PrinterError)
        MessageBox::error(m_view, LocalizedString("lintra6", "Could not print %1.").subs(documentName()).toString());
}

void DocumentPrinter::printToPdf()
{
    // Beside a local document, else in the user's documents folder.
    const QUrl url = m_part->url();
    QString folder = url.isLocalFile() ? QFileInfo(url.toLocalFile()).absolutePath()
                                       : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Also catches a local document whose folder has since been removed.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Only the last suffix goes: "notes.tar.gz" suggests "notes.tar.pdf". For ".profile" nothing
    // is left before the dot, so the full name is used, giving ".profile.pdf".
    QString base = QFileInfo(documentName()).completeBaseName();
    if (base.isEmpty())
        base = documentName();

    QFileDialog dialog(m_view, LocalizedString::translate("lintra6", "Print to PDF"));
    dialog.setObjectName(QStringLiteral("printToPdfDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(LocalizedString::translate("lintra6", "PDF documents (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(folder);
    dialog.selectFile(base + QStringLiteral(".pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();

    // Laid out in memory first: a file that was there stays whole until the
    // new one is complete on disk.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope destroys the writer before buffer.data() is read below, so the bytes are
        // taken only once it has finished with the buffer.
        QPdfWriter writer(&buffer);
        writer.setTitle(documentName());
        writer.setCreator(QStringLiteral("Lintra"));
        writer.setPageSize(QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                                 : QPageSize::A4));
        m_print(&writer);
    }
    QString error;
    if (!SafeSaveFile::writeFile(path, buffer.data(), &error))
        MessageBox::error(m_view, LocalizedString("lintra6", "Could not save %1: %2").subs(path).subs(error).toString());
}
