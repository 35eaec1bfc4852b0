/*
 * Builds pairs of documents in one database for comparison tests: a full declaration, an exact
 * copy under a second code, and then a named change applied to one or both. copyDocument copies
 * the two document tables and every detail table row by row. writeComparisonPair runs it after
 * insertFullDeclaration and before the case's change. comparisonPairs holds the fixed list of
 * cases with the lines each should produce, and addComparisonPairRows turns that list into Qt Test
 * data rows that refer to a case by its index.
 */
#include "comparisonpairs.h"

#include "columncatalogue.h"
#include "database.h"
#include "filleddocument.h"
#include "tablewriter.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTest>

namespace kesp::test {

using storage::exec;

namespace {

// A short form of updateRow for a document table whose name is a C string.
void set(const QSqlDatabase &db, const char *table, int code, const QVariantMap &values)
{
    storage::updateRow(db, QLatin1String(table), code, values);
}

const QString kSection2 = QStringLiteral("Раздел ІІ");

} // namespace

void copyDocument(const QSqlDatabase &db, int from, int to)
{
    for (const char *table : {"DEKLARACIA", "DEKLARACIA2"}) {
        QVariantMap row = storage::readRow(db, QLatin1String(table), from);
        // A document with no row in one of these tables is skipped there, not copied as an empty
        // row.
        if (row.isEmpty())
            continue;
        row.insert(QStringLiteral("DEKLARACIA_CODE"), to);
        storage::insertRow(db, QLatin1String(table), row);
    }
    for (const QString &table : storage::ColumnCatalogue::detailTables()) {
        const QString key = storage::ColumnCatalogue::keyColumn(table);
        // Ordered by key so that the copies are inserted, and numbered, in the source's order.
        QSqlQuery q = exec(db,
                           QStringLiteral("select * from %1 where DEKLARACIA_CODE = ? order by %2")
                               .arg(table, key),
                           {from});
        // All rows are read before any insert, so no row is written to a table while its select is
        // still being read.
        QList<QVariantMap> rows;
        while (q.next())
            rows << storage::currentRecord(table, q);
        for (QVariantMap row : rows) {
            // The old key is dropped so that insertRow gives each copy a new one instead of
            // clashing with the source row.
            row.remove(key);
            row.insert(QStringLiteral("DEKLARACIA_CODE"), to);
            storage::insertRow(db, table, row);
        }
    }
}

void writeComparisonPair(const QSqlDatabase &db, const ComparisonPair &pair, int before, int after)
{
    insertFullDeclaration(db, before);
    copyDocument(db, before, after);
    // A case without a change leaves the two documents identical.
    if (pair.change)
        pair.change(db, before, after);
}

const std::vector<ComparisonPair> &comparisonPairs()
{
    // Built once, on the first call; each entry holds the row name, the change or nullptr, and the
    // expected tab-separated lines of section, item, value before and value after.
    static const std::vector<ComparisonPair> pairs = {
        {"identical copies", nullptr, {}},
        {"one count changed",
         [](const QSqlDatabase &db, int before, int after) {
             set(db, "DEKLARACIA", before, {{"II_NAETI_M", 12}});
             set(db, "DEKLARACIA", after, {{"II_NAETI_M", 15}});
         },
         {kSection2 + "\t10. Наети лица към датата на подаване на декларацията\t10.1.Работници и "
                      "служители наети по трудово/ служебно правоотношение — мъже\t12\t15"}},
        {"one answer changed",
         [](const QSqlDatabase &db, int before, int after) {
             set(db, "DEKLARACIA", before, {{"IV_2_LPS", 1}});
             set(db, "DEKLARACIA", after, {{"IV_2_LPS", 2}});
         },
         {QStringLiteral("Раздел ІV\t25. Наличие на работни места и длъжности, при които е "
                         "необходимо използването на ЛПС, съгласно направената оценка на "
                         "риска.\t25. Наличие на работни места и длъжности, при които е "
                         "необходимо използването на ЛПС, съгласно направената оценка на "
                         "риска.\tДА\tНЕ")}},
        {"an activity added and one removed",
         [](const QSqlDatabase &db, int, int after) {
             // Only the copy loses activity 10.71 and gains 62.01, which gives one removed line
             // and one added line.
             exec(db,
                  QStringLiteral("delete from II_KID where DEKLARACIA_CODE = ? and KID_KOD = ?"),
                  {after, QStringLiteral("10.71")});
             storage::insertRow(db,
                                QStringLiteral("II_KID"),
                                {{"DEKLARACIA_CODE", after},
                                 {"KID_KOD", "62.01"},
                                 {"KID_TEKST", "Компютърно програмиране"}});
         },
         {kSection2 + "\t7. Основна и спомагателна дейност, съгласно Класификатора на "
                      "икономическите дейности (КИД 2008)\tПремахнат ред\t10.71; Производство "
                      "на хляб\t",
          kSection2 + "\t7. Основна и спомагателна дейност, съгласно Класификатора на "
                      "икономическите дейности (КИД 2008)\tДобавен ред\t\t62.01; Компютърно "
                      "програмиране"}},
        {"a subdivision renamed",
         [](const QSqlDatabase &db, int, int after) {
             // Renames only the copy's subdivision that is named Склад.
             exec(db,
                  QStringLiteral("update II_PODRAZDELENIEA set NAIMENOVANIE = ? where "
                                 "DEKLARACIA_CODE = ? and NAIMENOVANIE = ?"),
                  {QStringLiteral("Склад Варна"), after, QStringLiteral("Склад")});
         },
         {kSection2 + "\t8. Поделения на предприятието извън адреса по т.5\tСклад — "
                      "Наименование на поделението\tСклад\tСклад Варна"}},
        {"only the year and dates different",
         [](const QSqlDatabase &db, int before, int after) {
             set(db,
                 "DEKLARACIA",
                 before,
                 {{"GODINA", 2009},
                  {"DEKLARACIA_DATA", QDateTime(QDate(2010, 3, 1), QTime(9, 0), Qt::UTC)},
                  {"I_DATA", QDateTime(QDate(2009, 12, 31), QTime(0, 0), Qt::UTC)},
                  {"VHODIASHT_NOMER", "11/2010"}});
             set(db,
                 "DEKLARACIA",
                 after,
                 {{"GODINA", 2010},
                  {"DEKLARACIA_DATA", QDateTime(QDate(2011, 3, 4), QTime(16, 30), Qt::UTC)},
                  {"I_DATA", QDateTime(QDate(2010, 12, 31), QTime(0, 0), Qt::UTC)},
                  {"VHODIASHT_NOMER", "27/2011"},
                  {"PRIEL_DEKLARACIATA", "инсп. Петрова"}});
         },
         {}},
    };
    return pairs;
}

void addComparisonPairRows()
{
    QTest::addColumn<int>("pair");
    // Each case's name becomes the row tag and its index the data, so a test can fetch the case
    // with comparisonPairs().at(pair).
    for (int i = 0; i < int(comparisonPairs().size()); ++i)
        QTest::newRow(comparisonPairs().at(i).name) << i;
}

} // namespace kesp::test
