#pragma once

// Runs the built jotterly-cli (its path comes as JOTTERLY_CLI) as a script
// would: arguments, text on standard input, and what it wrote and how it
// ended.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct TCliRun {
    int Status = -1;  // the exit code; -1 when it did not start, crashed or hung
    QByteArray Out;
    QByteArray Err;
};

// The same with a copy of jotterly-cli at program: a copy in a folder of its
// own keeps its files (its settings and pages) there.
// env, when given, is the whole environment of the run (a private TMPDIR
// keeps it from finding another test's running copy).
inline TCliRun RunCliAt(const QString &program, const QStringList &args, const QByteArray &input = QByteArray(),
                        const QProcessEnvironment &env = QProcessEnvironment())
{
    QProcess process;
    if (!env.isEmpty())
        process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted())
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        return {};
    TCliRun run;
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

inline TCliRun RunCli(const QStringList &args, const QByteArray &input = QByteArray())
{
    return RunCliAt(QStringLiteral(JOTTERLY_CLI), args, input);
}
