/*
 * Tests the bytes exchanged between the command-line client and the running program, and the page
 * command helpers behind them. TRemoteRequestReader takes raw bytes in pieces of any size and
 * reports one request per Feed, and an empty Feed drains requests already buffered; a call or a
 * refusal ends the exchange. TRemoteReplyReader reads the reply in the same way.
 * TPageCommand::Parse turns command words into a command, and Args turns one back into words.
 * PageCommands gives the text appended to a page and the matching lines that a search reports.
 */
#include "PageCommands.h"
#include "RemoteChannel.h"

#include "text/CaselessPattern.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

// What travels between jotterly-cli (or a later start) and the running
// copy, and how the command words are read.
class TestRemoteChannel : public QObject {
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void requestInPieces();
    void requestsCutAnywhere_data();
    void requestsCutAnywhere();
    void replies_data();
    void replies();
    void commandWords_data();
    void commandWords();
    void appendedPart_data();
    void appendedPart();
    void searchLines_data();
    void searchLines();
    void searchLinesAsSplitLines();
};

using TState = TRemoteRequestReader::TState;
// Lets TState be stored in a QVariant and used as test data.
Q_DECLARE_METATYPE(TRemoteRequestReader::TState)

void TestRemoteChannel::requests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("states");  // after the bytes, then after each empty feed
    QTest::addColumn<QStringList>("args");
    // States are kept as ints because the data column holds a QList<int>.
    const int inc = TRemoteRequestReader::rsIncomplete, bad = TRemoteRequestReader::rsMalformed;
    const int call = TRemoteRequestReader::rsCall;

    // A known word ended by a line break is a wish; a second, empty Feed then finds nothing more.
    QTest::newRow("show, as older starts send it") << QByteArray("show\n") << QList<int>{TRemoteRequestReader::rsShow, inc}
                                                   << QStringList();
    // Two wishes in one Feed come out one at a time: the second stays buffered until the next,
    // empty Feed.
    QTest::newRow("two wishes, one at a time")
        << QByteArray("toggle\nnew\n")
        << QList<int>{TRemoteRequestReader::rsToggle, TRemoteRequestReader::rsNewPage, inc} << QStringList();
    // Call words may hold line breaks and any Unicode, and they are given back unchanged.
    QTest::newRow("a call") << EncodeRemoteCall({"add", "--page", "购物", "--", "a\nb"}) << QList<int>{call}
                            << QStringList{"add", "--page", "购物", "--", "a\nb"};
    QTest::newRow("empty words survive") << EncodeRemoteCall({"add", "--", ""}) << QList<int>{call}
                                         << QStringList{"add", "--", ""};
    // Without its last byte the call is still awaited, not refused.
    QTest::newRow("a call not complete yet") << EncodeRemoteCall({"cat", "x"}).chopped(1) << QList<int>{inc}
                                             << QStringList();
    QTest::newRow("no line break in sight") << QByteArray("show") << QList<int>{inc} << QStringList();
    // 65 bytes with no break are refused, and the reader stays refused on the following Feed.
    QTest::newRow("an endless line") << QByteArray(65, 'a') << QList<int>{bad, bad} << QStringList();
    QTest::newRow("unknown wish") << QByteArray("exit\n") << QList<int>{bad} << QStringList();
    // A negative length is refused, and so are a length above MaxRemoteCallBytes and one too large
    // for any integer type.
    QTest::newRow("length not a number") << QByteArray("call -1\n") << QList<int>{bad} << QStringList();
    QTest::newRow("length above the bound")
        << "call " + QByteArray::number(MaxRemoteCallBytes + 1) + "\n" << QList<int>{bad} << QStringList();
    QTest::newRow("length overflowing") << QByteArray("call 99999999999999999999\n") << QList<int>{bad}
                                        << QStringList();
    // A call must be the last thing sent: a wish after it makes the whole input malformed.
    QTest::newRow("bytes after the call") << EncodeRemoteCall({"show"}) + "show\n" << QList<int>{bad}
                                          << QStringList();
    // All 4 announced bytes arrive, but the word in them is not ended, so the call is refused
    // rather than left waiting.
    QTest::newRow("last word not ended") << QByteArray("call 4\nshow") << QList<int>{bad} << QStringList();
    // A call must carry at least one word.
    QTest::newRow("no words at all") << QByteArray("call 0\n") << QList<int>{bad} << QStringList();
}

