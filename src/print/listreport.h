#pragma once

#include "formdata.h"
#include "formdef.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace kesp::print {

// A list printed from a reference register: the ministry's and the agency's title
// block, the register's title, a framed box with the filter values, and the rows in a
// ruled table whose headings repeat on every sheet.
struct ListReportDef
{
    QString name;  // the report's name (rptKID, …)
    QString title; // the register's title under the title block
    // The filter box: a label and the variable holding its value, per line; no box
    // when there are none.
    QStringList filterLabels;
    QStringList filterVariables;
    QString filterTitle = QStringLiteral("Филтър"); // the box's title
    std::vector<TableColumn> columns;
};

// The source the table's rows are read from.
QString listRowsSource();

// The form of one list report.
Form listReportForm(const ListReportDef &def);

// The rows of one printing, as the window shows them, and the report variables.
class ListData : public FormData
{
public:
    ListData(QStringList columns, QList<QStringList> rows, QHash<QString, QString> variables);

    int rowCount(const QString &source) const override;
    QVariant value(const QString &source, int row, const QString &column) const override;
    QString variable(const QString &name) const override;

private:
    QStringList m_columns;
    QList<QStringList> m_rows;
    QHash<QString, QString> m_variables;
};

} // namespace kesp::print
