#pragma once

// Runs the built jotterly-cli (its path comes as JOTTERLY_CLI) as a script
// would: arguments, text on standard input, and what it wrote and how it
// ended.

#include "common/TestFiles.h"
#include "storage/DataManager.h"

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

// A page file as the program writes it.
inline QByteArray PageFileBytes(int order, const QString &title, bool readOnly, const QString &text)
{
    return Utf16LE(QStringLiteral("%1\r\n%2\r\n%3\r\n\r\n%4").arg(order).arg(title).arg(readOnly ? 1 : 0).arg(text));
}

// Every page of a data folder as "title|flag|text", in page order.
inline QStringList PagesIn(const QString &dataDir)
{
    QStringList pages;
    for (const QString &file : TDataManager::ScanPageFiles(dataDir)) {
        TPageItem item;
        TDataManager::ReadPageFromFile(file, 0, item);
        pages << QStringLiteral("%1|%2|%3").arg(item.PageTitle).arg(item.ReadOnly ? 1 : 0).arg(item.PageText);
    }
    return pages;
}
