/*
 * Runs Qt's print and preview dialogs for a caller that supplies the drawing as a callback. Each
 * function blocks until its dialog closes and reports cancelled, printer error or printed as an
 * int. The C linkage keeps the function names unmangled, so they can be looked up by name.
 */
#include "printdialogmodule.h"

#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrinter>

extern "C" Q_DECL_EXPORT int lintra_print_with_dialog(QWidget *parent, const QString &documentName,
                                                      const std::function<void(QPagedPaintDevice *)> &print)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return PrintDialogModule::Cancelled;
    print(&printer);
    // The state is read after drawing, so that a failure during printing is reported too.
    return printer.printerState() == QPrinter::Error ? PrintDialogModule::PrinterError : PrintDialogModule::Printed;
}

extern "C" Q_DECL_EXPORT int lintra_print_preview(QWidget *parent, const QString &documentName,
                                                  const std::function<void(QPagedPaintDevice *)> &print)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("printPreviewDialog"));
    // The callback can run several times, as the preview asks for its pages again when the page
    // setup changes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&print](QPrinter *target) { print(target); });
    if (dialog.exec() != QDialog::Accepted)
        return PrintDialogModule::Cancelled;
    return printer.printerState() == QPrinter::Error ? PrintDialogModule::PrinterError : PrintDialogModule::Printed;
}
