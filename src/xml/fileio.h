#pragma once

#include <cstddef>
#include <string>

namespace kesp::xml {

// The whole file's bytes; false with the system's reason when it cannot be read
// (errno tells it too).
bool readWholeFile(const std::string &path, std::string &bytes, std::string &error);

// bytes resized to size, its pages mapped in one go: a buffer of a few MiB touched page by
// page takes a fault for every 4 KiB, which costs a signing run as much as hashing the file.
void resizeMapped(std::string &bytes, std::size_t size);

// Writes the bytes whole or not at all (OutputFile): the target holds either its old
// bytes or all the new ones. The error is one Bulgarian sentence.
bool replaceFile(const std::string &path, const std::string &bytes, std::string &error);

} // namespace kesp::xml
