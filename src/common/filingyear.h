#pragma once

namespace kesp {

// The year declarations are filed for: the current calendar year, unless a test has
// fixed it. Every new document, carry-over, year list and "is this filable" question
// reads it here.
int filingYear();
// Fixes the filing year (tests); 0 returns to the calendar year.
void setFilingYear(int year);
// The year a document carried over from one of `sourceYear` is for: the next year, but
// never past the filing year; an unknown source year gives the filing year.
int carriedOverYear(int sourceYear);

} // namespace kesp
