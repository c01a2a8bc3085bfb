#include "CliCommands.h"

int RunTextCommand(const QStringList &, TCliStreams &io)
{
    io.Err << "text: not available yet\n";
    return 2;
}
