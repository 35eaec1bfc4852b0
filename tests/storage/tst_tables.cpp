/*
 * Checks how rows are written to and read from the declaration tables through the storage layer:
 * typed round trips, length limits enforced by both the writer and the file, removal of a whole
 * document, key numbering per table, and keys across two connections. Before each test function,
 * init opens a TdmMain on the delivered file, and cleanup drops it afterwards; every read and
 * write goes through db(), which returns the current TdmMain's connection. Most tests insert a
 * DEKLARACIA row first, because rows in the other tables name their document through
 * DEKLARACIA_CODE.
 */
#include "columncatalogue.h"
#include "database.h"
#include "dialogs.h"
#include "engine.h"
#include "errors.h"
#include "filestate.h"
#include "schema.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QDateTime>
#include <QTest>

using namespace kesp;
using namespace kesp::storage;

namespace {

// A value of the column's own kind, different for every column.
QVariant sampleValue(const ColumnDef &c, int n)
{
    switch (c.type) {
    case ColumnType::Integer:
        return 1000 + n;
    case ColumnType::YesNo:
        return n % 2 == 0;
    case ColumnType::Text:
        // Text is cut or padded to exactly c.length characters, so the full declared width is
        // written: for n = 3 and length 5, "Ж3щ" gets two fill characters, and for length 2 it is
        // cut to "Ж3".
        return QStringLiteral("Ж%1щ").arg(n).left(c.length).leftJustified(c.length, QChar(0x0416));
    case ColumnType::Memo:
        // Each copy is ten characters for a one-digit n, so the memo for n = 5 is 2000 characters
        // long.
        return QStringLiteral("Бележка %1 ").arg(n).repeated(200);
    case ColumnType::Double:
        return n + 0.25;
    case ColumnType::DateTime:
        // Month and day stay valid for any n because the day never exceeds 28: n = 13 gives 2
        // February 2010 at 13:30:15.
        return QDateTime(QDate(2010, 1 + n % 12, 1 + n % 28), QTime(n % 24, 30, 15));
    case ColumnType::Blob:
        // The explicit length keeps the leading zero byte, which the single-argument C-string
        // constructor would stop at.
        return QByteArray("\x00\x01\xff", 3);
    }
    // Reached only for a type the switch does not list, and then the result is an invalid
    // QVariant.
    return {};
}

} // namespace

class TestTables : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Recreated before every test and released after it; a test that needs another file replaces
    // it itself.
    std::unique_ptr<TdmMain> m_dm;
    QSqlDatabase db() const { return m_dm->database(); }

