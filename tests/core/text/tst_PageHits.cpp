/*
 * Checks the page search in PageHits through four entry points. Find reads page titles and texts
 * through two callbacks and returns at most a given number of hits, titles first. ShownText cuts a
 * long line down to a window around the match. HitId and ParseHitId turn a page id plus a line and
 * column into one string and back, and LineAt picks one line out of a page's text. Find's hits are
 * compared as "page:line:column:text" strings built by Written, so each data row states its
 * expected result as one readable list.
 */
#include <QtTest>

#include "text/PageHits.h"

namespace {

// One page as the search sees it: Title and Text reach Find only through the callbacks built in
// FindIn.
struct TTestPage {
    QString Title;
    QString Text;
};

// Line breaks of every kind, a title and lines in Chinese, letters whose
// upper case is another letter.
const QList<TTestPage> Pages = {
    {"Shopping 清单", "milk\r\nEggs and MILK\r\n\r\nbread"},
    {"Work", "Meeting at 10\nmilk the cow\rnothing\r\n会议记录：预算"},
    {"milk run", ""},
    {"Ünïcode", "straße\r\nSTRASSE\r\nÄpfel äpfel\r\n"},
};

// A hit written as "page:line:column:text" (line -1 for the title).
QString Written(const TPageHit &hit)
{
    // Title hits carry line -1 but still give the column where the match starts, as in
    // "0:-1:9:Shopping 清单" for the query "清单".
    return QStringLiteral("%1:%2:%3:").arg(hit.PageIndex).arg(hit.LineIndex).arg(hit.Column) + hit.Text;
}

// Runs Find over the pages with the given cap and returns the hits as written strings. When
// textReads is given, it counts each call of the text callback, so the cap test can see how many
// page texts Find read before it stopped.
QStringList FindIn(const QList<TTestPage> &pages, const QString &query, int maxHits, int *textReads = nullptr)
{
    const auto title = [&pages](int i) { return pages.at(i).Title; };
    // Only text reads are counted, not title reads.
    const auto text = [&pages, textReads](int i) {
        if (textReads)
            ++*textReads;
        return pages.at(i).Text;
    };
    QStringList written;
    // Find gets the page count and reads titles and texts by index, so pages.at(i) must hold for
    // every index below pages.size().
    for (const TPageHit &hit : PageHits::Find(query, pages.size(), title, text, maxHits))
        written << Written(hit);
    return written;
}

} // namespace

class TestPageHits : public QObject {
    Q_OBJECT
private slots:
    void find_data();
    void find();
    void cap_data();
    void cap();
    void shownText_data();
    void shownText();
    void hitIdsRoundTrip_data();
    void hitIdsRoundTrip();
    void foreignIdsRefused_data();
    void foreignIdsRefused();
    void lineAt_data();
    void lineAt();
};

