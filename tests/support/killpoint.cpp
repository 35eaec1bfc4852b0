/*
 * Helpers for cutting a program off in the middle of a write: a database is padded so that copying
 * it takes time, the folder is scanned for temporary write files as isPartialName defines them,
 * and the program is killed on the first one seen. A folder that already holds such a file
 * triggers the kill at once.
 */
#include "killpoint.h"

#include "outputfile.h"
#include "testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

namespace kesp::test {

void growDatabase(const QString &file, int megabytes)
{
    execOn(file, QStringLiteral("create table BALLAST (DATA blob)"));
    // The recursive CTE yields one row per megabyte. For example, 5 gives i = 1 to 5 and so five 1
    // MiB random blobs.
    execOn(file,
           QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where "
                          "i < %1) insert into BALLAST select randomblob(1048576) from n")
               .arg(megabytes));
}

QStringList partialFiles(const QString &folder)
{
    QStringList found;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (isPartialName(name.toStdString()))
            found << name;
    return found;
}

bool killWhileWriting(QProcess &process,
                      const QString &program,
                      const QStringList &args,
                      const QString &folder)
{
    process.start(program, args);
    if (!process.waitForStarted())
        return false;
    QElapsedTimer timer;
    timer.start();
    // Polls for at most 60 s. A program that ends, or outlasts that, without any partial file
    // appearing gives false.
    while (process.state() == QProcess::Running && timer.elapsed() < 60000) {
        if (!partialFiles(folder).isEmpty()) {
            process.kill();
            process.waitForFinished();
            // Checked again after the kill: true only when the temporary file outlived the
            // process.
            return !partialFiles(folder).isEmpty();
        }
        QThread::usleep(200);
    }
    process.waitForFinished();
    return false;
}

} // namespace kesp::test
