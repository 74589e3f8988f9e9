#include "documentprinter.h"
#include "themeicon.h"

#include <Lintra/readonlypart.h>
#include <LintraHost/actioncollection.h>
#include <LintraHost/localizedstring.h>
#include <LintraHost/messagebox.h>
#include <LintraHost/safesavefile.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QPdfWriter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QFileDialog>

DocumentPrinter::DocumentPrinter(Lintra::ReadOnlyPart *part, QWidget *view, PrintFunction print)
    : QObject(part)
    , m_part(part)
    , m_view(view)
    , m_print(std::move(print))
{
    ActionCollection *actions = part->actionCollection();
    auto *printAction = new QAction(LocalizedString::translate("lintra6", "&Print…"), this);
    printAction->setIcon(themeIcon(QStringLiteral("document-print")));
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Print);
    const QKeySequence fallback(Qt::CTRL | Qt::Key_P);
    if (!keys.contains(fallback))
        keys.append(fallback);
    printAction->setShortcuts(keys);
    connect(actions->addAction(QStringLiteral("file_print"), printAction), &QAction::triggered, this,
            &DocumentPrinter::print);

    auto *pdfAction = new QAction(LocalizedString::translate("lintra6", "Print to P&DF…"), this);
    pdfAction->setIcon(themeIcon(QStringLiteral("application-pdf")));
    connect(actions->addAction(QStringLiteral("file_print_pdf"), pdfAction), &QAction::triggered, this,
            &DocumentPrinter::printToPdf);
}

QString DocumentPrinter::documentName() const
{
    const QString name = m_part->url().fileName(QUrl::FullyDecoded);
    return name.isEmpty() ? LocalizedString::translate("lintra6", "Untitled") : name;
}

void DocumentPrinter::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName());
    QPrintDialog dialog(&printer, m_view);
    dialog.setObjectName(QStringLiteral("printDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_print(&printer);
    if (printer.printerState() == QPrinter::Error) {
        MessageBox::error(m_view, LocalizedString("lintra6", "Could not print %1.").subs(documentName()).toString());
    }
}

void DocumentPrinter::printToPdf()
{
    // Beside a local document, else in the user's documents folder.
    const QUrl url = m_part->url();
    QString folder = url.isLocalFile() ? QFileInfo(url.toLocalFile()).absolutePath()
                                       : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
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