void TestPageHits::find_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("hits");

    // Columns count UTF-16 units from the start of the title or line: "shop" starts at 0 in
    // "Shopping 清单", and "cow" at 9 in "milk the cow".
    QTest::newRow("title only") << "shop" << QStringList{"0:-1:0:Shopping 清单"};
    QTest::newRow("line text") << "cow" << QStringList{"1:1:9:milk the cow"};
    // Page 2's title comes first even though page 0 holds line hits. Line hits then follow page
    // order and, within a page, line order. Page 2's empty text adds no line hit.
    QTest::newRow("any case, titles first, then lines in page order")
        << "MiLk"
        << QStringList{"2:-1:0:milk run", "0:0:0:milk", "0:1:9:Eggs and MILK", "1:1:0:milk the cow"};
    QTest::newRow("Chinese in a line after a lone CR and CR LF") << "预算" << QStringList{"1:3:5:会议记录：预算"};
    QTest::newRow("Chinese in a title") << "清单" << QStringList{"0:-1:9:Shopping 清单"};
    QTest::newRow("lone CR ends a line") << "nothing" << QStringList{"1:2:0:nothing"};
    QTest::newRow("blanks are part of the text") << "and milk" << QStringList{"0:1:5:Eggs and MILK"};
    QTest::newRow("two blanks are not one") << "and  milk" << QStringList{};
    // Both "Äpfel" and "äpfel" match, yet the line yields a single hit, at column 0.
    QTest::newRow("one hit per line, at its first match") << "äPFEL" << QStringList{"3:2:0:Äpfel äpfel"};
    QTest::newRow("umlaut title in upper case") << "ÜNÏ" << QStringList{"3:-1:0:Ünïcode"};
    // As the search bar: ß has no one-letter upper case and stays ß.
    QTest::newRow("sharp s is not SS") << "STRASSE" << QStringList{"3:1:0:STRASSE"};
    QTest::newRow("nothing matches") << "xyzzy" << QStringList{};
    // Empty and blank-only queries return no hits instead of matching every line.
    QTest::newRow("empty text finds nothing") << "" << QStringList{};
    QTest::newRow("blanks alone find nothing") << "  \t" << QStringList{};
    // Text is split into lines before matching, so a query that holds CR LF can never span two
    // lines.
    QTest::newRow("a line break cannot be in a line") << "milk\r\nEggs" << QStringList{};
    QTest::newRow("match at the very end of a page") << "bread" << QStringList{"0:3:0:bread"};
}

void TestPageHits::find()
{
    QFETCH(QString, query);
    QFETCH(QStringList, hits);
    QCOMPARE(FindIn(Pages, query, PageHits::MaxHits), hits);
}

void TestPageHits::cap_data()
{
    QTest::addColumn<int>("titled");        // pages whose title holds the word
    QTest::addColumn<int>("textPages");     // pages whose text holds it
    QTest::addColumn<int>("linesPerPage");  // lines holding it on each of those
    QTest::addColumn<int>("titleHits");
    QTest::addColumn<int>("lineHits");
    QTest::addColumn<int>("textReads");     // pages whose text was read

    // 25 titled pages would give 25 title hits, but only 20 come back. The cap is reached on
    // titles alone, so no page text is read, although all 30 texts hold the word.
    QTest::newRow("titles fill the list, no text read") << 25 << 30 << 3 << 20 << 0 << 0;
    // Pages 25 to 29 give 5 title hits. The other 15 hits come from pages 0 to 4 at 3 lines each,
    // so only those 5 texts are read.
    QTest::newRow("titles then lines up to the cap") << 5 << 30 << 3 << 5 << 15 << 5;
    // 2 + 10 = 12 hits stay under the cap, so all 30 texts are read, including the 20 that hold
    // nothing.
    QTest::newRow("fewer than the cap: all, every text read") << 2 << 10 << 1 << 2 << 10 << 30;
    // Pages 0 to 5 give 18 line hits, and page 6 adds 2 of its 3 before the cap. That makes 7
    // texts read, with the stop falling inside page 6.
    QTest::newRow("lines alone stop at the cap, inside a page") << 0 << 30 << 3 << 0 << 20 << 7;
}

