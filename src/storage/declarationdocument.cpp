/*
 * Holds one declaration as two row sources that share one document code, plus a third query that
 * reads the largest code in use. Opening sets the PK_CODE parameter, emits rowsAboutToOpen and
 * reopens the row. create() appends both rows, fills the defaults, takes a code inside a write
 * transaction and posts both rows. beforePost runs on the first row's aboutToPost signal: it
 * stamps the save time and strips quotes from the address texts. postBoth posts both rows in one
 * transaction and, on failure, puts the changed values back into any row that had already posted.
 * The automatic save (snapshot, saveSnapshot) writes changed columns through updateRow and then
 * marks them as stored in the rows.
 */
#include "declarationdocument.h"

#include "columncatalogue.h"
#include "database.h"
#include "datasetroutines.h"
#include "errors.h"
#include "filingyear.h"
#include "namedsql.h"
#include "rowsource.h"
#include "tablewriter.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kesp::storage {

namespace {

// The column both rows carry; deleteListStoring and saveSnapshot match it without regard to case
// and never write it.
const QString kCode = QStringLiteral("DEKLARACIA_CODE");
const QString kFirstTable = QStringLiteral("DEKLARACIA");
const QString kSecondTable = QStringLiteral("DEKLARACIA2");

// The nine groups of persons employed, each with total, men and women.
const char *const kPersonnelGroups[] = {
    "II_NAETI_",
    "II_NAETI_SROCHNO_",
    "II_NAETI_TNR_",
    "II_NAETI_NAD55_",
    "II_NAETI_POD25_",
    "II_NAETI_ES_",
    "II_NAETI_EIP_",
    "II_NAETI_DR_DARJ_",
    "II_NAETI_DR_LICE_",
};

// Address texts whose surrounding quotes are dropped before every save.
const char *const kQuotedColumns[] = {
    "I_JILISHTEN_KOMPLEKS", "I_ULICA", "II_JILISHTEN_KOMPLEKS", "II_ULICA"};

// The stored values of the row's columns, as the row read or last wrote them.
QVariantMap storedValues(const RowSource *rows, const QVariantMap &columns)
{
    QVariantMap out;
    // Only the keys of columns are used; each is paired with what the row holds as stored, and the
    // result is passed to updateRow beside the new values.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        out.insert(it.key(), rows->storedValue(it.key()));
    return out;
}

// A closed row gives an empty map, which is what Snapshot::isEmpty tests on the first row; the
// upper-case keys match the c.toUpper() lookup in saveSnapshot.
QVariantMap rowValues(const RowSource *rows)
{
    QVariantMap out;
    if (!rows->isOpen())
        return out;
    for (const QString &f : rows->fieldNames())
        out.insert(f.toUpper(), rows->value(f));
    return out;
}

// Leading and trailing apostrophes and double quotes, in any mix, go.
QString stripQuotes(const QString &text)
{
    auto isQuote = [](QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); };
    // Two indexes move in from both ends. For '"A"' (five characters), from passes both quotes to
    // 2 and to stops at 3, giving "A". Quotes inside the text stay, and a text of quotes only
    // gives an empty string.
    qsizetype from = 0, to = text.size();
    while (from < to && isQuote(text.at(from)))
        ++from;
    while (to > from && isQuote(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// The save time, to the second.
QDateTime saveTime()
{
    QDateTime now = QDateTime::currentDateTime();
    // Rebuilding the time from hour, minute and second drops the milliseconds, so DEKLARACIA_DATA
    // is written in whole seconds.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

QString blankToEmpty(const QVariant &v)
{
    // Null and invalid values both give an empty string, so ownerName can trim and test them
    // alike.
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// The entries are in DetailKind order, because detailList indexes this array by the enum's value;
// moving an entry here means moving the enum value too.
const std::array<DeclarationDocument::DetailListDef, 6> &DeclarationDocument::detailLists()
{
    static const std::array<DetailListDef, 6> lists = {{
        {DetailKind::Upravliavashti,
         "qryUpravliavashti",
         "I_UPRAVLIAVASHTI",
         "I_UPRAVLIAVASHT_CODE",
         "select * from I_UPRAVLIAVASHTI where DEKLARACIA_CODE = :DEKLARACIA_CODE",
         "Раздел І",
         "3. Управляващ и представляващ дружеството, организацията, търговеца",
         "IMENA"},
        {DetailKind::Kid,
         "qryKID",
         "II_KID",
         "II_KID_CODE",
         "select * from II_KID where DEKLARACIA_CODE = :DEKLARACIA_CODE",
         "Раздел ІІ",
         "7. Основна и спомагателна дейност, съгласно Класификатора на икономическите дейности "
         "(КИД "
         "2008)",
         "KID_KOD"},
        {DetailKind::Podrazdelenia,
         "qryPodrazdelenia",
         "II_PODRAZDELENIEA",
         "II_PODRAZDELENIE_CODE",
         "select p.*, o.NAIMENOVANIE as _OBLAST_NAIMENOVANIE from II_PODRAZDELENIEA p left outer "
         "join OBLASTI o on (o.OBLAST_CODE = p.OBLAST_CODE) where DEKLARACIA_CODE = "
         ":DEKLARACIA_CODE",
         "Раздел ІІ",
         "8. Поделения на предприятието извън адреса по т.5",
         "NAIMENOVANIE"},
        {DetailKind::Pochivki,
         "qryPochivki",
         "IV_POCHIVKI",
         "POCHIVKA_CODE",
         "select * from IV_POCHIVKI where DEKLARACIA_CODE = :DEKLARACIA_CODE",
         "Раздел ІV",
         "53. Общото време за регламентирани почивки достига:",
         "PROCENT"},
        {DetailKind::HimAg,
         "qryHimAg",
         "P2_4_CAS",
         "P1_CAS_CODE",
         "select * from P2_4_CAS where DEKLARACIA_CODE = :DEKLARACIA_CODE",
         "Приложение №2",
         "4. Идентифицирани опасни химични агенти:",
         "CAS_NOMER CAS_HIM_AGENT"},
        {DetailKind::Muta,
         "qryMuta",
         "P2_11_CAS",
         "P1_CAS_CODE",
         "select * from P2_11_CAS where DEKLARACIA_CODE = :DEKLARACIA_CODE",
         "Приложение №2",
         "11. Идентифицирани канцерогени и мутагени:",
         "CAS_NOMER CAS_HIM_AGENT"},
    }};
    return lists;
}

const DeclarationDocument::DetailListDef &DeclarationDocument::detailList(DetailKind kind)
{
    // at() checks the index and throws std::out_of_range for a value outside the six kinds.
    return detailLists().at(std::size_t(kind));
}

DeclarationDocument::DeclarationDocument(const QSqlDatabase &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    // The three row sources are children of this object and are destroyed with it; m_maxCode is
    // opened only by newCode.
    setObjectName(QStringLiteral("declarationDocument"));
    m_first = new RowSource(db, kFirstTable, this);
    m_first->setObjectName(QStringLiteral("qryDataEdit"));
    m_first->setSql(QStringLiteral("select * from DEKLARACIA where DEKLARACIA_CODE = :PK_CODE"));
    m_second = new RowSource(db, kSecondTable, this);
    m_second->setObjectName(QStringLiteral("qryDataEdit2"));
    m_second->setSql(QStringLiteral("select * from DEKLARACIA2 where DEKLARACIA_CODE = :PK_CODE"));
    m_maxCode = new RowSource(db, kFirstTable, this);
    m_maxCode->setObjectName(QStringLiteral("qryMaxCode"));
    m_maxCode->setSql(QStringLiteral("select max(DEKLARACIA_CODE) as MAX_CODE from DEKLARACIA"));
    // Only the first row is hooked, so beforePost runs when DEKLARACIA is posted, and DEKLARACIA2
    // is posted without it.
    connect(m_first, &RowSource::aboutToPost, this, &DeclarationDocument::beforePost);
}

DeclarationDocument::~DeclarationDocument() = default;

// --- Opening and closing ----------------------------------------------------------------

void DeclarationDocument::openRow(RowSource *rows, int code)
{
    // The parameter is set before the signal, so a listener on rowsAboutToOpen sees the code about
    // to be read; RefreshQuery then closes and reopens the row and passes on any opening error.
    rows->setParam(QStringLiteral("PK_CODE"), code);
    emit rowsAboutToOpen(rows);
    RefreshQuery(*rows);
}

void DeclarationDocument::open(int code)
{
    // Both rows are closed before either is opened, so a failed open never leaves one row showing
    // an earlier declaration.
    m_first->close();
    m_second->close();
    openRow(m_first, code);
    openRow(m_second, code);
}

void DeclarationDocument::openForEditing(int code)
{
    try {
        // Always the requested code, whatever was open before.
        m_first->close();
        m_second->close();
        openRow(m_first, code);
        // An empty first row means no DEKLARACIA row has this code; the catch below closes both
        // rows before the error goes on.
        if (m_first->isEmpty())
            throw DatabaseError(
                QStringLiteral("Декларация с код %1 не съществува в базата от данни.").arg(code));
        m_first->edit();
        openRow(m_second, code);
        if (m_second->isEmpty()) {
            // A declaration always has its second row; one that lost it gets it back empty.
            WriteTransaction tx(m_db);
            m_second->append();
            // The row is not m_first, so only its yes/no columns are set false; the first-row
            // defaults are skipped.
            insertDefaults(m_second);
            // The code is set before the post, so the restored row belongs to this declaration.
            m_second->setValue(kCode, code);
            m_second->post();
            tx.commit();
        }
        m_second->edit();
    } catch (...) {
        // Any failure, including a missing declaration, closes both rows, and the exception is
        // rethrown unchanged.
        close();
        throw;
    }
}

int DeclarationDocument::create()
{
    // written stays -1 until both posts are committed, so the catch removes a declaration only if
    // it reached the database. A failed commit, for example, leaves nothing to remove.
    int written = -1;
    try {
        // Both rows are opened with the parameter -1 and then appended into, so the new record
        // starts from empty rows.
        openRow(m_first, -1);
        openRow(m_second, -1);
        m_first->append();
        insertDefaults(m_first);
        m_second->append();
        insertDefaults(m_second);
        int code = -1;
        {
            // The code is taken inside the write, so another program cannot take it too.
            WriteTransaction tx(m_db);
            // A code already in the row is kept. A null code takes newCode's value, the largest
            // code plus one.
            if (m_first->value(kCode).isNull()) {
                code = newCode();
                m_first->setValue(kCode, code);
                m_second->setValue(kCode, code);
            } else {
                code = m_first->value(kCode).toInt();
            }
            m_first->post();
            m_second->post();
            tx.commit();
        }
        written = code;
        // The parameters follow the new code, so a later RefreshQuery of either row reads this
        // record and not code -1.
        m_first->setParam(QStringLiteral("PK_CODE"), code);
        m_second->setParam(QStringLiteral("PK_CODE"), code);
        return code;
    } catch (...) {
        close();
        if (written > 0) {
            // Errors from remove are swallowed, so the caller sees the exception that made create
            // fail.
            try {
                remove(m_db, written);
            } catch (const Error &) {
            }
        }
        throw;
    }
}

void DeclarationDocument::edit()
{
    // save() calls this after postBoth so that both rows go on editing.
    m_first->edit();
    m_second->edit();
}

void DeclarationDocument::close()
{
    m_first->close();
    m_second->close();
}

bool DeclarationDocument::isOpen() const
{
    // True only when both rows are open.
    return m_first->isOpen() && m_second->isOpen();
}

bool DeclarationDocument::exists() const
{
    // Only the first row is tested; the second row may be missing, and openForEditing restores it.
    return m_first->isOpen() && !m_first->isEmpty();
}

bool DeclarationDocument::isEditing() const
{
    // The free function returns false for a row that is not editing; both rows must be editing for
    // true.
    return storage::isEditing(m_first) && storage::isEditing(m_second);
}

bool DeclarationDocument::isModified() const
{
    return m_first->isModified() || m_second->isModified();
}

// Every yes/no column that the row's query returns starts false instead of null. The first row
// also gets the filing year, document type 1, and zero for II_NAETI_LICA and for each of the nine
// groups with suffixes O, M and J (27 columns such as II_NAETI_TNR_M).
void DeclarationDocument::insertDefaults(RowSource *rows)
{
    for (const ColumnDef *c : ColumnCatalogue::columns(rows->table()))
        if (c->type == ColumnType::YesNo && rows->hasField(c->columnName()))
            rows->setValue(c->columnName(), false);
    if (rows != m_first)
        return;
    rows->setValue(QStringLiteral("GODINA"), filingYear());
    rows->setValue(QStringLiteral("DOCUMENT_TYPE"), 1);
    rows->setValue(QStringLiteral("II_NAETI_LICA"), 0);
    for (const char *group : kPersonnelGroups)
        for (const char *suffix : {"O", "M", "J"})
            rows->setValue(QLatin1String(group) + QLatin1String(suffix), 0);
}

// --- Values -------------------------------------------------------------------------------

QVariant DeclarationDocument::code() const
{
    // Null while the first row is closed.
    return m_first->isOpen() ? m_first->value(kCode) : QVariant();
}

int DeclarationDocument::rowOfColumn(const QString &column)
{
    // The map is built once, on first use, with upper-case keys, so lookups ignore case:
    // "deklaracia_code" gives 0.
    static const QHash<QString, int> rows = [] {
        QHash<QString, int> h;
        for (const ColumnDef &c : ColumnCatalogue::all())
            if (c.tableName() == kSecondTable)
                h.insert(c.columnName().toUpper(), 1);
        // The first row wins for the columns both have (the document code).
        for (const ColumnDef &c : ColumnCatalogue::all())
            if (c.tableName() == kFirstTable)
                h.insert(c.columnName().toUpper(), 0);
        return h;
    }();
    // -1 for a name that neither table has in the catalogue.
    return rows.value(column.toUpper(), -1);
}

RowSource *DeclarationDocument::rowsOfColumn(const QString &column) const
{
    switch (rowOfColumn(column)) {
    case 0:
        return m_first;
    case 1:
        return m_second;
    default:
        return nullptr;
    }
}

QVariant DeclarationDocument::value(const QString &column) const
{
    const RowSource *rows = rowsOfColumn(column);
    // A closed row gives null, and so does a column neither table has.
    return rows && rows->isOpen() ? rows->value(column) : QVariant();
}

void DeclarationDocument::setValue(const QString &column, const QVariant &value)
{
    RowSource *rows = rowsOfColumn(column);
    // An unknown column fails loudly instead of being dropped.
    if (!rows)
        throw ValueError(QStringLiteral("The declaration has no column %1.").arg(column));
    rows->setValue(column, value);
}

QString DeclarationDocument::ownerName(bool personFirst) const
{
    const QString company = blankToEmpty(value(QStringLiteral("I_NAIMENOVANIE_UL")));
    const QString person = blankToEmpty(value(QStringLiteral("I_IMENA_FL")));
    const QString &preferred = personFirst ? person : company;
    // The preferred name is used unless it is blank after trimming. With personFirst false, a
    // company name of blanks and a person name "P" give "P". The name returned is not trimmed.
    return preferred.trimmed().isEmpty() ? (personFirst ? company : person) : preferred;
}

// --- The lists -----------------------------------------------------------------------------

QList<QVariantMap> DeclarationDocument::detailRows(DetailKind kind) const
{
    QList<QVariantMap> out;
    const QVariant code = this->code();
    // With no open first row, or a row without a code, no query runs and the list is empty.
    if (code.isNull())
        return out;
    const DetailListDef &def = detailList(kind);
    // The key is appended to the list's statement, for example "... = :DEKLARACIA_CODE order by
    // II_KID_CODE", so the rows come back in key order.
    NamedSql statement(QString::fromLatin1(def.sql) + QStringLiteral(" order by ") +
                       QLatin1String(def.key));
    // kCode names the :DEKLARACIA_CODE parameter that each statement in detailLists uses.
    statement.setParam(kCode, code);
    QSqlQuery q = statement.exec(m_db);
    const QString table = QLatin1String(def.table);
    // Names and kinds of the columns looked up once, not for every row.
    const QSqlRecord rec = q.record();
    QStringList names;
    std::vector<const ColumnDef *> columns;
    for (int i = 0; i < rec.count(); ++i) {
        names << rec.fieldName(i).toUpper();
        // Catalogue entries are looked up by the upper-case column name, and the same name becomes
        // the row's map key.
        columns.push_back(ColumnCatalogue::find(table, names.constLast()));
    }
    while (q.next()) {
        QVariantMap row;
        for (int i = 0; i < rec.count(); ++i)
            row.insert(names.at(i), fromStored(columns[size_t(i)], q.value(i)));
        out.append(row);
    }
    return out;
}

// --- Saving -------------------------------------------------------------------------------

void DeclarationDocument::beforePost()
{
    // The save time is stamped on every post of the first row.
    m_first->setValue(QStringLiteral("DEKLARACIA_DATA"), saveTime());
    for (const char *name : kQuotedColumns) {
        const QString column = QLatin1String(name);
        const QVariant v = m_first->value(column);
        // A null address is left as it is.
        if (v.isNull())
            continue;
        const QString stripped = stripQuotes(v.toString());
        // The row is written only when stripping changed the text, so a text without quotes is not
        // touched. A text of quotes only becomes null, not empty.
        if (stripped != v.toString())
            m_first->setValue(column, stripped.isEmpty() ? QVariant() : QVariant(stripped));
    }
}

int DeclarationDocument::newCode()
{
    // The max query is reopened on each call, so it reads the largest code at the moment of
    // asking.
    RefreshQuery(*m_maxCode);
    const QVariant max = m_maxCode->value(QStringLiteral("MAX_CODE"));
    // It is closed straight after reading and is reopened on the next call.
    m_maxCode->close();
    // A largest code of 41 gives 42; an empty table gives a null maximum and code 1.
    return max.isNull() ? 1 : max.toInt() + 1;
}

void DeclarationDocument::postBoth(bool takeCode)
{
    RowSource *rows[2] = {m_first, m_second};
    ColumnValues pending[2];
    RowSource::Baseline read[2];
    bool wasEditing[2];
    for (int i = 0; i < 2; ++i) {
        // Only rows that were editing, not inserting, get their values put back after a failure.
        wasEditing[i] = rows[i]->state() == RowSource::State::Edit;
        // The changed values and the baseline are captured before anything is posted, because a
        // successful post of the first row would replace them.
        pending[i] = rows[i]->changedValues();
        read[i] = rows[i]->baseline();
        // A text too long for its column stops the save before anything is written.
        rows[i]->checkLengths();
    }

    WriteTransaction tx(m_db);
    // Records that codes were set in the rows, so the catch can clear them and a retry takes a
    // fresh code.
    bool taken = false;
    try {
        if (takeCode) {
            const int code = newCode();
            taken = true;
            m_first->setValue(kCode, code);
            m_second->setValue(kCode, code);
        }
        m_first->post();
        m_second->post();
        tx.commit();
    } catch (...) {
        // The rollback comes first, so the database holds none of this save while the rows are
        // being restored.
        tx.rollback();
        // The rows keep what the user entered: a row already posted in memory takes its
        // values back, since the database kept none of them.
        m_restoring = true;
        try {
            for (int i = 0; i < 2; ++i) {
                // A row is skipped if it was inserting, if it is still editing (its post never
                // completed) or if it is closed.
                if (!wasEditing[i] || storage::isEditing(rows[i]) || !rows[i]->isOpen())
                    continue;
                // The next save compares with what the database still holds.
                rows[i]->restoreBaseline(read[i]);
                rows[i]->edit();
                // The values are gathered by name, so a column listed twice is set once, with its
                // last value.
                QVariantMap values;
                for (qsizetype k = 0; k < pending[i].size(); ++k)
                    values.insert(pending[i].name(k), pending[i].value(k));
                for (auto it = values.cbegin(); it != values.cend(); ++it)
                    rows[i]->setValue(it.key(), it.value());
            }
            if (taken) {
                // The codes taken for this failed save are cleared, so the next save takes a fresh
                // one inside its own write.
                m_first->setValue(kCode, QVariant());
                m_second->setValue(kCode, QVariant());
            }
        } catch (...) {
        }
        // Reset before the rethrow, so isRestoring() is false once the caller sees the error.
        m_restoring = false;
        throw;
    }
}

void DeclarationDocument::save()
{
    // A code is taken only when the first row has none, which is the case for a record that has
    // never been saved.
    postBoth(m_first->value(kCode).isNull());
    edit();
}

void DeclarationDocument::cancel()
{
    // Both rows drop their unsaved changes.
    m_first->cancel();
    m_second->cancel();
}

void DeclarationDocument::remove(const QSqlDatabase &db, int code)
{
    // deleteDocument does the work; this only gives it a static entry point.
    deleteDocument(db, code);
}

// --- Automatic saving ---------------------------------------------------------------------

DeclarationDocument::Snapshot DeclarationDocument::snapshot() const
{
    // Each row is copied with rowValues, so a closed first row makes the snapshot empty.
    return {rowValues(m_first), rowValues(m_second)};
}

void DeclarationDocument::deleteListStoring(DetailKind kind, const QStringList &columns)
{
    const QVariant code = this->code();
    // Without a code there is nothing stored to delete, and nothing is written.
    if (code.isNull())
        return;
    QVariantMap values[2];
    RowSource *rows[2] = {m_first, m_second};
    for (const QString &column : columns) {
        const int row = rowOfColumn(column);
        // An unknown column, or the code itself, throws before any write starts.
        if (row < 0 || column.compare(kCode, Qt::CaseInsensitive) == 0)
            throw ValueError(QStringLiteral("Полето %1 не може да бъде променяно.").arg(column));
        // Each column's current value goes into the map of the row that holds it.
        values[row].insert(column, rows[row]->value(column));
    }
    const DetailListDef &def = detailList(kind);
    {
        WriteTransaction tx(m_db);
        // A row with no requested columns is not updated.
        for (int i = 0; i < 2; ++i)
            if (!values[i].isEmpty())
                updateRow(m_db,
                          i == 0 ? kFirstTable : kSecondTable,
                          code,
                          values[i],
                          storedValues(rows[i], values[i]));
        // Every row of the list for this declaration is deleted in the same transaction as the
        // column update.
        exec(m_db,
             QStringLiteral("delete from %1 where DEKLARACIA_CODE = ?")
                 .arg(QLatin1String(def.table)),
             {code});
        tx.commit();
    }
    // The columns are marked stored only after the commit, so a failed write leaves them counted
    // as unsaved.
    for (int i = 0; i < 2; ++i)
        rows[i]->acceptStored(values[i].keys());
}

void DeclarationDocument::saveSnapshot(const Snapshot &before)
{
    // The code is read from the first row, so the document must already have one.
    const QVariant code = m_first->value(kCode);
    QVariantMap values[2];
    RowSource *rows[2] = {m_first, m_second};
    const QVariantMap *snapshots[2] = {&before.first, &before.second};
    for (int i = 0; i < 2; ++i)
        for (const QString &c : rows[i]->changedColumns())
            if (rows[i]->isWritable(c) && c.compare(kCode, Qt::CaseInsensitive) != 0)
                values[i].insert(c, snapshots[i]->value(c.toUpper()));

    const QDateTime now = saveTime();
    // The save time is always written, even when no column changed.
    values[0].insert(QStringLiteral("DEKLARACIA_DATA"), now);
    QVariantMap stripped;
    for (const char *name : kQuotedColumns) {
        const QString column = QLatin1String(name);
        // Address columns that are not being written, or are null, are left alone.
        if (!values[0].contains(column) || values[0].value(column).isNull())
            continue;
        const QString s = stripQuotes(values[0].value(column).toString());
        // As in beforePost, a text of quotes only is written as null.
        values[0].insert(column, s.isEmpty() ? QVariant() : QVariant(s));
        // The stripped values are kept so that the row can show them afterwards.
        stripped.insert(column, values[0].value(column));
    }

    {
        WriteTransaction tx(m_db);
        updateRow(m_db, kFirstTable, code, values[0], storedValues(m_first, values[0]));
        updateRow(m_db, kSecondTable, code, values[1], storedValues(m_second, values[1]));
        tx.commit();
    }
    // The next save compares with what is stored now.
    m_first->acceptWritten(values[0]);
    m_second->acceptWritten(values[1]);
    // The row shows what was stored where the pending action did not change it.
    m_first->setValue(QStringLiteral("DEKLARACIA_DATA"), now);
    for (auto it = stripped.cbegin(); it != stripped.cend(); ++it)
        if (sameValue(m_first->value(it.key()), before.first.value(it.key())) &&
            !sameValue(m_first->value(it.key()), it.value()))
            m_first->setValue(it.key(), it.value());
}

} // namespace kesp::storage
