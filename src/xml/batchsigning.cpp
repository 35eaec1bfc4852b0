/*
 * Turns documents into signing jobs from their filing state, then signs a list of files with one
 * key unlocked once. signJobsForDocuments makes a job only for a document whose recorded XML file
 * exists and is unchanged since export; every other document becomes a refused result. signMany
 * calls the unlocker before any file is touched. When no key comes back, every job gets the same
 * failure. Otherwise each job's bytes are read and hashed, compared against the hash its export
 * recorded, written as an envelope, and the signature is recorded in the document's filing state.
 */
#include "batcheach.h"
#include "batchruns.h"
#include "envelopewriter.h"
#include "exportcheck.h"
#include "fileio.h"
#include "filewriting.h"
#include "filingstate.h"
#include "signingerror.h"

#include <QDir>
#include <QFileInfo>

// Apart from the other batch runs. The signing itself is the writer's, which comes from
// where the crypto is: driving a run links none.
namespace kesp::xml {

using Outcome = BatchResult::Outcome;
using batch::oneLine;
using batch::refuseForDocument;
using batch::runEach;

// The head is read before the filing state, so a refused document still shows its employer. A
// database or read failure goes through refuseForDocument. When refused is null, refusals are
// dropped and only the jobs are returned.
QList<SignJob>
signJobsForDocuments(const QSqlDatabase &db, const QList<int> &codes, QList<BatchResult> *refused)
{
    QList<SignJob> jobs;
    for (int code : codes) {
        BatchResult r;
        r.code = code;
        try {
            const DocumentHead head = readDocumentHead(db, code);
            r.employer = head.lice;
            const storage::FilingState state = storage::filingState(db, code);
            if (state.xmlPath.isEmpty()) {
                r.reason = QStringLiteral("няма създаден XML файл");
            } else if (state.changedSinceXml) {
                // The path is kept here so the user sees which file has gone stale. With no XML
                // recorded, the result names no file.
                r.file = state.xmlPath;
                r.reason = QStringLiteral("документът е променен след създаването на XML файла");
            } else {
                jobs.append({code, head.lice, state.xmlPath});
                continue;
            }
            // Both refusing branches land here; the accepted branch has already continued past it
            // and past the append below.
            r.outcome = Outcome::FileError;
        } catch (const Error &e) {
            refuseForDocument(r, e);
        }
        if (refused)
            refused->append(r);
    }
    return jobs;
}

QList<BatchResult> signMany(const QList<SignJob> &jobs,
                            const KeyUnlocker &unlock,
                            const BatchControl &control,
                            const QSqlDatabase &db)
{
    // When the job has no employer (a file signed on its own), the progress and result show the
    // file's name instead. For example, /tmp/a.xml shows as a.xml.
    const auto skeleton = [](const SignJob &job) {
        BatchResult r;
        r.code = job.code;
        r.employer = job.employer.isEmpty() ? QFileInfo(job.file).fileName() : job.employer;
        r.file = job.file;
        return r;
    };

    // One login for the whole run, before the first file.
    std::unique_ptr<EnvelopeWriter> writer;
    Outcome keyFailure = Outcome::Done;
    QString keyReason;
    // An empty run never calls unlock, so the user is not asked for a PIN for nothing. keyFailure
    // stays Done, and runEach gets an empty list.
    if (!jobs.isEmpty()) {
        try {
            // A missing unlock function is treated the same as a cancelled PIN.
            writer = unlock ? unlock() : nullptr;
            if (!writer) {
                keyFailure = Outcome::PinCancelled;
                keyReason = QStringLiteral("не е подписан: въвеждането на ПИН беше отказано");
            }
        } catch (const SigningError &e) {
            keyFailure = Outcome::PinRefused;
            keyReason = QStringLiteral("не е подписан: %1")
                            .arg(oneLine(QString::fromStdString(e.message())));
        }
    }
    // Nothing is started, so progress and cancel are not consulted. Each job carries the one key
    // failure and its reason.
    if (keyFailure != Outcome::Done) {
        QList<BatchResult> out;
        for (const SignJob &job : jobs) {
            BatchResult r = skeleton(job);
            r.outcome = keyFailure;
            r.reason = keyReason;
            out << r;
        }
        return out;
    }

    return runEach(jobs, control, skeleton, [&](const SignJob &job, BatchResult &r) {
        const std::string input = localPath(job.file);
        const std::string target = envelopePath(input);
        // The hash is declared outside the try block because it is recorded only after the
        // envelope has been written.
        QByteArray hash;
        try {
            // The hash covers exactly the bytes that are signed. fromRawData does not copy, which
            // is fine because content outlives the call.
            const std::string content = readFileToSign(input);
            hash = storage::sha256Hex(
                QByteArray::fromRawData(content.data(), qsizetype(content.size())));
            // A document's file must still be the one its export wrote.
            if (job.code && db.isValid() &&
                storage::filingState(db, job.code).xmlFileSha256 != hash) {
                r.outcome = Outcome::FileError;
                r.reason = QStringLiteral("файлът %1 е променен след създаването "
                                          "му")
                               .arg(QDir::toNativeSeparators(job.file));
                return;
            }
            // The target comes from envelopePath(input); the header describes this as FILE.p7m.
            writer->write(content, target);
        } catch (const SigningError &e) {
            // Unreadable and Unwritable count as file problems; every other kind of SigningError
            // is a signing failure.
            const bool file = e.kind() == SigningError::Kind::Unreadable ||
                              e.kind() == SigningError::Kind::Unwritable;
            r.outcome = file ? Outcome::FileError : Outcome::SigningFailed;
            r.reason = oneLine(QString::fromStdString(e.message()));
            return;
        } catch (const Error &e) {
            refuseForDocument(r, e);
            return;
        }
        // r.file switches from the input file to the envelope only after writing succeeded.
        r.file = QString::fromStdString(target);
        if (job.code && db.isValid()) {
            try {
                // A failed record does not undo the envelope. The result becomes DocumentError,
                // saying the file was signed but its state was not recorded.
                storage::recordSigned(db, job.code, r.file, hash);
            } catch (const Error &e) {
                r.outcome = Outcome::DocumentError;
                r.reason = QStringLiteral("файлът е подписан, но състоянието не: %1")
                               .arg(oneLine(e.message()));
            }
        }
    });
}

} // namespace kesp::xml