void TestPageHits::cap()
{
    QFETCH(int, titled);
    QFETCH(int, textPages);
    QFETCH(int, linesPerPage);
    QFETCH(int, titleHits);
    QFETCH(int, lineHits);
    QFETCH(int, textReads);

    QList<TTestPage> pages;
    for (int i = 0; i < 30; ++i) {
        QStringList lines{QStringLiteral("nothing here")};
        // The test on i sits in the loop condition, so pages from textPages on get no extra lines
        // and keep just "nothing here".
        for (int n = 0; i < textPages && n < linesPerPage; ++n)
            lines << QStringLiteral("page %1 Note %2").arg(i).arg(n);
        // Pages with the word in their title come last, so that titles
        // going first is not page order.
        pages.append({i >= 30 - titled ? QStringLiteral("note %1").arg(i) : QStringLiteral("page %1").arg(i),
                      lines.join(QStringLiteral("\r\n"))});
    }
    int reads = 0;
    const QStringList hits = FindIn(pages, QStringLiteral("NOTE"), PageHits::MaxHits, &reads);
    QCOMPARE(hits.size(), titleHits + lineHits);
    // A hit is a title hit exactly when its second field is -1, so every title hit must come
    // before every line hit.
    for (int k = 0; k < hits.size(); ++k)
        QCOMPARE(hits.at(k).section(QLatin1Char(':'), 1, 1) == QLatin1String("-1"), k < titleHits);
    // In page order within each kind, and lines in line order.
    QStringList sorted = hits;
    // Sorting only the line hits by page, then line, and finding the list unchanged shows they
    // already came in that order.
    std::stable_sort(sorted.begin() + titleHits, sorted.end(), [](const QString &a, const QString &b) {
        // Page and line are compared as numbers, so page 10 sorts after page 9 and not after page
        // 1.
        const auto key = [](const QString &s) {
            return std::pair(s.section(QLatin1Char(':'), 0, 0).toInt(), s.section(QLatin1Char(':'), 1, 1).toInt());
        };
        return key(a) < key(b);
    });
    QCOMPARE(hits, sorted);
    // The first title hit is the lowest titled page, 30 - titled, matched at column 0 of "note N".
    if (titleHits > 0)
        QCOMPARE(hits.first(), QStringLiteral("%1:-1:0:note %1").arg(30 - titled));
    if (lineHits > 0)
        QCOMPARE(hits.at(titleHits), QStringLiteral("0:1:7:page 0 Note 0"));
    // The count is of text callback calls, so matching the expected page count also shows that no
    // text was read twice.
    QCOMPARE(reads, textReads);
}

void TestPageHits::shownText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");

    const QString ellipsis(QChar(0x2026));
    QTest::newRow("short line as it is") << "milk the cow" << 5 << "milk the cow";
    QTest::newRow("tabs and blanks at the ends") << "\t- milk\tand eggs  " << 3 << "- milk and eggs";
    // The line is 300 characters long, with NEEDLE at 150 to 155. The rows expect a shown window
    // of 120 characters, with an ellipsis on each side that was cut.
    const QString lineOf300 = QString(150, QLatin1Char('a')) + QStringLiteral("NEEDLE") + QString(144, QLatin1Char('b'));
    // The window starts 30 before the match: 150 - 30 = 120. So 30 a's, NEEDLE and 84 b's fill 120
    // characters ending at 240, and both ends are cut.
    QTest::newRow("long line cut around the match")
        << lineOf300 << 150 << ellipsis + QString(30, QLatin1Char('a')) + "NEEDLE" + QString(84, QLatin1Char('b')) + ellipsis;
    // At column 0 the window cannot start any earlier, so it holds the first 120 characters and
    // only the end gets an ellipsis.
    QTest::newRow("long line, match at the start") << lineOf300 << 0 << QString(120, QLatin1Char('a')) + ellipsis;
    // Column 294 covers the last 6 characters. The window is pulled back to the final 120, all
    // b's, with only a leading ellipsis.
    QTest::newRow("long line, match at the end")
        << lineOf300 << 294 << ellipsis + QString(120, QLatin1Char('b')).right(120);
    // A cut that would fall inside a pair moves to keep the pair whole.
    const QString grin = QString::fromUcs4(U"\U0001F600");
    QString pairs;
    for (int i = 0; i < 100; ++i)
        pairs += grin;
    // Each emoji is two UTF-16 units at even offsets, so column 61 is a low surrogate. The start,
    // 61 - 30 = 31, falls inside a pair and moves on to 32. The end, at 151, would split the pair
    // at 150, so the window stops before it and holds 118 units.
    QTest::newRow("surrogate pairs stay whole") << pairs << 61 << ellipsis + pairs.mid(32, 118) + ellipsis;
}

