/*
 * Exercises TReminderManager against a TManualClock, so due times, missed reminders and waits can
 * be checked without real time passing. Each test builds a manager on a clock and feeds it lines
 * through Scan or the static scanners. It then moves the clock with Advance and reads the items,
 * CheckDue, MsecsToNextDue or the fired and missed queries. The manager takes its start time from
 * the clock when it is constructed, so the clock must be set before the manager is made. Fired
 * state is kept by item id and outlives ClearItems, while each Scan replaces the item list.
 */
#include "storage/ReminderManager.h"

#include <QtTest>

class TestReminderManager : public QObject {
    Q_OBJECT
private slots:
    void lines_data();
    void lines();
    void idsAndFiredStateShareLetterCase();
    void classificationAroundCreation();
    void dueUntilFired();
    void nextDue_data();
    void nextDue();
    void firedIsNeverNext();
    void scanFindsLinesByEveryBreak();
    void scanOfEditorParagraphs();
};

namespace {

// Builds a local-time date-time. Seconds default to 0, so At(2024, 5, 1, 9, 30) is 09:30:00.
QDateTime At(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Replaces the manager's items with those found in lines, under page index 0 and the given page
// id, and returns the new list.
TReminderItems Scan(TReminderManager &m, const QStringList &lines, const QString &pageId = QStringLiteral("P"))
{
    // Clearing first keeps items from an earlier call out of the result.
    m.ClearItems();
    m.AddFromLines(0, pageId, lines);
    return m.Items();
}

} // namespace

// Each row pairs one line with the due time and message it should give; an invalid due means the
// line must yield no item. The accepted shape is: marker, blanks, a three-part date, blanks, a
// two- or three-part time, blanks, a non-empty message.
void TestReminderManager::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QDateTime>("due");  // invalid: not a reminder
    QTest::addColumn<QString>("message");

    const QDateTime may1 = At(2024, 5, 1, 9, 30);
    const QDateTime none;
    QTest::newRow("@remind") << "@remind 2024-05-01 09:30 Call Bob" << may1 << "Call Bob";
    // The marker matches in any letter case, '/' may separate date parts, leading zeros may be
    // left out and the line may be indented.
    QTest::newRow("any case, slashes, short parts, indent") << "  @REMIND 2024/5/1 9:30 Call Bob" << may1 << "Call Bob";
    QTest::newRow("@提醒 with seconds") << "@提醒 2024-05-01 09:30:15 喝水" << At(2024, 5, 1, 9, 30, 15) << "喝水";
    // Tabs separate fields as spaces do; blanks around the message are trimmed, while those inside
    // it stay (next row).
    QTest::newRow("tabs as blanks, message trimmed") << "\t@提醒\t2024-5/01\t9:05\t 喝水 \t" << At(2024, 5, 1, 9, 5)
                                                     << "喝水";
    QTest::newRow("blanks inside the message stay") << "@remind 2024-05-01 09:30  a  b " << may1 << "a  b";
    // From here on most rows must not parse: a part is missing, the marker is not alone at the
    // line start, or a field is out of range.
    QTest::newRow("marker alone") << "@提醒" << none << "";
    QTest::newRow("no message") << "@提醒 2024-05-01 09:30" << none << "";
    QTest::newRow("no time") << "@提醒 2024-05-01 Call" << none << "";
    QTest::newRow("marker not at the start") << "Note: @提醒 2024-05-01 09:30 x" << none << "";
    // The marker must stand as a word of its own: a longer word that starts with it is rejected.
    QTest::newRow("@reminder is no marker") << "@reminder 2024-05-01 09:30 x" << none << "";
    QTest::newRow("@提醒事项 is no marker") << "@提醒事项 2024-05-01 09:30 x" << none << "";
    // The same rule with a date that parses on its own.
    QTest::newRow("@remind glued to the date") << "@remind2024-05-01 09:30 x" << none << "";
    QTest::newRow("@REMIND glued to the date") << "  @REMIND2024/5/1 9:30 x" << none << "";
    QTest::newRow("@提醒 glued to the date") << "@提醒2024-05-01 09:30 x" << none << "";
    // An ideographic full-width space does not separate fields, though a tab does.
    QTest::newRow("full-width space after marker") << QString("@提醒\u30002024-05-01 09:30 x") << none << "";
    // Dates are checked against the calendar, so a leap day passes only in a leap year.
    QTest::newRow("2023-02-29 does not exist") << "@remind 2023-02-29 09:30 x" << none << "";
    QTest::newRow("2024-02-29 exists") << "@remind 2024-02-29 09:30 x" << At(2024, 2, 29, 9, 30) << "x";
    QTest::newRow("April 31") << "@remind 2024-04-31 09:30 x" << none << "";
    // The date needs exactly three parts.
    QTest::newRow("two date parts") << "@remind 24-05 09:30 x" << none << "";
    QTest::newRow("four date parts") << "@remind 2024-05-01-07 09:30 x" << none << "";
    // Year 0 and a five-digit year are both rejected.
    QTest::newRow("year 0") << "@remind 0-05-01 09:30 x" << none << "";
    QTest::newRow("year 10000") << "@remind 10000-05-01 09:30 x" << none << "";
    // Time parts are range-checked: 23:59:59 passes, while hour 24, minute 60 and second 60 fail.
    // A time needs two or three parts.
    QTest::newRow("hour 24") << "@remind 2024-05-01 24:00 x" << none << "";
    QTest::newRow("hour alone") << "@remind 2024-05-01 9 x" << none << "";
    QTest::newRow("minute 60") << "@remind 2024-05-01 9:60 x" << none << "";
    QTest::newRow("second 60") << "@remind 2024-05-01 9:30:60 x" << none << "";
    QTest::newRow("four time parts") << "@remind 2024-05-01 9:30:00:00 x" << none << "";
    QTest::newRow("23:59:59") << "@remind 2024-05-01 23:59:59 x" << At(2024, 5, 1, 23, 59, 59) << "x";
    // A leading plus sign on a number part is accepted, but '$', digits of other scripts and
    // numbers too large to hold are not.
    QTest::newRow("signed part") << "@remind +2024-05-01 +9:30 x" << may1 << "x";
    QTest::newRow("hex is no number") << "@remind 2024-05-01 $9:30 x" << none << "";
    QTest::newRow("digits of another script") << QString("@remind 2024-05-01 \u0669:30 x") << none << "";
    QTest::newRow("huge number") << "@remind 99999999999999999999-05-01 9:30 x" << none << "";
    QTest::newRow("ordinary text") << "hello" << none << "";
}

