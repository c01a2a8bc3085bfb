/*
 * Tests the clipboard collector's rules and the Insert commands' texts without a clipboard.
 * TTripleCopyCounter decides when repeated copies of one text collect. TrimClipStack, ClipEntry,
 * IsClipEntryHeader and ClipStackTitle shape the collected page, and SnippetLabel names snippets.
 * EvaluateInsertText expands insert expressions against a TManualClock, and ReminderTemplateLine
 * writes a line that TReminderManager must parse back. The Header and Stack helpers build pages in
 * the collector's own entry format, so trimmed text can be compared character for character.
 */
#include "Clock.h"
#include "config/AppConfigMgr.h"
#include "storage/ReminderManager.h"
#include "text/ClipStack.h"
#include "text/InsertText.h"
#include "text/TripleCopyCounter.h"

#include <QtTest>

// The clipboard collector's rules without a clipboard, and the texts the
// Insert commands produce.
class TestClipboardRules : public QObject {
    Q_OBJECT
private slots:
    void tripleCopy_data();
    void tripleCopy();
    void resetForgetsTheRun();
    void trimClipStack_data();
    void trimClipStack();
    void clipEntryAndTitle();
    void snippetLabel_data();
    void snippetLabel();
    void evaluateInsertText();
    void reminderTemplateLine();
};

namespace {

const QString CRLF = QStringLiteral("\r\n");

// n gives the minute, zero-padded to two digits: Header(5) is "----- 2024-05-01 09:05:00 -----".
QString Header(int n)
{
    return QStringLiteral("----- 2024-05-01 09:%1:00 -----").arg(n, 2, 10, QLatin1Char('0'));
}

// Entries newest first, as the collector stacks them.
QString Stack(const QList<int> &entries)
{
    QString text;
    for (int n : entries)
        text += ClipEntry(CRLF + Header(n) + CRLF, QStringLiteral("text %1\r\nline two").arg(n));
    return text;
}

} // namespace

void TestClipboardRules::tripleCopy_data()
{
    // Copies as (text, milliseconds, sequence number); the copies that
    // collect, by position.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("ticks");
    QTest::addColumn<QList<int>>("sequence");
    QTest::addColumn<QList<int>>("collecting");

    // A copy within 2000 ms of the previous one continues the run, and exactly 2000 ms still
    // counts. The third matching copy returns true.
    QTest::newRow("0, 1.5, 3 s: each gap within 2 s")
        << QStringList{"abc", "abc", "abc"} << QList<int>{0, 1500, 3000} << QList<int>{1, 2, 3} << QList<int>{2};
    QTest::newRow("exactly 2 s apart")
        << QStringList{"abc", "abc", "abc"} << QList<int>{0, 2000, 4000} << QList<int>{1, 2, 3} << QList<int>{2};
    QTest::newRow("0, 1, 3.5 s: the third starts a new run")
        << QStringList{"abc", "abc", "abc"} << QList<int>{0, 1000, 3500} << QList<int>{1, 2, 3} << QList<int>{};
    // "abd" breaks the run; index 2 starts it again, 3 is the second copy and 4 the third.
    QTest::newRow("abc abd abc abc, then a fourth abc")
        << QStringList{"abc", "abd", "abc", "abc", "abc"} << QList<int>{0, 300, 600, 900, 1200}
        << QList<int>{1, 2, 3, 4, 5} << QList<int>{4};
    // Copies of blanks only neither count nor break the run: "abc" at 3, 5 and 6 collects at 6.
    QTest::newRow("blanks only are never counted")
        << QStringList{"  ", " \t ", "\r\n", "abc", " ", "abc", "abc"} << QList<int>{0, 100, 200, 300, 400, 500, 600}
        << QList<int>{1, 2, 3, 4, 5, 6, 7} << QList<int>{6};
    QTest::newRow("texts compare trimmed")
        << QStringList{"abc", " abc\n", "abc\t"} << QList<int>{0, 100, 200} << QList<int>{1, 2, 3} << QList<int>{2};
    QTest::newRow("letter case matters")
        << QStringList{"abc", "ABC", "abc"} << QList<int>{0, 100, 200} << QList<int>{1, 2, 3} << QList<int>{};
    QTest::newRow("a collection starts the count again")
        << QStringList{"abc", "abc", "abc", "abc", "abc", "abc"} << QList<int>{0, 100, 200, 300, 400, 500}
        << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{2, 5};
    // Sequence number 7 seen twice counts once, so 7, 8 and 9 reach three at index 3.
    QTest::newRow("one copy announced twice counts once")
        << QStringList{"abc", "abc", "abc", "abc"} << QList<int>{0, 10, 100, 200} << QList<int>{7, 7, 8, 9}
        << QList<int>{3};
    // With sequence 0 for every copy, each call counts as a new copy.
    QTest::newRow("without sequence numbers every change counts")
        << QStringList{"abc", "abc", "abc"} << QList<int>{0, 10, 20} << QList<int>{0, 0, 0} << QList<int>{2};
    // The ticks drop from 5100 to 100, so the run restarts at index 2 and collects at 4.
    QTest::newRow("a clock that ran backwards starts a new run")
        << QStringList{"abc", "abc", "abc", "abc", "abc"} << QList<int>{5000, 5100, 100, 200, 300}
        << QList<int>{1, 2, 3, 4, 5} << QList<int>{4};
}

