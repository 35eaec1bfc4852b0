#include "printoutput.h"

#include "errors.h"
#include "filewriting.h"
#include "formpainter.h"
#include "printcanvas.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <cerrno>

namespace kesp::print {

int paintJob(QPagedPaintDevice &device, const PrintJob &job)
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    PainterCanvas canvas(painter, device);
    FormPainter formPainter(*job.form, *job.data);
    formPainter.setWatermark(job.watermark);
    formPainter.setPrintDate(job.date);
    const int sheets = formPainter.paint(canvas);
    painter.end();
    return sheets;
}

void writePdf(const QString &path, const PrintJob &job)
{
    // Painted into a temporary file beside the target and renamed only when every byte of it
    // reached the disk: a full disk leaves the earlier file as it was.
    OutputFile file(localPath(path));
    bool painted = false;
    if (file.open()) {
        OutputDevice device(file);
        QPdfWriter writer(&device);
        writer.setResolution(1200);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setCreator(QStringLiteral("КЕСП+"));
        writer.setTitle(job.title);
        painted = paintJob(writer, job) > 0;
    }
    if (!painted)
        file.fail(EIO);
    if (!file.commit())
        throw Error(QStringLiteral("Файлът \"%1\" не може да бъде записан.\n\r%2")
                        .arg(QDir::toNativeSeparators(path), outputError(file)));
}

} // namespace kesp::print
