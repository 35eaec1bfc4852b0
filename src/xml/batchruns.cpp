/*
 * Runs a batch check or export over documents chosen by code. Each run makes one Checker, so the
 * rules load once, and one PendingRecords, then lets runEach walk the codes. For each document it
 * reads the head and collects the violated rules. An export also writes the XML under a free or
 * allowed name. Filing-state records wait in PendingRecords and are committed in groups. finish
 * commits the last group and turns a Done result into DocumentError when its record failed.
 */
#include "batchruns.h"

#include "batcheach.h"
#include "database.h"
#include "declarationdocument.h"
#include "errors.h"
#include "exportcheck.h"
#include "filewriting.h"
#include "filingstate.h"
#include "tdmvalidacii.h"
#include "uvedomleniechecks.h"
#include "xmlstore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

namespace kesp::xml {

namespace {

using Outcome = BatchResult::Outcome;
using batch::oneLine;
using batch::refuseForDocument;
using batch::runEach;

// How many violated rule texts a result keeps for display; violatedCount still holds the full
// number.
constexpr int kFirstRulesShown = 3;

// The filing state of a run's documents, written a few documents at a time: one commit (and
// its syncs to the disk) for up to a second's or 64 documents' records rather than one for
// each. A record that cannot be written is told in its document's result.
class PendingRecords
{
public:
    // beforeWrite runs before each group is recorded: what it puts on the disk is there
    // before the state says so.
    explicit PendingRecords(const QSqlDatabase &db, std::function<void()> beforeWrite = {})
        : m_db(db)
        , m_beforeWrite(std::move(beforeWrite))
    {
    }

    // The timer starts with the first item after a flush, so a group is written once it holds 64
    // items or when an add comes a second or more after its first item; nothing is written on time
    // alone, and finish writes the rest.
    void add(int code, std::function<void()> record)
    {
        m_items.append({code, std::move(record)});
        if (!m_since.isValid())
            m_since.start();
        if (m_items.size() >= 64 || m_since.elapsed() >= 1000)
            flush();
    }

    void flush()
    {
        if (m_items.isEmpty())
            return;
        if (m_beforeWrite)
            m_beforeWrite();
        // An Error from one record is kept for that document alone, and the others still commit;
        // an Error from the transaction itself marks every item of the group as failed.
        try {
            storage::WriteTransaction tx(m_db);
            for (const Item &item : std::as_const(m_items)) {
                try {
                    item.record();
                } catch (const Error &e) {
                    m_failed.insert(item.code, oneLine(e.message()));
                }
            }
            tx.commit();
        } catch (const Error &e) {
            for (const Item &item : std::as_const(m_items))
                m_failed.insert(item.code, oneLine(e.message()));
        }
        // The group is dropped whether it committed or not, and the timer is reset so that the
        // next add starts a new group.
        m_items.clear();
        m_since.invalidate();
    }

    // Writes what is left and tells the documents whose state could not be written.
    QList<BatchResult> finish(QList<BatchResult> results)
    {
        flush();
        for (BatchResult &r : results) {
            const auto failed = m_failed.constFind(r.code);
            // Only a Done result is turned into an error; a result already refused keeps its own
            // reason even when its record failed as well.
            if (failed == m_failed.cend() || r.outcome != Outcome::Done)
                continue;
            r.outcome = Outcome::DocumentError;
            r.reason = r.file.isEmpty()
                           ? QStringLiteral("проверката не беше записана: %1").arg(*failed)
                           : QStringLiteral("файлът %1 е записан, но състоянието му не: %2")
                                 .arg(QDir::toNativeSeparators(r.file), *failed);
        }
        return results;
    }

private:
    struct Item
    {
        int code;
        std::function<void()> record;
    };
    QSqlDatabase m_db;
    std::function<void()> m_beforeWrite;
    QList<Item> m_items;
    QElapsedTimer m_since;
    QHash<int, QString> m_failed;
};

// The rules engine and the document it reads, made once for a run.
class Checker
{
public:
    explicit Checker(const QSqlDatabase &db)
        : m_db(db)
        , m_engine(db)
        , m_document(db)
    {
        // Loaded here once, so every document of the run reuses the same rules.
        m_engine.UpdatePravila();
        m_engine.UpdatePoletaPravila();
    }

