#include "TextCommand.h"

#include <QCoreApplication>

const QList<TTextCommand> &TextCommands()
{
    // The captions in the language installed at start, before the first
    // menu asks for them.
    static const QList<TTextCommand> commands = {
        {tckUpperCase, QCoreApplication::translate("TextCommand", "转大写(&U)"), false, false},
        {tckLowerCase, QCoreApplication::translate("TextCommand", "转小写(&L)"), false, false},
        {tckCollapseSpaces, QCoreApplication::translate("TextCommand", "去除多余空格(&S)"), false, true},
        {tckTrimLines, QCoreApplication::translate("TextCommand", "首尾去空格(&T)"), false, false},
        {tckRemoveBlankLines, QCoreApplication::translate("TextCommand", "去空行(&R)"), false, false},
        {tckMergeBlankLines, QCoreApplication::translate("TextCommand", "去重复空行(&M)"), false, false},
        {tckSortLines, QCoreApplication::translate("TextCommand", "按行排序(&O)"), false, true},
        {tckRemoveDuplicateLines, QCoreApplication::translate("TextCommand", "去重(&D)"), false, false},
        {tckToSimplified, QCoreApplication::translate("TextCommand", "转简体中文(&J)"), false, true},
        {tckToTraditional, QCoreApplication::translate("TextCommand", "转繁体中文(&F)"), false, false},
        {tckToHalfWidth, QCoreApplication::translate("TextCommand", "转半角(&H)"), false, false},
        {tckToFullWidth, QCoreApplication::translate("TextCommand", "转全角(&W)"), false, false},
        {tckAddLineNumbers, QCoreApplication::translate("TextCommand", "添加行号(&N)"), false, true},
        {tckRemoveLineNumbers, QCoreApplication::translate("TextCommand", "移除行号(&I)"), false, false},
        {tckUrlEncode, QCoreApplication::translate("TextCommand", "URL 编码(&E)"), true, true},
        {tckUrlDecode, QCoreApplication::translate("TextCommand", "URL 解码(&C)"), true, false},
        {tckBase64Encode, QCoreApplication::translate("TextCommand", "Base64 编码(&B)"), true, false},
        {tckBase64Decode, QCoreApplication::translate("TextCommand", "Base64 解码(&A)"), true, false},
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
