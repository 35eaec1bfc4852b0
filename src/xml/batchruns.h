#pragma once

// Many documents at once, with no window: check, write XML files into one folder, sign
// files with one PIN. The windows and kesp-cli call these and show the results; every
// step that succeeds is recorded in the document's filing state.

#include "envelopewriter.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

namespace kesp::xml {

// How a run reports and is stopped. `progress` is called before each document with its
// number (1-based), the count and the employer's name ("N от M"); `cancel` is read
// between documents: once set, the document under way is finished and the rest are not
// started.
struct BatchControl
{
    std::function<void(int number, int count, const QString &employer)> progress;
    const std::atomic_bool *cancel = nullptr;
};

// What became of one document (or one file of a signing run).
struct BatchResult
{
    enum class Outcome {
        Done,          // checked with no violation, or its file written
        RulesViolated, // skipped: it breaks rules (count and first texts below)
        FileError,     // its file could not be read or written (reason)
        NameTaken,     // skipped: its file name was taken and the run was told to skip
        DocumentError, // the document could not be read (deleted meanwhile, database failure)
        PinCancelled,  // the PIN was not given: nothing was signed
        PinRefused,    // the token refused the PIN, or the key could not be used
        SigningFailed, // the signature could not be made
        Stopped,       // not started: the run was stopped before it
    };

    int code = 0;     // the document; 0 for a file signed on its own
    QString employer; // the name the progress showed
    Outcome outcome = Outcome::Done;
    QString file;             // the file written (XML or envelope), or the one refused
    int violatedCount = 0;    // with RulesViolated
    QStringList firstRules;   // the first texts of the violated rules (at most three)
    QString reason;           // why, in one Bulgarian line (with Done: what the check found)
    bool stoppedHere = false; // the first document the stop left out

    bool done() const { return outcome == Outcome::Done; }
    // One line for a summary or a terminal: "готово: ФАЙЛ" or the reason.
    QString text() const;
};

// Counts for the closing line of a run.
struct BatchSummary
{
    int done = 0;
    int refused = 0;
};
BatchSummary summarize(const QList<BatchResult> &results);
// "Готови: N, отказани: M."
QString summaryText(const BatchSummary &summary);

// The codes of every document, or of those for one year (year 0: all), in code order.
QList<int> documentCodes(const QSqlDatabase &db, int year = 0);

// Checks each document as stored (declarations against the rules, notifications by their
// own checks) and records the check.
QList<BatchResult>
checkMany(const QSqlDatabase &db, const QList<int> &codes, const BatchControl &control = {});

// What to do with a file name that is taken in the folder before the run starts. Names
// the run itself has written are never replaced: a second document of one identifier
// gets a numbered name.
enum class TakenName {
    Number,    // "D123456789_2.XML", the first free number
    Skip,      // the document is skipped with its reason
    Overwrite, // replaced; the caller has asked the user once for the whole run
};

struct ExportOptions
{
    QString folder;
    TakenName taken = TakenName::Number;
};

// The file name of each document as for one document ("D"/"U" + identifier + ".XML"), by
// code; documents that cannot be read are left out.
QHash<int, QString> proposedFileNames(const QSqlDatabase &db, const QList<int> &codes);
// Those of the names that a file in the folder has already (for the one question asked
// before a run that would overwrite).
QStringList takenNames(const QString &folder, const QStringList &names);

// Checks each document and writes the XML file of each that breaks no rule into the
// folder; a document that breaks rules is skipped with its reason and the others go on.
// Each file is whole or absent. Records the check and the file (path, SHA-256 of its
// bytes, hash of the content exported).
QList<BatchResult> exportMany(const QSqlDatabase &db,
                              const QList<int> &codes,
                              const ExportOptions &options,
                              const BatchControl &control = {});

// One file to sign; `code` is the document whose XML file it is (0 when none), so that
// its signature is recorded.
struct SignJob
{
    int code = 0;
    QString employer;
    QString file;
};

// The XML file recorded for each document as its last export, as sign jobs; a document
// with none, or whose file changed since, gets a refused result in `refused` instead.
QList<SignJob>
signJobsForDocuments(const QSqlDatabase &db, const QList<int> &codes, QList<BatchResult> *refused);

// Gives what signs with the key of the whole run, unlocked once with the PIN the user gave
// (envelopeWriter): nullptr when the user cancelled the PIN; throws SigningError when the
// token refuses it.
using KeyUnlocker = std::function<std::unique_ptr<EnvelopeWriter>()>;

// Signs each file into FILE.p7m with one key (one login on the token for the run). A
// cancelled or refused PIN stops the run before the first file, and every file says so.
// Envelopes are written whole or not at all; an earlier envelope of the same name is
// replaced, as when signing one file. With a database, each signature of a document's
// current XML file is recorded.
QList<BatchResult> signMany(const QList<SignJob> &jobs,
                            const KeyUnlocker &unlock,
                            const BatchControl &control = {},
                            const QSqlDatabase &db = {});

} // namespace kesp::xml
