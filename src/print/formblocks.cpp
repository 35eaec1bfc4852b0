/*
 * Appends the closing signature block to a page's blocks: the date with the first filer's
 * signature line, then a block that repeats a signature rule and names for each row of the filers'
 * list.
 */
#include "formblocks.h"

#include "declarationform.h"

namespace kesp::print::blocks {

// clang-format off
void signature(std::vector<Block> &blocks)
{
    // The date and the signatures never stand alone on a sheet.
    if (!blocks.empty())
        blocks.back().keepWithNext = true;
    blocks.push_back(block({
        Line{T(s("Дата:")).w(14), V(s("DEKLARACIA_DATA")).w(40), Gap(), T(s("Подпис:")).w(17),
             Rule(70), Gap(15)}.above(6),
        Line{Gap(14), T(s("дд мм гггг")).w(40).pt(10).centre(), Gap(), Gap(17),
             Var(s("Podavasht"), s("/"), s("/")).w(70).centre().bare(), T(s("(печат)")).w(15)},
    }, 4));
    // Holds the first signature together with the repeated ones; an empty filers' list makes that
    // block print nothing.
    blocks.back().keepWithNext = true;
    blocks.push_back(repeated(sources::Podavashti, {
        Line{Gap(14), Gap(40), Gap(), Gap(17), Rule(70), Gap(15)}.above(6),
        Line{Gap(14), Gap(40), Gap(), Gap(17), V(s("/"), s("IMENA"), s("/")).w(70).centre().bare(),
             Gap(15)},
    }));
}
// clang-format on

} // namespace kesp::print::blocks
