#include "ruletable.h"

namespace kesp::rules {

// Appendices 1 to 5.
const std::vector<RuleRow> &rulesOfAppendices()
{
    static const std::vector<RuleRow> rows = {
        // Appendix 5, item 5. Linked to the appendix switch as well, but marks only the count.
        {255,
         shape::tickedNeedsCount("P5_PRIL_E_POPULNENO", "P5_ZDRAVNO_NABL"),
         {fieldOf("P5_ZDRAVNO_NABL")}},
    };
    return rows;
}

} // namespace kesp::rules
