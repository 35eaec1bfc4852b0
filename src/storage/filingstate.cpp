/*
 * Records the stages a declaration passes on its way to filing and works out, when read back,
 * which stage still holds for the document's current content. Each recording stores the stage's
 * time and file hashes in one write transaction, together with a SHA-256 of the document's
 * content, and clears the PROMENEN flag. The row triggers built by filingStateTriggerStatements
 * set that flag again whenever a content row of the document is inserted, updated or deleted.
 * Reading compares the hashes kept for the check and the XML with that content hash, and hashes
 * the document again only when the flag says it was written since.
 */
#include "filingstate.h"

#include "columncatalogue.h"
#include "database.h"
#include "engine.h"
#include "errors.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kesp::storage {

namespace {

// Times are stored as text in this form and read back by readTime with the same pattern, so
// seconds are the finest unit kept.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kTable = QString::fromLatin1(kFilingStateTable);

// The tables that hold a document's content, in the order they are hashed.
const QStringList &contentTables()
{
    // Built once on first use; the order fixes the bytes hashed, so reordering these tables or the
    // detail list gives every document a new hash that no recorded one matches.
    static const QStringList tables = [] {
        QStringList t{QStringLiteral("DEKLARACIA"), QStringLiteral("DEKLARACIA2")};
        t << ColumnCatalogue::detailTables();
        return t;
    }();
    return tables;
}

struct ContentQuery
{
    QString table;
    QString sql;
};

// One select per table: the columns that make the content, rows in key order. The time of
// the last save and the keys are not content.
const QList<ContentQuery> &contentQueries()
{
    static const QList<ContentQuery> queries = [] {
        QList<ContentQuery> out;
        for (const QString &table : contentTables()) {
            const QString key = ColumnCatalogue::keyColumn(table);
            QStringList columns;
            // DEKLARACIA_CODE is the filter, DEKLARACIA_DATA the save time and the key only
            // identifies the row, so none of them is hashed; ordering by the key makes two
            // readings of unchanged rows give the same bytes.
            for (const QString &c : ColumnCatalogue::columnNames(table))
                if (c != QLatin1String("DEKLARACIA_CODE") &&
                    c != QLatin1String("DEKLARACIA_DATA") && c != key)
                    columns << c;
            out.append({table,
                        QStringLiteral("select %1 from %2 where DEKLARACIA_CODE = ? order by %3")
                            .arg(columns.join(QLatin1Char(',')), table, key)});
        }
        return out;
    }();
    return queries;
}

void addValue(QCryptographicHash &hash, const QVariant &v)
{
    // Each value tagged with its kind and, where its length varies, prefixed by it: no two
    // different rows give the same bytes.
    if (v.isNull()) {
        hash.addData("N");
        return;
    }
    // All integer kinds and bool share the tag I, so the same number read back as another integer
    // type hashes the same: true and the int 1 both give I1;.
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        hash.addData("I");
        hash.addData(QByteArray::number(v.toLongLong()));
        hash.addData(";");
        return;
    case QMetaType::Double:
        hash.addData("F");
        // Seventeen significant digits tell any two distinct doubles apart, so no change to a
        // double is lost to rounding in the text.
        hash.addData(QByteArray::number(v.toDouble(), 'g', 17));
        hash.addData(";");
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        hash.addData("B");
        hash.addData(QByteArray::number(b.size()) + ':');
        hash.addData(b);
        return;
    }
    // Everything else, dates and text alike, is hashed as its string form in UTF-8 with the byte
    // length first: "ab" gives S2:ab.
    default: {
        const QByteArray s = v.toString().toUtf8();
        hash.addData("S");
        hash.addData(QByteArray::number(s.size()) + ':');
        hash.addData(s);
        return;
    }
    }
}

QString stored(const QDateTime &t)
{
    // An invalid time becomes an empty string rather than a null value.
    return t.isValid() ? t.toString(kDateFormat) : QString();
}