void TestPageHits::shownText()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QString, shown);
    QCOMPARE(PageHits::ShownText(text, column), shown);
}

void TestPageHits::hitIdsRoundTrip_data()
{
    QTest::addColumn<QString>("pageId");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");

    QTest::newRow("program's braced uuid, title") << "{0A1B2C3D-0000-4000-8000-00000000000F}" << -1 << 0;
    QTest::newRow("uuid, line") << "{0A1B2C3D-0000-4000-8000-00000000000F}" << 12 << 4;
    // Ids full of colons, digits and id-like text must read back whole, so the parser cannot just
    // split the whole id on every colon.
    QTest::newRow("colons and digits in the id") << "1:2:3" << 0 << 0;
    QTest::newRow("an id that looks like an id") << "line:5:6:x" << 7 << 8;
    QTest::newRow("Chinese, blanks, percent signs") << "购物 清单 %1 %2" << 3 << 2;
    // A line break inside the page id, and numbers up to 1000000, must survive the round trip.
    QTest::newRow("line break in the id") << "a\nb\r\nc" << 1000000 << 123456;
}

void TestPageHits::hitIdsRoundTrip()
{
    QFETCH(QString, pageId);
    QFETCH(int, line);
    QFETCH(int, column);
    TPageHit hit;
    hit.LineIndex = line;
    hit.Column = column;
    // Only LineIndex and Column are set here; PageIndex and Text keep their defaults.
    const QString id = PageHits::HitId(pageId, hit);
    QString readId;
    // A valid id never yields -2, so any field ParseHitId leaves unwritten fails the comparisons
    // below.
    int readLine = -2;
    qsizetype readColumn = -2;
    QVERIFY(PageHits::ParseHitId(id, readId, readLine, readColumn));
    QCOMPARE(readId, pageId);
    QCOMPARE(readLine, line);
    // A title id, with line -1, reads back column 0 whatever column the hit held.
    QCOMPARE(readColumn, line < 0 ? 0 : column);
}

void TestPageHits::foreignIdsRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << "";
    // ParseHitId must return false for every string in this list.
    QTest::newRow("no kind") << "{0A1B}";
    QTest::newRow("title without page") << "title:";
    QTest::newRow("line without page") << "line:1:2:";
    QTest::newRow("line without column") << "line:1:page";
    QTest::newRow("negative line") << "line:-1:0:page";
    QTest::newRow("letters for a number") << "line:x:0:page";
    // 99999999999 is above the int maximum of 2147483647, so it cannot fit the int line parameter.
    QTest::newRow("line number too large") << "line:99999999999:0:page";
}

void TestPageHits::foreignIdsRefused()
{
    QFETCH(QString, id);
    QString pageId;
    int line = 0;
    qsizetype column = 0;
    QVERIFY(!PageHits::ParseHitId(id, pageId, line, column));
}

void TestPageHits::lineAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("lineText");

    QTest::newRow("first") << "a\r\nb" << 0 << true << "a";
    QTest::newRow("after CR LF") << "a\r\nb" << 1 << true << "b";
    QTest::newRow("after lone CR and LF") << "a\rb\nc" << 2 << true << "c";
    QTest::newRow("empty line between") << "a\r\n\r\nc" << 1 << true << "";
    QTest::newRow("after the final break") << "a\r\n" << 1 << true << "";
    QTest::newRow("past the end") << "a\r\n" << 2 << false << "";
    QTest::newRow("negative") << "a" << -1 << false << "";
}

void TestPageHits::lineAt()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(bool, found);
    QFETCH(QString, lineText);
    QString read;
    // The text read is checked only when a line is found; on a miss it is left unchecked.
    QCOMPARE(PageHits::LineAt(text, line, read), found);
    if (found)
        QCOMPARE(read, lineText);
}

QTEST_GUILESS_MAIN(TestPageHits)
#include "tst_PageHits.moc"
