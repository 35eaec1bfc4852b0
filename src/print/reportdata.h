#pragma once

#include "formdata.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>

#include <span>

namespace kesp::storage {
class DeclarationDocument;
}

namespace kesp::print {

// The texts the report prints in the fields reserved for the inspectorate.
struct InspectorateTexts
{
    QString DIT;
    QString DekVhodNO;
    QString PrilNO;
    QString DlujnostnoLice;
};

// The data of one printed declaration, read in one go by its key through the
// declaration document: the two rows with the names of their places, the six lists,
// the filers and the report variables. Nothing is written.
class ReportData : public FormData
{
public:
    // Throws DatabaseError when the database fails. A code with no row gives empty
    // sources (and no appendix).
    static ReportData
    load(const QSqlDatabase &db, int code, const InspectorateTexts &texts, bool watermark);
    // The same from an open declaration document, as stored.
    static ReportData load(const storage::DeclarationDocument &document,
                           const InspectorateTexts &texts,
                           bool watermark);

    int rowCount(const QString &source) const override;
    QVariant value(const QString &source, int row, const QString &column) const override;
    QString variable(const QString &name) const override;

    // Columns are looked up by their upper-case names.
    using Row = QHash<QString, QVariant>;
    QHash<QString, QList<Row>> sources;
    QHash<QString, QString> variables;
};

// A place's name a form prints: read from `table` where `key` equals the row's `column`,
// and put in the row as `alias` (null when the row names no place).
struct PlaceName
{
    const char *alias;
    const char *table;
    const char *key;
    const char *column;
};
void addPlaceNames(const QSqlDatabase &db, ReportData::Row &row, std::span<const PlaceName> names);

} // namespace kesp::print
