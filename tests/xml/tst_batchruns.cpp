// Many documents at once with no window: checked, written into one folder and signed with
// one PIN on a SoftHSM2 token; each document's result and its filing state.
#include "batchruns.h"
#include "certificatestore.h"
#include "database.h"
#include "documentbatch.h"
#include "filingstate.h"
#include "signing.h"
#include "signingerror.h"
#include "signingfixture.h"
#include "tdmie.h"
#include "tdmmain.h"
#include "testdb.h"

#include <QDir>
#include <QTest>

using namespace kesp;
using namespace kesp::xml;
using Outcome = BatchResult::Outcome;
using storage::exec;

namespace {

// Sizes of the generated batch: 30 documents, 5 of which break a rule.
constexpr int kValid = 25;
constexpr int kBreaking = 5;

QString stageOf(const QSqlDatabase &db, int code)
{
    // Stage name of the document's filing state, compared below with the working, checked, XML and
    // signed stage texts.
    return storage::filingStageText(storage::filingState(db, code).stage);
}

QList<int> codesUpTo(int n)
{
    // Codes 1 to n. The generated documents are numbered from 1, and n = 0 gives an empty list.
    QList<int> out;
    for (int i = 1; i <= n; ++i)
        out << i;
    return out;
}

// What is in the folder, our temporary files included.
QStringList filesIn(const QString &folder)
{
    // Hidden files are included so temporary files left by a stopped run would show up. Sorted by
    // name for stable comparisons.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// openssl's own check of an envelope against the test root.
bool opensslAccepts(const SigningFixture &fx, const QString &envelope, const QString &content)
{
    // True only when openssl exits 0, its log reports success, and the extracted content equals
    // the signed file byte for byte.
    QByteArray log;
    // The extracted copy goes into the fixture folder, named after the envelope, so it never adds
    // files to the output folder being counted.
    const QString out = fx.path(QStringLiteral("verified-") + QFileInfo(envelope).fileName());
    return fx.run(QStringLiteral("openssl"),
                  {"cms",
                   "-verify",
                   "-binary",
                   "-inform",
                   "DER",
                   "-in",
                   envelope,
                   "-CAfile",
                   fx.rootPem(),
                   "-out",
                   out},
                  &log) == 0 &&
           log.contains("Verification successful") && readAll(out) == readAll(content);
}

} // namespace

// One SigningFixture and certificate store serve every test. The database and output folder are
// rebuilt for each test.
class tst_BatchRuns : public QObject
{
    Q_OBJECT

    SigningFixture m_fx;
    // Certificate store that sees the fixture's SoftHSM2 module; it is built once in initTestCase.
    std::unique_ptr<CertificateStore> m_store;
    test::TestFiles m_files;
    std::unique_ptr<storage::TdmMain> m_dm;
    // Output folder for exports and envelopes, emptied in init.
    QString m_out;
    QList<int> m_breaking;

    QSqlDatabase db() const { return m_dm->database(); }

    // The first token entry whose subject matches kSignerName. An empty entry comes back when none
    // matches, which initTestCase detects through its empty der.
    StoreEntry signer() const
    {
        for (const StoreEntry &e : m_store->entries())
            if (e.source == StoreEntry::Source::Token &&
                QString::fromStdString(e.info.subject) ==
                    QString::fromUtf8(SigningFixture::kSignerName))
                return e;
        return {};
    }

    // Unlocks the token with that PIN and counts how often it was asked.
    KeyUnlocker unlocker(const char *pin, int *asked)
    {
        // Each call increments the counter and then unlocks, so asked shows how many times a run
        // requested the PIN.
        return [this, pin, asked] {
            ++*asked;
            return envelopeWriter(m_store->unlock(signer(), pin));
        };
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_fx.setUp(), qPrintable(m_fx.error()));
        m_store = std::make_unique<CertificateStore>(std::string(), false);
        // The module is added before refresh so the refreshed entries include the token's
        // certificates.
        m_store->addTransientModule(m_fx.softhsmModule().toStdString());
        m_store->refresh();
        // Fails setup early if the signer certificate is not on the token.
        QVERIFY(!signer().der.empty());
    }

    void init()
    {
        const QString path = m_files.path(QStringLiteral("batch.ddb"));
        QFile::remove(path);
        m_dm = std::make_unique<storage::TdmMain>(m_files.delivered(QStringLiteral("batch.ddb")));
        // Fills the new database with the batch and records which codes break rules.
        m_breaking = test::writeDocumentBatch(db(), kValid, kBreaking);
        m_out = m_files.path(QStringLiteral("out"));
        QDir(m_out).removeRecursively();
        QVERIFY(QDir().mkpath(m_out));
    }
    // Drops the database object after each test, before the next init removes its file.
    void cleanup() { m_dm.reset(); }

