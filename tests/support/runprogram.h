#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kesp::test {

// What a command-line program did: its exit code (-1 when it crashed or hung) and its
// two output streams.
struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

inline ProgramRun runProgram(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

#ifdef KESP_CLI
// The command-line program built beside the tests.
inline ProgramRun cli(const QStringList &args)
{
    return runProgram(QStringLiteral(KESP_CLI), args);
}
#endif

} // namespace kesp::test
