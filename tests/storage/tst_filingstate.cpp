// Where each document stands on its way to the inspectorate, kept beside it and worked out
// again when the document is written by anyone.
#include "carryover.h"
#include "database.h"
#include "errors.h"
#include "filingstate.h"
#include "satisfyingdeclaration.h"
#include "schema.h"
#include "tablewriter.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QTest>

using namespace kesp;
using namespace kesp::storage;

namespace {

constexpr int kDocument = 4;
constexpr int kOther = 5;

// Reads the state through filingState and returns the stage as its display text, so the tests
// compare against the words the user sees.
QString stageOf(const QSqlDatabase &db, int code)
{
    return filingStageText(filingState(db, code).stage);
}

// Counts the rows kept in SASTOIANIE for one code. A code with no row still reads as "Работен"
// through filingState, so this count is what shows whether anything was stored for it.
int stateRows(const QSqlDatabase &db, int code)
{
    return scalar(db,
                  QStringLiteral("select count(*) from SASTOIANIE where DEKLARACIA_CODE = ?"),
                  {code})
        .toInt();
}

} // namespace

class TestFilingState : public QObject
{
    Q_OBJECT

    test::TestFiles m_files;
    QString m_path;
    std::unique_ptr<TdmMain> m_dm;

    // Goes through m_dm, so it is only usable between init and cleanup.
    QSqlDatabase db() const { return m_dm->database(); }

    // Exported and signed as the batch runs do it.
    void exportAndSign(int code)
    {
        // A check with zero violated rules comes first. The same file hash is then given to both
        // recordXml and recordSigned, which makes the signature match the exported file. The
        // content hash is taken at this moment, so the export matches the current content.
        recordCheck(db(), code, 0);
        const QByteArray file = sha256Hex(QByteArrayLiteral("<xml/>"));
        recordXml(db(),
                  code,
                  QStringLiteral("/out/D175012341.XML"),
                  file,
                  documentContentHash(db(), code));
        recordSigned(db(), code, QStringLiteral("/out/D175012341.XML.p7m"), file);
    }

private slots:
    // The old file is removed before a fresh copy is delivered, so each test starts with two
    // documents of the same content and no stored state.
    void init()
    {
        QFile::remove(m_files.path(QStringLiteral("state.ddb")));
        m_path = m_files.delivered(QStringLiteral("state.ddb"));
        m_dm = std::make_unique<TdmMain>(m_path);
        test::writeSatisfyingDeclaration(db(), kDocument);
        test::writeSatisfyingDeclaration(db(), kOther);
    }
    // Resetting closes the database before the next init removes its file.
    void cleanup() { m_dm.reset(); }

    void eachStepMovesTheStageOn()
    {
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("Работен"));
        // With no check recorded, violatedRules reads -1, which keeps "never checked" apart from
        // "checked with no violations" (0).
        QCOMPARE(filingState(db(), kDocument).violatedRules, -1);