void TestReminderManager::lines()
{
    QFETCH(QString, line);
    QFETCH(QDateTime, due);
    QFETCH(QString, message);
    // A default clock is enough here, because the test only checks parsing and ids.
    TManualClock clock;
    TReminderManager m(clock);
    const TReminderItems items = Scan(m, {QStringLiteral("first line"), line});
    if (!due.isValid()) {
        QCOMPARE(items.size(), size_t(0));
        return;
    }
    QCOMPARE(items.size(), size_t(1));
    const TReminderItem &item = items.front();
    QCOMPARE(item.DueAt, due);
    QCOMPARE(item.MessageText, message);
    QCOMPARE(item.SourceLine, line);
    QCOMPARE(item.LineIndex, 1);
    QCOMPARE(item.PageId, QStringLiteral("P"));
    // The id joins the page id, the due time as yyyyMMddHHmmss, the source line and the message
    // with '|', e.g. "P|20240229093000|@remind 2024-02-29 09:30 x|x".
    QCOMPARE(item.Id, QStringLiteral("P|%1|%2|%3").arg(due.toString("yyyyMMddHHmmss"), line, message));
}

void TestReminderManager::idsAndFiredStateShareLetterCase()
{
    TManualClock clock(At(2024, 5, 1, 8, 0));
    TReminderManager m(clock);
    // All three lines share one due time. The first two differ in how the marker and date are
    // written; the third differs from the first in letter case only.
    const TReminderItems items = Scan(m, {"@remind 2024-05-01 09:30 Call Bob", "  @REMIND 2024/5/1 9:30 Call Bob",
                                          "@REMIND 2024-05-01 09:30 CALL BOB"});
    QCOMPARE(items.size(), size_t(3));
    QCOMPARE(items[0].DueAt, items[1].DueAt);
    QVERIFY(items[0].Id != items[1].Id);  // the source lines differ
    // Marking the same item twice must leave it simply fired.
    m.MarkFired(items[0]);
    m.MarkFired(items[0]);
    QVERIFY(m.IsItemFired(items[0]));
    QVERIFY(!m.IsItemFired(items[1]));
    // Fired lookup ignores the letter case of the id, while the ids themselves keep the source
    // line as written.
    QVERIFY(m.IsItemFired(items[2]));  // differs from the first in letter case only
    m.ClearItems();
    QVERIFY(m.IsItemFired(items[0]));  // fired ids outlive the items

    // The same line on another page is another reminder.
    const TReminderItems other = Scan(m, {"@remind 2024-05-01 09:30 Call Bob"}, QStringLiteral("Q"));
    // The page id leads the id, so the same line under page Q is not fired.
    QVERIFY(!m.IsItemFired(other.front()));
}

