/*
 * Fills an upgraded database with many plausible declarations for tests and benchmarks. Registers
 * reads the places, activities and chemical agents once, and one Inserter per table prepares an
 * insert of all its columns that is refilled and executed for each row. For each document,
 * generate draws an employer and rebuilds that employer's name, number and places from a generator
 * seeded by the employer, so they repeat across its documents. It then fills the kKnownColumns
 * values, fills every other column by its type through anyValue, and writes the two document rows
 * and rowsPerList rows in each detail table. All inserts share one transaction, which is committed
 * only after the last document.
 */
#include "documentgenerator.h"

#include "columncatalogue.h"
#include "database.h"
#include "dataloader.h"
#include "dialogs.h"
#include "errors.h"
#include "identifiers.h"
#include "tdmmain.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

#include <memory>

namespace kesp::test {

using storage::ColumnCatalogue;
using storage::ColumnDef;
using storage::ColumnType;

namespace {

// Word lists that pick draws from; a company name is a start, an end, a number and a legal form.
const char *const kNameStarts[] = {"Строител", "Хлебозавод", "Транспорт", "Мебели", "Софтуер",
                                   "Агро",     "Дунав",      "Родопа",    "Пирин",  "Витоша",
                                   "Балкан",   "Черноморец", "Тракия",    "Еко",    "Енерго",
                                   "Текстил",  "Метал",      "Полимер",   "Фарма",  "Логистик"};
const char *const kNameEnds[] = {"Инвест",
                                 "Груп",
                                 "Про",
                                 "Трейд",
                                 "Консулт",
                                 "Сервиз",
                                 "Холдинг",
                                 "Индъстри",
                                 "Маркет",
                                 "Проект"};
const char *const kLegalForms[] = {"ООД", "ЕООД", "АД", "ЕАД", "ЕТ"};
const char *const kFirstNames[] = {"Иван",
                                   "Мария",
                                   "Георги",
                                   "Елена",
                                   "Димитър",
                                   "Николай",
                                   "Петя",
                                   "Стоян",
                                   "Радка",
                                   "Христо",
                                   "Йорданка",
                                   "Васил"};
const char *const kSurnames[] = {"Петров",
                                 "Иванов",
                                 "Георгиев",
                                 "Димитров",
                                 "Николов",
                                 "Стоянов",
                                 "Христов",
                                 "Василев",
                                 "Тодоров",
                                 "Ангелов",
                                 "Маринов",
                                 "Колев"};
const char *const kStreets[] = {"Витоша",
                                "Цар Симеон",
                                "Александър Стамболийски",
                                "Граф Игнатиев",
                                "Оборище",
                                "Васил Левски",
                                "Христо Ботев",
                                "Раковски",
                                "Шипка"};
const char *const kQuarters[] = {
    "Младост 1", "Люлин 5", "Тракия", "Изгрев", "Възраждане", "Кършияка", "Чайка", "Лозенец"};
const char *const kPhrases[] = {"Осигурени са лични предпазни средства за всички работещи.",
                                "Извършена е оценка на риска през текущата година.",
                                "Работните места са обезопасени съгласно изискванията.",
                                "Проведен е инструктаж по безопасност и здраве при работа.",
                                "Служба по трудова медицина извършва периодичен контрол.",
                                "Монтирани са нови аспирационни системи в цеховете.",
                                "Работниците преминават ежегоден медицински преглед.",
                                "Осигурена е почивка при работа с видеодисплеи."};

// The columns of the two document rows that get a value of their own meaning, in the
// order of the values the generator makes for each document.
const char *const kKnownColumns[] = {"DEKLARACIA_CODE",
                                     "DOCUMENT_TYPE",
                                     "GODINA",
                                     "DEKLARACIA_DATA",
                                     "I_DATA",
                                     "I_NAIMENOVANIE_UL",
                                     "I_IMENA_FL",
                                     "I_EIK",
                                     "I_OBLAST_CODE",
                                     "I_OBSHTINA_CODE",
                                     "I_GRAD_CODE",
                                     "II_OBLAST_CODE",
                                     "II_OBSHTINA_CODE",
                                     "II_GRAD_CODE",
                                     "I_POSHTENSKI_KOD",
                                     "II_POSHTENSKI_KOD",
                                     "I_JILISHTEN_KOMPLEKS",
                                     "II_JILISHTEN_KOMPLEKS",
                                     "I_ULICA",
                                     "II_ULICA",
                                     "I_ULICA_NOMER",
                                     "I_BLOK_NO",
                                     "II_BLOK_NO",
                                     "I_TELEFON",
                                     "II_TELEFON",
                                     "I_EMAIL",
                                     "II_EMAIL",
                                     "II_NAIMENOVANIE",
                                     "UVED_PREDSTAVLIAVASHT",
                                     "I_LK_IMENA",
                                     "II_RAKOVODITEL_IMENA"};

// Chooses one entry uniformly; N comes from the array type, so the lists need no separate count.
template<size_t N> QString pick(QRandomGenerator &rnd, const char *const (&list)[N])
{
    return QString::fromUtf8(list[rnd.bounded(int(N))]);
}

// A string of count random decimal digits, leading zeros allowed; a count of 0 gives an empty
// string.
QString digits(QRandomGenerator &rnd, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + rnd.bounded(10));
    return s;
}

// A company number that passes the program's own check.
QString companyNumber(QRandomGenerator &rnd)
{
    // Draws an 8-digit body whose first digit is 1 to 9, then tries the ten possible last digits
    // in order and returns the first number CheckEIK accepts; if none passes, it draws a new body.
    for (;;) {
        const QString body = QChar(u'1' + rnd.bounded(9)) + digits(rnd, 7);
        for (int d = 0; d < 10; ++d) {
            const QString eik = body + QChar(u'0' + d);
            if (CheckEIK(eik))
                return eik;
        }
    }
}

// A personal number that passes the program's own check.
QString personalNumber(QRandomGenerator &rnd)
{
    for (;;) {
        // Birth years run from 1950 to 1994, and days stop at 28 so every month has them. The body
        // is YYMMDD plus three random digits: 1987-03-09 gives 870309, and then the ten last
        // digits are tried until CheckEGN reports EgnValid.
        const QDate born(1950 + rnd.bounded(45), 1 + rnd.bounded(12), 1 + rnd.bounded(28));
        const QString body = QStringLiteral("%1%2%3")
                                 .arg(born.year() % 100, 2, 10, QLatin1Char('0'))
                                 .arg(born.month(), 2, 10, QLatin1Char('0'))
                                 .arg(born.day(), 2, 10, QLatin1Char('0')) +
                             digits(rnd, 3);
        for (int d = 0; d < 10; ++d) {
            const QString egn = body + QChar(u'0' + d);
            if (CheckEGN(egn) == EgnValid)
                return egn;
        }
    }
}

QString personName(QRandomGenerator &rnd)
{
    return pick(rnd, kFirstNames) + QLatin1Char(' ') + pick(rnd, kSurnames);
}

// Cuts text to the column length and drops the whitespace the cut leaves at the ends; a length of
// 0 or less means no limit. Example: "ab cd" with length 3 becomes "ab " and then "ab".
QString fit(const QString &text, int length)
{
    return length > 0 && text.size() > length ? text.left(length).trimmed() : text;
}

// Date-time values are written as text in this one fixed pattern.
QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A town with the region and municipality it belongs to, as read from GRADOVE.
struct Place
{
    int grad;
    int oblast;
    int obshtina;
};

// A register row from KID or CAS: its numeric code, its short key and its text.
struct Coded
{
    int code;
    QString key;
    QString text;
};

// The register rows the generated documents refer to.
struct Registers
{
    QVector<Place> places;
    QVector<Coded> activities;
    QVector<Coded> agents;

