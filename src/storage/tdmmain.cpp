/*
 * Opens the program's database file under a connection name of its own, makes the instance
 * reachable through dmMain(), and brings the file's structure up to date at start. The constructor
 * opens the file and protects it from output, then, under a short start busy timeout, checks
 * writability when an upgrade is due and runs DataModuleCreate; on any exception it closes the
 * connection again and rethrows. DataModuleCreate applies unnumbered repairs first and then
 * numbered steps, each skipped when the version in INTERNAL_VALUES has reached it and otherwise
 * run by runStep in one transaction with the version it writes. The notice, failure and closing
 * boxes share three flags, so the notice shows at most once per run and a success box only when
 * nothing failed.
 */
#include "tdmmain.h"

#include "database.h"
#include "dialogs.h"
#include "engine.h"
#include "errors.h"
#include "filewriting.h"
#include "filingstate.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace kesp::storage {

namespace {
// The instance dmMain() returns, set before the upgrade runs so that code called from
// DataModuleCreate can reach it.
TdmMain *g_dmMain = nullptr;
// Makes each instance's connection name unique, e.g. "kesp-1" and then "kesp-2", so two instances
// never share a Qt connection.
int g_connectionCounter = 0;

// The texts of the upgrade's boxes: the notice before the first change, the failure, the error and
// the closing success.
const QString kNotice = QStringLiteral(
    "За да функционира коректно програмният продукт КЕСП+, е необходимо обновяване на базата "
    "от данни!\n\r\n\rНатиснете \"ОК\", за да се стартира автоматичното обновяване!");
const QString kFailure =
    QStringLiteral("Автоматичното обновяване на базата от данни приключи НЕУСПЕШНО!");
const QString kError = QStringLiteral("Неуспешно обновяване на базата данни!");
const QString kSuccess =
    QStringLiteral("Автоматичното обновяване на базата от данни приключи успешно!");
} // namespace

TdmMain *dmMain()
{
    return g_dmMain;
}

TdmMain::TdmMain(const QString &path, QObject *parent)
    : QObject(parent)
    , m_path(path)
    , m_connection(QStringLiteral("kesp-%1").arg(++g_connectionCounter))
{
    setObjectName(QStringLiteral("dmMain"));
    openDatabase(path, m_connection);
    // No command writes its output over the file in use or its journal.
    protectFromOutput(localPath(m_path));
    // Set before the try so the upgrade's steps can reach this instance through dmMain().
    g_dmMain = this;
    try {
        // Another program's lock is waited for briefly at start; the program says why it
        // cannot go on rather than sitting unseen.
        setStartBusyTimeout(database(), true);
        // Writability is tested only when an upgrade is due, so a start with nothing to upgrade
        // needs no write.
        if (upgradeDue())
            ensureWritable();
        DataModuleCreate();
        // Reached only when the upgrade returned; on an exception the connection is closed
        // instead.
        setStartBusyTimeout(database(), false);
    } catch (...) {
        g_dmMain = nullptr;
        closeDatabase(m_connection);
        unprotectFromOutput(localPath(m_path));
        throw;
    }
}

TdmMain::~TdmMain()
{
    // Cleared only while it still points here, so destroying an older instance does not hide a
    // newer one.
    if (g_dmMain == this)
        g_dmMain = nullptr;
    closeDatabase(m_connection);
    unprotectFromOutput(localPath(m_path));
}

QString TdmMain::defaultDatabasePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("KESP.ddb"));
}

QSqlDatabase TdmMain::database() const
{
    // Looks up the connection opened by the constructor without opening it again.
    return QSqlDatabase::database(m_connection, false);
}

bool TdmMain::DBIsExistTable(const QString &Table)
{
    // Existence is probed by running a query, so any failure, not only a missing table, reads as
    // absent.
    return tryExec(database(), QStringLiteral("select * from %1 limit 1").arg(Table));
}

bool TdmMain::DBIsExistColumn(const QString &Table, const QString &Column)
{
    return tryExec(database(), QStringLiteral("select %1 from %2 limit 1").arg(Column, Table));
}

