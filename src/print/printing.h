#pragma once

#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace kesp::print {

struct PrintJob;

// Printing through the printing library, loaded with the first use. When it cannot be
// loaded the user is told so and nothing is shown or printed.

// The modal preview of a job, with printing and "Запис като PDF".
void showPreview(const PrintJob &job, QWidget *parent);
// The system's print dialog on a new printer; null when cancelled.
std::shared_ptr<QPrinter> choosePrinter(QWidget *parent);
// The file a chosen printer prints to; empty for a real printer.
QString printerFileName(const QPrinter &printer);
// The job's pages on the printer, no margins; false when nothing was printed.
bool printOnPrinter(QPrinter &printer, const PrintJob &job);

} // namespace kesp::print