        // A failed check stores its count but leaves the stage at "Работен". Only a check with 0
        // violations moves it to "Проверен".
        recordCheck(db(), kDocument, 3);
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("Работен"));
        QCOMPARE(filingState(db(), kDocument).violatedRules, 3);

        recordCheck(db(), kDocument, 0);
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("Проверен"));

        const QByteArray file = sha256Hex(QByteArrayLiteral("<xml/>"));
        // A fixed time is passed so that xmlWrittenAt can be compared exactly. exportAndSign
        // leaves it out.
        const QDateTime at(QDate(2026, 3, 2), QTime(10, 15, 0));
        recordXml(db(),
                  kDocument,
                  QStringLiteral("/out/D1.XML"),
                  file,
                  documentContentHash(db(), kDocument),
                  at);
        FilingState s = filingState(db(), kDocument);
        QCOMPARE(filingStageText(s.stage), QStringLiteral("XML"));
        QCOMPARE(s.xmlPath, QStringLiteral("/out/D1.XML"));
        QCOMPARE(s.xmlFileSha256, file);
        QCOMPARE(s.xmlWrittenAt, at);

        // The signed file is given the same hash as the exported XML. That match is what lets the
        // stage reach "Подписан".
        recordSigned(db(), kDocument, QStringLiteral("/out/D1.XML.p7m"), file);
        s = filingState(db(), kDocument);
        QCOMPARE(filingStageText(s.stage), QStringLiteral("Подписан"));
        QCOMPARE(s.signedPath, QStringLiteral("/out/D1.XML.p7m"));

        // The incoming number is passed with spaces around it, and it reads back trimmed.
        recordFiled(db(), kDocument, QDate(2026, 4, 30), QStringLiteral(" 12-345 "));
        s = filingState(db(), kDocument);
        QCOMPARE(filingStageText(s.stage), QStringLiteral("Подаден"));
        QCOMPARE(s.filedOn, QDate(2026, 4, 30));
        QCOMPARE(s.incomingNumber, QStringLiteral("12-345"));

        // Clearing the filing steps back only one stage, to "Подписан", not to the start.
        clearFiled(db(), kDocument);
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("Подписан"));
        // The other document was never touched.
        QCOMPARE(stageOf(db(), kOther), QStringLiteral("Работен"));
        QCOMPARE(stateRows(db(), kOther), 0);
    }

    // What a write after the export does to the stage, whoever writes (another connection
    // here: the file's own triggers tell).
    void aWriteAfterExport_data()
    {
        // Each row is a list of SQL statements, run in order on a second connection, together with
        // the stage expected afterwards.
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QString>("stage");
        // Writing DEKLARACIA_DATA and setting I_EIK to itself is expected to leave the document
        // signed.
        QTest::newRow("saved with no change")
            << QStringList{"update DEKLARACIA set DEKLARACIA_DATA = '2031-01-01 00:00:00', "
                           "I_EIK = I_EIK where DEKLARACIA_CODE = 4"}
            << "Подписан";
        // The list rows are deleted and inserted back unchanged through a temporary copy. The
        // stage holds, so the change is judged by content, not by the fact that rows were written.
        QTest::newRow("a list written again as it was")
            << QStringList{"create temporary table KEEP as select * from II_KID where "
                           "DEKLARACIA_CODE = 4",
                           "delete from II_KID where DEKLARACIA_CODE = 4",
                           "insert into II_KID select * from KEEP"}
            << "Подписан";
        // Any real change, whether in the main row, the second row or a list, drops the stage back
        // to "Работен".
        QTest::newRow("a field changed") << QStringList{"update DEKLARACIA set I_NAIMENOVANIE_UL = "
                                                        "'Друго' where DEKLARACIA_CODE = 4"}
                                         << "Работен";
        QTest::newRow("a second-row field changed")
            << QStringList{"update DEKLARACIA2 set IV_6_OBSHT_BROI = coalesce(IV_6_OBSHT_BROI, 0) "
                           "+ 1 "
                           "where DEKLARACIA_CODE = 4"}
            << "Работен";
        QTest::newRow("a list row removed")
            << QStringList{"delete from P2_4_CAS where DEKLARACIA_CODE = 4"} << "Работен";
        // A change to code 5 must not touch the stage of code 4.
        QTest::newRow("the other document changed")
            << QStringList{"update DEKLARACIA set I_NAIMENOVANIE_UL = 'Друго' where "
                           "DEKLARACIA_CODE = 5"}
            << "Подписан";
    }
    void aWriteAfterExport()
    {
        QFETCH(QStringList, writes);
        QFETCH(QString, stage);
        exportAndSign(kDocument);
        // The writes go through a separate connection on the same file, so only what the file
        // itself does on a write can notice them.
        test::fillOn(m_path, [&](const QSqlDatabase &other) {
            for (const QString &sql : writes)
                exec(other, sql);
        });
        const FilingState one = filingState(db(), kDocument);
        QCOMPARE(filingStageText(one.stage), stage);
        // changedSinceXml is true exactly in the rows that expect "Работен".
        QCOMPARE(one.changedSinceXml, stage == QStringLiteral("Работен"));
        // The register's reading of all documents agrees.
        QCOMPARE(filingStageText(filingStates(db()).value(kDocument).stage), stage);
        // A new check of the changed content moves it on again; the export does not hold.
        recordCheck(db(), kDocument, 0);
        QCOMPARE(stageOf(db(), kDocument),
                 stage == QStringLiteral("Работен") ? QStringLiteral("Проверен") : stage);
    }

    void aSignatureHoldsOnlyForTheFileItSigned()
    {
        // After this the document is at "Подписан", with the signature tied to the hash of
        // "<xml/>".
        exportAndSign(kDocument);
        // Written again with other bytes: the envelope is of the earlier file.
        recordXml(db(),
                  kDocument,
                  QStringLiteral("/out/D175012341.XML"),
                  sha256Hex(QByteArrayLiteral("<xml>2</xml>")),
                  documentContentHash(db(), kDocument));
        // A new export with other file bytes drops the stage to "XML", because the recorded
        // signature no longer matches the current file hash.
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("XML"));
        // An envelope of a file that is not the exported one does not count either.
        recordSigned(db(),
                     kDocument,
                     QStringLiteral("/elsewhere.p7m"),
                     sha256Hex(QByteArrayLiteral("something else")));
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("XML"));
    }

    void anExportOfContentThatChangedMeanwhileDoesNotHold()
    {
        // The hash is taken before the name is changed, so the export below claims content that is
        // no longer current.
        const QByteArray before = documentContentHash(db(), kDocument);
        exec(db(),
             QStringLiteral("update DEKLARACIA set I_NAIMENOVANIE_UL = 'Друго' where "
                            "DEKLARACIA_CODE = ?"),
             {kDocument});
        recordXml(db(), kDocument, QStringLiteral("/out/D.XML"), sha256Hex("x"), before);
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("Работен"));
        // An export recorded with an empty content hash does not count either.
        recordXml(db(), kDocument, QStringLiteral("/out/D.XML"), sha256Hex("x"), QByteArray());
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("Работен"));
    }

    void theStateGoesWithItsDocument()
    {
        exportAndSign(kDocument);
        exportAndSign(kOther);
        // Deleting the document removes its state row, while kOther keeps its single row.
        deleteDocument(db(), kDocument);
        QCOMPARE(stateRows(db(), kDocument), 0);
        QCOMPARE(stateRows(db(), kOther), 1);
        QVERIFY(!filingStates(db()).contains(kDocument));
        // A new document under the freed code starts over.
        test::writeSatisfyingDeclaration(db(), kDocument);
        // No stale state is left under the freed code.
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("Работен"));
    }

    void aCarriedOverDocumentStartsWorking()
    {
        exportAndSign(kDocument);
        exec(db(),
             QStringLiteral("insert into DEKLARACIA (DEKLARACIA_CODE, GODINA, "
                            "DOCUMENT_TYPE) values (9, 2011, 1)"));
        exec(db(), QStringLiteral("insert into DEKLARACIA2 (DEKLARACIA_CODE) values (9)"));
        // Declaration 9 is made by hand with its DEKLARACIA2 row. After carryIntoDeclaration
        // between 9 and kDocument, code 9 has no state row and kDocument's own stage is kept.
        carryIntoDeclaration(db(), 9, kDocument);
        QCOMPARE(stateRows(db(), 9), 0);
        QCOMPARE(stageOf(db(), 9), QStringLiteral("Работен"));
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("Подписан"));
    }

    void aTableRebuiltByAnUpgradeKeepsTellingTheState()
    {
        exportAndSign(kDocument);
        // Rebuilding the column keeps the stage. A later insert into the rebuilt table still drops
        // it, so whatever notices writes on that table must survive the rebuild.
        alterColumnType(db(),
                        QStringLiteral("II_PODRAZDELENIEA"),
                        QStringLiteral("RAKOVODITEL"),
                        QStringLiteral("Text(255)"));
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("Подписан"));
        exec(db(),
             QStringLiteral("insert into II_PODRAZDELENIEA (II_PODRAZDELENIE_CODE, "
                            "DEKLARACIA_CODE, NAIMENOVANIE) values (900, ?, 'Склад')"),
             {kDocument});
        QCOMPARE(stageOf(db(), kDocument), QStringLiteral("Работен"));
    }

    void recordingForAMissingDocumentFails()
    {
        // Code 77 has no document, so both record calls throw DatabaseError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, recordCheck(db(), 77, 0));
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 recordFiled(db(), 77, QDate(2026, 4, 1), QString()));
        // An invalid filing date throws ValueError even for an existing document.
        QVERIFY_THROWS_EXCEPTION(ValueError,
                                 recordFiled(db(), kDocument, QDate(), QStringLiteral("1")));
        // None of the three failed calls left a row behind.
        QCOMPARE(scalar(db(), QStringLiteral("select count(*) from SASTOIANIE")).toInt(), 0);
    }

    void theContentHashIsOfTheContentAlone()
    {
        // Two documents with the same content under different codes hash the same.
        QCOMPARE(documentContentHash(db(), kDocument), documentContentHash(db(), kOther));
        exec(db(),
             QStringLiteral("update DEKLARACIA set I_NAIMENOVANIE_UL = I_NAIMENOVANIE_UL || ' ' "
                            "where DEKLARACIA_CODE = ?"),
             {kOther});
        // A single trailing space in the name is enough to change the hash.
        QVERIFY(documentContentHash(db(), kDocument) != documentContentHash(db(), kOther));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, documentContentHash(db(), 77));
    }
};

QTEST_GUILESS_MAIN(TestFilingState)
#include "tst_filingstate.moc"
