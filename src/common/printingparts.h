#pragma once

#include <QString>

#include <memory>

class QPrinter;
class QTextDocument;
class QWidget;

namespace kesp {

class Dialogs;

namespace print {
struct PrintJob;
}

// Printing as the windows do it, in a library of its own (kesp-printing.so) with the
// preview window and the printer dialog, loaded with the first printing: a start that
// prints nothing loads no Qt print support.
struct PrintingParts
{
    // The modal preview of a job, its boxes shown through `boxes`.
    void (*showPreview)(const print::PrintJob &job, QWidget *parent, Dialogs &boxes);
    // The system's print dialog on a new printer; null when the user cancelled.
    std::shared_ptr<QPrinter> (*choosePrinter)(QWidget *parent);
    // The file the printer prints to; empty for a real printer.
    QString (*outputFileName)(const QPrinter &printer);
    // The job's pages on the printer, no margins; false when nothing was printed.
    bool (*printJob)(QPrinter &printer, const print::PrintJob &job);
    // A text document on the default printer; false when there is none or it failed.
    bool (*printOnDefault)(const QTextDocument &document, const QString &jobTitle);
};

// The parts, loaded on first use from one of moduleFolders(); null when the library
// cannot be loaded, after the user was told so through dialogs().
const PrintingParts *printingParts();

// The library the parts are loaded from; the next use loads that one. For the tests of
// a library that cannot be loaded.
void setPrintingLibrary(const QString &fileName);

} // namespace kesp

// The library's one entry.
extern "C" const kesp::PrintingParts *kesp_printing_parts();