    void checkManyTellsEachDocument()
    {
        // Results come in input order, one per code. Breaking documents stay in the working stage
        // with their violation count stored, and valid ones move to checked.
        const QList<BatchResult> results = checkMany(db(), codesUpTo(kValid + kBreaking));
        QCOMPARE(results.size(), kValid + kBreaking);
        for (const BatchResult &r : results) {
            const bool breaks = m_breaking.contains(r.code);
            QCOMPARE(r.outcome, breaks ? Outcome::RulesViolated : Outcome::Done);
            QCOMPARE(stageOf(db(), r.code),
                     breaks ? QStringLiteral("Работен") : QStringLiteral("Проверен"));
            if (breaks) {
                QVERIFY(r.violatedCount > 0);
                QCOMPARE(storage::filingState(db(), r.code).violatedRules, r.violatedCount);
                QVERIFY(r.firstRules.first().contains(QStringLiteral("Година")));
                QVERIFY(r.text().startsWith(QStringLiteral("нарушени правила: ")));
            }
        }
        // The same count line the CLI prints is built from the results.
        QCOMPARE(summaryText(summarize(results)), QStringLiteral("Готови: 25, отказани: 5."));
    }

    void exportWritesTheValidAndSkipsTheRest()
    {
        QStringList progress;
        BatchControl control;
        // Progress receives the 1-based position, the total and the employer. It is called for
        // every document, refused ones included.
        control.progress = [&](int n, int count, const QString &employer) {
            progress << QStringLiteral("%1 от %2 %3").arg(n).arg(count).arg(employer);
        };
        const QList<BatchResult> results =
            exportMany(db(), codesUpTo(kValid + kBreaking), {m_out}, control);

        QCOMPARE(progress.size(), kValid + kBreaking);
        QCOMPARE(progress.first(), QStringLiteral("1 от 30 Строител 1 ООД"));
        // Only the 25 valid documents are written.
        QCOMPARE(filesIn(m_out).size(), kValid);
        for (const BatchResult &r : results) {
            if (m_breaking.contains(r.code)) {
                QCOMPARE(r.outcome, Outcome::RulesViolated);
                // A refused document has no file and stays in the working stage.
                QVERIFY(r.file.isEmpty());
                QCOMPARE(stageOf(db(), r.code), QStringLiteral("Работен"));
                continue;
            }
            QCOMPARE(r.outcome, Outcome::Done);
            // The name is D plus the EIK of that document's employer, validEik(code - 1).
            QCOMPARE(QFileInfo(r.file).fileName(),
                     QStringLiteral("D%1.XML").arg(test::validEik(r.code - 1)));
            const storage::FilingState s = storage::filingState(db(), r.code);
            QCOMPARE(storage::filingStageText(s.stage), QStringLiteral("XML"));
            QCOMPARE(s.xmlPath, r.file);
            // The filing state keeps the path and the SHA-256 of the written bytes.
            // aFileChangedAfterItsExportIsNotSigned relies on them.
            QCOMPARE(s.xmlFileSha256, storage::sha256Hex(readAll(r.file)));
        }
        // The same bytes as the export of one document.
        TdmIE ie(db());
        const QString single = m_files.path(QStringLiteral("single.XML"));
        QVERIFY(ie.ExportXML(7, single));
        // Index 6 is document 7 because results follow input order. A batch export must match a
        // single export byte for byte.
        QCOMPARE(readAll(results.at(6).file), readAll(single));
    }

