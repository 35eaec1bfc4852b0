/*
 * Tests how data from an earlier document with the same identifier is carried into a new
 * declaration or notification. Before each test, init opens a new TdmMain on m_files.delivered().
 * The test then inserts rows with the declaration and newDeclaration helpers, calls the carry-over
 * functions and reads the rows back. carryOverSourceForDeclaration and
 * carryOverSourceForNotification pick the source document. carryIntoDeclaration writes into a
 * target row that is already stored, and carryIntoNotification fills a blank row appended to a
 * RowSource.
 */
#include "carryover.h"
#include "database.h"
#include "rowsource.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QTest>

using namespace kesp;
using namespace kesp::storage;

class TestCarryOver : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Owned here: init creates it and cleanup resets it, so db() can only be used inside a test
    // function.
    std::unique_ptr<TdmMain> m_dm;
    QSqlDatabase db() const { return m_dm->database(); }

    // Inserts a DEKLARACIA row, starting from the extra columns in more. QVariantMap::insert
    // overwrites, so a key given both in more and as an argument takes the argument's value.
    void declaration(int code,
                     int type,
                     int year,
                     const QString &eik,
                     const QString &saved,
                     const QVariantMap &more = {})
    {
        QVariantMap row = more;
        row.insert(QStringLiteral("DEKLARACIA_CODE"), code);
        row.insert(QStringLiteral("DOCUMENT_TYPE"), type);
        row.insert(QStringLiteral("GODINA"), year);
        row.insert(QStringLiteral("I_EIK"), eik);
        row.insert(QStringLiteral("DEKLARACIA_DATA"), saved);
        insertRow(db(), QStringLiteral("DEKLARACIA"), row);
        // Only type 1 rows, the declarations in these tests, get a DEKLARACIA2 row with
        // P2_PRIL_E_POPULNENO set. Tests can then check whether that flag was copied from the
        // source.
        if (type == 1)
            insertRow(db(),
                      QStringLiteral("DEKLARACIA2"),
                      {{QStringLiteral("DEKLARACIA_CODE"), code},
                       {QStringLiteral("P2_PRIL_E_POPULNENO"), true}});
    }
    // The new declaration as the editor writes it before the carry-over.
    void newDeclaration(int code)
    {
        // Year 2010 and type 1 are fixed here. The tests check that both survive a carry-over from
        // a 2009 or type 2 source.
        insertRow(db(),
                  QStringLiteral("DEKLARACIA"),
                  {{QStringLiteral("DEKLARACIA_CODE"), code},
                   {QStringLiteral("GODINA"), 2010},
                   {QStringLiteral("DOCUMENT_TYPE"), 1}});
        // An empty second-part row, so the copied P2_PRIL_E_POPULNENO flag has a row in which to
        // be read back.
        insertRow(db(), QStringLiteral("DEKLARACIA2"), {{QStringLiteral("DEKLARACIA_CODE"), code}});
    }
    // Reads one column of the row with the given key. A column missing from the map gives an
    // invalid QVariant, which isNull also reports, so isNull checks pass for both absent and NULL
    // columns.
    QVariant value(const QString &table, int code, const QString &column)
    {
        return readRow(db(), table, code).value(column);
    }

