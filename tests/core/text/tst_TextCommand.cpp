/*
 * Checks the table of text commands and how ApplyTextCommand turns a command's output into a
 * replacement for the editor's selection. The table must list its entries in index order, with
 * fixed captions and menu separators. Commands from index 14 on append their result below the
 * selected text, while the others replace it. Both kinds report where the new selection starts and
 * how long it is.
 */
#include <QtTest>

#include "text/TextCommand.h"
#include "text/TextProcessor.h"

class TestTextCommand : public QObject {
    Q_OBJECT
private slots:
    void tableIsInIndexOrder();
    void captionsAndGroups_data();
    void captionsAndGroups();
    void appendingCommands();
    void replacingCommandSelectsItsResult_data();
    void replacingCommandSelectsItsResult();
    void appendingCommandKeepsSelectionAbove();
};

void TestTextCommand::tableIsInIndexOrder()
{
    const QList<TTextCommand> &commands = TextCommands();
    // Each entry's Index must equal its position, so a command index can be used directly to look
    // up its entry.
    QCOMPARE(commands.size(), TextCommandCount);
    for (int i = 0; i < commands.size(); ++i)
        QCOMPARE(commands.at(i).Index, i);
}

void TestTextCommand::captionsAndGroups_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("separatorBefore");
    QTest::newRow("first") << 0 << QString::fromUtf8("转大写(&U)") << false;
    QTest::newRow("whitespace group") << 2 << QString::fromUtf8("去除多余空格(&S)") << true;
    QTest::newRow("inside a group") << 5 << QString::fromUtf8("去重复空行(&M)") << false;
    QTest::newRow("line order group") << 6 << QString::fromUtf8("按行排序(&O)") << true;
    QTest::newRow("conversion group") << 8 << QString::fromUtf8("转简体中文(&J)") << true;
    QTest::newRow("full width") << 11 << QString::fromUtf8("转全角(&W)") << false;
    QTest::newRow("line number group") << 12 << QString::fromUtf8("添加行号(&N)") << true;
    QTest::newRow("coding group") << 14 << QString::fromUtf8("URL 编码(&E)") << true;
    QTest::newRow("base64 decode") << 17 << QString::fromUtf8("Base64 解码(&A)") << false;
    QTest::newRow("digest group") << 18 << "MD5 Hash" << true;
    QTest::newRow("last") << 20 << "SHA256 Hash" << false;
}

void TestTextCommand::captionsAndGroups()
{
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(bool, separatorBefore);
    QCOMPARE(TextCommands().at(index).Caption, caption);
    QCOMPARE(TextCommands().at(index).MainMenuSeparatorBefore, separatorBefore);
}

void TestTextCommand::appendingCommands()
{
    for (const TTextCommand &command : TextCommands()) {
        // The appending commands are exactly those from index 14 on, the coding and digest groups
        // in the caption rows.
        const bool appending = command.Index >= 14;
        QCOMPARE(command.Appending, appending);
        QCOMPARE(IsAppendingTextCommand(command.Index), appending);
    }
    // Indexes just outside the table, on either side, do not count as appending.
    QVERIFY(!IsAppendingTextCommand(-1));
    QVERIFY(!IsAppendingTextCommand(TextCommandCount));
}

void TestTextCommand::replacingCommandSelectsItsResult_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("result");
    QTest::newRow("result shorter") << int(tckRemoveBlankLines) << "a\r\n\r\n  \r\nb" << "a\r\nb";
    QTest::newRow("result longer") << int(tckAddLineNumbers) << "a\r\nb" << "1. a\r\n2. b";
    // An index outside the table returns the selected text unchanged, and that text is still
    // selected.
    QTest::newRow("index outside the table") << 99 << "abc" << "abc";
}

void TestTextCommand::replacingCommandSelectsItsResult()
{
    QFETCH(int, index);
    QFETCH(QString, selected);
    QFETCH(QString, result);
    // The selection starts at 7; a replacing command puts its result there and selects all of it.
    const TTextReplacement r = ApplyTextCommand(selected, 7, index);
    QCOMPARE(r.Text, result);
    QCOMPARE(r.SelStart, 7);
    QCOMPARE(r.SelLength, int(result.size()));
}

void TestTextCommand::appendingCommandKeepsSelectionAbove()
{
    const QString selected = QStringLiteral("abc");
    // The selection starts at 10 and holds "abc". The result keeps "abc", then adds a break, an
    // arrow line and the digest.
    const TTextReplacement r = ApplyTextCommand(selected, 10, tckMd5);
    const QString digest = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
    QCOMPARE(r.Text, QString::fromUtf8("abc\r\n→\r\n") + digest);
    // 13 = 10 + 3: the new selection begins right after the kept "abc".
    QCOMPARE(r.SelStart, 13);
    // 5 units for CR LF, the arrow and CR LF, plus the 32-character digest, make 37.
    QCOMPARE(r.SelLength, 5 + int(digest.size()));
    // r.Text begins at the old selection start, 10, so subtracting 10 turns the absolute SelStart
    // back into a position inside r.Text.
    QCOMPARE(r.Text.mid(r.SelStart - 10, r.SelLength), QString::fromUtf8("\r\n→\r\n") + digest);
}

QTEST_GUILESS_MAIN(TestTextCommand)
#include "tst_TextCommand.moc"
