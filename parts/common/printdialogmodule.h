#ifndef PRINTDIALOGMODULE_H
#define PRINTDIALOGMODULE_H

#include <QtCore/QString>

#include <functional>

class QPagedPaintDevice;
class QWidget;

// What the print dialog module ("zel6/partsupport/printdialog.so" beside
// the parts' folder) gives the parts.
namespace PrintDialogModule {

enum Outcome { Cancelled = 0, Printed = 1, PrinterError = 2 };

// Asks for a printer in a dialog named "printDialog" and prints with print.
using PrintWithDialog = int (*)(QWidget *parent, const QString &documentName,
                                const std::function<void(QPagedPaintDevice *)> &print);

constexpr const char entryPoint[] = "lintra_print_with_dialog";

// Shows the pages in a preview dialog named "printPreviewDialog", from
// which the user may print them.
using PrintPreview = int (*)(QWidget *parent, const QString &documentName,
                             const std::function<void(QPagedPaintDevice *)> &print);

constexpr const char previewEntryPoint[] = "lintra_print_preview";

} // namespace PrintDialogModule

#endif