    // The violated rules' texts of the document as stored (none: it passes).
    QStringList violations(const DocumentHead &head)
    {
        QStringList out;
        // Type 2 documents go through the notification checks, which return one text with entries
        // split by "\n\r"; the rules engine is not used for them.
        if (head.documentType == 2) {
            const QString failed = notification::CheckUvedomlenie(m_db, head.code);
            for (const QString &line : failed.split(QStringLiteral("\n\r"), Qt::SkipEmptyParts))
                out << oneLine(line);
            return out;
        }
        m_document.open(head.code);
        if (!m_document.exists())
            throw DatabaseError(QStringLiteral("Документ с код %1 не съществува в базата от данни.")
                                    .arg(head.code));
        m_engine.setDocument(&m_document);
        QList<rules::FieldRuleList::Entry> violated;
        try {
            violated = m_engine.violatedRules();
        } catch (...) {
            // The engine is reset the same way whether violatedRules throws or returns, so it is
            // left in the same state on both paths.
            m_engine.setDeclaration(nullptr, nullptr);
            throw;
        }
        m_engine.setDeclaration(nullptr, nullptr);
        for (const auto &v : violated)
            out << oneLine(v.text);
        return out;
    }

    storage::DeclarationDocument &document() { return m_document; }

private:
    QSqlDatabase m_db;
    rules::TdmValidacii m_engine;
    storage::DeclarationDocument m_document;
};

// A document's result before its turn: its code and the employer's name (a document that
// cannot be read is told when its turn comes).
auto documentSkeleton(const QSqlDatabase &db)
{
    // The database is captured by value so the lambda can outlive this call; a head that cannot be
    // read leaves employer empty, and the work step reports the error when it reads the head
    // again.
    return [db](int code) {
        BatchResult r;
        r.code = code;
        try {
            r.employer = readDocumentHead(db, code).lice;
        } catch (const Error &) {
        }
        return r;
    };
}

void refuseForRules(BatchResult &r, const QStringList &violated)
{
    r.outcome = Outcome::RulesViolated;
    r.violatedCount = int(violated.size());
    // With 5 violated rules, violatedCount is 5, firstRules keeps the first 3 and the reason says
    // 5.
    r.firstRules = violated.mid(0, kFirstRulesShown);
    r.reason = QStringLiteral("нарушени правила: %1").arg(violated.size());
}

// "D123.XML", "D123_2.XML", "D123_3.XML", …
QString numberedName(const QString &name, int n)
{
    if (n <= 1)
        return name;
    // The number goes before the last dot, so ("D123.XML", 2) gives "D123_2.XML"; a name without a
    // dot gets it at the end, so "D123" gives "D123_2".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringLiteral("%1_%2").arg(name).arg(n)
                   : QStringLiteral("%1_%2%3").arg(name.left(dot)).arg(n).arg(name.mid(dot));
}

} // namespace

QString BatchResult::text() const
{
    switch (outcome) {
    case Outcome::Done:
        if (!file.isEmpty())
            return QStringLiteral("готово: %1").arg(QDir::toNativeSeparators(file));
        // A check run sets its own reason, such as the text for a document without violations; a
        // bare Done falls back to the plain word.
        return reason.isEmpty() ? QStringLiteral("готово") : reason;
    case Outcome::RulesViolated:
        return QStringLiteral("%1 - %2").arg(reason, firstRules.join(QStringLiteral(" | ")));
    default:
        return reason;
    }
}

BatchSummary summarize(const QList<BatchResult> &results)
{
    BatchSummary s;
    for (const BatchResult &r : results)
        ++(r.done() ? s.done : s.refused);
    return s;
}

QString summaryText(const BatchSummary &summary)
{
    return QStringLiteral("Готови: %1, отказани: %2.").arg(summary.done).arg(summary.refused);
}

QList<BatchResult>
checkMany(const QSqlDatabase &db, const QList<int> &codes, const BatchControl &control)
{
    Checker checker(db);
    PendingRecords records(db);
    // Records are only queued here; they are written when 64 are waiting, when an add comes a
    // second or more after the group's first, or in finish.
    const auto checked = [&](int code, int violated) {
        records.add(code, [&db, code, violated] { storage::recordCheck(db, code, violated); });
    };
    return records.finish(
        runEach(codes, control, documentSkeleton(db), [&](const int &code, BatchResult &r) {
            try {
                const DocumentHead head = readDocumentHead(db, code);
                const QStringList violated = checker.violations(head);
                // The check is recorded for passing and violating documents alike; a document
                // whose head or rules cannot be read gets no record.
                checked(code, int(violated.size()));
                if (!violated.isEmpty())
                    refuseForRules(r, violated);
                else
                    r.reason = QStringLiteral("без нарушения");
            } catch (const Error &e) {
                refuseForDocument(r, e);
            }
        }));
}

QList<int> documentCodes(const QSqlDatabase &db, int year)
{
    QList<int> out;
    // A year of 0 makes the first condition true for every row, so all documents are listed; any
    // other year lists only that GODINA, in code order.
    QSqlQuery q = storage::exec(
        db,
        QStringLiteral("select DEKLARACIA_CODE from DEKLARACIA where ? = 0 or GODINA = ? "
                       "order by DEKLARACIA_CODE"),
        {year, year});
    while (q.next())
        out << q.value(0).toInt();
    return out;
}

QHash<int, QString> proposedFileNames(const QSqlDatabase &db, const QList<int> &codes)
{
    QHash<int, QString> out;
    for (int code : codes) {
        // A document whose head cannot be read gets no entry, so callers must allow codes missing
        // from the result.
        try {
            const DocumentHead head = readDocumentHead(db, code);
            out.insert(code, proposedFileName(head.documentType, head.eik));
        } catch (const Error &) {
        }
    }
    return out;
}

QStringList takenNames(const QString &folder, const QStringList &names)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString &name : names)
        if (QFileInfo::exists(dir.filePath(name)) && !out.contains(name))
            out << name;
    return out;
}

