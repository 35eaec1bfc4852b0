/*
 * Creates a declaration's DEKLARACIA and DEKLARACIA2 rows and opens one of them, keyed by
 * DEKLARACIA_CODE, in editing.
 */
#include "opendeclaration.h"

#include "database.h"

namespace kesp::test {

void insertEmptyDeclaration(const QSqlDatabase &db, int code)
{
    storage::exec(
        db, QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE) values (?)"), {code});
    storage::exec(
        db, QStringLiteral("insert into DEKLARACIA2 (DEKLARACIA_CODE) values (?)"), {code});
}

std::unique_ptr<storage::RowSource>
openDeclarationRow(const QSqlDatabase &db, const QString &table, int code)
{
    // The table name is pasted into the SQL and the code is bound as PK_CODE. The row is opened
    // and put in editing before it is returned, so callers may set values at once.
    auto row = std::make_unique<storage::RowSource>(db, table);
    row->setSql(QStringLiteral("select * from %1 where DEKLARACIA_CODE = :PK_CODE").arg(table));
    row->setParam(QStringLiteral("PK_CODE"), code);
    row->open();
    row->edit();
    return row;
}

} // namespace kesp::test