void TestClipboardRules::tripleCopy()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, ticks);
    QFETCH(QList<int>, sequence);
    QFETCH(QList<int>, collecting);
    TTripleCopyCounter counter;
    QList<int> collected;
    for (int i = 0; i < texts.size(); ++i) {
        // Collected is called right after a true result, which starts the count again (see the
        // six-copy row).
        if (counter.CountCopy(texts.at(i), quint32(sequence.at(i)), ticks.at(i))) {
            collected << i;
            counter.Collected();
        }
    }
    QCOMPARE(collected, collecting);
}

void TestClipboardRules::resetForgetsTheRun()
{
    TTripleCopyCounter counter;
    QVERIFY(!counter.CountCopy("abc", 1, 0));
    QVERIFY(!counter.CountCopy("abc", 2, 100));
    QCOMPARE(counter.Count(), 2);
    // Reset clears both the count and the remembered text, so the next copy counts as 1.
    counter.Reset();
    QCOMPARE(counter.Count(), 0);
    QCOMPARE(counter.LastText(), QString());
    QVERIFY(!counter.CountCopy("abc", 3, 200));
    QCOMPARE(counter.Count(), 1);
}

void TestClipboardRules::trimClipStack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxItems");
    QTest::addColumn<QString>("kept");  // null: unchanged

    // Entries run newest first, so trimming drops the oldest ones from the end.
    QTest::newRow("three entries, max 2") << Stack({3, 2, 1}) << 2 << Stack({3, 2});
    QTest::newRow("three entries, max 1") << Stack({3, 2, 1}) << 1 << Stack({3});
    QTest::newRow("two entries, max 2") << Stack({2, 1}) << 2 << QString();
    // A maximum of 0 means no limit.
    QTest::newRow("max 0 keeps everything") << Stack({3, 2, 1}) << 0 << QString();
    // The user's own lines above the first header stay; a header line is
    // one of the date-time separator's shape only.
    QTest::newRow("text before the first entry")
        << QStringLiteral("mine\r\n-- not: a header\r\n") + Stack({3, 2, 1}) << 2
        << QStringLiteral("mine\r\n-- not: a header\r\n") + Stack({3, 2});
    // When trimming rewrites the text, every lone LF becomes CR LF, and the last kept entry ends
    // with its break.
    QTest::newRow("lone LF breaks become CR LF")
        << QStringLiteral("%1\n1\n%2\n2\n%3\n3").arg(Header(3), Header(2), Header(1)) << 2
        << QStringLiteral("%1\r\n1\r\n%2\r\n2\r\n").arg(Header(3), Header(2));
}

void TestClipboardRules::trimClipStack()
{
    QFETCH(QString, text);
    QFETCH(int, maxItems);
    QFETCH(QString, kept);
    QString s = text;
    // The return value says whether s changed; rows marked unchanged must leave s exactly as
    // given.
    QCOMPARE(TrimClipStack(s, maxItems), !kept.isNull());
    QCOMPARE(s, kept.isNull() ? text : kept);
}

