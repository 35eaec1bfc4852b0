#pragma once

#include "formdef.h"

#include <QStringList>

namespace kesp::print {

// The printed declaration: Page1, Page2 and the appendices Pril1 … Pril5, with the
// sources their columns are read from (IAGID1, IAGID2 and the lists).
const Form &declarationForm();

// The columns a declaration form names that its sources' tables do not have (the
// looked-up place names, starting with "_", excepted); empty for a sound form.
QStringList unknownColumns(const Form &form);

// The sources of the declaration's lists and the fixed number of empty rows each
// prints on the blank form.
namespace sources {
inline const QString IAGID1 = QStringLiteral("IAGID1");
inline const QString IAGID2 = QStringLiteral("IAGID2");
inline const QString UprPredst = QStringLiteral("UprPredst");
inline const QString KID = QStringLiteral("KID");
inline const QString Podrazdelenia = QStringLiteral("Podrazdelenia");
inline const QString Pochivki = QStringLiteral("Pochivki");
inline const QString P2_4_CAS = QStringLiteral("P2_4_CAS");
inline const QString P2_11_CAS = QStringLiteral("P2_11_CAS");
inline const QString Podavashti = QStringLiteral("Podavashti");
} // namespace sources

} // namespace kesp::print
