/*
 * Builds the form of a list report and serves the rows it prints. listReportForm stacks up to
 * three blocks on one page: a title block of two centred heading lines and the ruled register
 * title, a framed filter box when there are filter labels, and a table block whose rows are read
 * from the source listRowsSource() names. ListData answers the form's data queries for that one
 * source only, finding each cell by the column name's position in the list given at construction
 * and each variable by name in its hash.
 */
#include "listreport.h"

namespace kesp::print {

namespace {

// Room kept at either side of the title lines, where the two emblems stand on the
// printed original; they are not drawn here.
constexpr qreal kEmblem = 24;

// The equal gaps on both sides keep the text clear of the emblem room, so it still centres on the
// page.
Line titleLine(const QString &text)
{
    return Line{Gap(kEmblem), W(text).pt(11).strong().centre(), Gap(kEmblem)};
}

} // namespace

QString listRowsSource()
{
    return QStringLiteral("Rows");
}

Form listReportForm(const ListReportDef &def)
{
    Form form;
    FormPage page;
    page.name = def.name;

    Block title;
    title.spaceAbove = 0;
    title.lines = {
        titleLine(QStringLiteral("МИНИСТЕРСТВО НА ТРУДА И СОЦИАЛНАТА ПОЛИТИКА")).above(4),
        titleLine(QStringLiteral("ИЗПЪЛНИТЕЛНА АГЕНЦИЯ \"ГЛАВНА ИНСПЕКЦИА ПО ТРУДА\"")),
        Line{W(def.title).pt(14).strong().centre()}.ruled().above(10),
    };
    page.blocks.push_back(title);

    if (!def.filterLabels.isEmpty()) {
        Block filter;
        filter.framed = true;
        filter.spaceAbove = 5;
        filter.lines.push_back(Line{T(def.filterTitle).pt(10).strong()});
        // filterVariables.value(i) gives an empty name when there are fewer variables than labels,
        // so such a line prints its label with no value.
        for (qsizetype i = 0; i < def.filterLabels.size(); ++i)
            filter.lines.push_back(Line{T(def.filterLabels.at(i)).w(32).pt(10),
                                        Var(def.filterVariables.value(i)).pt(10).bare()}
                                       .in(3));
        page.blocks.push_back(filter);
    }

    Block table;
    table.kind = BlockKind::Table;
    table.source = listRowsSource();
    table.columns = def.columns;
    table.spaceAbove = 5;
    page.blocks.push_back(table);

    form.pages.push_back(page);
    return form;
}

ListData::ListData(QStringList columns, QList<QStringList> rows, QHash<QString, QString> variables)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows))
    , m_variables(std::move(variables))
{
}

int ListData::rowCount(const QString &source) const
{
    // Any other source has no rows.
    return source == listRowsSource() ? int(m_rows.size()) : 0;
}

QVariant ListData::value(const QString &source, int row, const QString &column) const
{
    // A row or column that is not there, or another source, gives a null QVariant.
    const qsizetype c = m_columns.indexOf(column);
    if (source != listRowsSource() || row < 0 || row >= m_rows.size() || c < 0)
        return {};
    const QStringList &cells = m_rows.at(row);
    // A row shorter than the column list reads as null in its missing cells.
    return c < cells.size() ? QVariant(cells.at(c)) : QVariant();
}

QString ListData::variable(const QString &name) const
{
    return m_variables.value(name);
}

} // namespace kesp::print
