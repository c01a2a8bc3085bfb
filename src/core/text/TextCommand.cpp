#include "TextCommand.h"

const QList<TTextCommand> &TextCommands()
{
    static const QList<TTextCommand> commands = {
        {tckUpperCase, QStringLiteral("转大写(&U)"), false, false},
        {tckLowerCase, QStringLiteral("转小写(&L)"), false, false},
        {tckCollapseSpaces, QStringLiteral("去除多余空格(&S)"), false, true},
        {tckTrimLines, QStringLiteral("首尾去空格(&T)"), false, false},
        {tckRemoveBlankLines, QStringLiteral("去空行(&R)"), false, false},
        {tckMergeBlankLines, QStringLiteral("去重复空行(&M)"), false, false},
        {tckSortLines, QStringLiteral("按行排序(&O)"), false, true},
        {tckRemoveDuplicateLines, QStringLiteral("去重(&D)"), false, false},
        {tckToSimplified, QStringLiteral("转简体中文(&J)"), false, true},
        {tckToTraditional, QStringLiteral("转繁体中文(&F)"), false, false},
        {tckToHalfWidth, QStringLiteral("转半角(&H)"), false, false},
        {tckToFullWidth, QStringLiteral("转全角(&W)"), false, false},
        {tckAddLineNumbers, QStringLiteral("添加行号(&N)"), false, true},
        {tckRemoveLineNumbers, QStringLiteral("移除行号(&I)"), false, false},
        {tckUrlEncode, QStringLiteral("URL 编码(&E)"), true, true},
        {tckUrlDecode, QStringLiteral("URL 解码(&C)"), true, false},
        {tckBase64Encode, QStringLiteral("Base64 编码(&B)"), true, false},
        {tckBase64Decode, QStringLiteral("Base64 解码(&A)"), true, false},
        {tckMd5, QStringLiteral("MD5 Hash"), true, true},
        {tckSha1, QStringLiteral("SHA1 Hash"), true, false},
        {tckSha256, QStringLiteral("SHA256 Hash"), true, false},
    };
    return commands;
}

bool IsAppendingTextCommand(int index)
{
    return index >= tckUrlEncode && index < TextCommandCount;
}