QVariant nullIfEmpty(const QString &s)
{
    // A null of string type, so an empty hash or number is stored as null; readState reads it back
    // as empty.
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

QVariant nullIfEmpty(const QByteArray &s)
{
    return s.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(QString::fromLatin1(s));
}

// Makes sure the document has its state row; the caller's transaction holds the write lock.
void ensureRow(const QSqlDatabase &db, int code)
{
    // Inserting with PROMENEN 0 and ignoring a conflict lets the call run any number of times: an
    // existing row keeps every column, its flag included.
    exec(db,
         QStringLiteral("insert into %1 (DEKLARACIA_CODE, PROMENEN) values (?, 0) "
                        "on conflict (DEKLARACIA_CODE) do nothing")
             .arg(kTable),
         {code});
}

// Sets the columns of one document's row and, with them, the content hash of now (taken in
// the same transaction), so that the stage can later be told without hashing again until the
// document is written. With `hashToo` that hash is also the last of the assignments' values.
void record(const QSqlDatabase &db,
            int code,
            const QString &assignments,
            QVariantList params,
            bool hashToo = false)
{
    // The hash is taken in the same write transaction as the update below, so the stored hash and
    // the cleared flag describe the same content.
    WriteTransaction tx(db);
    const QString now = QString::fromLatin1(documentContentHash(db, code));
    ensureRow(db, code);
    // With hashToo the hash fills the last placeholder of `assignments`, and it is then bound
    // again for SADARJANIE_SHA256, followed by the code for the where clause: recordCheck's three
    // placeholders take at, violatedRules and the hash, five values in all.
    if (hashToo)
        params << now;
    // Clearing PROMENEN pairs with the triggers: until a content row of this document changes,
    // readState trusts SADARJANIE_SHA256 without hashing.
    exec(db,
         QStringLiteral("update %1 set %2, SADARJANIE_SHA256 = ?, PROMENEN = 0 "
                        "where DEKLARACIA_CODE = ?")
             .arg(kTable, assignments),
         params << now << code);
    tx.commit();
}

// The column order here is the order readState reads by index; callers append the where clause.
const QString kSelect = QStringLiteral(
    "select DEKLARACIA_CODE, PROVERKA_DATA, PROVERKA_NARUSHENI, PROVERKA_SHA256, XML_DATA, "
    "XML_FAIL, XML_SHA256, XML_SADARJANIE_SHA256, PODPIS_DATA, PODPIS_FAIL, PODPIS_SHA256, "
    "PODADENA_DATA, VHODIASHT_NOMER, SADARJANIE_SHA256, PROMENEN from SASTOIANIE");

QDateTime readTime(const QVariant &v)
{
    return v.isNull() ? QDateTime() : QDateTime::fromString(v.toString(), kDateFormat);
}

// One row of kSelect, with its stage worked out; hashes the document again only when it
// was written after the latest recording and a stage depends on its content.
FilingState readState(const QSqlDatabase &db, const QSqlQuery &q)
{
    FilingState s;
    s.documentCode = q.value(0).toInt();
    s.checkedAt = readTime(q.value(1));
    // -1 means no check result: a time without a count, or a count without a time, does not count
    // as one.
    s.violatedRules = s.checkedAt.isValid() && !q.value(2).isNull() ? q.value(2).toInt() : -1;
    const QByteArray checkedHash = q.value(3).toString().toLatin1();
    s.xmlWrittenAt = readTime(q.value(4));
    s.xmlPath = q.value(5).toString();
    s.xmlFileSha256 = q.value(6).toString().toLatin1();
    const QByteArray xmlContentHash = q.value(7).toString().toLatin1();
    s.signedAt = readTime(q.value(8));
    s.signedPath = q.value(9).toString();
    const QByteArray signedFileHash = q.value(10).toString().toLatin1();
    s.filedOn = readTime(q.value(11)).date();
    s.incomingNumber = q.value(12).toString();
    const QByteArray recordedHash = q.value(13).toString().toLatin1();
    // A null PROMENEN counts as written, so a row whose flag was never set is hashed again rather
    // than trusted.
    const bool written = q.value(14).isNull() || q.value(14).toInt() != 0;

    const bool passedCheck = s.violatedRules == 0 && !checkedHash.isEmpty();
    QByteArray current = recordedHash;
    // The document is hashed again only when it was written since the last recording and some
    // stage depends on its content (a passed check, or an XML with its content hash); otherwise
    // the recorded hash stands, even when it is empty.
    if (written && (passedCheck || !xmlContentHash.isEmpty())) {
        try {
            current = documentContentHash(db, s.documentCode);
        } catch (const DatabaseError &) {
            current.clear(); // gone meanwhile: nothing holds
        }
    }
    // The XML holds only while the content hash taken when it was made equals the content hash
    // now.
    const bool xmlHolds =
        s.xmlWrittenAt.isValid() && !xmlContentHash.isEmpty() && xmlContentHash == current;
    s.changedSinceXml = s.xmlWrittenAt.isValid() && !xmlHolds;
    // Stages are tried from the last. A filing date wins whatever the content. Signed needs a
    // holding XML and a signed-file hash equal to the XML file's hash. Checked needs zero
    // violations and a checked hash equal to the current, non-empty one.
    if (s.filedOn.isValid())
        s.stage = FilingStage::Filed;
    else if (xmlHolds && s.signedAt.isValid() && signedFileHash == s.xmlFileSha256)
        s.stage = FilingStage::Signed;
    else if (xmlHolds)
        s.stage = FilingStage::Xml;
    else if (passedCheck && checkedHash == current && !current.isEmpty())
        s.stage = FilingStage::Checked;
    else
        s.stage = FilingStage::Working;
    return s;
}

} // namespace

