#pragma once

#include <QStringList>

#include <optional>

namespace kesp::cli {

// "kesp-cli check DB (--all | --year Y | CODE CODE…)" and
// "kesp-cli xml export DB (--all | --year Y | CODE CODE…) DIR [--existing number|skip|overwrite]":
// the arguments after the command. One "code<TAB>result" line per document, then the count.
// Nothing when the arguments are the single-document form, which stays as it was; otherwise
// the exit code: 0 every document done, 1 some refused, 2 the run could not start.
std::optional<int> batchCheck(const QStringList &args);
std::optional<int> batchExport(const QStringList &args);

} // namespace kesp::cli