    // Loads all three registers fully at construction. The empty check matters because every later
    // pick calls bounded on a register's size, which needs at least one row.
    explicit Registers(const QSqlDatabase &db)
    {
        QSqlQuery q = storage::exec(
            db, QStringLiteral("select GRAD_CODE, OBLAST_CODE, OBSHTINA_CODE from GRADOVE"));
        while (q.next())
            places.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
        q = storage::exec(db, QStringLiteral("select KID_CODE, KOD, NAIMENOVANIE from KID"));
        while (q.next())
            activities.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
        q = storage::exec(db, QStringLiteral("select CAS_CODE, NOMER, HIM_AGENT from CAS"));
        while (q.next())
            agents.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
        if (places.isEmpty() || activities.isEmpty() || agents.isEmpty())
            throw DatabaseError(QStringLiteral("The registers of the file are empty."));
    }
};

// One prepared insert of every column of a table, bound by column position.
class Inserter
{
public:
    // Columns come in catalogue order, which fixes both the column list of the statement and the
    // positions that set and bindValue use. The statement is prepared once and executed for every
    // row.
    Inserter(const QSqlDatabase &db, const QString &table)
        : m_table(table)
        , m_query(db)
    {
        for (const ColumnDef *c : ColumnCatalogue::columns(table))
            m_columns.push_back(c);
        QStringList names, marks;
        for (const ColumnDef *c : m_columns) {
            names << c->columnName();
            marks << QStringLiteral("?");
        }
        m_query.prepare(
            QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        m_values.resize(int(m_columns.size()));
        for (const ColumnDef *c : m_columns) {
            // Records each column's index in kKnownColumns, or -1 when the column has no dedicated
            // value, so the per-row loop needs no name lookup.
            int k = -1;
            for (int i = 0; i < int(std::size(kKnownColumns)); ++i)
                if (qstrcmp(c->name, kKnownColumns[i]) == 0)
                    k = i;
            m_known.append(k);
            m_names.append(c->columnName());
        }
    }

    // The position of the column in kKnownColumns, or -1.
    int known(int i) const { return m_known.at(i); }
    const QString &name(int i) const { return m_names.at(i); }

    const std::vector<const ColumnDef *> &columns() const { return m_columns; }
    void set(int i, const QVariant &v) { m_values[i] = v; }

    // Binds the values held by set, position by position, then executes; a failed exec throws
    // DatabaseError with the driver's text and the table name.
    void insert()
    {
        for (int i = 0; i < m_values.size(); ++i)
            m_query.bindValue(i, m_values.at(i));
        if (!m_query.exec())
            throw DatabaseError(m_query.lastError().text() + QLatin1Char(' ') + m_table);
    }

private:
    QString m_table;
    QSqlQuery m_query;
    std::vector<const ColumnDef *> m_columns;
    QVector<QVariant> m_values;
    QVector<int> m_known;
    QStringList m_names;
};

// Integer columns whose names contain BROI or NOMER, or end in _O, _M, _J or _NUM, are treated as
// counts of people and get larger values.
bool isCount(const QString &name)
{
    return name.contains(QLatin1String("BROI")) || name.endsWith(QLatin1String("_O")) ||
           name.endsWith(QLatin1String("_M")) || name.endsWith(QLatin1String("_J")) ||
           name.endsWith(QLatin1String("_NUM")) || name.contains(QLatin1String("NOMER"));
}

// A value for a column that nothing else gives a meaning.
QVariant anyValue(QRandomGenerator &rnd, const ColumnDef &c, const QDateTime &saved)
{
    // Chooses by column type; any type outside these cases yields a null QVariant.
    switch (c.type) {
    case ColumnType::Integer:
        // Answers are 1 to 3; counts are people.
        return isCount(c.columnName()) ? rnd.bounded(1, 250) : rnd.bounded(1, 3);
    case ColumnType::YesNo:
        return rnd.bounded(2);
    case ColumnType::Text:
        // Text is cut to the column length; Memo has no length and gets two phrases.
        return fit(pick(rnd, kPhrases), c.length);
    case ColumnType::Memo:
        return pick(rnd, kPhrases) + QLatin1Char(' ') + pick(rnd, kPhrases);
    case ColumnType::Double:
        // One decimal place, from 0.0 to 99.9.
        return double(rnd.bounded(1000)) / 10.0;
    case ColumnType::DateTime:
        // A stamp between the save time and 29 days before it.
        return stamp(saved.addDays(-rnd.bounded(30)));
    case ColumnType::Blob:
        return QByteArray("{\\rtf1 }");
    }
    return {};
}

// One past the largest value of the table's key column, or 1 for an empty table because of
// coalesce; for example, keys up to 40 give 41.
int firstFreeKey(const QSqlDatabase &db, const QString &table)
{
    return storage::scalar(db,
                           QStringLiteral("select coalesce(max(%1), 0) + 1 from %2")
                               .arg(ColumnCatalogue::keyColumn(table), table))
        .toInt();
}

} // namespace

int DocumentGenerator::generate(const QSqlDatabase &db, int count) const
{
    // All per-document randomness except the employer's own data comes from this one generator, so
    // the same randomStart and count give the same rows.
    QRandomGenerator rnd(randomStart);
    const Registers reg(db);
    storage::WriteTransaction tx(db);

    // New codes continue after the largest present code, so documents already in the file keep
    // theirs.
    const int firstCode = firstFreeKey(db, QStringLiteral("DEKLARACIA"));
    Inserter main(db, QStringLiteral("DEKLARACIA"));
    Inserter second(db, QStringLiteral("DEKLARACIA2"));
    struct List
    {
        std::unique_ptr<Inserter> insert;
        int nextKey;
    };
    std::vector<List> lists;
    // One inserter per detail table, each with its own running key that starts after that table's
    // largest.
    for (const QString &table : ColumnCatalogue::detailTables())
        lists.push_back({std::make_unique<Inserter>(db, table), firstFreeKey(db, table)});

    // The documents of one employer share its name and number; an employer files about
    // twice (one year, then the next).
    const int employers = std::max(1, count / 2);
    const QDateTime from(QDate(2009, 1, 5), QTime(8, 0));
    const qint64 span = from.secsTo(QDateTime(QDate(2011, 3, 31), QTime(18, 0)));

    for (int n = 0; n < count; ++n) {
        const int code = firstCode + n;
        const quint32 employer = rnd.bounded(employers);
        // The employer's own generator is seeded from randomStart mixed with the employer number,
        // so every draw of the same employer yields the same name, number, owner and places.
        // Reordering the draws below changes every employer's data.
        QRandomGenerator own(randomStart ^ (employer * 2654435761u));
        // One employer in ten is a natural person: no company name, and a personal number instead
        // of a company one.
        const bool person = own.bounded(10) == 0;
        const QString company = pick(own, kNameStarts) + QLatin1Char(' ') + pick(own, kNameEnds) +
                                QStringLiteral(" %1 ").arg(employer % 997) + pick(own, kLegalForms);
        const QString owner = personName(own);
        const QString number = person ? personalNumber(own) : companyNumber(own);
        const Place seat = reg.places.at(own.bounded(int(reg.places.size())));
        // In one case of three the site is another random place; otherwise it is the seat.
        const Place site =
            own.bounded(3) == 0 ? reg.places.at(own.bounded(int(reg.places.size()))) : seat;

        // A save time drawn uniformly within the span between the two dates above, to the second.
        const QDateTime saved = from.addSecs(qint64(rnd.bounded(quint32(span))));
        // Listed in the order of kKnownColumns; the static_assert below checks only that the
        // counts agree, not the order.
        const QVariant values[] = {
            code,
            rnd.bounded(7) == 0 ? 2 : 1,
            saved.date().year() >= 2010 && rnd.bounded(4) ? 2010 : 2009,
            stamp(saved),
            stamp(saved.addDays(-1)),
            person ? QStringLiteral("") : company,
            owner,
            number,
            seat.oblast,
            seat.obshtina,
            seat.grad,
            site.oblast,
            site.obshtina,
            site.grad,
            1000 + int(own.bounded(9000)),
            1000 + int(own.bounded(9000)),
            pick(own, kQuarters),
            pick(own, kQuarters),
            QStringLiteral("ул. ") + pick(own, kStreets),
            QStringLiteral("ул. ") + pick(own, kStreets),
            QString::number(1 + own.bounded(200)),
            QString::number(1 + own.bounded(400)),
            QString::number(1 + own.bounded(400)),
            QStringLiteral("02 9") + digits(own, 6),
            QStringLiteral("032 6") + digits(own, 5),
            QStringLiteral("office%1@firma.bg").arg(employer),
            QStringLiteral("info%1@firma.bg").arg(employer),
            person ? owner : company,
            owner,
            owner,
            personName(own),
        };
        static_assert(std::size(values) == std::size(kKnownColumns));

        // Both document rows get the same known values; columns without one draw from rnd, so the
        // two rows differ there.
        for (Inserter *row : {&main, &second}) {
            const auto &cols = row->columns();
            for (int i = 0; i < int(cols.size()); ++i) {
                const int k = row->known(i);
                row->set(i, k >= 0 ? values[k] : anyValue(rnd, *cols[size_t(i)], saved));
            }
            row->insert();
        }

        for (List &list : lists) {
            const auto &cols = list.insert->columns();
            // Each list gets rowsPerList rows per document, all tied to it by its code. One
            // activity, one agent and one place are drawn per row and used for every matching
            // column in that row.
            for (int r = 0; r < rowsPerList; ++r) {
                const Coded &kid = reg.activities.at(rnd.bounded(int(reg.activities.size())));
                const Coded &cas = reg.agents.at(rnd.bounded(int(reg.agents.size())));
                const Place &place = reg.places.at(rnd.bounded(int(reg.places.size())));
                for (int i = 0; i < int(cols.size()); ++i) {
                    const ColumnDef &c = *cols[size_t(i)];
                    const QString &name = list.insert->name(i);
                    QVariant v;
                    // The first column in catalogue order gets the table's running key.
                    if (i == 0)
                        v = list.nextKey++;
                    else if (name == QLatin1String("DEKLARACIA_CODE"))
                        v = code;
                    else if (name == QLatin1String("KID_CODE"))
                        v = kid.code;
                    else if (name == QLatin1String("KID_KOD"))
                        v = fit(kid.key, c.length);
                    else if (name == QLatin1String("KID_TEKST") ||
                             name == QLatin1String("DEINOST_KID"))
                        v = fit(kid.text, c.length);
                    else if (name == QLatin1String("CAS_CODE"))
                        v = cas.code;
                    else if (name == QLatin1String("CAS_NOMER"))
                        v = fit(cas.key, c.length);
                    else if (name == QLatin1String("CAS_HIM_AGENT"))
                        v = fit(cas.text, c.length);
                    else if (name == QLatin1String("OBLAST_CODE"))
                        v = place.oblast;
                    else if (name == QLatin1String("IMENA") || name == QLatin1String("RAKOVODITEL"))
                        v = personName(rnd);
                    else if (name == QLatin1String("IS_NOMENKLATURA"))
                        v = 1;
                    else if (name == QLatin1String("PROCENT"))
                        v = double(rnd.bounded(1, 1000)) / 10.0;
                    else
                        v = anyValue(rnd, c, saved);
                    list.insert->set(i, v);
                }
                list.insert->insert();
            }
        }
    }
    // Nothing is committed until every document is written.
    tx.commit();
    // The new codes run from firstCode to firstCode + count - 1.
    return firstCode;
}

// Builds the delivered database at path with a recording dialog object installed, so no dialog is
// shown, then adds the generated documents.
void makeDatabaseWithDocuments(const QString &path, int count, quint32 randomStart)
{
    RecordingDialogs quiet;
    Dialogs *before = &dialogs();
    setDialogs(&quiet);
    storage::buildDeliveredDatabase(path, QStringLiteral(KESP_DATA_DIR));
    {
        // Scoped so that dm is destroyed before the dialogs are restored.
        storage::TdmMain dm(path);
        DocumentGenerator gen;
        gen.randomStart = randomStart;
        gen.generate(dm.database(), count);
        // Checkpoints the write-ahead log into the main file and truncates it, so the file at path
        // holds every document on its own.
        storage::tryExec(dm.database(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // Never leaves the local quiet object installed, because it is destroyed when this function
    // returns.
    setDialogs(before == &quiet ? nullptr : before);
}

} // namespace kesp::test
