#pragma once

#include <QSqlDatabase>
#include <QString>

namespace kesp::storage {

class RowSource;

// The database side of carrying an earlier document of the same obliged person into a
// new one. Whether to carry is the user's choice, asked by the caller between finding
// the source and copying it, so no transaction ever waits on a question.

// The document a new declaration takes its data from: the person's earliest declaration,
// else their earliest notification; 0 when there is none (or no identifier).
int carryOverSourceForDeclaration(const QSqlDatabase &db, const QString &eik);
// The document a new notification takes its data from: the person's earliest document of
// either kind; 0 when there is none.
int carryOverSourceForNotification(const QSqlDatabase &db, const QString &eik);

// Copies document `source` (both rows and the six lists) into the new declaration
// `newCode`, whose two rows exist; one transaction.
void carryIntoDeclaration(const QSqlDatabase &db, int newCode, int source);
// The new declaration keeps only the identifier typed for it.
void setDeclarationIdentifier(const QSqlDatabase &db, int newCode, const QString &eik);

// Fills a notification being edited from document `source`. Writes into the row source
// only; saving is the editor's.
void carryIntoNotification(const QSqlDatabase &db, RowSource &notification, int source);

} // namespace kesp::storage
