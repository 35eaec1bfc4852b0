#include "printoutput.h"

#include "errors.h"
#include "formpainter.h"
#include "printcanvas.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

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
    const QString failed = QStringLiteral("Файлът \"%1\" не може да бъде записан.").arg(path);
    {
        // QPdfWriter reports nothing when it cannot open its file.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            throw Error(failed);
    }
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer.setCreator(QStringLiteral("КЕСП+"));
    writer.setTitle(job.title);
    if (paintJob(writer, job) == 0)
        throw Error(failed);
}

} // namespace kesp::print
