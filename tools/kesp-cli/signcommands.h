#pragma once

#include <string>
#include <vector>

namespace kesp::cli {

// kesp-cli sign FILE (--p12 P12 | --token LABEL [--cert ID] [--final-try]) [--pin-file F]
// [--module SO]..., options in any order; kesp-cli sign --list [--token LABEL] [--module SO].
// 0 signed, 1 failed, 2 usage.
int sign(const std::vector<std::string> &args);
// kesp-cli verify FILE.p7m [--CAfile PEM]: 0 valid with a chain to a trusted root,
// 3 valid but the chain reaches no trusted root, 1 invalid or not checkable (no
// content), 2 unreadable envelope or CA file, or a usage error.
int verify(const std::vector<std::string> &args);

} // namespace kesp::cli
