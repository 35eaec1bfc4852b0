/*
 * Compares two declarations column by column and list by list and records each difference with its
 * page, item, caption and before and after texts as the form shows them. The columns that take
 * part, and their captions, come from the column catalogue's form texts and groups. comparable()
 * gives the text on which equality is judged; shown() gives the displayed text and looks up
 * register names once per comparison. List rows are paired first by natural key and then by equal
 * non-key values, and unpaired rows become added or removed rows. previousDeclaration finds the
 * earlier declaration with the same EIK, and comparisonVerdict turns the number of differences
 * into a message.
 */
#include "documentcomparison.h"

#include "columncatalogue.h"
#include "database.h"
#include "declarationdocument.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <tuple>

namespace kesp::storage {

namespace {

using Difference = DocumentDifference;

// Columns whose group is exactly this text are left out of the comparison.
const QString kAdministrative = QStringLiteral("Document and administrative columns");

bool isDocumentTable(const QString &table)
{
    // The two tables of the declaration's own rows, as opposed to its detail lists.
    return table == QLatin1String("DEKLARACIA") || table == QLatin1String("DEKLARACIA2");
}

// The page of the form a heading belongs to: the text before its "*".
QString pageOf(const ColumnDef &c)
{
    const QString group = QString::fromUtf8(c.group ? c.group : "");
    const qsizetype star = group.indexOf(QLatin1Char('*'));
    // A group "P*rest" gives "P"; a group without a star gives an empty page, and pageIndex
    // returns -1 for that.
    return star < 0 ? QString() : group.left(star);
}

QStringList quotedTexts(const QString &text)
{
    // Captures each text between a pair of double quotes: a "x" b "y" gives x and y. A lone quote
    // yields nothing more.
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    QStringList out;
    auto it = quoted.globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

// The caption without the part that tells columns of one item apart ("общо", "мъже").
QString baseCaption(const ColumnDef &c)
{
    const QString form = QString::fromUtf8(c.formText);
    // A form text that opens with a quote uses the catalogue caption as it is.
    if (form.startsWith(QLatin1Char('"')))
        return c.caption();
    // "the same" borrows the caption of the ColumnDef just before it in ColumnCatalogue::all();
    // the front check keeps the step back inside the array.
    if (form.startsWith(QLatin1String("the same")) && &c != &ColumnCatalogue::all().front())
        return baseCaption(*(&c - 1));
    const QList<ColumnChoice> choices = c.choices();
    // Coded answers use the item title, or, without one, their answer texts joined as in "A / B".
    if (!choices.isEmpty()) {
        const QString item = c.itemTitle();
        if (!item.isEmpty())
            return item;
        QStringList answers;
        for (const ColumnChoice &choice : choices)
            answers << choice.text;
        return answers.join(QStringLiteral(" / "));
    }
    // Otherwise the first quoted text of the form; with none the caption is empty, and isCompared
    // then leaves the column out.
    return quotedTexts(form).value(0);
}

// A register a code column refers to: the table whose key carries the column's name
// without its section prefix (I_OBLAST_CODE -> OBLASTI.OBLAST_CODE).
struct Register
{
    QString table;
    QString key;
    QString name;
};

const Register *findRegister(const ColumnDef &c)
{
    // Built once: every table that is neither a document nor a detail table and whose key ends in
    // _CODE, keyed by that key's name.
    static const QHash<QString, Register> byKey = [] {
        QHash<QString, Register> h;
        for (const QString &table : ColumnCatalogue::tables()) {
            if (isDocumentTable(table) || ColumnCatalogue::detailTables().contains(table))
                continue;
            const QString key = ColumnCatalogue::keyColumn(table);
            if (!key.endsWith(QLatin1String("_CODE")))
                continue;
            QString name;
            for (const ColumnDef *col : ColumnCatalogue::columns(table))
                if (col->isText() && (name.isEmpty() || name != QLatin1String("NAIMENOVANIE")))
                    name = col->columnName();
            if (!name.isEmpty())
                h.insert(key, {table, key, name});
        }
        return h;
    }();
    QString name = c.columnName();
    // Only _CODE columns are looked up, and never the table's own key.
    if (!name.endsWith(QLatin1String("_CODE")) || name == ColumnCatalogue::keyColumn(c.tableName()))
        return nullptr;
    // One prefix is dropped per round: II_OBLAST_CODE misses, then OBLAST_CODE is found. A name
    // that runs out of underscores without a match gives nullptr.
    for (;;) {
        const auto it = byKey.constFind(name);
        if (it != byKey.cend())
            return &*it;
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        if (underscore < 0)
            return nullptr;
        name = name.mid(underscore + 1);
    }
}

// What the comparison asks of a column for every value, worked out once.
struct ColumnFacts
{
    QList<ColumnChoice> choices;
    const Register *reg = nullptr;
};

const ColumnFacts &factsOf(const ColumnDef &c)
{
    // The cache is keyed by the entry's address and lives for the whole program, so choices and
    // registers are worked out once per column.
    static QHash<const ColumnDef *, ColumnFacts> cache;
    auto it = cache.constFind(&c);
    if (it == cache.cend())
        it = cache.insert(&c, {c.choices(), findRegister(c)});
    return *it;
}

// Register names, each read once per comparison.
class RegisterNames
{
public:
    explicit RegisterNames(const QSqlDatabase &db)
        : m_db(db)
    {
    }
    QString name(const Register &r, const QVariant &code)
    {
        // The key is the table and the code, so equal codes in different registers are kept apart.
        const QString key = r.table + QLatin1Char(':') + code.toString();
        auto it = m_names.constFind(key);
        if (it == m_names.cend()) {
            const QVariant v =
                scalar(m_db,
                       QStringLiteral("select %1 from %2 where %3 = ?").arg(r.name, r.table, r.key),
                       {code});
            // Each distinct code is queried once. A missing or null name falls back to the code's
            // own text.
            it = m_names.insert(key, v.isValid() && !v.isNull() ? v.toString() : code.toString());
        }
        return *it;
    }

private:
    QSqlDatabase m_db;
    QHash<QString, QString> m_names;
};

// What two values are compared by: the text of a text, an empty count as zero, a yes/no
// left empty as no; a coded answer or a register code left empty stays empty.
QString comparable(const ColumnDef &c, const QVariant &v)
{
    const bool empty = !v.isValid() || v.isNull();
    switch (c.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return empty ? QString() : v.toString().trimmed();
    case ColumnType::YesNo:
        // A yes/no left empty counts as no, so null and false are equal.
        return !empty && v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ColumnType::Integer:
    case ColumnType::Double:
        // An empty plain number counts as 0. A coded answer or register code stays empty, so "no
        // answer" differs from an answer of 0.
        if (empty)
            return factsOf(c).choices.isEmpty() && !factsOf(c).reg ? QStringLiteral("0")
                                                                   : QString();
        // With 15 significant digits, 3 and 3.0 both give "3".
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return empty ? QString() : v.toString();
    }
}

// A value as the form shows it.
QString shown(const ColumnDef &c, const QVariant &v, RegisterNames &names)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (c.type == ColumnType::YesNo)
        return v.toBool() ? QStringLiteral("Да") : QStringLiteral("Не");
    if (c.type == ColumnType::Integer) {
        // A coded answer shows its choice text, then a register code shows its name, and anything
        // else shows the plain number.
        for (const ColumnChoice &choice : factsOf(c).choices)
            if (choice.value == v.toInt())
                return choice.text;
        if (const Register *r = factsOf(c).reg)
            return names.name(*r, v);
        return QString::number(v.toLongLong());
    }
    if (c.type == ColumnType::Double)
        return QLocale(QLocale::Bulgarian).toString(v.toDouble(), 'g', 15);
    return v.toString().trimmed();
}

// "53. Общото ..." gives 53; an item with no leading digit gives 0.
int leadingNumber(const QString &item)
{
    int n = 0;
    for (const QChar ch : item) {
        if (!ch.isDigit())
            break;
        n = n * 10 + ch.digitValue();
    }
    return n;
}

int pageIndex(const QString &page)
{
    // Pages are listed in the order they first appear in the catalogue.
    static const QStringList pages = [] {
        QStringList out;
        for (const ColumnDef &c : ColumnCatalogue::all()) {
            const QString p = pageOf(c);
            if (!p.isEmpty() && !out.contains(p))
                out << p;
        }
        return out;
    }();
    // An unknown or empty page gives -1, which sorts before every known page.
    return int(pages.indexOf(page));
}

const std::vector<const ColumnDef *> &comparedColumns(const QString &table)
{
    // The columns compared for each table are picked once and then reused.
    static QHash<QString, std::vector<const ColumnDef *>> cache;
    auto it = cache.find(table);
    if (it == cache.end()) {
        std::vector<const ColumnDef *> cols;
        for (const ColumnDef *c : ColumnCatalogue::columns(table))
            if (isCompared(*c))
                cols.push_back(c);
        it = cache.insert(table, cols);
    }
    return *it;
}

// --- The lists --------------------------------------------------------------------------

struct ListRows
{
    // All the references are to objects owned by compareDocuments, and a ListRows lives only for
    // one call of compare there.
    const DeclarationDocument::DetailListDef &def;
    const std::vector<const ColumnDef *> &columns;
    QStringList keyColumns;
    RegisterNames &names;
    QList<Difference> &out;

