#pragma once

#include <QDate>
#include <QString>

class QPagedPaintDevice;

namespace kesp::print {

struct Form;
class FormData;

// One printing of a form: what, with which data, and whether it is a working copy.
struct PrintJob
{
    const Form *form = nullptr;
    const FormData *data = nullptr;
    bool watermark = false;
    QString title;
    QDate date = QDate::currentDate();
};

// Paints the job on a paged device (printer or PDF), sheet after sheet, from the
// sheet's top-left corner; the device's own margins must be zero. Returns the sheets.
int paintJob(QPagedPaintDevice &device, const PrintJob &job);

// Writes the job as a PDF file with its fonts embedded; throws Error when the file
// cannot be written.
void writePdf(const QString &path, const PrintJob &job);

} // namespace kesp::print