    // A name taken in the folder before the run, and two documents of one employer.
    void aTakenName_data()
    {
        // The TakenName mode is passed as an int. names holds the expected file name per document,
        // where "D" is later replaced by D plus the EIK, and an empty entry means NameTaken.
        QTest::addColumn<int>("taken");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("earlierKept");
        // Number keeps the earlier D.XML and numbers all three documents from _2.
        QTest::newRow("numbered") << int(TakenName::Number)
                                  << QStringList{"D_2.XML", "D_3.XML", "D_4.XML"} << true;
        QTest::newRow("skipped") << int(TakenName::Skip) << QStringList{"", "", ""} << true;
        // Overwrite replaces the earlier file only for the first document. The later two are
        // numbered, so the run does not overwrite its own output.
        QTest::newRow("overwritten once")
            << int(TakenName::Overwrite) << QStringList{"D.XML", "D_2.XML", "D_3.XML"} << false;
    }
    void aTakenName()
    {
        QFETCH(int, taken);
        QFETCH(QStringList, names);
        QFETCH(bool, earlierKept);
        const QString eik = test::validEik(0);
        // Documents 1 to 3 are the same employer's.
        exec(db(),
             QStringLiteral("update DEKLARACIA set I_EIK = ? where DEKLARACIA_CODE <= 3"),
             {eik});
        const QString name = QStringLiteral("D%1.XML").arg(eik);
        writeFile(QDir(m_out).filePath(name), "earlier");
        // The existing name is reported once, even though three documents propose it.
        QCOMPARE(xml::takenNames(m_out, proposedFileNames(db(), {1, 2, 3}).values()),
                 QStringList{name});

        const QList<BatchResult> results = exportMany(db(), {1, 2, 3}, {m_out, TakenName(taken)});
        for (int i = 0; i < 3; ++i) {
            const QString expected = names.at(i);
            if (expected.isEmpty()) {
                QCOMPARE(results.at(i).outcome, Outcome::NameTaken);
                QVERIFY(results.at(i).reason.contains(name));
            } else {
                QCOMPARE(results.at(i).outcome, Outcome::Done);
                QCOMPARE(QFileInfo(results.at(i).file).fileName(),
                         QString(expected).replace(QStringLiteral("D"), QStringLiteral("D") + eik));
            }
        }
        // The earlier file survives unless Overwrite replaced it.
        QCOMPARE(readAll(QDir(m_out).filePath(name)) == "earlier", earlierKept);
    }

    void anImportedFileStartsWorking()
    {
        const QList<BatchResult> results = exportMany(db(), {1}, {m_out});
        TdmIE ie(db());
        int code = -1;
        // Importing the exported file returns 1 and a new code after the 30 documents. The copy
        // starts in the working stage, and document 1 stays at XML.
        QCOMPARE(ie.ImportXML(results.first().file, true, code), 1);
        QVERIFY(code > kValid + kBreaking);
        QCOMPARE(stageOf(db(), code), QStringLiteral("Работен"));
        QCOMPARE(stageOf(db(), 1), QStringLiteral("XML"));
    }

    void anExportStoppedInTheMiddle()
    {
        std::atomic_bool stop{false};
        BatchControl control;
        control.cancel = &stop;
        // Progress sets the stop flag at document 3. Document 3 is still written, and the run
        // stops before document 4.
        control.progress = [&](int n, int, const QString &) { stop = n == 3; };
        const QList<BatchResult> results = exportMany(db(), codesUpTo(10), {m_out}, control);
        QCOMPARE(filesIn(m_out).size(), 3);
        QCOMPARE(results.size(), 10);
        QCOMPARE(results.at(2).outcome, Outcome::Done);
        // Only the first stopped result has stoppedHere set. Later ones are Stopped without it,
        // and document 4 remains in the working stage.
        QCOMPARE(results.at(3).outcome, Outcome::Stopped);
        QVERIFY(results.at(3).stoppedHere);
        QVERIFY(results.at(3).text().startsWith(QStringLiteral("спряно тук")));
        QVERIFY(!results.at(4).stoppedHere);
        QCOMPARE(results.at(9).outcome, Outcome::Stopped);
        QCOMPARE(stageOf(db(), 4), QStringLiteral("Работен"));
    }

    void signingWithOnePin()
    {
        // Exports everything, so only the 25 valid documents have an XML file.
        exportMany(db(), codesUpTo(kValid + kBreaking), {m_out});
        QList<BatchResult> refused;
        const QList<SignJob> jobs =
            signJobsForDocuments(db(), codesUpTo(kValid + kBreaking), &refused);
        QCOMPARE(jobs.size(), kValid);
        QCOMPARE(refused.size(), kBreaking);
        // A breaking document is refused because no XML file was created for it.
        QCOMPARE(refused.first().reason, QStringLiteral("няма създаден XML файл"));

        int asked = 0;
        const QList<BatchResult> results =
            signMany(jobs, unlocker(SigningFixture::kPin, &asked), {}, db());
        // The whole run of 25 signatures needs the PIN only once.
        QCOMPARE(asked, 1);
        QCOMPARE(summarize(results).done, kValid);
        for (const BatchResult &r : results) {
            // Each envelope sits next to its XML file with .p7m appended, and openssl must accept
            // it.
            QCOMPARE(r.file, storage::filingState(db(), r.code).xmlPath + QStringLiteral(".p7m"));
            QVERIFY2(opensslAccepts(m_fx, r.file, storage::filingState(db(), r.code).xmlPath),
                     qPrintable(r.file));
            QCOMPARE(stageOf(db(), r.code), QStringLiteral("Подписан"));
        }

        // An edit after signing: the document is working again and is not signed again.
        exec(db(),
             QStringLiteral("update DEKLARACIA set I_NAIMENOVANIE_UL = 'Друго' where "
                            "DEKLARACIA_CODE = 2"));
        QCOMPARE(stageOf(db(), 2), QStringLiteral("Работен"));
        refused.clear();
        QCOMPARE(signJobsForDocuments(db(), {2}, &refused).size(), 0);
        QCOMPARE(refused.first().reason,
                 QStringLiteral("документът е променен след създаването на XML файла"));
    }