private slots:
    void init() { m_dm = std::make_unique<TdmMain>(m_files.delivered()); }
    void cleanup() { m_dm.reset(); }

    // One row per table: the two document tables by name, plus every detail table the catalogue
    // lists.
    void everyColumnRoundTripsWithItsType_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("DEKLARACIA") << "DEKLARACIA";
        QTest::newRow("DEKLARACIA2") << "DEKLARACIA2";
        for (const QString &t : ColumnCatalogue::detailTables())
            QTest::newRow(qPrintable(t)) << t;
    }
    void everyColumnRoundTripsWithItsType()
    {
        QFETCH(QString, table);
        // Every table other than DEKLARACIA needs its document first, so document 1000 is created
        // before the row under test.
        if (table != QLatin1String("DEKLARACIA"))
            insertRow(
                db(), QStringLiteral("DEKLARACIA"), {{QStringLiteral("DEKLARACIA_CODE"), 1000}});
        QVariantMap values;
        int n = 0;
        // n grows with each column, so no two columns get the same sample.
        for (const ColumnDef *c : ColumnCatalogue::columns(table))
            values.insert(c->columnName(), sampleValue(*c, n++));
        // Set after the samples so the link and key columns hold 1000, whatever sampleValue gave
        // them.
        if (table != QLatin1String("DEKLARACIA"))
            values.insert(QStringLiteral("DEKLARACIA_CODE"), 1000);
        const QString key = ColumnCatalogue::keyColumn(table);
        values.insert(key, 1000);

        // insertRow returns the key of the stored row, so an explicitly given key must come back
        // unchanged.
        QCOMPARE(insertRow(db(), table, values), 1000);
        const QVariantMap back = readRow(db(), table, 1000);
        // Equal sizes mean readRow gives back no column that was not written.
        QCOMPARE(back.size(), values.size());
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // The type id is compared first because QVariants of different types can still compare
            // equal; the column name is the failure message.
            QCOMPARE(back.value(it.key()).typeId(), it.value().typeId());
            QVERIFY2(back.value(it.key()) == it.value(), qPrintable(it.key()));
        }
    }

    void tooLongTextIsRefusedAndNothingStored()
    {
        // Fourteen characters, against a limit the message must state as 13 together with the
        // field's label.
        const QVariantMap row{{QStringLiteral("DEKLARACIA_CODE"), 5},
                              {QStringLiteral("I_EIK"), QStringLiteral("12345678901234")}};
        try {
            insertRow(db(), QStringLiteral("DEKLARACIA"), row);
            QFAIL("a 14-character identifier was stored");
        } catch (const ValueError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("„ЕИК / ЕГН“")), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("13")));
        }
        // The refused insert must leave the table empty, with no partly written row.
        QCOMPARE(scalar(db(), QStringLiteral("select count(*) from DEKLARACIA")).toInt(), 0);

        insertRow(db(), QStringLiteral("DEKLARACIA"), {{QStringLiteral("DEKLARACIA_CODE"), 5}});
        // One over-long value fails the whole update, so the valid name given beside it must not
        // be stored either.
        QVERIFY_THROWS_EXCEPTION(
            ValueError,
            updateRow(db(),
                      QStringLiteral("DEKLARACIA"),
                      5,
                      {{QStringLiteral("I_IMENA_FL"), QStringLiteral("Иван")},
                       {QStringLiteral("I_BLOK_VHOD"), QStringLiteral("АБВ")}}));
        QVERIFY(scalar(db(), QStringLiteral("select I_IMENA_FL from DEKLARACIA")).isNull());
        // The file refuses it too, whoever writes.
        QVERIFY(!tryExec(db(), QStringLiteral("update DEKLARACIA set I_BLOK_VHOD = 'АБВ'")));
    }

    void subdivisionManagerLengthFollowsTheFile()
    {
        insertRow(db(), QStringLiteral("DEKLARACIA"), {{QStringLiteral("DEKLARACIA_CODE"), 1}});
        // 255 characters are accepted on the delivered file.
        const QString manager = QString(255, QChar(0x0419));
        insertRow(
            db(),
            QStringLiteral("II_PODRAZDELENIEA"),
            {{QStringLiteral("DEKLARACIA_CODE"), 1}, {QStringLiteral("RAKOVODITEL"), manager}});
        QCOMPARE(
            scalar(db(), QStringLiteral("select RAKOVODITEL from II_PODRAZDELENIEA")).toString(),
            manager);

        // A file whose upgrade could not widen the column keeps 50.
        m_dm.reset();
        const QString old = m_files.firstRelease(QStringLiteral("old.ddb"));
        // The index takes the name the upgrade needs for its version table, so the upgrade fails
        // and the column keeps its first-release length.
        test::execOn(old, QStringLiteral("create index INTERNAL_VALUES on OBLASTI (NAIMENOVANIE)"));
        // Collects the upgrade's message boxes instead of showing them; the hook is cleared once
        // the file is open.
        RecordingDialogs quiet;
        setDialogs(&quiet);
        m_dm = std::make_unique<TdmMain>(old);
        setDialogs(nullptr);
        insertRow(db(), QStringLiteral("DEKLARACIA"), {{QStringLiteral("DEKLARACIA_CODE"), 1}});
        // 51 characters are refused and 50 accepted, so the limit read from the file is exactly
        // 50.
        QVERIFY_THROWS_EXCEPTION(
            ValueError,
            insertRow(db(),
                      QStringLiteral("II_PODRAZDELENIEA"),
                      {{QStringLiteral("DEKLARACIA_CODE"), 1},
                       {QStringLiteral("RAKOVODITEL"), QString(51, QChar(0x0419))}}));
        insertRow(db(),
                  QStringLiteral("II_PODRAZDELENIEA"),
                  {{QStringLiteral("DEKLARACIA_CODE"), 1},
                   {QStringLiteral("RAKOVODITEL"), QString(50, QChar(0x0419))}});
    }

    // The lengths are kept with the connection, yet a column changed on it counts at once.
    void changedLengthCountsOnTheSameConnection()
    {
        const QString table = QStringLiteral("II_PODRAZDELENIEA");
        const QString column = QStringLiteral("RAKOVODITEL");
        const QVariantMap manager{{column, QString(60, QChar(0x0419))}};
        // Passes at the delivered width, before any change.
        checkLengths(db(), table, manager);
        // The length changes on the same connection that keeps the lengths, and the next check
        // must use 50, not the remembered width.
        alterColumnType(db(), table, column, QStringLiteral("text(50)"));
        QCOMPARE(declaredLength(db(), table, column), 50);
        QVERIFY_THROWS_EXCEPTION(ValueError, checkLengths(db(), table, manager));
        alterColumnType(db(), table, column, QStringLiteral("text(100)"));
        checkLengths(db(), table, manager);
        QCOMPARE(declaredLength(db(), table, column), 100);
    }

    void deletingADocumentTakesAllItsRows()
    {
        for (int code : {1, 2}) {
            insertRow(
                db(), QStringLiteral("DEKLARACIA"), {{QStringLiteral("DEKLARACIA_CODE"), code}});
            insertRow(
                db(), QStringLiteral("DEKLARACIA2"), {{QStringLiteral("DEKLARACIA_CODE"), code}});
            for (const QString &t : ColumnCatalogue::detailTables())
                insertRow(db(), t, {{QStringLiteral("DEKLARACIA_CODE"), code}});
        }
        // Document 1 is removed by the storage call and document 2 by plain SQL; both must empty
        // every table.
        deleteDocument(db(), 1);
        // And by the relations alone, whoever deletes.
        exec(db(), QStringLiteral("delete from DEKLARACIA where DEKLARACIA_CODE = 2"));
        QStringList tables = ColumnCatalogue::detailTables();
        tables << QStringLiteral("DEKLARACIA") << QStringLiteral("DEKLARACIA2");
        for (const QString &t : tables)
            QVERIFY2(scalar(db(), QStringLiteral("select count(*) from %1").arg(t)).toInt() == 0,
                     qPrintable(t));
    }

    void detailKeysAreConsecutiveAndTheTopOneIsReused()
    {
        insertRow(db(), QStringLiteral("DEKLARACIA"), {{QStringLiteral("DEKLARACIA_CODE"), 1}});
        const QVariantMap agent{{QStringLiteral("DEKLARACIA_CODE"), 1},
                                {QStringLiteral("CAS_HIM_AGENT"), QStringLiteral("бензен")}};
        // Keys start at 1 and rise by one within each table.
        QCOMPARE(insertRow(db(), QStringLiteral("P2_4_CAS"), agent), 1);
        QCOMPARE(insertRow(db(), QStringLiteral("P2_4_CAS"), agent), 2);
        // The other agent table counts its own keys.
        QCOMPARE(insertRow(db(), QStringLiteral("P2_11_CAS"), agent), 1);
        exec(db(), QStringLiteral("delete from P2_4_CAS where P1_CAS_CODE = 2"));
        // With key 2 deleted, the next key follows the highest remaining one, 1, so 2 is given out
        // again.
        QCOMPARE(insertRow(db(), QStringLiteral("P2_4_CAS"), agent), 2);
    }

    void keysDoNotCollideAcrossConnections()
    {
        // A second program on the same file: the key is read inside the write lock.
        const QString other = QStringLiteral("other-process");
        // A second named connection to the same file stands for another program.
        QSqlDatabase second = openDatabase(m_dm->path(), other);
        {
            WriteTransaction tx(db());
            // A row with no values still gets a key; as the first document, it gets 1.
            const int mine = insertRow(db(), QStringLiteral("DEKLARACIA"), {});
            QCOMPARE(mine, 1);
            // The other connection cannot take the write lock meanwhile.
            Engine::of(second).setLockWait(second, 50);
            QVERIFY_THROWS_EXCEPTION(DatabaseBusyError, WriteTransaction{second});
            // A failed start must leave the second connection with no open transaction.
            QVERIFY(!inTransaction(second));
            tx.commit();
        }
        // Once the commit is done, the other connection sees key 1 and takes 2.
        QCOMPARE(insertRow(second, QStringLiteral("DEKLARACIA"), {}), 2);
        // The handle is dropped before closeDatabase so that no copy of the connection is still
        // held when it is closed.
        second = QSqlDatabase();
        closeDatabase(other);
    }
};

QTEST_GUILESS_MAIN(TestTables)
#include "tst_tables.moc"
