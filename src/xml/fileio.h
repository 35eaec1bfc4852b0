#pragma once

#include <string>

namespace kesp::xml {

// The whole file's bytes; false with the system's reason when it cannot be read
// (errno tells it too).
bool readWholeFile(const std::string &path, std::string &bytes, std::string &error);

// Writes the bytes whole or not at all (OutputFile): the target holds either its old
// bytes or all the new ones. The error is one Bulgarian sentence.
bool replaceFile(const std::string &path, const std::string &bytes, std::string &error);

} // namespace kesp::xml