bool TdmMain::DBAddTable(const QString &Table, const QString &IntegerPrimaryKey)
{
    return tryExec(database(),
                   QStringLiteral("create table %1 (%2 integer not null primary key)")
                       .arg(Table, IntegerPrimaryKey));
}

bool TdmMain::DBAddColumn(const QString &Table, const QString &Column, const QString &FieldType)
{
    if (!DBIsExistTable(Table))
        return false;
    ColumnType type;
    int length;
    // When parseTypeWord recognises FieldType the engine's own column definition is used;
    // otherwise the word is appended to the column name as written.
    const QString def = parseTypeWord(FieldType, &type, &length)
                            ? columnDefinition(database(), Column, type, length)
                            : Column + QLatin1Char(' ') + FieldType;
    return tryExec(database(), QStringLiteral("alter table %1 add %2").arg(Table, def));
}

void TdmMain::UpdateInfoButton(int infobuttonno, const QString &resname)
{
    // The text comes from a Qt resource named after resname, e.g. "ib7" gives
    // ":/infotexts/ib7.rtf"; a missing resource throws before anything is written.
    QFile res(QStringLiteral(":/infotexts/%1.rtf").arg(resname));
    if (!res.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Липсва текстът %1.").arg(resname));
    const QByteArray blob = res.readAll();
    QSqlQuery q =
        exec(database(),
             QStringLiteral("update INFO_BUTONI set INFO_TEXT_BLOB = ? where INFO_BUTON_CODE = ?"),
             {blob, infobuttonno});
    // A code without a row is an error rather than nothing done; inside a step the exception makes
    // runStep report failure without committing.
    if (q.numRowsAffected() < 1)
        throw DatabaseError(QStringLiteral("Няма информационен бутон %1.").arg(infobuttonno));
}

void TdmMain::UpdatePravilaDB(const QList<TPraviloDB> &records)
{
    // Bound values rather than quoted literals: a quote in a text cannot break the statement.
    for (const TPraviloDB &r : records) {
        // What was applied before a failure stays, on every engine.
        Savepoint one(database());
        switch (r.Action) {
        case TUpdateAction::Add:
            exec(database(),
                 QStringLiteral(
                     "insert into PRAVILA (PRAVILO_CODE, INFO_TEXT, ACTIVE) values (?, ?, ?)"),
                 {r.ID, r.InfoText, r.Active ? 1 : 0});
            break;
        case TUpdateAction::Update:
            exec(database(),
                 QStringLiteral(
                     "update PRAVILA set INFO_TEXT = ?, ACTIVE = ? where PRAVILO_CODE = ?"),
                 {r.InfoText, r.Active ? 1 : 0, r.ID});
            break;
        case TUpdateAction::Del:
            exec(database(), QStringLiteral("delete from PRAVILA where PRAVILO_CODE = ?"), {r.ID});
            break;
        }
        one.keep();
    }
}

// Due on any of: no readable version, a version below kStructureVersion, the IS_PODAVASHT column
// missing, or info row 42 missing, all of which DataModuleCreate repairs.
bool TdmMain::upgradeDue()
{
    const QVariant version = databaseVersion();
    return version.isNull() || version.toInt() < kStructureVersion ||
           !DBIsExistColumn(QStringLiteral("I_UPRAVLIAVASHTI"), QStringLiteral("IS_PODAVASHT")) ||
           !hasInfoRow42();
}

// Any storage Error, e.g. a missing table, counts as the row being absent.
bool TdmMain::hasInfoRow42()
{
    try {
        return scalar(database(),
                      QStringLiteral("select 1 from INFO_BUTONI where INFO_BUTON_CODE = 42"))
            .isValid();
    } catch (const Error &) {
        return false;
    }
}

// Begins a write transaction only to see whether one can be had and leaves it uncommitted; a
// DatabaseError becomes an open error asking the user to close the other program.
void TdmMain::ensureWritable()
{
    QString reason;
    try {
        WriteTransaction tx(database());
        return;
    } catch (const DatabaseError &e) {
        reason = e.message();
    }
    throw DatabaseOpenError(
        QStringLiteral("Базата от данни не може да бъде обновена сега.\n\r%1\n\r"
                       "Затворете другото копие на КЕСП+ (или другата програма, която "
                       "използва файла) и стартирайте програмата отново.")
            .arg(reason));
}

QVariant TdmMain::databaseVersion() const
{
    // A missing table, an empty table or a failed query all give a null QVariant, which upgradeDue
    // and runStep take as no version.
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("select DATABASE_VERSION from INTERNAL_VALUES order by "
                               "INTERNAL_VALUES_CODE limit 1")) ||
        !q.next())
        return {};
    return q.value(0);
}

