// Comparing two declarations of one employer: what changed, as a person reads the form.
#include "columncatalogue.h"
#include "comparisonpairs.h"
#include "database.h"
#include "declarationdocument.h"
#include "documentcomparison.h"
#include "filleddocument.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QSet>
#include <QTest>

using namespace kesp;
using namespace kesp::storage;

namespace {

// Joins each difference's page, item, caption, before and after values with tabs. A whole
// comparison then checks against one QStringList, and a failure shows which field differs.
QStringList lines(const DocumentComparison &c)
{
    QStringList out;
    for (const DocumentDifference &d : c.differences)
        out << QStringList{d.page, d.item, d.caption, d.before, d.after}.join(QLatin1Char('\t'));
    return out;
}

} // namespace

class TestComparison : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    std::unique_ptr<TdmMain> m_dm;
    QSqlDatabase db() const { return m_dm->database(); }

    // Opens both codes as separate documents on the same database. The first argument is the
    // earlier state, so rows only in it are reported as removed.
    DocumentComparison compare(int before, int after)
    {
        DeclarationDocument a(db());
        DeclarationDocument b(db());
        a.open(before);
        b.open(after);
        return compareDocuments(a, b);
    }

private slots:
    void init() { m_dm = std::make_unique<TdmMain>(m_files.delivered()); }
    void cleanup() { m_dm.reset(); }

    // The rows come from the shared comparison pairs, and each row's pair column is an index into
    // test::comparisonPairs().
    void pairs_data() { test::addComparisonPairRows(); }
    void pairs()
    {
        QFETCH(int, pair);
        const test::ComparisonPair &p = test::comparisonPairs().at(pair);
        // Writes the pair's two documents under codes 1 and 2.
        test::writeComparisonPair(db(), p, 1, 2);
        const DocumentComparison c = compare(1, 2);
        QCOMPARE(lines(c), p.expected);
        // A notification suffices exactly when there are no differences.
        QCOMPARE(c.notificationSuffices(), p.expected.isEmpty());
        // One difference gives "промяна", any other count "промени"; three differences, for
        // example, read "Има 3 промени".
        QCOMPARE(comparisonVerdict(c),
                 p.expected.isEmpty()
                     ? QStringLiteral("Няма промени в декларираните обстоятелства — може да се "
                                      "подаде уведомление")
                     : QStringLiteral("Има %1 %2 — необходима е нова декларация")
                           .arg(p.expected.size())
                           .arg(p.expected.size() == 1 ? "промяна" : "промени"));
    }

    // Places and activities are shown by the registers' names, not by their codes.
    void registerCodesShowNames()
    {
        test::insertFullDeclaration(db(), 1);
        // The copy makes the two documents equal, so the single update below is the only
        // difference, as the size check requires.
        test::copyDocument(db(), 1, 2);
        // The lowest and highest province codes in the delivered register, which has 28 provinces,
        // so the two differ.
        const QVariant first = scalar(db(), "select min(OBLAST_CODE) from OBLASTI");
        const QVariant last = scalar(db(), "select max(OBLAST_CODE) from OBLASTI");
        updateRow(db(), "DEKLARACIA", 1, {{"II_OBLAST_CODE", first}});
        updateRow(db(), "DEKLARACIA", 2, {{"II_OBLAST_CODE", last}});
        const DocumentComparison c = compare(1, 2);
        QCOMPARE(c.differences.size(), 1);
        const auto name = [&](const QVariant &code) {
            return scalar(db(), "select NAIMENOVANIE from OBLASTI where OBLAST_CODE = ?", {code})
                .toString();
        };
        // A non-empty name shows the before and after checks compare real register names.
        QVERIFY(!name(first).isEmpty());
        QCOMPARE(c.differences.at(0).caption, QStringLiteral("Област"));
        QCOMPARE(c.differences.at(0).before, name(first));
        QCOMPARE(c.differences.at(0).after, name(last));
    }

    // Changes to a listed row are told under the row's name; a row whose other values all
    // changed with its name is a new row.
    void listRowChanges()
    {
        test::insertFullDeclaration(db(), 1);
        test::copyDocument(db(), 1, 2);
        // Only BROI changes in the 50-00-0 row, so one difference is reported under that row's
        // name, 4 to 9.
        exec(db(),
             "update P2_4_CAS set BROI = 9 where DEKLARACIA_CODE = 2 and CAS_NOMER = '50-00-0'");
        // Both values of the row with 3 workers change, so the comparison reports the old row
        // removed (33,3; 3) and a new row added (20; 4).
        exec(db(),
             "update IV_POCHIVKI set PROCENT = 20, BROI_RABOTESHTI = 4 where DEKLARACIA_CODE = 2 "
             "and BROI_RABOTESHTI = 3");
        QCOMPARE(lines(compare(1, 2)),
                 QStringList({"Раздел ІV\t53. Общото време за регламентирани почивки "
                              "достига:\tПремахнат ред\t33,3; 3\t",
                              "Раздел ІV\t53. Общото време за регламентирани почивки "
                              "достига:\tДобавен ред\t\t20; 4",
                              "Приложение №2\t4. Идентифицирани опасни химични агенти:\t50-00-0 — "
                              "Брой работещи\t4\t9"}));
    }

    // Every column a person fills in on the form is compared under a caption of its own
    // within its item; what only identifies the filing never is.
    void everyDeclaredColumnIsCompared()
    {
        QSet<QString> captions;
        // Administrative and key columns are never compared. Every other column with a field code
        // is compared. Each compared column's table, item title and caption together must be
        // unique.
        for (const ColumnDef &c : ColumnCatalogue::all()) {
            const bool administrative = QLatin1String(c.group ? c.group : "") ==
                                        QLatin1String("Document and administrative columns");
            if (administrative || c.columnName() == ColumnCatalogue::keyColumn(c.tableName()))
                QVERIFY2(!isCompared(c), c.name);
            if (c.fieldCode > 0 && !administrative)
                QVERIFY2(isCompared(c), c.name);
            if (!isCompared(c))
                continue;
            const QString where = c.tableName() + c.itemTitle() + comparedCaption(c);
            QVERIFY2(!captions.contains(where), c.name);
            captions.insert(where);
        }
        // The lists name their page as the columns do.
        QSet<QString> pages;
        for (const ColumnDef &c : ColumnCatalogue::all())
            pages.insert(QString::fromUtf8(c.group ? c.group : "").section(QLatin1Char('*'), 0, 0));
        for (const auto &l : DeclarationDocument::detailLists())
            QVERIFY2(pages.contains(QString::fromUtf8(l.page)), l.table);
    }

    void previousDeclaration_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected");
        // Document 4 (2010) gets the 2009 document saved latest, 2, since 3 was saved in February
        // and 2 in March.
        QTest::newRow("latest earlier year") << 4 << 2;
        // For 2, declaration 3 of the same year counts as previous because it was saved earlier.
        QTest::newRow("same year, saved earlier") << 2 << 3;
        QTest::newRow("the earliest has none") << 1 << 0;
        // For 6 (2011), the 2010 notification 5 is skipped, leaving declaration 4.
        QTest::newRow("notifications are skipped") << 6 << 4;
        QTest::newRow("another person's are skipped") << 7 << 0;
    }
    void previousDeclaration()
    {
        QFETCH(int, code);
        QFETCH(int, expected);
        struct Doc
        {
            int code, type, year;
            const char *saved, *eik;
        };
        // Only the columns the lookup reads are filled, by plain SQL.
        for (const Doc &d : {Doc{1, 1, 2008, "2009-03-01 10:00:00", "111"},
                             Doc{2, 1, 2009, "2010-03-05 10:00:00", "111"},
                             Doc{3, 1, 2009, "2010-02-01 10:00:00", "111"},
                             Doc{4, 1, 2010, "2011-03-01 10:00:00", "111"},
                             Doc{5, 2, 2010, "2011-03-02 10:00:00", "111"},
                             Doc{6, 1, 2011, "2012-03-01 10:00:00", "111"},
                             Doc{7, 1, 2011, "2012-03-01 10:00:00", "222"}})
            exec(
                db(),
                "insert into DEKLARACIA (DEKLARACIA_CODE, DOCUMENT_TYPE, GODINA, "
                "DEKLARACIA_DATA, I_EIK) values (?, ?, ?, ?, ?)",
                {d.code, d.type, d.year, QString::fromLatin1(d.saved), QString::fromLatin1(d.eik)});
        QCOMPARE(storage::previousDeclaration(db(), code), expected);
    }
};

QTEST_GUILESS_MAIN(TestComparison)
#include "tst_comparison.moc"
