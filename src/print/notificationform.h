#pragma once

#include "formdef.h"
#include "printoutput.h"
#include "reportdata.h"

#include <QSqlDatabase>

namespace kesp::print {

namespace sources {
// The notification's own row, with the names of its places.
inline const QString Uvedomlenie = QStringLiteral("Uvedomlenie");
} // namespace sources

// The printed notification: one page, a letter to the director of the labour
// inspectorate's directorate. The blank form is the same page with no data.
const Form &notificationForm();

// The notification with this key as the form reads it: its row under the source
// Uvedomlenie with the names of its district, municipality and place, and the variable
// RabotenVariant. A key with no row gives an empty source. Throws DatabaseError when the
// database fails.
ReportData notificationData(const QSqlDatabase &db, int code, bool watermark);

// The jobs of the filled form (the data must outlive the job) and of the blank one.
PrintJob notificationJob(const ReportData &data, bool watermark);
PrintJob blankNotificationJob();

} // namespace kesp::print
