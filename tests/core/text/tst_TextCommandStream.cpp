/*
 * Checks that a TTextCommandStream, fed bytes piece by piece and ended by Finish, writes through
 * its callback exactly the bytes ProcessTextBytes gives for the whole input. Streamed drives one
 * stream with a chosen block size and piece size. StreamingCommands asks the stream class which
 * command indexes it can run, and the tests loop over that set. RemoveDuplicateLinesUtf8 is
 * checked the same way against the whole-text command, and the set of streaming commands is pinned
 * to a fixed list.
 */
#include "text/TextCommand.h"
#include "text/TextCommandStream.h"

#include <QtTest>

// The commands jotterly-cli runs block by block against the same commands
// on the whole input: byte for byte the same, wherever the blocks and the
// pieces read from the input fall.
class TestTextCommandStream : public QObject {
    Q_OBJECT
private slots:
    void sameAsWhole_data();
    void sameAsWhole();
    void longInput();
    void unfinishedSequenceAtTheEnd();
    void removeDuplicateLines_data();
    void removeDuplicateLines();
    void streamingCommands();
};

namespace {

QByteArray Streamed(const QByteArray &input, int index, qsizetype blockBytes, qsizetype pieceBytes)
{
    QByteArray out;
    // The callback appends each output piece to out in the order the stream emits them; blockBytes
    // sets the block size the stream works in.
    TTextCommandStream stream(index, [&out](QByteArrayView piece) { out.append(piece); }, blockBytes);
    // The input goes in slices of pieceBytes, the last one shorter: 10 bytes in pieces of 3 go as
    // 3, 3, 3 and 1.
    for (qsizetype at = 0; at < input.size(); at += pieceBytes)
        stream.Feed(QByteArrayView(input).sliced(at, qMin(pieceBytes, input.size() - at)));
    // Finish is called once, after the last Feed, to end the stream.
    stream.Finish();
    return out;
}

QList<int> StreamingCommands()
{
    QList<int> commands;
    // Streams reports, per index, whether that command can run as a stream.
    for (int i = 0; i < TextCommandCount; ++i)
        if (TTextCommandStream::Streams(i))
            commands << i;
    return commands;
}

} // namespace

void TestTextCommandStream::sameAsWhole_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("LF lines") << QByteArray("Hello World\nsecond Line\n\nlast");
    QTest::newRow("CR LF lines, Chinese") << QByteArray("头发很干净\r\n后面的软件\r\nMixed Case 汉字\r\n");
    QTest::newRow("lone CR lines") << QByteArray("a\rb\r\rC");
    QTest::newRow("mixed breaks") << QByteArray("a\r\nb\nc\rd\n\r");
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFText after the mark\n");
    // Two marks in a row, and marks split across pieces, must come out as the whole-input run
    // gives them.
    QTest::newRow("two byte order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx");
    QTest::newRow("only a byte order mark") << QByteArray("\xEF\xBB\xBF");
    // Two bytes of the mark followed by x make a cut sequence, not a mark.
    QTest::newRow("half a byte order mark") << QByteArray("\xEF\xBBx");
    QTest::newRow("surrogate pairs") << QByteArray("\xF0\x9F\x98\x80 smile \xF0\x90\x90\x80\xF0\x90\x90\xA8\n\xF0\x9F\x98\x80");
    QTest::newRow("sequence cut at the end") << QByteArray("abc\xE4\xB8");
    // A three-byte sequence and a four-byte sequence, each cut short by the next character.
    QTest::newRow("sequence cut in the middle") << QByteArray("ab\xE4\xB8x\xF0\x9F\x98y");
    QTest::newRow("stray continuation bytes") << QByteArray("\x80\x80z\xBF");
    QTest::newRow("overlong and surrogate forms") << QByteArray("\xC0\xAF \xED\xA0\x80 \xF8\x88\x80\x80\x80 ok");
    QTest::newRow("invalid after valid text") << QByteArray("很好的文本 and more text\n\xFFtail 头发");
    QTest::newRow("NUL") << QByteArray("a\0b\n", 4);
    // Every row runs through every streaming command; the escape and Base64 rows are aimed at the
    // decoders.
    QTest::newRow("escapes") << QByteArray("%E4%B8%AD%E6%96%87+a%2");
    QTest::newRow("escapes: lone percent signs") << QByteArray("100% %4 %zz %");
    QTest::newRow("escapes: cut sequence") << QByteArray("%E4%B8x%e4%b8%ad");
    QTest::newRow("escapes: a byte order mark") << QByteArray("%EF%BB%BFx y%EF%BB%BF");
    QTest::newRow("Base64 of CR LF text") << QByteArray("5aS05Y+R5b6I5bmy5YeADQphYmMNCg==");
    QTest::newRow("Base64 in lines, with padding") << QByteArray("SGVsbG8g\r\nV29y\r\nbGQ=\r\n");
    // Base64 whose decoded bytes end in a cut UTF-8 sequence.
    QTest::newRow("Base64 of a cut sequence") << QByteArray("5Lg");
    QTest::newRow("Base64 of a byte order mark") << QByteArray("77u/eA==");
    QTest::newRow("Base64 with other characters") << QByteArray("SG*V s-bG_8=\xE4\xB8\xADh");
    QTest::newRow("width forms") << QByteArray("\xEF\xBD\xB6\xEF\xBE\x9E ＡＢＣ abc ガ　x\n");
    // Letters whose case mapping changes length, such as ß, ﬁ and İ, must not break when they are
    // cut between blocks.
    QTest::newRow("special casing") << QByteArray("Straße ǆ ΣΑΣ ﬁ İ");
}

