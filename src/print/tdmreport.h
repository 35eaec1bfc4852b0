#pragma once

#include "printoutput.h"
#include "reportdata.h"

#include <QObject>
#include <QSqlDatabase>

#include <functional>

namespace kesp::print {

// The declaration's report: fills the data of one declaration and shows it, or the
// blank form, in the print preview. Printing reads and never writes.
class TdmReport : public QObject
{
    Q_OBJECT
public:
    // Uses the connection of dmMain() when no database is given.
    explicit TdmReport(QObject *parent = nullptr);
    explicit TdmReport(const QSqlDatabase &db, QObject *parent = nullptr);
    ~TdmReport() override;

    // The declaration PKcode through the preview; a working copy when Watermark is set.
    void PrintReport(int PKcode,
                     const QString &DIT,
                     const QString &DekVhodNO,
                     const QString &PrilNO,
                     const QString &DlujnostnoLice,
                     bool Watermark);
    // The blank declaration through the preview.
    void PrintBlanka();

    // The jobs, without showing them.
    PrintJob declarationJob(int PKcode, const InspectorateTexts &texts, bool Watermark);
    static PrintJob blankJob();

    // Shows a job; by default the modal preview. Tests record instead.
    std::function<void(const PrintJob &)> show;

private:
    QSqlDatabase database() const;

    QSqlDatabase m_db;
    bool m_useMainDatabase = false;
    ReportData m_data; // the data of the job being shown
};

// The process-wide report module (created once at start-up).
TdmReport *dmReport();

} // namespace kesp::print
