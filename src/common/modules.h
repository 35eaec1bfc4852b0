#pragma once

#include <QStringList>

namespace kesp {

// Where a library the program loads when first needed is looked for, in order: beside
// the program, its libexec folder, and the build's output folder.
QStringList moduleFolders();

// The entry of the first such library of that file name that loads and has it; null
// when none does. The library stays loaded.
void *moduleEntry(const QString &fileName, const char *entry);

// What the entry of that library gives: its table of parts; null when none loads.
template<typename Parts> const Parts *moduleParts(const QString &fileName, const char *entry)
{
    using Entry = const Parts *(*)();
    const auto found = reinterpret_cast<Entry>(moduleEntry(fileName, entry));
    return found ? found() : nullptr;
}

} // namespace kesp