void TestTextCommandStream::sameAsWhole()
{
    QFETCH(QByteArray, input);
    for (const int index : StreamingCommands()) {
        const QByteArray whole = ProcessTextBytes(input, index);
        // Blocks of 1 to 7 bytes split multi-byte sequences, escapes and Base64 groups, while
        // 65536 keeps these short rows in one block.
        for (const qsizetype block : {1, 2, 3, 4, 5, 7, 64, 65536})
            for (const qsizetype piece : {qsizetype(1), qsizetype(3), block}) {
                const QByteArray streamed = Streamed(input, index, block, piece);
                // On a mismatch, both outputs are shown as spaced hex, because the comparison is
                // byte for byte.
                if (streamed != whole)
                    QFAIL(qPrintable(QStringLiteral("command %1, block %2, piece %3:\n%4\ninstead of\n%5")
                                         .arg(index)
                                         .arg(block)
                                         .arg(piece)
                                         .arg(QString::fromLatin1(streamed.toHex(' ')),
                                              QString::fromLatin1(whole.toHex(' ')))));
            }
    }
}

// Many blocks: lines of every kind, some longer than a block, an invalid
// byte far in.
void TestTextCommandStream::longInput()
{
    QByteArray input;
    // 3000 numbered lines mix Chinese, an emoji, percent escapes and Base64 text.
    for (int i = 0; i < 3000; ++i) {
        input += QByteArray::number(i) + " 头发干净 Mixed Case \xF0\x9F\x98\x80 %E4%B8%AD+SGVsbG8=";
        // Line breaks cycle through CR LF, LF and CR.
        input += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
        // At i = 7, 507, 1007 and so on, a 5000-byte line follows, longer than either block size
        // below.
        if (i % 500 == 7)
            input += QByteArray(5000, 'x') + "\n";
    }
    // A cut three-byte sequence is inserted three quarters of the way in, putting one invalid spot
    // far from the start.
    input.insert(input.size() * 3 / 4, "\xE4\xB8");
    for (const int index : StreamingCommands())
        for (const qsizetype block : {1000, 4096}) {
            // Pieces of 997 bytes fall on neither the 1000-byte nor the 4096-byte block ends, so
            // piece ends and block ends drift apart.
            const QByteArray streamed = Streamed(input, index, block, 997);
            QVERIFY2(streamed == ProcessTextBytes(input, index), qPrintable(QString::number(index)));
        }
}

