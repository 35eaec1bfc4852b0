/*
 * Checks one stored document as a notification. It reads the type, throws when the row is missing,
 * returns nothing unless the type is 2, and otherwise prints CheckUvedomlenie's failures and
 * returns 0 or 1.
 */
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
    // An invalid value means no row matched the code; a null type is treated as not a
    // notification.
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

} // namespace kesp::cli