void TestClipboardRules::clipEntryAndTitle()
{
    // The header loses leading line breaks and gets one at its end.
    QCOMPARE(ClipEntry(QStringLiteral("\r\n\n--- x ---\r\n"), "abc"), QStringLiteral("--- x ---\r\nabc\r\n\r\n"));
    QCOMPARE(ClipEntry(QStringLiteral("--- x ---"), "abc"), QStringLiteral("--- x ---\r\nabc\r\n\r\n"));
    // A header made only of line breaks puts nothing before the text.
    QCOMPARE(ClipEntry(QStringLiteral("\r\n"), "abc"), QStringLiteral("abc\r\n\r\n"));
    QVERIFY(IsClipEntryHeader(QStringLiteral("  ----- 2024-05-01 09:30:00 -----\t")));
    QVERIFY(!IsClipEntryHeader(QStringLiteral("-----:-----")));  // 11 characters
    QVERIFY(IsClipEntryHeader(QStringLiteral("------:-----")));
    // One more dash makes 12 characters and passes, while a date line with no colon fails.
    QVERIFY(!IsClipEntryHeader(QStringLiteral("----- 2024-05-01 09 30 -----")));
    // The title is trimmed, and a blank title falls back to the default "剪贴板".
    QCOMPARE(ClipStackTitle(QStringLiteral("  收集 ")), QStringLiteral("收集"));
    QCOMPARE(ClipStackTitle(QStringLiteral(" \t ")), QStringLiteral("剪贴板"));
}

void TestClipboardRules::snippetLabel_data()
{
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("label");
    QTest::newRow("lines joined by two blanks") << "a b\r\nc" << "a b  c";
    QTest::newRow("trimmed") << "  \r\n x \r\n" << "x";
    // Cutting counts characters: 150 become 100.
    QTest::newRow("first 100 characters") << QString(150, QChar(0x4E2D)) << QString(100, QChar(0x4E2D));
}

void TestClipboardRules::snippetLabel()
{
    QFETCH(QString, snippet);
    QFETCH(QString, label);
    // SnippetToItem turns the snippet into its stored form, and SnippetLabel builds the label from
    // that form.
    QCOMPARE(SnippetLabel(TAppConfigMgr::SnippetToItem(snippet)), label);
}

void TestClipboardRules::evaluateInsertText()
{
    TManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 30, 5)));
    QCOMPARE(EvaluateInsertText(QStringLiteral("chars('=', 3)"), &clock), QStringLiteral("==="));
    QCOMPARE(EvaluateInsertText(QStringLiteral("你好 (世界"), &clock), QStringLiteral("你好 (世界"));
    // Text that parses gives its result. Text that does not parse, or fails as 1/0 does, comes
    // back unchanged.
    QCOMPARE(EvaluateInsertText(QStringLiteral("1/0"), &clock), QStringLiteral("1/0"));
    // The default date-time separator makes a header the clipboard page
    // recognises.
    QTemporaryDir dir;
    // The directory is empty, so no Config.ini exists and the manager supplies its default
    // settings.
    TAppConfigMgr defaults(dir.filePath(QStringLiteral("Config.ini")));
    const QString header = EvaluateInsertText(defaults.InsertLineDateText(), &clock);
    QVERIFY2(header.startsWith(CRLF) && header.endsWith(CRLF), qPrintable(header));
    QVERIFY(header.contains(QStringLiteral("2024")));
    QVERIFY(IsClipEntryHeader(header));
    // The plain line insert is 80 dashes between two CR LF pairs.
    QCOMPARE(EvaluateInsertText(defaults.InsertLineText(), &clock), CRLF + QString(80, '-') + CRLF);
}

void TestClipboardRules::reminderTemplateLine()
{
    const QDateTime now(QDate(2024, 12, 31), QTime(23, 55, 42));
    // Now plus ten minutes, in whole minutes: 23:55:42 gives 00:05 on 2025-01-01, across the year
    // end. Seconds are dropped and CR LF ends the line.
    const QString line = ReminderTemplateLine(now);
    QCOMPARE(line, QStringLiteral("@提醒 2025-01-01 00:05 提醒事项\r\n"));
    // What the command writes is a reminder due ten minutes on.
    QDateTime due;
    QString message;
    // ParseReminderLine is static; the trailing CR LF is trimmed off before parsing.
    QVERIFY(TReminderManager::ParseReminderLine(line.trimmed(), due, message));
    QCOMPARE(due, QDateTime(QDate(2025, 1, 1), QTime(0, 5)));
    QCOMPARE(message, QStringLiteral("提醒事项"));
}

QTEST_GUILESS_MAIN(TestClipboardRules)
#include "tst_ClipboardRules.moc"
