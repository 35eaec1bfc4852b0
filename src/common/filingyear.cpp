/*
 * Keeps an optional fixed year in a file-local variable, 0 meaning today's year;
 * carriedOverYear(2024) with filing year 2024 gives 2024.
 */
#include "filingyear.h"

#include <QDate>

#include <algorithm>

namespace kesp {

namespace {
int fixedYear = 0;
} // namespace

int filingYear()
{
    return fixedYear != 0 ? fixedYear : QDate::currentDate().year();
}

void setFilingYear(int year)
{
    fixedYear = year;
}

int carriedOverYear(int sourceYear)
{
    if (sourceYear <= 0)
        return filingYear();
    return std::min(sourceYear + 1, filingYear());
}

} // namespace kesp
