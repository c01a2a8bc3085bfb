#pragma once

#include <QList>
#include <QString>

// The text commands by index. The index is also the command's position in
// both text-processing menus and the tag of its action.
enum TTextCommandKind {
    tckUpperCase = 0,
    tckLowerCase = 1,
    tckCollapseSpaces = 2,
    tckTrimLines = 3,
    tckRemoveBlankLines = 4,
    tckMergeBlankLines = 5,
    tckSortLines = 6,
    tckRemoveDuplicateLines = 7,
    tckToSimplified = 8,
    tckToTraditional = 9,
    tckToHalfWidth = 10,
    tckToFullWidth = 11,
    tckAddLineNumbers = 12,
    tckRemoveLineNumbers = 13,
    tckUrlEncode = 14,
    tckUrlDecode = 15,
    tckBase64Encode = 16,
    tckBase64Decode = 17,
    tckMd5 = 18,
    tckSha1 = 19,
    tckSha256 = 20,
};

constexpr int TextCommandCount = 21;

// What the main window needs to offer one text command.
struct TTextCommand {
    int Index = 0;
    QString Caption;
    // The result is written below the selection (after a CR LF, "→" and a
    // CR LF) instead of replacing it.
    bool Appending = false;
    // The Tools menu groups the commands; the context menu has no separators.
    bool MainMenuSeparatorBefore = false;
};

// All commands in index order.
const QList<TTextCommand> &TextCommands();

// False for an index outside the table.
bool IsAppendingTextCommand(int index);
