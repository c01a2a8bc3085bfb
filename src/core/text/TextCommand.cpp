/*
 * Keeps one constant table describing each text command and builds from it the list the menus
 * show. A compile-time check ties the table's order to TTextCommandKind, so a row's position, its
 * Kind and the menu index all agree. IsAppendingTextCommand relies on that, indexing the table by
 * position directly. Captions are looked up once, on the first call to TextCommands, and the list
 * is kept for the rest of the program.
 */
#include "TextCommand.h"

#include <QCoreApplication>

#include <iterator>

namespace {

// One row per command, in index order: everything the program knows of a
// command besides what it does to the text.
struct TCommandRow {
    TTextCommandKind Kind;
    // The menu caption: a source text of the "TextCommand" context, or a
    // name no language changes.
    const char *Caption;
    // False for captions that are plain names, which are shown as written.
    bool Translated;
    bool Appending;
    bool MainMenuSeparatorBefore;
};

// A new command needs a row at the position of its enum value, and TextCommandCount must grow with
// it, or the static_assert below fails.
constexpr TCommandRow Rows[] = {
    {tckUpperCase, QT_TRANSLATE_NOOP("TextCommand", "转大写(&U)"), true, false, false},
    {tckLowerCase, QT_TRANSLATE_NOOP("TextCommand", "转小写(&L)"), true, false, false},
    {tckCollapseSpaces, QT_TRANSLATE_NOOP("TextCommand", "去除多余空格(&S)"), true, false, true},
    {tckTrimLines, QT_TRANSLATE_NOOP("TextCommand", "首尾去空格(&T)"), true, false, false},
    {tckRemoveBlankLines, QT_TRANSLATE_NOOP("TextCommand", "去空行(&R)"), true, false, false},
    {tckMergeBlankLines, QT_TRANSLATE_NOOP("TextCommand", "去重复空行(&M)"), true, false, false},
    {tckSortLines, QT_TRANSLATE_NOOP("TextCommand", "按行排序(&O)"), true, false, true},
    {tckRemoveDuplicateLines, QT_TRANSLATE_NOOP("TextCommand", "去重(&D)"), true, false, false},
    {tckToSimplified, QT_TRANSLATE_NOOP("TextCommand", "转简体中文(&J)"), true, false, true},
    {tckToTraditional, QT_TRANSLATE_NOOP("TextCommand", "转繁体中文(&F)"), true, false, false},
    {tckToHalfWidth, QT_TRANSLATE_NOOP("TextCommand", "转半角(&H)"), true, false, false},
    {tckToFullWidth, QT_TRANSLATE_NOOP("TextCommand", "转全角(&W)"), true, false, false},
    {tckAddLineNumbers, QT_TRANSLATE_NOOP("TextCommand", "添加行号(&N)"), true, false, true},
    {tckRemoveLineNumbers, QT_TRANSLATE_NOOP("TextCommand", "移除行号(&I)"), true, false, false},
    {tckUrlEncode, QT_TRANSLATE_NOOP("TextCommand", "URL 编码(&E)"), true, true, true},
    {tckUrlDecode, QT_TRANSLATE_NOOP("TextCommand", "URL 解码(&C)"), true, true, false},
    {tckBase64Encode, QT_TRANSLATE_NOOP("TextCommand", "Base64 编码(&B)"), true, true, false},
    {tckBase64Decode, QT_TRANSLATE_NOOP("TextCommand", "Base64 解码(&A)"), true, true, false},
    {tckMd5, "MD5 Hash", false, true, true},
    {tckSha1, "SHA1 Hash", false, true, false},
    {tckSha256, "SHA256 Hash", false, true, false},
};

constexpr bool RowsInIndexOrder()
{
    for (int i = 0; i < int(std::size(Rows)); ++i)
        if (Rows[i].Kind != i)
            return false;
    // This also catches a row missing at the end, which the loop alone would not notice.
    return std::size(Rows) == size_t(TextCommandCount);
}
static_assert(RowsInIndexOrder(), "one row per text command, in index order");

} // namespace

const QList<TTextCommand> &TextCommands()
{
    // The captions in the language installed at start, before the first
    // menu asks for them.
    static const QList<TTextCommand> commands = [] {
        QList<TTextCommand> list;
        for (const TCommandRow &row : Rows)
            list.append({row.Kind,
                         row.Translated ? QCoreApplication::translate("TextCommand", row.Caption)
                                        : QString::fromLatin1(row.Caption),
                         row.Appending, row.MainMenuSeparatorBefore});
        return list;
    }();
    return commands;
}

bool IsAppendingTextCommand(int index)
{
    // The bounds are checked first, so Rows is never read out of range.
    return index >= 0 && index < TextCommandCount && Rows[index].Appending;
}
