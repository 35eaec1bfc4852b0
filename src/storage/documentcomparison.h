#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace kesp::storage {

class DeclarationDocument;
struct ColumnDef;

// One difference between two declarations of one obliged person, as a person reads it on
// the form: where (page and item), what (the field's caption, or the row of a list) and
// the values before and after as the form shows them.
struct DocumentDifference
{
    enum class Kind { Changed, RowAdded, RowRemoved, RowChanged };
    Kind kind = Kind::Changed;
    QString page;
    QString item;
    QString caption;
    QString before; // empty: nothing shown
    QString after;
    QString table; // where it comes from, for whoever needs more than the texts
    QString column;

    bool operator==(const DocumentDifference &) const = default;
};

// What changed from an earlier declaration to a later one. Only what the declaration
// states counts: the year, the save time, the inspectorate's boxes and the keys only
// identify a filing and are never differences.
struct DocumentComparison
{
    QList<DocumentDifference> differences;
    // Nothing declared has changed: a notification can be filed instead of a declaration.
    bool notificationSuffices() const { return differences.isEmpty(); }
};

// Compares two open declarations field by field over the column catalogue and row by row
// over the six lists, rows matched by their natural key; register codes are shown by the
// register's names (read from the documents' database).
DocumentComparison compareDocuments(const DeclarationDocument &before,
                                    const DeclarationDocument &after);

// The caption under which the comparison names a column of the declaration, built from
// the catalogue's form text; empty for a column it does not compare.
QString comparedCaption(const ColumnDef &column);
// Whether the comparison looks at a column of the two declaration rows or of a list.
bool isCompared(const ColumnDef &column);

// The declaration of the same identifier saved last before document `code` (by year, then
// save time, then code); 0 when there is none.
int previousDeclaration(const QSqlDatabase &db, int code);

// The verdict a person reads above the differences.
QString comparisonVerdict(const DocumentComparison &comparison);

} // namespace kesp::storage
