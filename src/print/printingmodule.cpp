// The entry of kesp-printing.so: the preview window, the print dialog and the printers,
// loaded by the program with its first printing.
#include "fmpreview.h"
#include "printingparts.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace {

using namespace kesp;

void showPreview(const print::PrintJob &job, QWidget *parent, Dialogs &boxes)
{
    // The preview is modal, so exec() returns only once the window is closed, and the preview is
    // destroyed when this function returns.
    print::TfmPreview preview(job, parent, boxes);
    preview.exec();
}

std::shared_ptr<QPrinter> choosePrinter(QWidget *parent)
{
    // HighResolution makes the printer paint at the device's own resolution rather than at the
    // screen's.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    // On cancel the only shared pointer is dropped here, so the printer is destroyed and the
    // caller receives null.
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return printer;
}

QString outputFileName(const QPrinter &printer)
{
    return printer.outputFileName();
}

bool printJob(QPrinter &printer, const print::PrintJob &job)
{
    printer.setDocName(job.title);
    // A full page with zero margins puts the painter's origin at the sheet's corner, which
    // paintJob needs because the form places its own margins.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Success means at least one sheet was painted. A painter that cannot begin on the printer
    // yields zero sheets and so false.
    return print::paintJob(printer, job) > 0;
}

bool printOnDefault(const QTextDocument &document, const QString &jobTitle)
{
    // With no default printer configured, nothing is printed and false is returned.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    if (!printer.isValid())
        return false;
    document.print(&printer);
    // Only the Error and Aborted states count as failure; every other state after printing is
    // taken as success.
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

// The table has static storage, so the pointer handed out stays valid for as long as the library
// stays loaded.
const PrintingParts kParts{
    &showPreview, &choosePrinter, &outputFileName, &printJob, &printOnDefault};

} // namespace

// extern "C" keeps the symbol unmangled, so the program can look it up by this plain name after
// loading the library.
extern "C" Q_DECL_EXPORT const kesp::PrintingParts *kesp_printing_parts()
{
    return &kParts;
}