QString filingStageText(FilingStage stage)
{
    switch (stage) {
    case FilingStage::Working:
        return QStringLiteral("Работен");
    case FilingStage::Checked:
        return QStringLiteral("Проверен");
    case FilingStage::Xml:
        return QStringLiteral("XML");
    case FilingStage::Signed:
        return QStringLiteral("Подписан");
    case FilingStage::Filed:
        return QStringLiteral("Подаден");
    }
    // Reached only for a value outside the enumerators, which gets an empty text.
    return {};
}

QByteArray sha256Hex(const QByteArray &bytes)
{
    // Lower-case hexadecimal of the digest, 64 characters, the form in which the hashes here are
    // stored and compared.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

QByteArray documentContentHash(const QSqlDatabase &db, int code)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool found = false;
    for (const ContentQuery &cq : contentQueries()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(cq.sql))
            throwEngineFailure(db, q.lastError());
        q.addBindValue(code);
        if (!q.exec())
            throwEngineFailure(db, q.lastError());
        // The table name and braces frame each table's rows, so a row cannot move from one table
        // to the next without changing the bytes; an empty table still adds its name and {}.
        hash.addData(cq.table.toLatin1());
        hash.addData("{");
        const int columns = q.record().count();
        while (q.next()) {
            if (cq.table == QLatin1String("DEKLARACIA"))
                found = true;
            hash.addData("(");
            for (int i = 0; i < columns; ++i)
                addValue(hash, q.value(i));
            hash.addData(")");
        }
        hash.addData("}");
        // DEKLARACIA comes first, so a missing document throws before the other tables are read;
        // readState turns that DatabaseError into no hash.
        if (cq.table == QLatin1String("DEKLARACIA") && !found)
            throw DatabaseError(
                QStringLiteral("Документ с код %1 не съществува в базата от данни.").arg(code));
    }
    return hash.result().toHex();
}

void recordCheck(const QSqlDatabase &db, int code, int violatedRules, const QDateTime &at)
{
    // Stores the check time, the violation count and, through hashToo, the content hash taken in
    // record as the checked hash.
    record(db,
           code,
           QStringLiteral("PROVERKA_DATA = ?, PROVERKA_NARUSHENI = ?, PROVERKA_SHA256 = ?"),
           {stored(at), violatedRules},
           true);
}

void recordXml(const QSqlDatabase &db,
               int code,
               const QString &path,
               const QByteArray &fileSha256,
               const QByteArray &contentHash,
               const QDateTime &at)
{
    // XML_SADARJANIE_SHA256 takes the caller's content hash, while SADARJANIE_SHA256 gets the one
    // record takes now; if the two differ, readState finds that the XML does not hold.
    record(db,
           code,
           QStringLiteral("XML_DATA = ?, XML_FAIL = ?, XML_SHA256 = ?, XML_SADARJANIE_SHA256 = ?"),
           {stored(at), path, nullIfEmpty(fileSha256), nullIfEmpty(contentHash)});
}

void recordExport(const QSqlDatabase &db,
                  int code,
                  const QString &path,
                  const QByteArray &fileSha256,
                  const QByteArray &contentHash,
                  const QDateTime &at)
{
    // One recording stands for both a passed check and the XML: zero violations, the caller's
    // content hash as the checked hash, and the same time for both.
    record(db,
           code,
           QStringLiteral("PROVERKA_DATA = ?, PROVERKA_NARUSHENI = 0, PROVERKA_SHA256 = ?, "
                          "XML_DATA = ?, XML_FAIL = ?, XML_SHA256 = ?, XML_SADARJANIE_SHA256 = ?"),
           {stored(at),
            nullIfEmpty(contentHash),
            stored(at),
            path,
            nullIfEmpty(fileSha256),
            nullIfEmpty(contentHash)});
}

