/*
 * Checks the static column catalogue and the schema text built from it. It covers column counts
 * per table, field-code uniqueness and lookup, types and text lengths, captions and coded choices
 * read from the form texts, key columns, and the table DDL for the first release against the
 * current one. It also tests the parser that turns type words into a ColumnType and length. No
 * test opens a database, so there is no init or cleanup.
 */
#include "columncatalogue.h"
#include "schema.h"

#include <QSet>
#include <QTest>

using namespace kesp::storage;

class TestCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // Exact counts: adding or removing a catalogue column in either table means changing these
    // numbers.
    void declarationRowsHaveAllColumns()
    {
        // The editor counts changes over exactly these columns.
        QCOMPARE(ColumnCatalogue::columns(QStringLiteral("DEKLARACIA")).size(), size_t(248));
        QCOMPARE(ColumnCatalogue::columns(QStringLiteral("DEKLARACIA2")).size(), size_t(188));
    }

    // A fieldCode of 0 means the column has none and is skipped. Every other code must lie in 1 to
    // 376 and belong to exactly one column, so byFieldCode can return a single column.
    void fieldCodesAreUniqueAndInRange()
    {
        QSet<int> seen;
        for (const auto &c : ColumnCatalogue::all()) {
            if (!c.fieldCode)
                continue;
            QVERIFY2(c.fieldCode >= 1 && c.fieldCode <= 376, c.name);
            QVERIFY2(!seen.contains(c.fieldCode), c.name);
            seen.insert(c.fieldCode);
        }
        QCOMPARE(ColumnCatalogue::byFieldCode(165)->columnName(), QStringLiteral("GODINA"));
        QCOMPARE(ColumnCatalogue::byFieldCode(3)->columnName(), QStringLiteral("I_EIK"));
        // 250 lies in range but no column carries it, so byFieldCode returns null.
        QVERIFY(!ColumnCatalogue::byFieldCode(250));
    }

    void keysAndTypes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        // Length is 0 for every type but text, where it is the declared width, e.g. 13 for I_EIK.
        QTest::newRow("key") << "DEKLARACIA"
                             << "DEKLARACIA_CODE" << int(ColumnType::Integer) << 0;
        QTest::newRow("ЕИК") << "DEKLARACIA"
                             << "I_EIK" << int(ColumnType::Text) << 13;
        QTest::newRow("save time") << "DEKLARACIA"
                                   << "DEKLARACIA_DATA" << int(ColumnType::DateTime) << 0;
        QTest::newRow("memo") << "DEKLARACIA"
                              << "IV_3_TEHN_SREDSTVA" << int(ColumnType::Memo) << 0;
        QTest::newRow("percent") << "IV_POCHIVKI"
                                 << "PROCENT" << int(ColumnType::Double) << 0;
        QTest::newRow("signs") << "I_UPRAVLIAVASHTI"
                               << "IS_PODAVASHT" << int(ColumnType::YesNo) << 0;
        QTest::newRow("blob") << "INFO_BUTONI"
                              << "INFO_TEXT_BLOB" << int(ColumnType::Blob) << 0;
        // Now 255 characters wide; the first-release DDL gives this column TEXT(50).
        QTest::newRow("manager") << "II_PODRAZDELENIEA"
                                 << "RAKOVODITEL" << int(ColumnType::Text) << 255;
    }
    void keysAndTypes()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, type);
        QFETCH(int, length);
        const ColumnDef *c = ColumnCatalogue::find(table, column);
        QVERIFY(c);
        QCOMPARE(int(c->type), type);
        QCOMPARE(c->length, length);
    }

    // The screen facts a page reads: the quoted caption a form text starts with, and the
    // answers a coded column lists.
    void captionsAndChoices_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("choices");
        QTest::newRow("caption only") << "DEKLARACIA"
                                      << "I_EIK"
                                      << "ЕИК / ЕГН" << QStringList();
        // Only the quoted part counts as the caption; the description after it is dropped.
        QTest::newRow("caption, then a description") << "DEKLARACIA"
                                                     << "IS_CHUJDENEC"
                                                     << "Чужденец" << QStringList();
        QTest::newRow("description only") << "DEKLARACIA"
                                          << "DEKLARACIA_CODE" << QString() << QStringList();
        // The caption is empty when the text has no quoted part, but the coded answers are still
        // found after the description.
        QTest::newRow("choices behind a description")
            << "DEKLARACIA"
            << "II_IS_PODRAZDELENIA" << QString() << QStringList{"1 ДА", "2 НЕ"};
        QTest::newRow("four choices")
            << "DEKLARACIA"
            << "II_PERSONAL_BROI" << QString()
            << QStringList{"1 1-9", "2 10-49", "3 50-249", "4 250 и над 250"};
    }
    void captionsAndChoices()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, caption);
        QFETCH(QStringList, choices);
        const ColumnDef *c = ColumnCatalogue::find(table, column);
        QVERIFY(c);
        QCOMPARE(c->caption(), caption);
        QStringList listed;
        // Each choice is listed as value, space, text, e.g. "1 ДА".
        for (const ColumnChoice &choice : c->choices())
            listed << QStringLiteral("%1 %2").arg(choice.value).arg(choice.text);
        QCOMPARE(listed, choices);
    }

    void everyTableButTheLinksHasItsKeyFirst()
    {
        for (const QString &t : ColumnCatalogue::tables()) {
            // POLETA_PRAVILA only links rules to fields and has no _CODE key of its own.
            if (t == QLatin1String("POLETA_PRAVILA"))
                continue;
            QVERIFY2(ColumnCatalogue::keyColumn(t).endsWith(QLatin1String("_CODE")), qPrintable(t));
        }
        // A key need not be named after its table: P2_11_CAS uses P1_CAS_CODE.
        QCOMPARE(ColumnCatalogue::keyColumn(QStringLiteral("P2_11_CAS")),
                 QStringLiteral("P1_CAS_CODE"));
    }

    // Passing true to createTableStatements gives the first release's DDL and false gives the
    // current DDL; first() is the table's create statement. Columns the upgrade adds must appear
    // only in the current one.
    void firstReleaseLacksWhatTheUpgradeAdds()
    {
        const QString first = createTableStatements(QStringLiteral("DEKLARACIA"), true).first();
        const QString now = createTableStatements(QStringLiteral("DEKLARACIA"), false).first();
        for (const char *col :
             {"DOCUMENT_TYPE", "UVED_PREDSTAVLIAVASHT", "IS_CHUJDENEC", "UVED_IZH_NOMER"}) {
            QVERIFY(!first.contains(QLatin1String(col)));
            QVERIFY(now.contains(QLatin1String(col)));
        }
        QVERIFY(createTableStatements(QStringLiteral("II_PODRAZDELENIEA"), true)
                    .first()
                    .contains(QLatin1String("RAKOVODITEL TEXT(50)")));
        // In the first release, I_UPRAVLIAVASHTI has no IS_PODAVASHT column at all.
        QVERIFY(!createTableStatements(QStringLiteral("I_UPRAVLIAVASHTI"), true)
                     .first()
                     .contains(QLatin1String("IS_PODAVASHT")));
    }

    void typeWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("length");
        QTest::newRow("yesno") << "yesno" << true << int(ColumnType::YesNo) << 0;
        QTest::newRow("long integer") << "long integer" << true << int(ColumnType::Integer) << 0;
        QTest::newRow("text(20)") << "text(20)" << true << int(ColumnType::Text) << 20;
        // Case does not matter: "Text(255)" is read the same as "text(255)".
        QTest::newRow("Text(255)") << "Text(255)" << true << int(ColumnType::Text) << 255;
        // A zero width is rejected, as is an unknown word such as varchar.
        QTest::newRow("text(0)") << "text(0)" << false << 0 << 0;
        QTest::newRow("nonsense") << "varchar" << false << 0 << 0;
    }
    void typeWords()
    {
        QFETCH(QString, word);
        QFETCH(bool, known);
        QFETCH(int, type);
        QFETCH(int, length);
        // Preset to values no row expects, so a parse that left them unwritten would fail. For
        // "yesno", for example, n must be set from -1 to 0.
        ColumnType t = ColumnType::Integer;
        int n = -1;
        QCOMPARE(parseTypeWord(word, &t, &n), known);
        if (known) {
            QCOMPARE(int(t), type);
            QCOMPARE(n, length);
        }
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