    // The natural key that names a row: the first of its key columns that is filled.
    QString keyOf(const QVariantMap &row) const
    {
        for (const QString &k : keyColumns) {
            const ColumnDef *c = ColumnCatalogue::find(QString::fromLatin1(def.table), k);
            // Values are case-folded, so "ab" and "AB" pair. A row with none of its key columns
            // filled gets an empty key, and all such rows share one bucket.
            const QString v = c ? comparable(*c, row.value(k)) : QString();
            if (!v.isEmpty())
                return v.toCaseFolded();
        }
        return {};
    }
    QString labelOf(const QVariantMap &row) const
    {
        // Like keyOf, but it returns the first key value as the form shows it, for use in
        // captions.
        for (const QString &k : keyColumns)
            if (const ColumnDef *c = ColumnCatalogue::find(QString::fromLatin1(def.table), k)) {
                const QString v = shown(*c, row.value(k), names);
                if (!v.isEmpty())
                    return v;
            }
        return {};
    }
    // The whole row as one line: its name first, then the other filled values.
    QString summary(const QVariantMap &row) const
    {
        QStringList parts;
        const QString label = labelOf(row);
        if (!label.isEmpty())
            parts << label;
        for (const ColumnDef *c : columns) {
            const QString v = shown(*c, row.value(c->columnName()), names);
            // Values equal to the label are skipped, so the name is not repeated.
            if (!v.isEmpty() && v != label)
                parts << v;
        }
        return parts.join(QStringLiteral("; "));
    }
    bool sameBesidesKey(const QVariantMap &a, const QVariantMap &b) const
    {
        for (const ColumnDef *c : columns) {
            const QString name = c->columnName();
            // Key columns are skipped, so a row whose only change is its name still matches.
            if (keyColumns.contains(name))
                continue;
            if (comparable(*c, a.value(name)) != comparable(*c, b.value(name)))
                return false;
        }
        return true;
    }
    Difference difference(Difference::Kind kind) const
    {
        Difference d;
        d.kind = kind;
        d.page = QString::fromUtf8(def.page);
        d.item = QString::fromUtf8(def.item);
        d.table = QString::fromLatin1(def.table);
        return d;
    }
    void changedRow(const QVariantMap &a, const QVariantMap &b) const
    {
        const QString label = labelOf(a);
        // Each differing column gives its own RowChanged entry, captioned with the before row's
        // label.
        for (const ColumnDef *c : columns) {
            const QString name = c->columnName();
            if (comparable(*c, a.value(name)) == comparable(*c, b.value(name)))
                continue;
            Difference d = difference(Difference::Kind::RowChanged);
            d.caption = label.isEmpty() ? comparedCaption(*c)
                                        : label + QStringLiteral(" — ") + comparedCaption(*c);
            d.before = shown(*c, a.value(name), names);
            d.after = shown(*c, b.value(name), names);
            d.column = name;
            out << d;
        }
    }

