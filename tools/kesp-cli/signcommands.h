#pragma once

#include <QStringList>

namespace kesp::cli {

// kesp-cli sign FILE (--p12 P12 | --token LABEL) [--pin-file F] [--module SO]...
int sign(const QStringList &args);
// kesp-cli verify FILE.p7m [--CAfile PEM]: 0 valid, 1 invalid, 2 unreadable.
int verify(const QStringList &args);

} // namespace kesp::cli
