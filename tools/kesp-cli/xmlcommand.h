#pragma once

#include <QStringList>

// "kesp-cli xml export DB CODE FILE" and "kesp-cli xml import DB FILE"; the arguments
// after "xml". Exit codes: 0 done, 1 refused or failed (the reason on stderr), 2 usage.
int xmlCommand(const QStringList &args);