void TestRemoteChannel::requests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, states);
    QFETCH(QStringList, args);
    TRemoteRequestReader reader;
    // The first state comes from the bytes; each empty Feed after it asks for one more buffered
    // request until the expected number of states is reached.
    QList<int> seen{reader.Feed(bytes)};
    while (seen.size() < states.size())
        seen << reader.Feed(QByteArray());
    QCOMPARE(seen, states);
    // Args is read only after an rsCall.
    if (states.first() == TRemoteRequestReader::rsCall)
        QCOMPARE(reader.Args(), args);
}

// A call that comes a byte at a time is read whole once its last byte is in.
void TestRemoteChannel::requestInPieces()
{
    // 3000 repeats of a non-ASCII character make a long call, and each of its bytes is fed on its
    // own.
    const QStringList words{"new", "--title", "标题", "--", QString(3000, QChar(u'字'))};
    const QByteArray bytes = EncodeRemoteCall(words);
    TRemoteRequestReader reader;
    // Every byte but the last leaves the call incomplete, wherever the cut falls.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        QCOMPARE(reader.Feed(bytes.mid(i, 1)), TRemoteRequestReader::rsIncomplete);
    QCOMPARE(reader.Feed(bytes.right(1)), TRemoteRequestReader::rsCall);
    QCOMPARE(reader.Args(), words);
}

void TestRemoteChannel::requestsCutAnywhere_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<int>>("events");  // every state but rsIncomplete, in order
    QTest::addColumn<QStringList>("args");
    const int show = TRemoteRequestReader::rsShow, toggle = TRemoteRequestReader::rsToggle;
    const int newPage = TRemoteRequestReader::rsNewPage, call = TRemoteRequestReader::rsCall;
    const int bad = TRemoteRequestReader::rsMalformed;
    const QStringList words{"cat", "购物", ""};

    QTest::newRow("three wishes") << QByteArray("show\ntoggle\nnew\n") << QList<int>{show, toggle, newPage}
                                  << QStringList();
    QTest::newRow("wishes, then a call") << "new\nshow\n" + EncodeRemoteCall(words)
                                         << QList<int>{newPage, show, call} << words;
    // About 12000 bytes of alternating toggle and show wishes, so pieces of every size below hold
    // several wishes or cut through them.
    QByteArray many;
    QList<int> manyEvents;
    for (int i = 0; i < 2000; ++i) {
        many += i % 2 ? "show\n" : "toggle\n";
        manyEvents << (i % 2 ? show : toggle);
    }
    QTest::newRow("two thousand wishes") << many << manyEvents << QStringList();
    QTest::newRow("many wishes, then a call") << many + EncodeRemoteCall(words) << (manyEvents + QList<int>{call})
                                              << words;
    // Only the line being read counts towards the longest line, not the
    // lines read before it.
    QTest::newRow("many wishes, then an endless line") << many + QByteArray(65, 'x') << (manyEvents + QList<int>{bad})
                                                       << QStringList();
    // 64 bytes without a break are still a line in progress, with no event; the row above shows
    // that 65 are refused.
    QTest::newRow("many wishes, then a line just short enough")
        << many + QByteArray(64, 'x') << manyEvents << QStringList();
    // The show after the unknown wish is never reported, because the loop stops feeding once it
    // sees the refusal.
    QTest::newRow("many wishes, then an unknown one") << many + "exit\nshow\n" << (manyEvents + QList<int>{bad})
                                                      << QStringList();
    QTest::newRow("a call announced too large after wishes")
        << "show\ncall " + QByteArray::number(MaxRemoteCallBytes + 1) + "\n" << QList<int>{show, bad} << QStringList();
}

