// A declaration as a document of its own: opened, created, edited, saved, cancelled and
// deleted with no window.
#include "database.h"
#include "declarationdocument.h"
#include "errors.h"
#include "rowsource.h"
#include "satisfyingdeclaration.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QTest>

using namespace kesp;
using namespace kesp::storage;

namespace {

// Code of the declaration that init writes before every test. With only it stored, create returns
// kDocument + 1.
constexpr int kDocument = 4;

// Counts one declaration's rows in a table. The table name is put into the SQL text; only the code
// is bound as a parameter.
int countOf(const QSqlDatabase &db, const QString &table, int code)
{
    return scalar(db,
                  QStringLiteral("select count(*) from %1 where DEKLARACIA_CODE = ?").arg(table),
                  {code})
        .toInt();
}

} // namespace

// Drives DeclarationDocument directly on a data module opened over a fresh delivered file, with no
// window involved.
class TestDocument : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    // Owns the connection. cleanup resets it, so every test function starts with a new data
    // module.
    std::unique_ptr<TdmMain> m_dm;

    QSqlDatabase db() const { return m_dm->database(); }

private slots:
    void init()
    {
        m_dm = std::make_unique<TdmMain>(m_files.delivered());
        // Every test starts from this full declaration. For example, its manager and Kid lists
        // each hold one row.
        test::writeSatisfyingDeclaration(db(), kDocument);
    }
    void cleanup() { m_dm.reset(); }

    // Opening reads the declaration's two rows and its detail lists. open alone does not start
    // editing, so isEditing stays false.
    void readsBothRowsAndTheLists()
    {
        DeclarationDocument doc(db());
        doc.open(kDocument);
        QVERIFY(doc.exists());
        QVERIFY(!doc.isEditing());
        QCOMPARE(doc.code(), QVariant(kDocument));
        // A column of each row, typed by the catalogue.
        QCOMPARE(doc.value(QStringLiteral("I_EIK")), QVariant(QStringLiteral("175012341")));
        QCOMPARE(doc.value(QStringLiteral("GODINA")), QVariant(2010));
        QCOMPARE(doc.value(QStringLiteral("I_SAMOSTO_NAEMAT_RAB")), QVariant(true));
        // A column of the second row is found there: rowsOfColumn returns the address of second(),
        // which tells the caller which row holds that name.
        QCOMPARE(doc.rowsOfColumn(QStringLiteral("IV_6_VIBRACII")), &doc.second());
        // An unknown column reads as an invalid QVariant rather than throwing.
        QCOMPARE(doc.value(QStringLiteral("NO_SUCH_COLUMN")), QVariant());
        QCOMPARE(doc.ownerName(), QStringLiteral("Строй Инвест ООД"));

        const auto managers = doc.detailRows(DeclarationDocument::DetailKind::Upravliavashti);
        QCOMPARE(managers.size(), 1);
        QCOMPARE(managers.first().value(QStringLiteral("TIP_DLAJNOST")), QVariant(3));
        QCOMPARE(managers.first().value(QStringLiteral("IS_PODAVASHT")), QVariant(true));
        QCOMPARE(doc.detailRows(DeclarationDocument::DetailKind::Kid).size(), 1);
        QVERIFY(doc.detailRows(DeclarationDocument::DetailKind::Podrazdelenia).isEmpty());
    }

    // A missing code behaves differently in the two calls. open leaves a document that exists()
    // denies and that answers every read with nothing. openForEditing throws DatabaseError and
    // leaves nothing open.
    void aMissingCodeIsNoDocument()
    {
        DeclarationDocument doc(db());
        doc.open(99);
        QVERIFY(!doc.exists());
        QCOMPARE(doc.value(QStringLiteral("I_EIK")), QVariant());
        QVERIFY(doc.detailRows(DeclarationDocument::DetailKind::Kid).isEmpty());
        QString message;
        try {
            doc.openForEditing(99);
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("Декларация с код 99 не съществува в базата от данни."));
        QVERIFY(!doc.isOpen());
    }

    // create writes both rows. DEKLARACIA2 gets exactly one row for the new code, and DEKLARACIA
    // gets the defaults checked below. A column with no default, such as I_EIK, stays NULL.
    void createsWithTheDefaultsOfANewOne()
    {
        DeclarationDocument doc(db());
        const int code = doc.create();
        // Only code 4 is stored here, so the new code is 5.
        QCOMPARE(code, kDocument + 1);
        QCOMPARE(countOf(db(), QStringLiteral("DEKLARACIA2"), code), 1);
        const QVariantMap stored = readRow(db(), QStringLiteral("DEKLARACIA"), code);
        QCOMPARE(stored.value(QStringLiteral("GODINA")), QVariant(2010));
        QCOMPARE(stored.value(QStringLiteral("DOCUMENT_TYPE")), QVariant(1));
        QCOMPARE(stored.value(QStringLiteral("II_NAETI_DR_LICE_J")), QVariant(0));
        QCOMPARE(stored.value(QStringLiteral("I_SAMOSTO_NAEMAT_RAB")), QVariant(false));
        QVERIFY(stored.value(QStringLiteral("I_EIK")).isNull());
    }

    // save writes the pending values of both rows and clears the modified flag, but editing goes
    // on. A later cancel drops only what was set after that save.
    void savesAndCancels()
    {
        DeclarationDocument doc(db());
        doc.openForEditing(kDocument);
        QVERIFY(doc.isEditing());
        // The value carries quotes so that the check below can see save strip them before writing.
        doc.setValue(QStringLiteral("I_ULICA"), QStringLiteral("\"Витоша\""));
        doc.setValue(QStringLiteral("IV_6_VIBRACII"), 1);
        QVERIFY(doc.isModified());
        doc.save();
        QVERIFY(doc.isEditing());
        QVERIFY(!doc.isModified());
        // Quotes around an address text go on saving; the save time is written.
        QCOMPARE(scalar(db(),
                        QStringLiteral("select I_ULICA from DEKLARACIA where DEKLARACIA_CODE = ?"),
                        {kDocument}),
                 QVariant(QStringLiteral("Витоша")));
        // save fills DEKLARACIA_DATA itself, so it is no longer NULL once the first save is done.
        QVERIFY(!doc.value(QStringLiteral("DEKLARACIA_DATA")).isNull());
        QCOMPARE(scalar(db(),
                        QStringLiteral(
                            "select IV_6_VIBRACII from DEKLARACIA2 where DEKLARACIA_CODE = ?"),
                        {kDocument}),
                 QVariant(1));

        doc.setValue(QStringLiteral("I_EIK"), QStringLiteral("121212121"));
        doc.cancel();
        // cancel restored the stored identifier in place of 121212121, which was set after the
        // save.
        QCOMPARE(doc.value(QStringLiteral("I_EIK")), QVariant(QStringLiteral("175012341")));
    }

    // A 40-character I_EIK is too long for its column, so save throws ValueError. The valid GODINA
    // change from the same edit is not written either, yet it stays pending in the document.
    void aTooLongTextSavesNothing()
    {
        DeclarationDocument doc(db());
        doc.openForEditing(kDocument);
        doc.setValue(QStringLiteral("GODINA"), 2011);
        doc.setValue(QStringLiteral("I_EIK"), QString(40, QLatin1Char('1')));
        QVERIFY_THROWS_EXCEPTION(ValueError, doc.save());
        QVERIFY(doc.isEditing());
        QCOMPARE(doc.value(QStringLiteral("GODINA")), QVariant(2011));
        QCOMPARE(scalar(db(),
                        QStringLiteral("select GODINA from DEKLARACIA where DEKLARACIA_CODE = ?"),
                        {kDocument}),
                 QVariant(2010));
    }

    // The automatic save writes the values from before the action in progress.
    void savesASnapshot()
    {
        DeclarationDocument doc(db());
        doc.openForEditing(kDocument);
        doc.setValue(QStringLiteral("I_LK_IMENA"), QStringLiteral("Мария Петрова"));
        // The snapshot captures the values pending at this moment. The I_LK_IMENA change is in it;
        // the II_NAIMENOVANIE change below is not.
        const DeclarationDocument::Snapshot before = doc.snapshot();
        doc.setValue(QStringLiteral("II_NAIMENOVANIE"), QStringLiteral("Ново име"));
        // saveSnapshot writes the captured values instead of the current ones. The later name is
        // neither stored nor lost: it stays pending.
        doc.saveSnapshot(before);
        const QVariantMap stored = readRow(db(), QStringLiteral("DEKLARACIA"), kDocument);
        QCOMPARE(stored.value(QStringLiteral("I_LK_IMENA")),
                 QVariant(QStringLiteral("Мария Петрова")));
        QCOMPARE(stored.value(QStringLiteral("II_NAIMENOVANIE")),
                 QVariant(QStringLiteral("Строй Инвест ООД")));
        // The action's own value stays pending in the row.
        QCOMPARE(doc.value(QStringLiteral("II_NAIMENOVANIE")),
                 QVariant(QStringLiteral("Ново име")));
    }

    // A list deleted together with the columns that emptied it: both are stored in one
    // write, and neither cancelling nor an automatic save from before brings the old
    // columns back beside the missing rows; the other changes stay pending.
    void deletesAListWithItsColumns()
    {
        // A second declaration with its own Pochivki row shows that the deletion below touches
        // only kDocument.
        test::writeSatisfyingDeclaration(db(), kDocument + 1);
        DeclarationDocument doc(db());
        doc.openForEditing(kDocument);
        doc.setValue(QStringLiteral("I_LK_IMENA"), QStringLiteral("Мария Петрова"));
        const DeclarationDocument::Snapshot before = doc.snapshot();
        doc.setValue(QStringLiteral("IV_7_POCHIVKA"), 3);
        doc.setValue(QStringLiteral("IV_7_AKTIVNA"), false);
        doc.setValue(QStringLiteral("IV_7_AKTIVNA_NUM"), QVariant());
        // Deletes kDocument's Pochivki rows and, in the same write, stores the three listed
        // columns with their pending values. That is why DEKLARACIA2 holds 3 and NULL right after.
        doc.deleteListStoring(DeclarationDocument::DetailKind::Pochivki,
                              {QStringLiteral("IV_7_POCHIVKA"),
                               QStringLiteral("IV_7_AKTIVNA"),
                               QStringLiteral("IV_7_AKTIVNA_NUM")});
        const auto storedSecond = [this] {
            return readRow(db(), QStringLiteral("DEKLARACIA2"), kDocument);
        };
        QCOMPARE(countOf(db(), QStringLiteral("IV_POCHIVKI"), kDocument), 0);
        QCOMPARE(countOf(db(), QStringLiteral("IV_POCHIVKI"), kDocument + 1), 1);
        QCOMPARE(storedSecond().value(QStringLiteral("IV_7_POCHIVKA")), QVariant(3));
        QVERIFY(storedSecond().value(QStringLiteral("IV_7_AKTIVNA_NUM")).isNull());
        // The second row has nothing pending once those columns are stored. The document is still
        // modified through I_LK_IMENA, which was not stored.
        QVERIFY(!doc.second().isModified());
        QVERIFY(doc.isModified());

        // The snapshot was taken before the deletion, so it holds the old list columns. Saving it
        // must not write them back, and the stored values stay 3 and false.
        doc.saveSnapshot(before);
        QCOMPARE(storedSecond().value(QStringLiteral("IV_7_POCHIVKA")), QVariant(3));
        QCOMPARE(storedSecond().value(QStringLiteral("IV_7_AKTIVNA")), QVariant(false));
        doc.setValue(QStringLiteral("I_LK_IMENA"), QStringLiteral("Иван Петров"));
        // cancel keeps what saveSnapshot wrote: the first name stays stored, and only the later
        // name is dropped.
        doc.cancel();
        QCOMPARE(doc.value(QStringLiteral("IV_7_POCHIVKA")), QVariant(3));
        QCOMPARE(storedSecond().value(QStringLiteral("IV_7_POCHIVKA")), QVariant(3));
        QCOMPARE(readRow(db(), QStringLiteral("DEKLARACIA"), kDocument)
                     .value(QStringLiteral("I_LK_IMENA")),
                 QVariant(QStringLiteral("Мария Петрова")));
    }

    void removesEverything()
    {
        // remove is static and needs no open document. It clears the code from both main tables
        // and from the detail tables checked below.
        DeclarationDocument::remove(db(), kDocument);
        for (const char *table : {"DEKLARACIA", "DEKLARACIA2", "I_UPRAVLIAVASHTI", "II_KID"})
            QCOMPARE(countOf(db(), QLatin1String(table), kDocument), 0);
    }
};

QTEST_GUILESS_MAIN(TestDocument)
#include "tst_document.moc"
