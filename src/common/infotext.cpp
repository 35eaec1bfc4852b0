/*
 * Holds one help-text opener in a function-local static; a later registration replaces the earlier
 * one.
 */
#include "infotext.h"

namespace kesp {

namespace {
InfoTextOpener &opener()
{
    static InfoTextOpener instance;
    return instance;
}
} // namespace

void setInfoTextOpener(InfoTextOpener o)
{
    opener() = std::move(o);
}

bool openInfoText(int code)
{
    if (!opener())
        return false;
    opener()(code);
    return true;
}

} // namespace kesp