// However the bytes are cut into pieces, the reader finds the same requests
// in the same order (and refuses the same bytes).
void TestRemoteChannel::requestsCutAnywhere()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<int>, events);
    QFETCH(QStringList, args);
    // Piece sizes run from single bytes to the whole input; mid clips the last piece at the end of
    // the bytes.
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7), qsizetype(64),
                                  qsizetype(4096), bytes.size()}) {
        TRemoteRequestReader reader;
        QList<int> seen;
        bool ended = false;
        for (qsizetype at = 0; at < bytes.size() && !ended; at += piece) {
            // After each piece, empty Feeds drain every request that is already complete before
            // more bytes are given.
            for (TState state = reader.Feed(bytes.mid(at, piece)); state != TRemoteRequestReader::rsIncomplete;
                 state = reader.Feed(QByteArray())) {
                seen << state;
                // A call or a refusal ends the exchange, so no further bytes are fed to this
                // reader.
                if (state == TRemoteRequestReader::rsCall || state == TRemoteRequestReader::rsMalformed) {
                    ended = true;
                    break;
                }
            }
        }
        QVERIFY2(seen == events, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
        if (events.last() == TRemoteRequestReader::rsCall)
            QCOMPARE(reader.Args(), args);
    }
}

// Feed returns true once the reader is done, both for a whole reply and for one found malformed;
// status and texts are checked only for a whole, well-formed reply.
void TestRemoteChannel::replies_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<bool>("malformed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const TRemoteReply reply{3, "购物\t1\tEggs\n", "页面“机密”是只读的。\n"};
    const QByteArray whole = EncodeRemoteReply(reply);
    QTest::newRow("whole") << whole << true << false << 3 << reply.Out << reply.Err;
    // A default reply encodes status 0 and two empty texts, and it is read back as such.
    QTest::newRow("empty texts") << EncodeRemoteReply({}) << true << false << 0 << "" << "";
    // Half of the bytes means the reader is still waiting, which is not an error.
    QTest::newRow("half of it") << whole.left(whole.size() / 2) << false << false << 0 << "" << "";
    // One byte past the announced sizes makes the reply malformed.
    QTest::newRow("more than announced") << whole + "x" << true << true << 0 << "" << "";
    QTest::newRow("not a reply") << QByteArray("show\n") << true << true << 0 << "" << "";
    QTest::newRow("sizes not numbers") << QByteArray("reply 0 a b\n") << true << true << 0 << "" << "";
}

void TestRemoteChannel::replies()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);
    QFETCH(bool, malformed);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    TRemoteReplyReader reader;
    QCOMPARE(reader.Feed(bytes), complete);
    QCOMPARE(reader.Malformed(), malformed);
    if (complete && !malformed) {
        QCOMPARE(reader.Reply().Status, status);
        QCOMPARE(reader.Reply().Out, out);
        QCOMPARE(reader.Reply().Err, err);
    }
}

