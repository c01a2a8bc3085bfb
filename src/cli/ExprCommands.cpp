#include "CliCommands.h"

int RunEvalCommand(const QStringList &, TCliStreams &io)
{
    io.Err << "eval: not available yet\n";
    return 2;
}

int RunCalcCommand(const QStringList &, TCliStreams &io)
{
    io.Err << "calc: not available yet\n";
    return 2;
}
