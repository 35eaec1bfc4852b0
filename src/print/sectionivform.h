#pragma once

#include "formdef.h"

#include <vector>

namespace kesp::print {

// Section IV of the printed declaration, items 21 to 56, appended to Page2's blocks
// before its signature block. Columns of DEKLARACIA and DEKLARACIA2 are read through the
// form's sourceOf; the rest-break list from the source Pochivki.
void appendSectionIV(std::vector<Block> &blocks);

} // namespace kesp::print
