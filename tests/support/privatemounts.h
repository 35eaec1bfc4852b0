#pragma once

#include <QString>

namespace kesp::test {

// A mount namespace of the test's own, so that it may mount a small filesystem, as an
// ordinary user too where the system lets it. Call it before Qt starts a thread (from a
// namespace-scope initialiser of the test); false when the system does not allow it.
bool enterPrivateMounts();

// Mounts a tmpfs of that many KiB, readable by the owner alone, on the folder; false
// when it cannot.
bool mountSmallDisk(const QString &folder, qint64 kib);
// Takes it away again, with what it holds.
void unmountSmallDisk(const QString &folder);

} // namespace kesp::test