void TestReminderManager::classificationAroundCreation()
{
    // StartedAt is read from this clock when the manager is constructed.
    TManualClock clock(At(2024, 5, 1, 9, 30));
    TReminderManager m(clock);
    QCOMPARE(m.StartedAt(), At(2024, 5, 1, 9, 30));
    const TReminderItems items = Scan(m, {"@提醒 2024-05-01 09:29 before", "@提醒 2024-05-01 09:30 at",
                                          "@提醒 2024-05-01 09:30:01 after", "@提醒 2024-05-01 10:00 later"});
    QCOMPARE(items.size(), size_t(4));
    // Missed means due at or before StartedAt and not fired: 09:29 and 09:30 are missed, 09:30:01
    // is not.
    QVERIFY(m.IsItemMissed(items[0]));
    QVERIFY(m.IsItemMissed(items[1]));  // due exactly at creation
    QVERIFY(!m.IsItemMissed(items[2]));
    TReminderItems due;
    // At the start nothing is due: missed items are never announced, and 09:30:01 is still one
    // second away.
    m.CheckDue(due);
    QVERIFY(due.empty());

    // 1000 ms brings the clock to 09:30:01. Only "after" becomes due; 10:00 is still 29 min 59 s
    // off.
    clock.Advance(1000);
    m.CheckDue(due);
    QCOMPARE(due.size(), size_t(1));
    QCOMPARE(due.front().MessageText, QStringLiteral("after"));
    QVERIFY(!m.IsItemMissed(due.front()));

    // A fired missed reminder is fired, not missed.
    m.MarkFired(items[0]);
    QVERIFY(!m.IsItemMissed(items[0]));
}

void TestReminderManager::dueUntilFired()
{
    // Both reminders lie after the 09:00 start, so neither is missed; 15 minutes later, at 09:15,
    // both are due.
    TManualClock clock(At(2024, 5, 1, 9, 0));
    TReminderManager m(clock);
    Scan(m, {"@提醒 2024-05-01 09:10 a", "x", "@提醒 2024-05-01 09:05 b"});
    clock.Advance(15 * 60 * 1000);
    TReminderItems due;
    // Two rounds on the same vector show that CheckDue replaces its contents rather than appending
    // to them, and that checking alone fires nothing.
    for (int round = 0; round < 2; ++round) {
        m.CheckDue(due);
        QCOMPARE(due.size(), size_t(2));
        QCOMPARE(due[0].MessageText, QStringLiteral("a"));  // list order, not time order
        QCOMPARE(due[1].MessageText, QStringLiteral("b"));
    }
    // Firing takes only that item out of later checks.
    m.MarkFired(due[0]);
    m.CheckDue(due);
    QCOMPARE(due.size(), size_t(1));
    QCOMPARE(due[0].MessageText, QStringLiteral("b"));
}

void TestReminderManager::nextDue_data()
{
    // next is the expected MsecsToNextDue in ms, with -1 meaning nothing is left to announce. The
    // clock starts at 09:30 and is moved by advance before the query.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("advance");
    QTest::addColumn<qint64>("next");
    constexpr qint64 S = 1000;
    QTest::newRow("none") << QStringList{"x"} << qint64(0) << qint64(-1);
    // 09:31:10 is the earliest, 70 s after 09:30, hence 70 * S, although it is listed second.
    QTest::newRow("the earliest, not the first listed")
        << QStringList{"@提醒 2024-05-01 10:00 a", "@提醒 2024-05-01 09:31:10 b", "@提醒 2024-05-01 09:45 c"}
        << qint64(0) << 70 * S;
    QTest::newRow("seconds count") << QStringList{"@remind 2024-05-01 09:30:01 a"} << qint64(0) << S;
    QTest::newRow("missed before the start is never next") << QStringList{"@提醒 2024-05-01 09:29 a"}
                                                           << qint64(0) << qint64(-1);
    QTest::newRow("due exactly at the start is missed") << QStringList{"@提醒 2024-05-01 09:30 a"} << qint64(0)
                                                        << qint64(-1);
    // 86400 * S is one full day.
    QTest::newRow("another day") << QStringList{"@提醒 2024-05-02 09:30 a"} << qint64(0) << 86400 * S;
    // The wait counts from the advanced clock: 09:31 minus 09:30:45 is 15 s.
    QTest::newRow("part of the wait gone") << QStringList{"@提醒 2024-05-01 09:31 a"} << 45 * S << 15 * S;
    // Due and not yet announced (the clock was set forward past it).
    QTest::newRow("due already: now") << QStringList{"@提醒 2024-05-01 09:31 a"} << 3600 * S << qint64(0);
}

