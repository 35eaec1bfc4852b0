#pragma once

#include <QSqlDatabase>
#include <QVariantMap>

namespace kesp::test {

// A declaration filled the way a user fills sections I to III: both rows, three
// managers (the first and the third filers), three economic activities, two
// subdivisions, two rest breaks, appendices 1 and 3 marked. `overrides` replaces
// columns of DEKLARACIA or DEKLARACIA2 after the defaults are written.
void insertFilledDeclaration(const QSqlDatabase &db, int code, const QVariantMap &overrides = {});

// The filled declaration with every appendix marked and every column of both rows that it
// leaves empty filled by kind: answers "Да", counts, texts as long as a user writes them;
// five identified chemical agents and three carcinogens from the register.
void insertCompleteDeclaration(const QSqlDatabase &db, int code);

// The complete declaration with longer lists: each list grown to its size with rows of
// its own; with `atLimits` also every text at its full length (e-mail addresses as one
// long word), every count at the largest 32-bit value and the rest breaks' shares with
// all their digits.
struct ListSizes
{
    int managers = 3;
    int activities = 3;
    int subdivisions = 2;
    int agents = 5; // in each of the two lists
    int restBreaks = 2;
    bool atLimits = false;
};
void insertLargeDeclaration(const QSqlDatabase &db, int code, const ListSizes &sizes);

// Names of the place the filled declaration's seat lies in (town, municipality, province).
struct PlaceNames
{
    QString town, municipality, province;
};
PlaceNames filledPlaceNames(const QSqlDatabase &db);

} // namespace kesp::test