void TestRemoteChannel::commandWords_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");  // "<none>": no title option
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fromInput");
    const QString none = "<none>";
    // Plain words after add are joined with single spaces.
    QTest::newRow("add: words joined") << QStringList{"add", "a", "b"} << true << int(TPageCommand::pcAdd) << none
                                       << "a b" << false;
    // A lone - as the text asks for the text from input and leaves Text empty.
    QTest::newRow("add: page and input") << QStringList{"add", "--page", "P", "-"} << true << int(TPageCommand::pcAdd)
                                         << "P" << "" << true;
    // After -- even - is literal text, and so is a - among other words.
    QTest::newRow("add: - after -- is text") << QStringList{"add", "--", "-"} << true << int(TPageCommand::pcAdd)
                                             << none << "-" << false;
    QTest::newRow("add: - among words is text") << QStringList{"add", "a", "-"} << true << int(TPageCommand::pcAdd)
                                                << none << "a -" << false;
    // add needs some text, and every option must be known and belong to add: --title is accepted
    // only by new.
    QTest::newRow("add: nothing to add") << QStringList{"add", "--page", "P"} << false << 0 << none << "" << false;
    QTest::newRow("add: --page without title") << QStringList{"add", "--page"} << false << 0 << none << "" << false;
    QTest::newRow("add: unknown option") << QStringList{"add", "--pgae", "P", "x"} << false << 0 << none << ""
                                         << false;
    QTest::newRow("add: --title is new's") << QStringList{"add", "--title", "P", "x"} << false << 0 << none << ""
                                           << false;
    QTest::newRow("new: nothing") << QStringList{"new"} << true << int(TPageCommand::pcNew) << none << "" << false;
    QTest::newRow("new: title only") << QStringList{"new", "--title", "T"} << true << int(TPageCommand::pcNew) << "T"
                                     << "" << false;
    // cat takes exactly one word, the page title with its blanks; two words are refused.
    QTest::newRow("cat: one title") << QStringList{"cat", "a b"} << true << int(TPageCommand::pcCat) << "a b" << ""
                                    << false;
    QTest::newRow("cat: two words") << QStringList{"cat", "a", "b"} << false << 0 << none << "" << false;
    // search with nothing but blanks has nothing to look for and is refused.
    QTest::newRow("search: blanks only") << QStringList{"search", "  "} << false << 0 << none << "" << false;
    QTest::newRow("hide: no words") << QStringList{"hide"} << true << int(TPageCommand::pcHide) << none << ""
                                    << false;
    // toggle and hide take no words.
    QTest::newRow("toggle: words refused") << QStringList{"toggle", "x"} << false << 0 << none << "" << false;
    QTest::newRow("unknown command") << QStringList{"pages"} << false << 0 << none << "" << false;
}

// Parse reads the words; Args gives words that Parse reads back the same.
void TestRemoteChannel::commandWords()
{
    QFETCH(QStringList, args);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, fromInput);
    TPageCommand command;
    QCOMPARE(TPageCommand::Parse(args, command), valid);
    if (!valid)
        return;
    QCOMPARE(int(command.Kind), kind);
    const bool hasTitle = title != QLatin1String("<none>");
    // HasTitle is checked only for add and new, the two kinds whose title option is optional.
    if (command.Kind == TPageCommand::pcAdd || command.Kind == TPageCommand::pcNew)
        QCOMPARE(command.HasTitle, hasTitle);
    if (hasTitle)
        QCOMPARE(command.Title, title);
    QCOMPARE(command.Text, text);
    QCOMPARE(command.TextFromInput, fromInput);

    // What is sent on: the text as read (here a dash or an option-like word).
    command.TextFromInput = false;
    // Nonempty text is replaced by the option-like "--page -", so Args must give words from which
    // Parse reads it back as text and neither as an option nor as a request for input.
    command.Text = text.isEmpty() ? text : QStringLiteral("--page -");
    TPageCommand again;
    QVERIFY(TPageCommand::Parse(command.Args(), again));
    QCOMPARE(int(again.Kind), int(command.Kind));
    QCOMPARE(again.HasTitle, command.HasTitle);
    QCOMPARE(again.Title, command.Title);
    QCOMPARE(again.Text, command.Text);
    QVERIFY(!again.TextFromInput);
}

// The appended part joins the addition to the page with CR LF. A break goes first only when the
// page is nonempty and does not already end in one; every break inside becomes CR LF, and a final
// one is dropped. Example: page "x" and addition "a\nb\rc\r\n" give "\r\na\r\nb\r\nc".
void TestRemoteChannel::appendedPart_data()
{
    QTest::addColumn<QString>("pageText");
    QTest::addColumn<QString>("addition");
    QTest::addColumn<QString>("part");
    QTest::newRow("empty page") << "" << "a" << "a";
    QTest::newRow("line break first") << "x" << "a" << "\r\na";
    QTest::newRow("page ends with a break") << "x\r\n" << "a" << "a";
    QTest::newRow("page ends with a lone LF") << "x\n" << "a" << "a";
    QTest::newRow("breaks become CR LF, the final one dropped") << "x" << "a\nb\rc\r\n" << "\r\na\r\nb\r\nc";
    // An empty addition still adds an empty line, which is just the leading break.
    QTest::newRow("an empty line added") << "x" << "" << "\r\n";
}

