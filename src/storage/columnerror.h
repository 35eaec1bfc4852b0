#pragma once

#include "errors.h"

namespace kesp::storage {

// A value that does not fit its column, with the column it was for, so that a window can
// point at the field that shows it.
class ColumnValueError : public ValueError
{
public:
    ColumnValueError(const QString &message, const QString &column)
        : ValueError(message)
        , m_column(column)
    {
    }
    const QString &column() const { return m_column; }

private:
    QString m_column;
};

} // namespace kesp::storage
