#pragma once

#include <QStringList>

// "kesp-cli diff FILE CODE1 CODE2 [--force]": what changed from the earlier declaration
// CODE1 to the later CODE2, one "page<TAB>item<TAB>caption<TAB>before<TAB>after" line per
// difference. Exit code 0 when nothing declared changed (a notification suffices), 1 when
// something did, 2 when the two cannot be compared (a code with no declaration, or two
// obliged persons without --force).
int diffCommand(const QStringList &args);
