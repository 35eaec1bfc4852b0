#pragma once

#include "formdef.h"

namespace kesp::print {

// The printed page of appendix `n` (1 to 5), Pril1 … Pril5: its items, its agent lists
// and the signature block. It prints only while the report variable PrintPril<n> is "1".
FormPage appendixPage(int n);

} // namespace kesp::print
