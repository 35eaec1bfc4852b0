#include "printoutput.h"

#include "errors.h"
#include "filewriting.h"
#include "formpainter.h"
#include "printcanvas.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <cerrno>

namespace kesp::print {

namespace {

// The PDF writer sets no subject. A working copy says what it is there too, through an
// update appended to the finished file, which keeps every byte the writer wrote.
class TailKeepingDevice : public OutputDevice
{
public:
    using OutputDevice::OutputDevice;
    const QByteArray &tail() const { return m_tail; }
    qint64 written() const { return m_written; }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 n = OutputDevice::writeData(data, size);
        if (n > 0) {
            m_written += n;
            m_tail.append(data, n);
            if (m_tail.size() > 4096)
                m_tail.remove(0, m_tail.size() - 4096);
        }
        return n;
    }

private:
    QByteArray m_tail;
    qint64 m_written = 0;
};

QByteArray pdfText(const QString &text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

// Appends a new information dictionary with the title, subject and creator; false when the
// writer's trailer is not the one expected.
bool appendInformation(TailKeepingDevice &device, const QString &title, const QString &subject)
{
    static const QRegularExpression trailer(
        QStringLiteral(
            "trailer\\s*<<(?:(?!>>).)*?/Size\\s+(\\d+)(?:(?!>>).)*?/Root\\s+(\\d+\\s+\\d+)\\s+R"
            "(?:(?!>>).)*>>\\s*startxref\\s+(\\d+)\\s+%%EOF\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = trailer.match(QString::fromLatin1(device.tail()));
    if (!m.hasMatch())
        return false;
    const int object = m.captured(1).toInt();
    const qint64 objectAt = device.written();
    QByteArray update = QByteArray::number(object) + " 0 obj\n<<\n/Title " + pdfText(title) +
                        "\n/Subject " + pdfText(subject) + "\n/Creator " +
                        pdfText(QStringLiteral("КЕСП+")) + "\n>>\nendobj\n";
    const qint64 xrefAt = objectAt + update.size();
    update += "xref\n" + QByteArray::number(object) + " 1\n" +
              QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Info " +
              QByteArray::number(object) + " 0 R\n/Root " + m.captured(2).toLatin1() +
              " R\n/Prev " + m.captured(3).toLatin1() + "\n>>\nstartxref\n" +
              QByteArray::number(xrefAt) + "\n%%EOF\n";
    return device.write(update) == update.size();
}

} // namespace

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
        TailKeepingDevice device(file);
        {
            QPdfWriter writer(&device);
            writer.setResolution(1200);
            writer.setPageLayout(QPageLayout(
                QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
            writer.setCreator(QStringLiteral("КЕСП+"));
            writer.setTitle(job.title);
            painted = paintJob(writer, job) > 0;
        }
        if (painted && job.watermark)
            painted = appendInformation(device, job.title, QStringLiteral("Работен вариант"));
    }
    if (!painted)
        file.fail(EIO);
    if (!file.commit())
        throw Error(QStringLiteral("Файлът \"%1\" не може да бъде записан.\n\r%2")
                        .arg(QDir::toNativeSeparators(path), outputError(file)));
}

} // namespace kesp::print
