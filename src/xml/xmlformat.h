#pragma once

#include "columncatalogue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <vector>

namespace kesp::xml {

// The file of one document: which elements it carries, in which order and in which text
// form. Export and import both walk these tables; the kinds come from the column catalogue.

// A column element of DEKLARACIA: its table (DEKLARACIA or DEKLARACIA2) and its column.
struct ColumnElement
{
    const storage::ColumnDef *column;
    QString element; // the column's name, made once
    const QString &name() const { return element; }
};

// The column elements in file order: the columns of DEKLARACIA, then those of DEKLARACIA2.
const std::vector<ColumnElement> &columnElements();

enum class Presence { Always, IfSet };

struct ListChild
{
    const storage::ColumnDef *column;
    Presence presence;
    QString element; // the column's name, made once
    const QString &name() const { return element; }
};

// One detail list as the file carries it: the repeated element and its children in order.
struct ListElement
{
    QString element; // differs from the table for subdivisions
    QString table;
    std::vector<ListChild> children;
};

enum ListIndex { Upravliavashti, Kid, Podrazdelenia, Pochivki, Cas4, Cas11, ListCount };

// The six lists in file order.
const std::array<ListElement, ListCount> &listElements();

// The names the head elements carry and no column ever fills.
bool IsExcludeField(const QString &csField);

// Text forms of the values.
QString formatInteger(int value);
QString formatBoolean(bool value);
// "dd.mm.yyyy hh:nn:ss" with ":" whatever the user's settings.
QString formatDateTime(const QDateTime &value);
// Rounded to single precision, up to 15 significant digits, "," as the decimal point,
// always in plain decimals (never an exponent).
QString formatReal(double value);
// The form of a catalogue-typed value of that column.
QString formatValue(const storage::ColumnDef &column, const QVariant &value);

// How a message names an element: its name and, where the form has one, its caption
// ("I_EIK („ЕИК“)").
QString elementLabel(const storage::ColumnDef &column, const QString &element);
// A character as a message names it: "U+0001".
QString characterName(qint64 c);

// Reads the file's day-first date: "dd.mm.yyyy[ hh:nn:ss]" or "dd.mm.yy[ hh:nn:ss]",
// the two-digit year taken as written. Anything else, and any date that does not exist,
// gives the zero date-time (30 December 1899, 00:00:00).
QDateTime StrToDateTimeBG(const QString &S);
QDateTime zeroDateTime();

} // namespace kesp::xml
