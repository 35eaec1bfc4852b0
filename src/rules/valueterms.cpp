/*
 * Gives the column terms of ValueTerms their meaning: each reads one value through value() and
 * decides what a null stands for, whether not filled, not ticked, equal to nothing, or 0 in sums.
 * Whole numbers go through wholeNumber, and each list term repeats a single-column term over the
 * given names.
 */
#include "valueterms.h"

namespace kesp::rules {

namespace {

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

// A whole number as the rows hold it, read straight; other kinds through the general
// conversion.
qint64 wholeNumber(const QVariant &v, bool *ok)
{
    // Int and LongLong are read from the stored data without conversion; any other kind, such as a
    // text "12", goes through toLongLong, which clears *ok when it cannot convert.
    switch (v.typeId()) {
    case QMetaType::Int:
        *ok = true;
        return *static_cast<const int *>(v.constData());
    case QMetaType::LongLong:
        *ok = true;
        return *static_cast<const qlonglong *>(v.constData());
    default:
        return v.toLongLong(ok);
    }
}

} // namespace

bool ValueTerms::filled(const char *column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return false;
    // So a stored 0 or false counts as filled, while a text of only spaces does not.
    return !isText(v) || !v.toString().trimmed().isEmpty();
}

bool ValueTerms::ticked(const char *column) const
{
    const QVariant v = value(column);
    return !v.isNull() && v.toBool();
}

bool ValueTerms::equals(const char *column, qint64 k) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return false;
    bool ok = false;
    const qint64 n = wholeNumber(v, &ok);
    // A text that is no number clears ok, so it equals no k instead of passing as 0.
    return ok && n == k;
}

bool ValueTerms::atLeast(const char *column, qint64 k) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return false;
    bool ok = false;
    const qint64 n = wholeNumber(v, &ok);
    return ok && n >= k;
}

qint64 ValueTerms::num(const char *column) const
{
    const QVariant v = value(column);
    bool ok = false;
    // The conversion's ok is ignored here, so a text that is no number counts as the 0 that
    // toLongLong returns.
    return v.isNull() ? 0 : wholeNumber(v, &ok);
}

double ValueTerms::real(const char *column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0.0 : v.toDouble();
}

qint64 ValueTerms::sum(std::initializer_list<const char *> columns) const
{
    qint64 total = 0;
    for (const char *c : columns)
        total += num(c);
    return total;
}

bool ValueTerms::anyTicked(std::initializer_list<const char *> columns) const
{
    for (const char *c : columns)
        if (ticked(c))
            return true;
    return false;
}

bool ValueTerms::anyFilled(std::initializer_list<const char *> columns) const
{
    for (const char *c : columns)
        if (filled(c))
            return true;
    return false;
}

} // namespace kesp::rules
