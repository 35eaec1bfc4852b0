#pragma once

#include <optional>
#include <string>

namespace kesp::xml {

// Standard Base64 with padding, on one line.
std::string toBase64(const std::string &bytes);
// The bytes of a Base64 text (padding optional); nothing when any character is not
// Base64.
std::optional<std::string> fromBase64(const std::string &text);

} // namespace kesp::xml
