#ifndef DOCUMENTPRINTER_H
#define DOCUMENTPRINTER_H

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class QPagedPaintDevice;
class QWidget;

namespace Lintra {
class ReadOnlyPart;
}

// Print, Print Preview and Print to PDF of a part whose view lays out its
// document as pages (a text view's print()): the actions "file_print",
// "file_print_preview" and "file_print_pdf" of the part's collection, for
// the host's File menu.
class DocumentPrinter : public QObject
{
public:
    using PrintFunction = std::function<void(QPagedPaintDevice *)>;

    // print lays the document out on the device; view is the parent of the dialogs.
    DocumentPrinter(Lintra::ReadOnlyPart *part, QWidget *view, PrintFunction print);

    // Asks for the printer and its settings, then prints.
    void print();
    // Shows the pages as they would be printed, with a way to print them.
    void printPreview();
    // Asks for a file name and writes the document there as a PDF.
    void printToPdf();

private:
    QString documentName() const;

    Lintra::ReadOnlyPart *m_part;
    QPointer<QWidget> m_view;
    PrintFunction m_print;
};

#endif
