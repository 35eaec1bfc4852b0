#pragma once

#include <QProcess>
#include <QString>

namespace kesp::test {

// Makes a database file large (megabytes of random rows in a table of its own), so that
// copying it takes long enough to be cut short.
void growDatabase(const QString &file, int megabytes);

// Starts the program and kills it (SIGKILL) as soon as a temporary file of a write appears
// in folder. True when it was killed with that file present, i.e. in the middle of the write.
bool killWhileWriting(QProcess &process,
                      const QString &program,
                      const QStringList &args,
                      const QString &folder);

// The names of the temporary files of writes in folder.
QStringList partialFiles(const QString &folder);

} // namespace kesp::test