// Shown once per run of DataModuleCreate, before the first change; the notice is now the last box,
// so m_lastBoxWasFailure is reset.
void TdmMain::notice()
{
    if (m_noticeShown)
        return;
    m_noticeShown = true;
    m_lastBoxWasFailure = false;
    dialogs().message(Dialogs::Icon::Information, kNotice, Dialogs::Ok);
}

void TdmMain::failureBox()
{
    m_anyFailure = true;
    m_lastBoxWasFailure = true;
    dialogs().message(Dialogs::Icon::Information, kFailure, Dialogs::Ok);
}

// Marks a failure without setting m_lastBoxWasFailure, so the closing failure box still follows
// it.
void TdmMain::errorBox()
{
    m_anyFailure = true;
    m_lastBoxWasFailure = false;
    dialogs().message(Dialogs::Icon::Error, kError, Dialogs::Yes | Dialogs::No);
}

// Updates the row with the smallest code; with none there, inserts code 1, so an empty
// INTERNAL_VALUES still gets a version.
void TdmMain::writeVersion(int version)
{
    QSqlQuery q = exec(database(),
                       QStringLiteral("update INTERNAL_VALUES set DATABASE_VERSION = ? where "
                                      "INTERNAL_VALUES_CODE = (select min(INTERNAL_VALUES_CODE) "
                                      "from INTERNAL_VALUES)"),
                       {version});
    if (q.numRowsAffected() < 1)
        exec(database(),
             QStringLiteral("insert into INTERNAL_VALUES (INTERNAL_VALUES_CODE, DATABASE_VERSION) "
                            "values (1, ?)"),
             {version});
}

bool TdmMain::runStep(int number, const std::function<StepOutcome()> &work)
{
    const QVariant v = databaseVersion();
    // A step whose number is not above the stored version counts as done; e.g. version 124 skips
    // steps 120 to 124 and runs 126 onwards.
    if (!v.isNull() && v.toInt() >= number)
        return true;
    notice();
    // The step's work and its version are one transaction: a step is done or not at all.
    StepOutcome outcome;
    try {
        WriteTransaction tx(database());
        outcome = work();
        if (outcome.writeVersion)
            writeVersion(number);
        // Commits when the version is written or when the step reports no failure; a failed step
        // that writes no version is left uncommitted.
        if (outcome.writeVersion || !outcome.failed)
            tx.commit();
    } catch (const std::exception &) {
        failureBox();
        return false;
    }
    if (outcome.failed)
        errorBox();
    // A step that ended without writing its version returns false, which ends the loop in
    // DataModuleCreate.
    return outcome.writeVersion;
}

