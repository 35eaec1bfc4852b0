#pragma once

#include <string>
#include <vector>

namespace kesp::cli {

// kesp-cli sign FILE (--p12 P12 | --token LABEL) [--pin-file F] [--module SO]...
int sign(const std::vector<std::string> &args);
// kesp-cli verify FILE.p7m [--CAfile PEM]: 0 valid, 1 invalid, 2 unreadable.
int verify(const std::vector<std::string> &args);

} // namespace kesp::cli