    void aSigningRunStoppedInTheMiddle()
    {
        exportMany(db(), codesUpTo(8), {m_out});
        const QList<SignJob> jobs = signJobsForDocuments(db(), codesUpTo(8), nullptr);
        std::atomic_bool stop{false};
        BatchControl control;
        control.cancel = &stop;
        // Stopping at document 4 leaves four complete envelopes. The file count rules out partial
        // or temporary files.
        control.progress = [&](int n, int, const QString &) { stop = n == 4; };
        int asked = 0;
        const QList<BatchResult> results =
            signMany(jobs, unlocker(SigningFixture::kPin, &asked), control, db());

        // Four whole envelopes, nothing half written, and the result says where it stopped.
        QStringList envelopes = filesIn(m_out).filter(QStringLiteral(".p7m"));
        QCOMPARE(envelopes.size(), 4);
        QCOMPARE(filesIn(m_out).size(), 8 + 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY(opensslAccepts(m_fx, results.at(i).file, jobs.at(i).file));
        QCOMPARE(results.at(4).outcome, Outcome::Stopped);
        QVERIFY(results.at(4).stoppedHere);
        // The stopped result still names its document's employer. Document 4 is signed, and
        // document 5 stays at XML.
        QCOMPARE(results.at(4).employer, QStringLiteral("Строител 5 ООД"));
        QCOMPARE(stageOf(db(), 4), QStringLiteral("Подписан"));
        QCOMPARE(stageOf(db(), 5), QStringLiteral("XML"));
    }

    void aPinThatIsNotGivenOrRefusedStopsTheRun()
    {
        exportMany(db(), codesUpTo(3), {m_out});
        const QList<SignJob> jobs = signJobsForDocuments(db(), codesUpTo(3), nullptr);
        int asked = 0;
        QList<BatchResult> results = signMany(
            jobs,
            [&]() -> std::unique_ptr<EnvelopeWriter> {
                ++asked;
                return nullptr;
            },
            {},
            db());
        QCOMPARE(asked, 1);
        for (const BatchResult &r : results)
            QCOMPARE(r.outcome, Outcome::PinCancelled);
        QVERIFY(results.first().reason.contains(QStringLiteral("ПИН")));

        // A wrong PIN is asked for once more, which brings the counter to 2. Every job is
        // PinRefused, no envelope is written, and the stage stays XML.
        results = signMany(jobs, unlocker("9999", &asked), {}, db());
        QCOMPARE(asked, 2);
        for (const BatchResult &r : results)
            QCOMPARE(r.outcome, Outcome::PinRefused);
        QCOMPARE(filesIn(m_out).filter(QStringLiteral(".p7m")), QStringList());
        QCOMPARE(stageOf(db(), 1), QStringLiteral("XML"));
    }

    void aFileChangedAfterItsExportIsNotSigned()
    {
        exportMany(db(), codesUpTo(2), {m_out});
        const QList<SignJob> jobs = signJobsForDocuments(db(), codesUpTo(2), nullptr);
        // Appending CRLF makes the file differ from the hash recorded at export.
        writeFile(jobs.at(0).file, readAll(jobs.at(0).file) + "\r\n");
        int asked = 0;
        const QList<BatchResult> results =
            signMany(jobs, unlocker(SigningFixture::kPin, &asked), {}, db());
        // The changed file gets FileError and no envelope. The next job is still signed, so one
        // file's error does not stop the run.
        QCOMPARE(results.at(0).outcome, Outcome::FileError);
        QVERIFY(results.at(0).reason.contains(QStringLiteral("променен")));
        QVERIFY(!QFile::exists(jobs.at(0).file + QStringLiteral(".p7m")));
        QCOMPARE(results.at(1).outcome, Outcome::Done);
    }
};

QTEST_GUILESS_MAIN(tst_BatchRuns)
#include "tst_batchruns.moc"