QList<BatchResult> exportMany(const QSqlDatabase &db,
                              const QList<int> &codes,
                              const ExportOptions &options,
                              const BatchControl &control)
{
    Checker checker(db);
    const QDir folder(options.folder);
    // Names written by this run: never replaced by a later document of the same run.
    QSet<QString> written;
    // The folder goes to the disk once for a group of files, not once for each.
    PendingRecords records(db, [&folder] { syncFolder(localPath(folder.absolutePath())); });
    const auto checked = [&](int code, int violated) {
        records.add(code, [&db, code, violated] { storage::recordCheck(db, code, violated); });
    };
    return records.finish(
        runEach(codes, control, documentSkeleton(db), [&](const int &code, BatchResult &r) {
            DocumentHead head;
            QStringList violated;
            QByteArray contentHash;
            QByteArray bytes;
            try {
                head = readDocumentHead(db, code);
                violated = checker.violations(head);
                if (!violated.isEmpty()) {
                    // A document that breaks rules records its check with the count and gets no
                    // file.
                    checked(code, int(violated.size()));
                    refuseForRules(r, violated);
                    return;
                }
                contentHash = storage::documentContentHash(db, code);
                bytes = writeXml(loadDocument(checker.document(), code));
            } catch (const Error &e) {
                refuseForDocument(r, e);
                return;
            }

            // The name as for one document; a taken one as the caller chose.
            const QString proposed = proposedFileName(head.documentType, head.eik);
            QString name = proposed;
            bool replace = false;
            // Suppose D123.XML exists and this run did not write it: Overwrite replaces it, Skip
            // refuses the document, and any other choice tries D123_2.XML, D123_3.XML and so on
            // until a name is free. A name this run already wrote is always numbered past,
            // whatever the choice.
            for (int n = 2;; ++n) {
                // Upper-cased, so names that differ only in case count as the same file.
                const bool ours = written.contains(name.toUpper());
                const bool there = QFileInfo::exists(folder.filePath(name));
                if (!ours && !there)
                    break;
                if (!ours && options.taken == TakenName::Overwrite) {
                    replace = true;
                    break;
                }
                if (!ours && options.taken == TakenName::Skip) {
                    r.outcome = Outcome::NameTaken;
                    r.file = folder.filePath(name);
                    r.reason = QStringLiteral("пропуснат: файлът %1 вече съществува")
                                   .arg(QDir::toNativeSeparators(r.file));
                    // A skipped or failed file still records the check as passing, with zero
                    // violations.
                    checked(code, 0);
                    return;
                }
                name = numberedName(proposed, n);
            }

            const QString path = folder.filePath(name);
            OutputFile out(localPath(path),
                           OutputFile::Mode::KeepOrDefault,
                           replace ? OutputFile::Replace::Allowed : OutputFile::Replace::Never);
            if (!out.open() || !out.write(bytes.constData(), std::size_t(bytes.size())) ||
                !out.commit(OutputFile::FolderSync::Later)) {
                r.outcome = Outcome::FileError;
                r.file = path;
                r.reason = QStringLiteral("файлът %1 не беше записан: %2")
                               .arg(QDir::toNativeSeparators(path), oneLine(outputError(out)));
                checked(code, 0);
                return;
            }
            // Only a file that committed reserves its name, so a failed write leaves the name open
            // for a later document.
            written.insert(name.toUpper());
            r.file = path;
            // The record keeps the path, the hash of the written bytes and the content hash read
            // before writing; it runs at the next flush, after the folder sync.
            records.add(code, [&db, code, path, hash = storage::sha256Hex(bytes), contentHash] {
                storage::recordExport(db, code, path, hash, contentHash);
            });
        }));
}

} // namespace kesp::xml
