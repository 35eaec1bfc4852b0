#include "checknotification.h"

#include "database.h"
#include "dialogs.h"
#include "errors.h"
#include "tdmmain.h"
#include "uvedomleniechecks.h"

namespace kesp::cli {

std::optional<int> checkNotification(const QSqlDatabase &db, int code, QTextStream &out)
{
    const QVariant type = storage::scalar(
        db,
        QStringLiteral("select DOCUMENT_TYPE from DEKLARACIA where DEKLARACIA_CODE = ?"),
        {code});
    if (!type.isValid())
        throw DatabaseError(
            QStringLiteral("Документ с код %1 не съществува в базата от данни.").arg(code));
    if (type.isNull() || type.toInt() != 2)
        return std::nullopt;
    const QString result = notification::CheckUvedomlenie(db, code);
    if (result.isEmpty())
        return 0;
    for (const QString &line : result.split(QStringLiteral("\n\r")))
        out << line << '\n';
    out.flush();
    return 1;
}

int checkNotificationCommand(const QStringList &args)
{
    bool isNumber = false;
    const int code = args.size() == 2 ? args.at(1).toInt(&isNumber) : 0;
    if (!isNumber) {
        QTextStream(stderr) << "Употреба: kesp-cli check ФАЙЛ КОД" << Qt::endl;
        return 2;
    }
    RecordingDialogs quiet;
    setDialogs(&quiet);
    try {
        storage::TdmMain dm(args.at(0));
        QTextStream out(stdout);
        const std::optional<int> rc = checkNotification(dm.database(), code, out);
        setDialogs(nullptr);
        if (rc)
            return *rc;
        QTextStream(stderr) << "Документът не е уведомление." << Qt::endl;
        return 2;
    } catch (const Error &e) {
        setDialogs(nullptr);
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
}

} // namespace kesp::cli
