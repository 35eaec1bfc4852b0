#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace kesp::print {

// What a printed form reads: named sources of rows (one row for a document's own
// table, any number for a list) and report variables.
class FormData
{
public:
    virtual ~FormData() = default;
    // Rows of a source; a list's rows print in this order.
    virtual int rowCount(const QString &source) const = 0;
    // A column of one row; null when the source, the row or the column is absent.
    virtual QVariant value(const QString &source, int row, const QString &column) const = 0;
    // A report variable as text; empty when not set.
    virtual QString variable(const QString &name) const = 0;
    // True when every page prints, whatever the pages' conditions (the blank form).
    virtual bool printsEveryPage() const { return false; }
};

// A blank form: no values, no variables, and a fixed number of empty rows per list.
class BlankData : public FormData
{
public:
    explicit BlankData(QHash<QString, int> emptyRows)
        : m_emptyRows(std::move(emptyRows))
    {
    }
    int rowCount(const QString &source) const override { return m_emptyRows.value(source); }
    QVariant value(const QString &, int, const QString &) const override { return {}; }
    QString variable(const QString &) const override { return {}; }
    bool printsEveryPage() const override { return true; }

private:
    QHash<QString, int> m_emptyRows;
};

} // namespace kesp::print
