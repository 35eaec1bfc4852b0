/*
 * Forwards each printing call to the table that printingParts() returns. When that is null, each
 * call falls back: the preview shows nothing, the printer is null, the file name is empty and
 * printing gives false.
 */
#include "printing.h"

#include "dialogs.h"
#include "printingparts.h"

namespace kesp::print {

void showPreview(const PrintJob &job, QWidget *parent)
{
    if (const PrintingParts *parts = printingParts())
        parts->showPreview(job, parent, dialogs());
}

std::shared_ptr<QPrinter> choosePrinter(QWidget *parent)
{
    const PrintingParts *parts = printingParts();
    return parts ? parts->choosePrinter(parent) : nullptr;
}

QString printerFileName(const QPrinter &printer)
{
    const PrintingParts *parts = printingParts();
    return parts ? parts->outputFileName(printer) : QString();
}

bool printOnPrinter(QPrinter &printer, const PrintJob &job)
{
    const PrintingParts *parts = printingParts();
    return parts && parts->printJob(printer, job);
}

} // namespace kesp::print
