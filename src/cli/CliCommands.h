#pragma once

#include <QStringList>
#include <QTextStream>

// Each command takes its own arguments (without the command name) and
// returns the process exit status.
struct TCliStreams {
    QTextStream &Out;
    QTextStream &Err;
    QTextStream &In;
};

int RunPagesCommand(const QStringList &args, TCliStreams &io);
int RunEvalCommand(const QStringList &args, TCliStreams &io);
int RunCalcCommand(const QStringList &args, TCliStreams &io);
int RunTextCommand(const QStringList &args, TCliStreams &io);
int RunRemindersCommand(const QStringList &args, TCliStreams &io);
// history TITLE [N]: a page's kept versions, or one of them.
int RunHistoryCommand(const QStringList &args, TCliStreams &io);
// add, new, cat, search, show, hide and toggle: args start with the command
// name. Done by the running copy when there is one, else on the page files.
int RunPageCommand(const QStringList &args, TCliStreams &io);