void TdmMain::DataModuleCreate()
{
    // Reset per run, so one run's boxes never depend on an earlier one.
    m_noticeShown = false;
    m_anyFailure = false;
    m_lastBoxWasFailure = false;
    const QSqlDatabase db = database();

    // 1. Who signs the declaration.
    if (!DBIsExistColumn(QStringLiteral("I_UPRAVLIAVASHTI"), QStringLiteral("IS_PODAVASHT"))) {
        notice();
        if (!DBAddColumn(QStringLiteral("I_UPRAVLIAVASHTI"),
                         QStringLiteral("IS_PODAVASHT"),
                         QStringLiteral("yesno")))
            failureBox();
    }

    // 2. The version table, and the wider subdivision manager.
    if (!DBIsExistTable(QStringLiteral("INTERNAL_VALUES"))) {
        notice();
        bool ok = false;
        try {
            // The table, its version column, the wider column and the first version row are one
            // transaction; any exception leaves ok false, so the failure box shows once.
            WriteTransaction tx(db);
            ok = DBAddTable(QStringLiteral("INTERNAL_VALUES"),
                            QStringLiteral("INTERNAL_VALUES_CODE")) &&
                 DBAddColumn(QStringLiteral("INTERNAL_VALUES"),
                             QStringLiteral("DATABASE_VERSION"),
                             QStringLiteral("long integer"));
            if (ok) {
                alterColumnType(db,
                                QStringLiteral("II_PODRAZDELENIEA"),
                                QStringLiteral("RAKOVODITEL"),
                                QStringLiteral("Text(255)"));
                exec(db,
                     QStringLiteral("insert into INTERNAL_VALUES (INTERNAL_VALUES_CODE, "
                                    "DATABASE_VERSION) values (1, 1)"));
                tx.commit();
            }
        } catch (const std::exception &) {
            ok = false;
        }
        if (!ok)
            failureBox();
    }

    // 3. Every start; the row normally exists already, and then nothing is written, so a
    // start needs no write lock.
    if (!hasInfoRow42())
        tryExec(db,
                QStringLiteral("insert into INFO_BUTONI (INFO_BUTON_CODE, INFO_TEXT) values (42, "
                               "'Раздел IV, част ІV, т. 35')"));

    // 4. Without a readable version there is nothing more to do safely.
    if (!DBIsExistTable(QStringLiteral("INTERNAL_VALUES"))) {
        // Avoids a second failure box straight after the one step 2 showed.
        if (!m_lastBoxWasFailure)
            failureBox();
        return;
    }

    // 5. The numbered steps. A step that ends without its version stops the sequence:
    // a later step would write a higher version and the failed one would never run again.
    const QList<QPair<int, std::function<StepOutcome()>>> steps = {
        {120,
         [this] {
             UpdateInfoButton(7, QStringLiteral("ib7"));
             UpdateInfoButton(19, QStringLiteral("ib19"));
             UpdateInfoButton(13, QStringLiteral("ib13"));
             UpdateInfoButton(42, QStringLiteral("ib42"));
             return StepOutcome{};
         }},
        {122,
         [this] {
             StepOutcome o;
             try {
                 // The exception becomes a failed outcome, so runStep shows the error box rather
                 // than the failure box.
                 UpdatePravilaDB(ruleTextsOfStep122());
             } catch (const std::exception &) {
                 o.failed = true;
             }
             return o;
         }},
        {124,
         [this, &db] {
             StepOutcome o;
             // sum(1) over an empty table is null, which toInt gives as 0.
             const int count =
                 scalar(db, QStringLiteral("select sum(1) as _SUM from POLETA_PRAVILA")).toInt();
             // The count cannot tell whether the pairs are there: the delivered file
             // holds fewer links than the bound, and a file whose version was lost runs
             // this step again. A pair already stored is not stored twice.
             if (count < 738) {
                 for (const auto &[rule, field] : ruleFieldLinksOfStep124())
                     if (!tryExec(db,
                                  QStringLiteral(
                                      "insert into POLETA_PRAVILA (PRAVILO_CODE, POLE_CODE) "
                                      "select %1,%2 where not exists (select 1 from "
                                      "POLETA_PRAVILA where PRAVILO_CODE = %1 and POLE_CODE = %2)")
                                      .arg(rule)
                                      .arg(field)))
                         o.failed = true;
             }
             // These four pairs are removed on every run of the step, whether or not the inserts
             // ran.
             if (!tryExec(
                     db,
                     QStringLiteral(
                         "delete from POLETA_PRAVILA where ((PRAVILO_CODE = 56) and (POLE_CODE = "
                         "17)) or ((PRAVILO_CODE = 56) and (POLE_CODE = 78)) or ((PRAVILO_CODE = "
                         "59) and (POLE_CODE = 16)) or ((PRAVILO_CODE = 59) and (POLE_CODE = "
                         "17))")))
                 o.failed = true;
             return o;
         }},
        {126,
         [&db] {
             StepOutcome o;
             o.failed = !tryExec(
                 db,
                 QStringLiteral(
                     "update PRAVILA set INFO_TEXT='Раздел І, т. 1 - Стойността на полето "
                     "\"Година\" трябва да бъде между не по-малка от 2009 и не по-голяма от "
                     "2020.' where PRAVILO_CODE = 117"));
             // The version is written only when the statement ran, so a failure repeats this step
             // at the next start and holds back the later ones.
             o.writeVersion = !o.failed;
             return o;
         }},
        {130,
         [this] {
             UpdateInfoButton(11, QStringLiteral("ib11"));
             return StepOutcome{};
         }},
        {131,
         [this, &db] {
             StepOutcome o;
             const QString t = QStringLiteral("DEKLARACIA");
             // && stops at the first failure; the step then neither commits nor writes its
             // version.
             const bool ok =
                 DBAddColumn(t, QStringLiteral("DOCUMENT_TYPE"), QStringLiteral("long integer")) &&
                 DBAddColumn(
                     t, QStringLiteral("UVED_PREDSTAVLIAVASHT"), QStringLiteral("text(255)")) &&
                 DBAddColumn(t, QStringLiteral("IS_CHUJDENEC"), QStringLiteral("yesno")) &&
                 DBAddColumn(t, QStringLiteral("UVED_IZH_NOMER"), QStringLiteral("text(20)")) &&
                 tryExec(db, QStringLiteral("UPDATE DEKLARACIA SET DOCUMENT_TYPE = 1;"));
             o.failed = !ok;
             o.writeVersion = ok;
             return o;
         }},
        {132,
         [this, &db] {
             // exec, unlike tryExec, throws on failure, so runStep reports it with the failure
             // box.
             exec(db,
                  QStringLiteral(
                      "insert into INFO_BUTONI (INFO_BUTON_CODE, INFO_TEXT) values (55, ?)"),
                  {QStringLiteral("Уведомления")});
             UpdateInfoButton(55, QStringLiteral("ib55"));
             return StepOutcome{};
         }},
        {133,
         [&db] {
             // The city names only: no street address of the directorate is known to us, and an
             // invented one would be worse than none.
             exec(db,
                  QStringLiteral("update REGIONALNI_DIREKCII set GRAD = 'София- Град' where "
                                 "REGIONALNA_DIREKCIA_CODE = 22"));
             exec(db,
                  QStringLiteral("update REGIONALNI_DIREKCII set GRAD = 'София- Област' where "
                                 "REGIONALNA_DIREKCIA_CODE = 23"));
             return StepOutcome{};
         }},
        {134,
         [this, &db] {
             // Each ' in a title is doubled inside the quoted text; a failing insert, e.g. of a
             // row already there, is ignored, while UpdateInfoButton below throws for a missing
             // row.
             for (const auto &[code, title] : infoRowsOfStep134())
                 tryExec(
                     db,
                     QStringLiteral(
                         "insert into INFO_BUTONI (INFO_BUTON_CODE, INFO_TEXT) values (%1, '%2')")
                         .arg(code)
                         .arg(QString(title).replace(QLatin1Char('\''), QStringLiteral("''"))));
             // Resource names follow the code, e.g. 36 gives "ib36".
             for (int code : {36, 39, 40, 41, 43, 44, 56})
                 UpdateInfoButton(code, QStringLiteral("ib%1").arg(code));
             return StepOutcome{};
         }},
        {135,
         [this, &db] {
             // The filing state of each document, in a table of its own, and the triggers
             // that tell it when a document is written. A file that lost its version runs
             // this again: what is there already stays.
             const QString table = QString::fromLatin1(kFilingStateTable);
             // On a repeated run only the CREATE TABLE statement is skipped when the table exists;
             // every other statement from createTableStatements runs again.
             for (const QString &sql : createTableStatements(Engine::of(db), table, false)) {
                 if (sql.startsWith(QLatin1String("CREATE TABLE")) && DBIsExistTable(table))
                     continue;
                 exec(db, sql);
             }
             return StepOutcome{};
         }},
    };
    // The first step that returns false ends the loop; the steps after it wait for a later start.
    for (const auto &[number, work] : steps)
        if (!runStep(number, work))
            break;

    // 7. One closing box: success only when nothing failed.
    if (m_noticeShown) {
        // Boxes close only a run that showed the notice; a failure whose box was the last one
        // shown is not announced twice.
        if (!m_anyFailure)
            dialogs().message(Dialogs::Icon::Information, kSuccess, Dialogs::Ok);
        else if (!m_lastBoxWasFailure)
            failureBox();
    }
}

} // namespace kesp::storage