// How long the check may sleep: until the first reminder still to be
// announced.
void TestReminderManager::nextDue()
{
    QFETCH(QStringList, lines);
    QFETCH(qint64, advance);
    QFETCH(qint64, next);
    TManualClock clock(At(2024, 5, 1, 9, 30));
    TReminderManager m(clock);
    Scan(m, lines);
    clock.Advance(advance);
    QCOMPARE(m.MsecsToNextDue(), next);
}

void TestReminderManager::firedIsNeverNext()
{
    TManualClock clock(At(2024, 5, 1, 9, 30));
    TReminderManager m(clock);
    const TReminderItems items = Scan(m, {"@提醒 2024-05-01 09:31 a", "@提醒 2024-05-01 09:40 b"});
    // Two minutes on it is 09:32. "a" (09:31) is overdue, so the wait is 0. Once "a" is fired, "b"
    // at 09:40 is 8 minutes away, and with both fired the result is -1.
    clock.Advance(2 * 60 * 1000);
    QCOMPARE(m.MsecsToNextDue(), qint64(0));
    m.MarkFired(items[0]);
    QCOMPARE(m.MsecsToNextDue(), qint64(8 * 60 * 1000));
    m.MarkFired(items[1]);
    QCOMPARE(m.MsecsToNextDue(), qint64(-1));
}

void TestReminderManager::scanFindsLinesByEveryBreak()
{
    // CR LF, a lone CR and a lone LF each end one line; indexes count lines.
    const QString text = QStringLiteral("a\r\n@remind 2024-05-01 09:30 one\r\rb\n  @提醒 2024-05-01 10:00 two\r\n"
                                        "@x\r\n@remind 2024-05-01 11:00 three");
    // ScanText is static and needs no clock. The text holds seven lines: 0 "a", 1 "one", 2 empty
    // between the two CRs, 3 "b", 4 "two", 5 "@x", 6 "three". Only 1, 4 and 6 are reminders.
    const TReminderLines lines = TReminderManager::ScanText(text);
    QCOMPARE(lines.size(), size_t(3));
    QCOMPARE(lines[0].LineIndex, 1);
    QCOMPARE(lines[1].LineIndex, 4);
    QCOMPARE(lines[1].SourceLine, QStringLiteral("  @提醒 2024-05-01 10:00 two"));
    QCOMPARE(lines[2].LineIndex, 6);
    QCOMPARE(lines[2].MessageText, QStringLiteral("three"));

    // The same as splitting the text into lines first.
    TManualClock clock;
    TReminderManager a(clock), b(clock);
    // The pre-scanned lines go in under page index 2, which every item then carries.
    a.AddScannedLines(2, QStringLiteral("P"), lines);
    QStringList split;
    // The reference split uses the same three break forms, with CR LF listed first so that it
    // counts as one break.
    for (const QString &l : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        split << l;
    b.AddFromLines(2, QStringLiteral("P"), split);
    // Equal ids and line indexes show that both paths give the same items in the same order.
    QCOMPARE(a.Items().size(), b.Items().size());
    for (size_t i = 0; i < a.Items().size(); ++i) {
        QCOMPARE(a.Items()[i].Id, b.Items()[i].Id);
        QCOMPARE(a.Items()[i].LineIndex, b.Items()[i].LineIndex);
        QCOMPARE(a.Items()[i].PageIndex, 2);
    }
    // An empty text yields no lines.
    QVERIFY(TReminderManager::ScanText(QString()).empty());
}

void TestReminderManager::scanOfEditorParagraphs()
{
    const QChar ps = QChar::ParagraphSeparator;
    // The U+2029 separator ends each paragraph. The two in a row leave paragraph 2 empty, so "two"
    // is paragraph 3.
    const QString text = QStringLiteral("a") + ps + QStringLiteral("@remind 2024-05-01 09:30 one") + ps + ps
                         + QStringLiteral("@提醒 2024-05-01 10:00 two");
    const TReminderLines lines = TReminderManager::ScanParagraphs(text);
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0].LineIndex, 1);
    QCOMPARE(lines[1].LineIndex, 3);
}

QTEST_GUILESS_MAIN(TestReminderManager)
#include "tst_ReminderManager.moc"