void TestRemoteChannel::appendedPart()
{
    QFETCH(QString, pageText);
    QFETCH(QString, addition);
    QFETCH(QString, part);
    QCOMPARE(PageCommands::AppendedPart(pageText, addition), part);
}

void TestRemoteChannel::searchLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("found");
    QTest::newRow("every kind of break")
        << "ab\r\nxAb\nc\rAB\r\n\r\nab" << "ab" << "T\t1\tab\nT\t2\txAb\nT\t4\tAB\nT\t6\tab\n";
    QTest::newRow("a line matched twice is given once") << "abab ab\nx" << "AB" << "T\t1\tabab ab\n";
    QTest::newRow("a match at the very end") << "x\r\nyz" << "Z" << "T\t2\tyz\n";
    QTest::newRow("lone CR then LF lines") << "\r\r\na\n\nA" << "a" << "T\t3\ta\nT\t5\tA\n";
    // A match never crosses a line end, so a pattern holding a break finds nothing.
    QTest::newRow("a pattern with a break is in no line") << "a\nb" << "a\nb" << "";
    QTest::newRow("a pattern with a CR is in no line") << "a\r\nb" << "\r\n" << "";
    QTest::newRow("empty pattern") << "a" << "" << "";
    QTest::newRow("empty text") << "" << "a" << "";
    // The second line matches only through case folding of a character outside the Basic
    // Multilingual Plane, which must be compared as a whole surrogate pair and not unit by unit.
    QTest::newRow("caseless beyond ASCII, a surrogate pair kept whole")
        << QString::fromUtf8("Straße\n\xF0\x90\x90\x80x\nÄrger") << QString::fromUtf8("\xF0\x90\x90\xA8X")
        << QString::fromUtf8("T\t2\t\xF0\x90\x90\x80x\n");
    QTest::newRow("Chinese") << QString::fromUtf8("买鸡蛋\r\n牛奶\r\n鸡蛋羹") << QString::fromUtf8("鸡蛋")
                             << QString::fromUtf8("T\t1\t买鸡蛋\nT\t3\t鸡蛋羹\n");
}

void TestRemoteChannel::searchLines()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, found);
    // The plain-string and TCaselessPattern overloads must give the same result.
    QCOMPARE(PageCommands::SearchLines(QStringLiteral("T"), text, pattern), found);
    QCOMPARE(PageCommands::SearchLines(QStringLiteral("T"), text, TCaselessPattern(pattern)), found);
}

// Texts of random lines against the plain reading: split into lines, each
// line searched on its own.
void TestRemoteChannel::searchLinesAsSplitLines()
{
    // Letters in both cases, all three break forms and a character outside the Basic Multilingual
    // Plane; a lone CR followed by a lone LF piece forms a CR LF by chance.
    const QStringList pieces{"a", "A", "b", "\r", "\n", "\r\n", QString::fromUtf8("é"), QString::fromUtf8("É"),
                             QString::fromUtf8("\xF0\x90\x90\x80"), " "};
    const QStringList patterns{"a", "AB", "ba", QString::fromUtf8("é"), QString::fromUtf8("\xF0\x90\x90\xA8"), "a a"};
    // The fixed seed makes every run use the same texts.
    QRandomGenerator random(17);
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int count = int(random.bounded(30));
        for (int i = 0; i < count; ++i)
            text += pieces.at(int(random.bounded(pieces.size())));
        // Patterns take turns by round, so each one is used about 333 times.
        const QString pattern = patterns.at(round % patterns.size());
        const TCaselessPattern caseless(pattern);
        QString expected;
        // CR LF is tried before the lone forms so that it counts as one break; an empty text still
        // gives one empty line, which no pattern here matches.
        const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (int i = 0; i < lines.size(); ++i)
            if (caseless.IsIn(lines.at(i)))
                expected += QStringLiteral("T\t%1\t%2\n").arg(i + 1).arg(lines.at(i));
        QCOMPARE(PageCommands::SearchLines(QStringLiteral("T"), text, caseless), expected);
    }
}

// Creates a QCoreApplication, with no GUI, before running the slots.
QTEST_GUILESS_MAIN(TestRemoteChannel)
#include "tst_RemoteChannel.moc"
