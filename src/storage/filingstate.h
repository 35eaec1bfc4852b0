#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace kesp::storage {

class Engine;

// Where a document stands on its way to the inspectorate, latest first when several hold.
enum class FilingStage { Working, Checked, Xml, Signed, Filed };

// "Работен", "Проверен", "XML", "Подписан", "Подаден".
QString filingStageText(FilingStage stage);

// The table that keeps the filing state, one row per document (in a table of its own: the
// XML file never carries it, carry-over never copies it).
inline constexpr const char kFilingStateTable[] = "SASTOIANIE";

// What is recorded for one document, and the stage that follows from it now.
struct FilingState
{
    int documentCode = 0;

    QDateTime checkedAt;    // invalid: never checked
    int violatedRules = -1; // of the last check; 0 passed, -1 never checked

    QDateTime xmlWrittenAt; // invalid: no XML written
    QString xmlPath;
    QByteArray xmlFileSha256; // hex, of the file's bytes

    QDateTime signedAt; // invalid: not signed
    QString signedPath; // the envelope

    QDate filedOn; // entered by the user; invalid: not filed
    QString incomingNumber;

    // The latest stage that still holds: an edit after a check or an export leaves
    // "Работен" (or the earlier stage that the content still matches).
    FilingStage stage = FilingStage::Working;
    // True when the document was changed after its XML file was written.
    bool changedSinceXml = false;
};

// SHA-256 (hex) of a document's content as stored: its two rows and every list row, in the
// catalogue's column order, lists in key order. The time of the last save and the rows' own
// keys are left out, so saving unchanged values or rewriting a list as it was changes
// nothing. Throws DatabaseError when the document is not there.
QByteArray documentContentHash(const QSqlDatabase &db, int code);

// SHA-256 (hex) of bytes, as stored beside a file.
QByteArray sha256Hex(const QByteArray &bytes);

// Records a check of the document's current content: how many rules it violated.
void recordCheck(const QSqlDatabase &db,
                 int code,
                 int violatedRules,
                 const QDateTime &at = QDateTime::currentDateTime());
// Records the XML file written for the document. `contentHash` is the document's content
// hash as exported (empty when it could not be told, and then the stage stays "Работен");
// a signature of an earlier file stops holding unless the new file has the same bytes.
void recordXml(const QSqlDatabase &db,
               int code,
               const QString &path,
               const QByteArray &fileSha256,
               const QByteArray &contentHash,
               const QDateTime &at = QDateTime::currentDateTime());
// Records a passed check and the XML file written right after it, both of the content that
// `contentHash` names: what an export does, in one write.
void recordExport(const QSqlDatabase &db,
                  int code,
                  const QString &path,
                  const QByteArray &fileSha256,
                  const QByteArray &contentHash,
                  const QDateTime &at = QDateTime::currentDateTime());
// Records that the file with these bytes (SHA-256 hex) was signed into `envelopePath`.
// The document counts as signed while that file is its current XML file.
void recordSigned(const QSqlDatabase &db,
                  int code,
                  const QString &envelopePath,
                  const QByteArray &signedFileSha256,
                  const QDateTime &at = QDateTime::currentDateTime());
// The date of filing and the incoming number the inspectorate gave, as the user enters them.
void recordFiled(const QSqlDatabase &db, int code, const QDate &filedOn, const QString &number);
void clearFiled(const QSqlDatabase &db, int code);

// The state of one document (stage "Работен" and nothing recorded when it has no row).
FilingState filingState(const QSqlDatabase &db, int code);
// The states of every document that has a row, by code, read with one query over the
// state table; only the documents written since their latest recording are hashed again.
// A code not in the result is "Работен".
QHash<int, FilingState> filingStates(const QSqlDatabase &db);
// The same for the given documents only (a screenful of the register), in one query.
QHash<int, FilingState> filingStates(const QSqlDatabase &db, const QList<int> &codes);

// The statements that create the state table's companions: the triggers by which any
// write to a document's rows, from this program or another, marks its state for checking.
QStringList filingStateTriggerStatements(const Engine &engine);

} // namespace kesp::storage