// Bytes that end in the middle of a sequence are malformed like any others:
// they read as U+FFFD instead of vanishing.
void TestTextCommandStream::unfinishedSequenceAtTheEnd()
{
    const QByteArray input("abc\xE4\xB8");
    // Each of the two leftover bytes becomes its own U+FFFD, written as EF BF BD, which upper case
    // leaves alone.
    QCOMPARE(ProcessTextBytes(input, tckUpperCase), QByteArray("ABC\xEF\xBF\xBD\xEF\xBF\xBD"));
    QCOMPARE(ProcessTextBytes(input, tckSortLines), QByteArray("abc\xEF\xBF\xBD\xEF\xBF\xBD"));
    // URL encoding escapes the bytes of both replacement characters.
    QCOMPARE(ProcessTextBytes(input, tckUrlEncode), QByteArray("abc%EF%BF%BD%EF%BF%BD"));
}

void TestTextCommandStream::removeDuplicateLines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("locale");
    QTest::newRow("empty") << QByteArray() << "zh_CN";
    QTest::newRow("one break") << QByteArray("\n") << "zh_CN";
    QTest::newRow("letter case, LF") << QByteArray("b\nA\na\nB\nb\n") << "zh_CN";
    QTest::newRow("CR LF anywhere makes every break CR LF") << QByteArray("x\ny\r\nX\rz") << "zh_CN";
    QTest::newRow("lone CRs, no final break") << QByteArray("a\ra\rb") << "en_US";
    QTest::newRow("blank lines: the first kept") << QByteArray("\n\na\n\n\nb\n\n") << "zh_CN";
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFa\nA\n\xEF\xBB\xBF\n") << "zh_CN";
    QTest::newRow("width forms stay apart, case does not")
        << QByteArray("\xEF\xBD\x81\na\nA\n\xEF\xBC\xA1\n\xE5\xA4\xB4\xE5\x8F\x91\n") << "zh_CN";
    QTest::newRow("C locale: folded text") << QByteArray("Straße\nSTRASSE\nstraße\n\xC3\x84\n\xC3\xA4") << "C";
    QTest::newRow("surrogate pairs") << QByteArray("\xF0\x90\x90\x80\n\xF0\x90\x90\xA8\nx") << "zh_CN";
    QTest::newRow("invalid bytes: the whole way") << QByteArray("a\n\xFF\nA\n") << "zh_CN";
    QByteArray many;
    // 7919 and 1500 share no factor, so i * 7919 % 1500 runs through all 1500 values before
    // repeating; i = 1 gives 419. Over 5000 lines each number appears three or four times, with
    // breaks alternating between LF and CR LF.
    for (int i = 0; i < 5000; ++i)
        many += "Line " + QByteArray::number(i * 7919 % 1500) + (i % 2 ? "\n" : "\r\n");
    QTest::newRow("many lines") << many << "zh_CN";
}

// Duplicate lines removed from the bytes where they lie, byte for byte as
// from the whole text.
void TestTextCommandStream::removeDuplicateLines()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, locale);
    QByteArray out;
    // The function returns whether the input is valid UTF-8 and writes the text, without its
    // duplicate lines, through the callback.
    const bool valid = RemoveDuplicateLinesUtf8(input, QLocale(locale), [&out](QByteArrayView piece) { out.append(piece); });
    // Its answer must agree with QByteArrayView::isValidUtf8 for every row.
    QCOMPARE(valid, QByteArrayView(input).isValidUtf8());
    // Valid input must match the whole-text command in the same locale, byte for byte. Invalid
    // input is refused with nothing written, whereas the streamed commands write U+FFFD.
    if (valid)
        QCOMPARE(out, ProcessTextBytes(input, tckRemoveDuplicateLines, QLocale(locale)));
    else
        QVERIFY(out.isEmpty());
}

// The commands that need the whole text (its line break style, the count
// of its lines, all lines at once) are not streamed.
void TestTextCommandStream::streamingCommands()
{
    // The list is in index order, as StreamingCommands builds it. The line commands that need the
    // whole text are not in it.
    QCOMPARE(StreamingCommands(),
             (QList<int>{tckUpperCase, tckLowerCase, tckToSimplified, tckToTraditional, tckToHalfWidth, tckToFullWidth,
                         tckUrlEncode, tckUrlDecode, tckBase64Encode, tckBase64Decode, tckMd5, tckSha1, tckSha256}));
}

QTEST_GUILESS_MAIN(TestTextCommandStream)
#include "tst_TextCommandStream.moc"
