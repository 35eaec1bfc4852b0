#pragma once

#include <string>

namespace kesp::xml {

// The whole file's bytes; false with the system's reason when it cannot be read
// (errno tells it too).
bool readWholeFile(const std::string &path, std::string &bytes, std::string &error);

// Writes the bytes to a temporary file beside the target, flushes it to the disk and
// renames it over the target: the target holds either its old bytes or all the new
// ones, and a failure leaves no temporary file behind. A file that is replaced keeps
// its permissions; a new one gets those the umask allows.
bool replaceFile(const std::string &path, const std::string &bytes, std::string &error);

} // namespace kesp::xml