private slots:
    void init() { m_dm = std::make_unique<TdmMain>(m_files.delivered()); }
    void cleanup() { m_dm.reset(); }

    // Which earlier document a new one takes its data from, if any.
    void sourceOfTheCarryOver_data()
    {
        // Each row holds the typed identifier and the expected source code for a declaration and
        // for a notification; 0 means no source.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("forDeclaration");
        QTest::addColumn<int>("forNotification");
        QTest::newRow("no such identifier") << "999999999" << 0 << 0;
        // The trailing blank gives no match, so the lookup does not trim the typed text.
        QTest::newRow("blank after the digits") << "123456789 " << 0 << 0;
        QTest::newRow("no identifier") << "" << 0 << 0;
        // The declaration of 2009 before the later ones and before the notification.
        QTest::newRow("declarations and a notification") << "123456789" << 2 << 4;
        // This identifier has only notification 5, so both lookups fall back to it.
        QTest::newRow("only a notification") << "8001011234" << 5 << 5;
    }
    void sourceOfTheCarryOver()
    {
        QFETCH(QString, typed);
        QFETCH(int, forDeclaration);
        QFETCH(int, forNotification);
        const QString eik = QStringLiteral("123456789");
        // Codes 1 to 3 are declarations of 123456789 from 2010, 2009 and 2009. Code 4 is its 2008
        // notification, and code 5 is a notification of another identifier.
        declaration(1, 1, 2010, eik, QStringLiteral("2010-02-01 10:00:00"));
        declaration(2, 1, 2009, eik, QStringLiteral("2010-03-01 10:00:00"));
        declaration(3, 1, 2009, eik, QStringLiteral("2010-04-01 10:00:00"));
        declaration(4, 2, 2008, eik, QStringLiteral("2010-01-01 10:00:00"));
        declaration(
            5, 2, 2010, QStringLiteral("8001011234"), QStringLiteral("2010-01-01 10:00:00"));
        // Both lookups run on the same rows and must disagree where the data rows say so.
        QCOMPARE(carryOverSourceForDeclaration(db(), typed), forDeclaration);
        QCOMPARE(carryOverSourceForNotification(db(), typed), forNotification);
    }

    // Setting only the identifier must copy nothing, even when declaration 1 with that identifier
    // already has a name and the second-part flag.
    void anIdentifierOnlyLeavesTheRestEmpty()
    {
        declaration(1,
                    1,
                    2009,
                    QStringLiteral("123456789"),
                    QStringLiteral("2010-01-01 10:00:00"),
                    {{QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Стара ООД")}});
        newDeclaration(2);
        // Writes I_EIK into declaration 2 without calling carryIntoDeclaration.
        setDeclarationIdentifier(db(), 2, QStringLiteral("123456789"));
        QCOMPARE(value(QStringLiteral("DEKLARACIA"), 2, QStringLiteral("I_EIK")).toString(),
                 QStringLiteral("123456789"));
        QVERIFY(
            value(QStringLiteral("DEKLARACIA"), 2, QStringLiteral("I_NAIMENOVANIE_UL")).isNull());
        // The helper set this flag on declaration 1, so NULL here shows that no second-part data
        // was copied.
        QVERIFY(value(QStringLiteral("DEKLARACIA2"), 2, QStringLiteral("P2_PRIL_E_POPULNENO"))
                    .isNull());
    }

    void theEarliestDeclarationIsCopied()
    {
        // Declaration 1 has a different name, so a copy taken from it instead of from 2 would fail
        // the name check.
        declaration(1,
                    1,
                    2010,
                    QStringLiteral("123456789"),
                    QStringLiteral("2010-02-01 10:00:00"),
                    {{QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("По-нова ООД")}});
        declaration(2,
                    1,
                    2009,
                    QStringLiteral("123456789"),
                    QStringLiteral("2010-03-01 10:00:00"),
                    {{QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Стара ООД")},
                     {QStringLiteral("VHODIASHT_NOMER"), QStringLiteral("ВХ-17")},
                     {QStringLiteral("I_OBLAST_CODE"), 2},
                     {QStringLiteral("I_OBSHTINA_CODE"), 204},
                     {QStringLiteral("I_GRAD_CODE"), 7079},
                     {QStringLiteral("II_OBLAST_CODE"), 3},
                     {QStringLiteral("I_SAMOSTO_NAEMAT_RAB"), true}});
        // Three chemical-agent rows for declaration 2 whose keys are left to the database. With no
        // other rows in the table they get keys 1, 2 and 3.
        for (int i = 1; i <= 3; ++i)
            insertRow(db(),
                      QStringLiteral("P2_4_CAS"),
                      {{QStringLiteral("DEKLARACIA_CODE"), 2},
                       {QStringLiteral("CAS_NOMER"), QStringLiteral("71-43-%1").arg(i)},
                       {QStringLiteral("CAS_HIM_AGENT"), QStringLiteral("агент %1").arg(i)},
                       {QStringLiteral("BROI"), i}});
        newDeclaration(3);

        // The target comes before the source: declaration 3 takes its data from declaration 2.
        carryIntoDeclaration(db(), 3, 2);
        const QVariantMap row = readRow(db(), QStringLiteral("DEKLARACIA"), 3);
        QCOMPARE(row.value(QStringLiteral("I_NAIMENOVANIE_UL")).toString(),
                 QStringLiteral("Стара ООД"));
        // The year and type keep the new declaration's 2010 and 1, not the source's 2009.
        QCOMPARE(row.value(QStringLiteral("GODINA")).toInt(), 2010);
        QCOMPARE(row.value(QStringLiteral("DOCUMENT_TYPE")).toInt(), 1);
        // The incoming number belongs to the filed source and is not copied.
        QVERIFY(row.value(QStringLiteral("VHODIASHT_NOMER")).isNull());
        QCOMPARE(row.value(QStringLiteral("I_SAMOSTO_NAEMAT_RAB")), QVariant(true));
        QCOMPARE(row.value(QStringLiteral("I_GRAD_CODE")).toInt(), 7079);
        QCOMPARE(row.value(QStringLiteral("II_OBLAST_CODE")).toInt(), 3);
        // The source has no II_GRAD_CODE, so the copy stays NULL.
        QVERIFY(row.value(QStringLiteral("II_GRAD_CODE")).isNull());
        QCOMPARE(value(QStringLiteral("DEKLARACIA2"), 3, QStringLiteral("P2_PRIL_E_POPULNENO")),
                 QVariant(true));
        // New rows with new keys, the same texts and counts; the old ones untouched.
        QStringList copied;
        // Reads the copies in key order as key:agent:count triples.
        for (QSqlQuery q = exec(db(),
                                QStringLiteral("select P1_CAS_CODE, CAS_HIM_AGENT, BROI from "
                                               "P2_4_CAS where DEKLARACIA_CODE = 3 order by "
                                               "P1_CAS_CODE"));
             q.next();)
            copied << QStringLiteral("%1:%2:%3")
                          .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        // The copies get fresh keys 4 to 6, after the source's 1 to 3, and keep the source order,
        // agent texts and counts.
        QCOMPARE(copied.join(QLatin1Char(' ')),
                 QStringLiteral("4:агент 1:1 5:агент 2:2 6:агент 3:3"));
        // Copying leaves the source rows in place; declaration 2 still has exactly 3.
        QCOMPARE(
            scalar(db(), QStringLiteral("select count(*) from P2_4_CAS where DEKLARACIA_CODE = 2"))
                .toInt(),
            3);
    }

    void aNotificationIsTheSourceWhenNoDeclarationExists()
    {
        // A type 2 source with no DEKLARACIA2 row: the notification's name and province reach the
        // declaration, but its representative field UVED_PREDSTAVLIAVASHT does not.
        declaration(1,
                    2,
                    2010,
                    QStringLiteral("8001011234"),
                    QStringLiteral("2010-02-01 10:00:00"),
                    {{QStringLiteral("I_IMENA_FL"), QStringLiteral("Петър Петров")},
                     {QStringLiteral("I_OBLAST_CODE"), 28},
                     {QStringLiteral("UVED_PREDSTAVLIAVASHT"), QStringLiteral("Петър Петров")}});
        newDeclaration(2);
        carryIntoDeclaration(db(), 2, 1);
        const QVariantMap row = readRow(db(), QStringLiteral("DEKLARACIA"), 2);
        QCOMPARE(row.value(QStringLiteral("I_IMENA_FL")).toString(),
                 QStringLiteral("Петър Петров"));
        QCOMPARE(row.value(QStringLiteral("I_OBLAST_CODE")).toInt(), 28);
        // The copy stays a declaration (type 1) although the source has type 2.
        QCOMPARE(row.value(QStringLiteral("DOCUMENT_TYPE")).toInt(), 1);
        QVERIFY(row.value(QStringLiteral("UVED_PREDSTAVLIAVASHT")).isNull());
        // No province in the source: none in the copy, not a 0 that would pass as filled.
        QVERIFY(row.value(QStringLiteral("I_GRAD_CODE")).isNull());
    }

    // Carrying into a notification fills the representative from the manager marked IS_PODAVASHT
    // and leaves columns without a source value NULL.
    void aNotificationTakesTheSignerAndKeepsEmptyPlacesEmpty()
    {
        declaration(1,
                    1,
                    2009,
                    QStringLiteral("123456789"),
                    QStringLiteral("2010-01-01 10:00:00"),
                    {{QStringLiteral("I_NAIMENOVANIE_UL"), QStringLiteral("Стара ООД")},
                     {QStringLiteral("I_OBLAST_CODE"), 5}});
        // The non-signing manager is inserted first, so taking the first row instead of the
        // flagged one would give the wrong name.
        insertRow(db(),
                  QStringLiteral("I_UPRAVLIAVASHTI"),
                  {{QStringLiteral("DEKLARACIA_CODE"), 1},
                   {QStringLiteral("IMENA"), QStringLiteral("Не подписва")},
                   {QStringLiteral("IS_PODAVASHT"), false}});
        insertRow(db(),
                  QStringLiteral("I_UPRAVLIAVASHTI"),
                  {{QStringLiteral("DEKLARACIA_CODE"), 1},
                   {QStringLiteral("IMENA"), QStringLiteral("Мария Колева")},
                   {QStringLiteral("IS_PODAVASHT"), true}});
        // A query that selects no row opens the RowSource with DEKLARACIA's columns and nothing in
        // it. append then adds the blank row that carryIntoNotification writes into.
        RowSource notification(db(), QStringLiteral("DEKLARACIA"));
        notification.setSql(QStringLiteral("select * from DEKLARACIA where DEKLARACIA_CODE = -1"));
        notification.open();
        notification.append();
        carryIntoNotification(db(), notification, 1);
        QCOMPARE(notification.value(QStringLiteral("I_NAIMENOVANIE_UL")).toString(),
                 QStringLiteral("Стара ООД"));
        QCOMPARE(notification.value(QStringLiteral("UVED_PREDSTAVLIAVASHT")).toString(),
                 QStringLiteral("Мария Колева"));
        QCOMPARE(notification.value(QStringLiteral("I_OBLAST_CODE")).toInt(), 5);
        QVERIFY(notification.value(QStringLiteral("I_GRAD_CODE")).isNull());
        // The year comes out as 2010, not the source's 2009.
        QCOMPARE(notification.value(QStringLiteral("GODINA")).toInt(), 2010);
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCarryOver)
#include "tst_carryover.moc"
