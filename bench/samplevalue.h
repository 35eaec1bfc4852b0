/*
 * Supplies one fixed sample value for each column kind, so that any column can be given something
 * storable.
 */
#pragma once

#include "columncatalogue.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariant>

namespace kesp::bench {

// A value of the column's kind that fits its length.
inline QVariant sampleValue(const storage::ColumnDef &c)
{
    using storage::ColumnType;
    // The value depends on the kind alone: one character for Text and Memo, and a single byte for
    // Blob.
    switch (c.type) {
    case ColumnType::Integer:
        return 1;
    case ColumnType::YesNo:
        return true;
    case ColumnType::Text:
    case ColumnType::Memo:
        return QStringLiteral("Б");
    case ColumnType::Double:
        return 1.5;
    case ColumnType::DateTime:
        return QDateTime(QDate(2010, 3, 31), QTime(10, 0));
    case ColumnType::Blob:
        return QByteArray("x");
    }
    // A kind the switch does not list yields a null QVariant.
    return {};
}

} // namespace kesp::bench
