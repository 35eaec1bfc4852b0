#pragma once

#include <functional>

namespace kesp {

// Who shows a help text by its code. The help window registers itself when it is made,
// so that windows of any library can open a help text without knowing that window.
using InfoTextOpener = std::function<void(int code)>;
void setInfoTextOpener(InfoTextOpener opener);
// Shows the help text through the registered window; false when none is registered.
bool openInfoText(int code);

} // namespace kesp
