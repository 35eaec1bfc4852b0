/*
 * Answers questions about the column list that all() returns. Each column's caption, item title
 * and coded answers are cut out of its UTF-8 form text. Lookups by table, column or field code go
 * through hash indexes, each built once on its first call from that same list. Those indexes keep
 * pointers into the vector all() returns.
 */
#include "columncatalogue.h"

#include <QHash>
#include <QRegularExpression>

namespace kesp::storage {

QString ColumnDef::caption() const
{
    const QString form = QString::fromUtf8(formText);
    if (!form.startsWith(QLatin1Char('"')))
        return {};
    const int end = form.indexOf(QLatin1Char('"'), 1);
    // Empty when the text has no closing quote; e.g. `"Name" more` gives end 5 and mid(1, 4),
    // "Name".
    return end > 1 ? form.mid(1, end - 1) : QString();
}

QString ColumnDef::itemTitle() const
{
    // A set group wins over the form text. E.g. `Section: "Title"` gives start 7 and end 15, so
    // mid(10, 5) is "Title".
    const QString heading = QString::fromUtf8(group ? group : formText);
    const qsizetype start = heading.indexOf(QStringLiteral(": \""));
    if (start < 0)
        return {};
    const qsizetype end = heading.indexOf(QLatin1Char('"'), start + 3);
    return end < 0 ? QString() : heading.mid(start + 3, end - start - 3);
}

QList<ColumnChoice> ColumnDef::choices() const
{
    // Each `N = "text"` pair becomes one choice, in the order the form text lists them; the
    // expression is compiled once for all calls.
    static const QRegularExpression choice(QStringLiteral("(\\d+) = \"([^\"]*)\""));
    QList<ColumnChoice> out;
    auto it = choice.globalMatch(QString::fromUtf8(formText));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.append({m.captured(1).toInt(), m.captured(2)});
    }
    return out;
}

QStringList ColumnCatalogue::tables()
{
    QStringList out;
    for (const auto &c : all())
        if (out.isEmpty() || out.constLast() != QLatin1String(c.table))
            out << c.tableName();
    return out;
}

std::vector<const ColumnDef *> ColumnCatalogue::columns(const QString &table)
{
    std::vector<const ColumnDef *> out;
    for (const auto &c : all())
        if (table == QLatin1String(c.table))
            out.push_back(&c);
    return out;
}

QStringList ColumnCatalogue::columnNames(const QString &table)
{
    QStringList out;
    for (const auto *c : columns(table))
        out << c->columnName();
    return out;
}

const ColumnDef *ColumnCatalogue::find(const QString &table, const QString &column)
{
    // Looked up for every value read or written: an index by table, then by column, and
    // the names as the catalogue spells them (upper case) found without building a key.
    using Columns = QHash<QString, const ColumnDef *>;
    static const QHash<QString, Columns> index = [] {
        QHash<QString, Columns> h;
        for (const auto &c : all())
            h[c.tableName()].insert(c.columnName(), &c);
        return h;
    }();
    auto t = index.constFind(table);
    // The exact spelling is tried first, then upper case, so "deklaracia" still finds DEKLARACIA.
    if (t == index.cend())
        t = index.constFind(table.toUpper());
    if (t == index.cend())
        return nullptr;
    auto c = t->constFind(column);
    if (c == t->cend())
        c = t->constFind(column.toUpper());
    return c == t->cend() ? nullptr : *c;
}

QString ColumnCatalogue::keyColumn(const QString &table)
{
    // Asked at every write: an index, not a walk over the catalogue.
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> h;
        for (const auto &c : all())
            if (!h.contains(c.tableName()))
                h.insert(c.tableName(), c.columnName());
        h.insert(QStringLiteral("POLETA_PRAVILA"), QString());
        return h;
    }();
    return keys.value(table);
}

const ColumnDef *ColumnCatalogue::byFieldCode(int fieldCode)
{
    static const QHash<int, const ColumnDef *> index = [] {
        QHash<int, const ColumnDef *> h;
        for (const auto &c : all())
            if (c.fieldCode > 0)
                h.insert(c.fieldCode, &c);
        return h;
    }();
    return index.value(fieldCode, nullptr);
}

const QStringList &ColumnCatalogue::detailTables()
{
    static const QStringList t{QStringLiteral("I_UPRAVLIAVASHTI"),
                               QStringLiteral("II_KID"),
                               QStringLiteral("II_PODRAZDELENIEA"),
                               QStringLiteral("IV_POCHIVKI"),
                               QStringLiteral("P2_4_CAS"),
                               QStringLiteral("P2_11_CAS")};
    return t;
}

} // namespace kesp::storage
