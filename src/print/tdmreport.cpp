/*
 * Turns a declaration, or the blank form, into a print job and passes it to the replaceable show
 * hook, which by default opens the preview over the active window. declarationJob points the job
 * at m_data, so a job holds only until the next load or until PrintReport resets m_data.
 */
#include "tdmreport.h"

#include "declarationform.h"
#include "formpainter.h"
#include "printing.h"
#include "tdmmain.h"

#include <QApplication>

namespace kesp::print {

namespace {

TdmReport *g_dmReport = nullptr;

void showJob(const PrintJob &job)
{
    showPreview(job, QApplication::activeWindow());
}

} // namespace

TdmReport *dmReport()
{
    return g_dmReport;
}

TdmReport::TdmReport(QObject *parent)
    : QObject(parent)
    , m_useMainDatabase(true)
{
    setObjectName(QStringLiteral("dmReport"));
    show = showJob;
    // Only the first object built without a database becomes the process-wide one; later ones
    // leave it in place.
    if (!g_dmReport)
        g_dmReport = this;
}

// m_useMainDatabase keeps its default of false here, so database() always returns db.
TdmReport::TdmReport(const QSqlDatabase &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("dmReport"));
    show = showJob;
}

TdmReport::~TdmReport()
{
    if (g_dmReport == this)
        g_dmReport = nullptr;
}

QSqlDatabase TdmReport::database() const
{
    if (m_useMainDatabase && storage::dmMain())
        return storage::dmMain()->database();
    return m_db;
}

PrintJob TdmReport::declarationJob(int PKcode, const InspectorateTexts &texts, bool Watermark)
{
    m_data = ReportData::load(database(), PKcode, texts, Watermark);
    PrintJob job;
    job.form = &declarationForm();
    job.data = &m_data;
    job.watermark = Watermark;
    // With an EIK of 123 the title text is "Декларация 123"; without one it is just "Декларация".
    const QString eik = m_data.value(sources::IAGID1, 0, QStringLiteral("I_EIK")).toString();
    job.title = printTitle(QStringLiteral("Декларация") +
                               (eik.isEmpty() ? QString() : QStringLiteral(" ") + eik),
                           Watermark);
    return job;
}

PrintJob TdmReport::blankJob()
{
    // Built once, on the first call, and shared by every blank job, so the pointer a job keeps
    // stays valid.
    static const BlankData blank(declarationForm().blankRows);
    PrintJob job;
    job.form = &declarationForm();
    job.data = &blank;
    job.title = QStringLiteral("Декларация - бланка");
    return job;
}

void TdmReport::PrintReport(int PKcode,
                            const QString &DIT,
                            const QString &DekVhodNO,
                            const QString &PrilNO,
                            const QString &DlujnostnoLice,
                            bool Watermark)
{
    const PrintJob job = declarationJob(
        PKcode, InspectorateTexts{DIT, DekVhodNO, PrilNO, DlujnostnoLice}, Watermark);
    if (show)
        show(job);
    // Drops the loaded data once the preview returns; the job's data pointer is stale from here
    // on.
    m_data = ReportData();
}

void TdmReport::PrintBlanka()
{
    if (show)
        show(blankJob());
}

} // namespace kesp::print