    void compare(const QList<QVariantMap> &before, const QList<QVariantMap> &after) const
    {
        QList<bool> beforeUsed(before.size(), false);
        QList<int> partner(after.size(), -1);
        QHash<QString, QList<int>> byKey;
        // Each bucket holds the before indexes in order, so takeFirst pairs duplicate keys in
        // order. Two before rows and one after row with key k pair the first; the second is
        // reported removed.
        for (int i = 0; i < before.size(); ++i)
            byKey[keyOf(before.at(i))] << i;
        for (int j = 0; j < after.size(); ++j) {
            QList<int> &same = byKey[keyOf(after.at(j))];
            if (!same.isEmpty()) {
                partner[j] = same.takeFirst();
                beforeUsed[partner.at(j)] = true;
            }
        }
        // A row whose name alone changed (a subdivision renamed) is the same row.
        for (int j = 0; j < after.size(); ++j) {
            if (partner.at(j) >= 0)
                continue;
            for (int i = 0; i < before.size(); ++i)
                if (!beforeUsed.at(i) && sameBesidesKey(before.at(i), after.at(j))) {
                    partner[j] = i;
                    beforeUsed[i] = true;
                    break;
                }
        }
        // Removed rows are listed first, then changed and added rows in the after order; the
        // stable sort keeps this order within an item.
        for (int i = 0; i < before.size(); ++i)
            if (!beforeUsed.at(i)) {
                Difference d = difference(Difference::Kind::RowRemoved);
                d.caption = QStringLiteral("Премахнат ред");
                d.before = summary(before.at(i));
                out << d;
            }
        for (int j = 0; j < after.size(); ++j) {
            if (partner.at(j) >= 0) {
                changedRow(before.at(partner.at(j)), after.at(j));
                continue;
            }
            Difference d = difference(Difference::Kind::RowAdded);
            d.caption = QStringLiteral("Добавен ред");
            d.after = summary(after.at(j));
            out << d;
        }
    }
};

} // namespace

bool isCompared(const ColumnDef &c)
{
    const QString table = c.tableName();
    // Only the declaration's own tables and its detail tables take part.
    if (!isDocumentTable(table) && !ColumnCatalogue::detailTables().contains(table))
        return false;
    const QString name = c.columnName();
    // Codes and table keys are never compared.
    if (name == QLatin1String("DEKLARACIA_CODE") || name == ColumnCatalogue::keyColumn(table))
        return false;
    if (QString::fromUtf8(c.group ? c.group : "") == kAdministrative)
        return false;
    // What no window writes is carried in files, not declared by the user.
    const QString form = QString::fromUtf8(c.formText).toLower();
    // A form text containing either phrase excludes the column.
    if (form.contains(QLatin1String("no window writes it")) ||
        form.contains(QLatin1String("does not set it")))
        return false;
    // A column without a caption is left out.
    return !comparedCaption(c).isEmpty();
}

QString comparedCaption(const ColumnDef &c)
{
    const QString form = QString::fromUtf8(c.formText);
    const QString base = baseCaption(c);
    if (base.isEmpty())
        return {};
    static const QRegularExpression of(QStringLiteral("^(free text of|Free text under) \""),
                                       QRegularExpression::CaseInsensitiveOption);
    // A free-text column gets the base caption with the suffix " (текст)".
    if (of.match(form).hasMatch())
        return base + QStringLiteral(" (текст)");
    static const QRegularExpression forOption(QStringLiteral("\"\\)? (for|in) \"([^\"]*)\""));
    // A form text such as "X" for "Y" gives "Y — base".
    if (const auto m = forOption.match(form); m.hasMatch())
        return m.captured(2) + QStringLiteral(" — ") + base;
    // "…": мъже / the same: жени — the column's part of a total.
    static const QRegularExpression part(QStringLiteral("^(\"[^\"]*\"|the same): (\\w+)$"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    // A form text such as "X": мъже gives "base — мъже". The word after the colon must begin above
    // U+0400, as Cyrillic letters do, so an English word there adds nothing.
    if (const auto m = part.match(form); m.hasMatch() && m.captured(2).at(0).unicode() > 0x400)
        return base + QStringLiteral(" — ") + m.captured(2);
    return base;
}

DocumentComparison compareDocuments(const DeclarationDocument &before,
                                    const DeclarationDocument &after)
{
    DocumentComparison result;
    // One name cache, on the before document's database, serves the whole comparison.
    RegisterNames names(before.database());
    QList<Difference> &out = result.differences;

    for (const char *table : {"DEKLARACIA", "DEKLARACIA2"}) {
        for (const ColumnDef *c : comparedColumns(QLatin1String(table))) {
            const QString name = c->columnName();
            const QVariant a = before.value(name);
            const QVariant b = after.value(name);
            // Values equal after comparable() are not reported, so null and 0 in a plain count
            // make no entry.
            if (comparable(*c, a) == comparable(*c, b))
                continue;
            Difference d;
            d.page = pageOf(*c);
            d.item = c->itemTitle();
            d.caption = comparedCaption(*c);
            d.before = shown(*c, a, names);
            d.after = shown(*c, b, names);
            d.table = c->tableName();
            d.column = name;
            out << d;
        }
    }

    for (const DeclarationDocument::DetailListDef &def : DeclarationDocument::detailLists()) {
        const QString table = QString::fromLatin1(def.table);
        // The natural key is split on spaces: "CAS_NOMER CAS_HIM_AGENT" gives two columns, tried
        // in that order.
        const ListRows rows{def,
                            comparedColumns(table),
                            QString::fromLatin1(def.naturalKey).split(QLatin1Char(' ')),
                            names,
                            out};
        // Both lists are read from the database; a document without a code gives an empty list.
        rows.compare(before.detailRows(def.kind), after.detailRows(def.kind));
    }

    // In the order of the form: page, then item; within an item as found.
    std::stable_sort(out.begin(), out.end(), [](const Difference &x, const Difference &y) {
        // Entries are ordered by the page's place in the catalogue, then by the item's leading
        // number; the stable sort keeps their order of discovery within an item.
        return std::make_tuple(pageIndex(x.page), leadingNumber(x.item)) <
               std::make_tuple(pageIndex(y.page), leadingNumber(y.item));
    });
    return result;
}

int previousDeclaration(const QSqlDatabase &db, int code)
{
    QSqlQuery self = exec(db,
                          QStringLiteral("select I_EIK, GODINA, DEKLARACIA_DATA from DEKLARACIA "
                                         "where DEKLARACIA_CODE = ?"),
                          {code});
    // A missing declaration, or one without an EIK, gives 0.
    if (!self.next() || self.value(0).isNull())
        return 0;
    using Order = std::tuple<int, QString, int>;
    const auto orderOf = [](const QSqlQuery &q, int c) {
        // Declarations are ordered by year, then by the save time's text, then by code.
        return Order{q.value(1).toInt(), q.value(2).toString(), c};
    };
    const Order mine = orderOf(self, code);
    // Only declarations with DOCUMENT_TYPE 1 and the same EIK are considered.
    QSqlQuery q = exec(db,
                       QStringLiteral("select DEKLARACIA_CODE, GODINA, DEKLARACIA_DATA from "
                                      "DEKLARACIA where I_EIK = ? and DOCUMENT_TYPE = 1"),
                       {self.value(0)});
    int best = 0;
    Order bestOrder;
    while (q.next()) {
        const int other = q.value(0).toInt();
        const Order o = orderOf(q, other);
        // Keeps the greatest order below this declaration's own. With its own order (2023, t, 10)
        // and candidates 7 from 2022 and 9 from 2023 saved before t, it returns 9; with no
        // candidates it returns 0.
        if (other != code && o < mine && (!best || bestOrder < o)) {
            best = other;
            bestOrder = o;
        }
    }
    return best;
}

QString comparisonVerdict(const DocumentComparison &comparison)
{
    const qsizetype n = comparison.differences.size();
    if (n == 0)
        return QStringLiteral(
            "Няма промени в декларираните обстоятелства — може да се подаде уведомление");
    // One difference uses the singular text; more use the plural with the count.
    return (n == 1 ? QStringLiteral("Има 1 промяна — необходима е нова декларация")
                   : QStringLiteral("Има %1 промени — необходима е нова декларация").arg(n));
}

} // namespace kesp::storage