void recordSigned(const QSqlDatabase &db,
                  int code,
                  const QString &envelopePath,
                  const QByteArray &signedFileSha256,
                  const QDateTime &at)
{
    // Signed holds only while PODPIS_SHA256 equals the XML file hash kept by recordXml or
    // recordExport.
    record(db,
           code,
           QStringLiteral("PODPIS_DATA = ?, PODPIS_FAIL = ?, PODPIS_SHA256 = ?"),
           {stored(at), envelopePath, nullIfEmpty(signedFileSha256)});
}

void recordFiled(const QSqlDatabase &db, int code, const QDate &filedOn, const QString &number)
{
    // Checked before the transaction opens, so a missing date writes nothing.
    if (!filedOn.isValid())
        throw ValueError(QStringLiteral("Въведете датата на подаване."));
    WriteTransaction tx(db);
    // Unlike record, nothing is hashed and PROMENEN stays as it is, because the filed stage does
    // not depend on content; a document deleted meanwhile ends in RowGoneError instead of a state
    // row for nothing.
    if (!scalar(db, QStringLiteral("select 1 from DEKLARACIA where DEKLARACIA_CODE = ?"), {code})
             .isValid())
        throw RowGoneError(documentGoneMessage(db));
    ensureRow(db, code);
    exec(db,
         QStringLiteral("update %1 set PODADENA_DATA = ?, VHODIASHT_NOMER = ? "
                        "where DEKLARACIA_CODE = ?")
             .arg(kTable),
         {stored(filedOn.startOfDay()), nullIfEmpty(number.trimmed()), code});
    tx.commit();
}

void clearFiled(const QSqlDatabase &db, int code)
{
    // No transaction and no row is made here, so a document without a state row stays unchanged.
    exec(db,
         QStringLiteral("update %1 set PODADENA_DATA = null, VHODIASHT_NOMER = null "
                        "where DEKLARACIA_CODE = ?")
             .arg(kTable),
         {code});
}

FilingState filingState(const QSqlDatabase &db, int code)
{
    QSqlQuery q = exec(db, kSelect + QStringLiteral(" where DEKLARACIA_CODE = ?"), {code});
    // A document with no state row gets a default state that carries only its code.
    if (!q.next()) {
        FilingState s;
        s.documentCode = code;
        return s;
    }
    return readState(db, q);
}

// Each row may hash its document again (see readState), so the cost grows with the number of
// documents written since their last recording.
QHash<int, FilingState> filingStates(const QSqlDatabase &db)
{
    QHash<int, FilingState> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(kSelect))
        throwEngineFailure(db, q.lastError());
    while (q.next()) {
        FilingState s = readState(db, q);
        out.insert(s.documentCode, s);
    }
    return out;
}

QHash<int, FilingState> filingStates(const QSqlDatabase &db, const QList<int> &codes)
{
    QHash<int, FilingState> out;
    // An empty list returns at once, since an empty in () is not valid SQL; codes without a state
    // row are absent from the result, unlike with filingState.
    if (codes.isEmpty())
        return out;
    QStringList marks;
    QVariantList values;
    // One placeholder per code; a code given twice still appears once in the result, which is
    // keyed by code.
    for (int code : codes) {
        marks << QStringLiteral("?");
        values << code;
    }
    QSqlQuery q =
        exec(db,
             kSelect +
                 QStringLiteral(" where DEKLARACIA_CODE in (%1)").arg(marks.join(QLatin1Char(','))),
             values);
    while (q.next()) {
        FilingState s = readState(db, q);
        out.insert(s.documentCode, s);
    }
    return out;
}

QStringList filingStateTriggerStatements(const Engine &engine)
{
    QStringList out;
    for (const QString &table : contentTables()) {
        // Update triggers name both the old and the new code, so a row moved to another document
        // marks both documents as written.
        const struct
        {
            const char *suffix;
            const char *event;
            const char *codes;
        } events[] = {
            {"INS", "insert", "new.DEKLARACIA_CODE"},
            {"UPD", "update", "old.DEKLARACIA_CODE, new.DEKLARACIA_CODE"},
            {"DEL", "delete", "old.DEKLARACIA_CODE"},
        };
        for (const auto &e : events)
            out << engine.rowTrigger(
                QStringLiteral("%1_%2_%3").arg(kTable, table, QLatin1String(e.suffix)),
                table,
                QLatin1String(e.event),
                QStringLiteral("UPDATE %1 SET PROMENEN = 1 WHERE DEKLARACIA_CODE IN (%2) "
                               "AND coalesce(PROMENEN, 0) <> 1")
                    .arg(kTable, QLatin1String(e.codes)));
    }
    return out;
}

} // namespace kesp::storage
