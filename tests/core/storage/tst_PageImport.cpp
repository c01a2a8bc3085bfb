/*
 * Tests how a user's file is turned into page text: HasUtf8Content decides whether bytes are valid
 * UTF-8 with something that marks them as such, DecodeImportedText picks the encoding from a
 * byte-order mark, a UTF-8 probe limited to a number of bytes, or detection of a legacy encoding,
 * and ReadImportFile reads a file whole and raises EOSError with the reason and path. Each slot is
 * fed by a table of rows; Utf16LE, EncodeAnsi and the byte helpers come from the shared test
 * files.
 */
#include "Exception.h"
#include "common/TestFiles.h"
#include "storage/FileIO.h"
#include "storage/PageImport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Writes the FE FF mark, then each UTF-16 unit high byte first; characters outside the BMP come
// through as their two surrogate units, since QString iterates UTF-16 units.
QByteArray Utf16BE(const QString &text)
{
    QByteArray b = QByteArrayLiteral("\xFE\xFF");
    for (const QChar c : text) {
        b.append(char(c.unicode() >> 8));
        b.append(char(c.unicode() & 0xFF));
    }
    return b;
}

// Shared sample text with CJK, a full-width colon and a CRLF, used in UTF-8, GBK and UTF-16 rows.
const QString Chinese = QStringLiteral("中文笔记：买牛奶\r\n第二行");

} // namespace

// Which encoding a user's file is read in when it is loaded into a page.
class TestPageImport : public QObject {
    Q_OBJECT
private slots:
    void hasUtf8Content_data();
    void hasUtf8Content();
    void decode_data();
    void decode();
    void legacyEncodings_data();
    void legacyEncodings();
    void readErrors_data();
    void readErrors();
    void readsWholeFile();
};

void TestPageImport::hasUtf8Content_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("Chinese") << Chinese.toUtf8() << true;
    // Pure ASCII is valid UTF-8 but gives a false result: a multi-byte sequence or a mark is
    // needed.
    QTest::newRow("pure ASCII has no multi-byte sequence") << QByteArray("plain text\r\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("a byte-order mark is one") << QByteArray("\xEF\xBB\xBF" "abc") << true;
    QTest::newRow("GBK") << EncodeAnsi(Chinese) << false;
    QTest::newRow("ends inside a character") << QStringLiteral("ab中").toUtf8().chopped(1) << false;
    QTest::newRow("stray continuation byte") << QByteArray("ab\x80" "c") << false;
    // Overlong, surrogate and out-of-range forms are refused as strict UTF-8 requires.
    QTest::newRow("overlong form") << QByteArray("\xC0\x80") << false;
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("four-byte character") << QStringLiteral("a😀b").toUtf8() << true;
    // The check runs in slices of 1 MiB: a character across a slice's end
    // is still one character.
    QByteArray across(1 << 20, 'a');
    across.chop(1);
    across += QStringLiteral("中文").toUtf8();
    QTest::newRow("character across a slice boundary") << across << true;
    QByteArray lateError = across;
    // A byte that never occurs in UTF-8, placed past the first slice, so every slice must be
    // checked.
    lateError += "\xFF";
    QTest::newRow("error after the first slice") << lateError << false;
}

void TestPageImport::hasUtf8Content()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QCOMPARE(HasUtf8Content(bytes), utf8);
}

void TestPageImport::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // How many bytes the UTF-8 probe looks at before deciding.
    QTest::addColumn<qint64>("probeLimit");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8 without mark, Chinese") << Chinese.toUtf8() << Utf8ProbeLimit << Chinese;
    QTest::newRow("the same text in GBK") << EncodeAnsi(Chinese) << Utf8ProbeLimit << Chinese;
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + Chinese.toUtf8() << Utf8ProbeLimit << Chinese;
    QTest::newRow("UTF-16LE with mark") << Utf16LE(Chinese) << Utf8ProbeLimit << Chinese;
    QTest::newRow("UTF-16BE with mark") << Utf16BE(Chinese) << Utf8ProbeLimit << Chinese;
    QTest::newRow("pure ASCII") << QByteArray("a\r\nb\nc") << Utf8ProbeLimit << QStringLiteral("a\r\nb\nc");
    QTest::newRow("ASCII with UTF-8 mark") << QByteArray("\xEF\xBB\xBF" "abc") << Utf8ProbeLimit << QStringLiteral("abc");
    // "ab" then 中 (E4 B8 AD): a limit of 3 or 4 falls inside the character.
    const QByteArray cut = QStringLiteral("ab中文").toUtf8();
    // Limits 3, 4 and 5 end after the lead byte, before the last byte, and on the boundary; a cut
    // inside a character does not count against UTF-8.
    QTest::newRow("limit cuts a character after its first byte") << cut << qint64(3) << QStringLiteral("ab中文");
    QTest::newRow("limit cuts a character before its last byte") << cut << qint64(4) << QStringLiteral("ab中文");
    QTest::newRow("limit on a character boundary") << cut << qint64(5) << QStringLiteral("ab中文");
    // The limit of 2 leaves one byte of the four-byte emoji inside the probe.
    QTest::newRow("limit cuts a four-byte character") << QStringLiteral("x😀").toUtf8() << qint64(2)
                                                      << QStringLiteral("x😀");
    // A GBK lead byte looks like a UTF-8 one; its partner byte does not
    // continue a UTF-8 character.
    QTest::newRow("GBK cut after a lead byte") << EncodeAnsi(QStringLiteral("a中")) << qint64(2)
                                               << QStringLiteral("a中");
    // The probe sees only "ab", which decides nothing, so the GBK bytes after it are still decoded
    // as GBK.
    QTest::newRow("GBK after the limit") << QByteArray("ab") + EncodeAnsi(QStringLiteral("中")) << qint64(2)
                                         << QStringLiteral("ab中");
}

void TestPageImport::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, probeLimit);
    QFETCH(QString, text);
    QCOMPARE(DecodeImportedText(bytes, probeLimit), text);
}

void TestPageImport::legacyEncodings_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("text");
    QTest::newRow("GBK, two characters: as before") << QByteArray("GBK") << QStringLiteral("中文");
    QTest::newRow("GBK, a title and a line")
        << QByteArray("GBK") << QStringLiteral("购物清单\r\n牛奶 鸡蛋 面包");
    QTest::newRow("Big5") << QByteArray("Big5")
                          << QStringLiteral("今天的會議記錄：明天下午三點在會議室討論項目進度。");
    QTest::newRow("Shift-JIS") << QByteArray("Shift_JIS")
                               << QStringLiteral("今日の会議の記録：明日の午後三時に会議室で進捗を話し合います。");
    QTest::newRow("EUC-KR") << QByteArray("EUC-KR")
                            << QStringLiteral("오늘 회의 기록: 내일 오후 세 시에 회의실에서 진행 상황을 논의합니다.");
    QTest::newRow("cp1252, a title with accents") << QByteArray("windows-1252") << QStringLiteral("Café crème");
    QTest::newRow("cp1252, its own quotes and dash")
        << QByteArray("windows-1252") << QStringLiteral("“Café crème” – naïve");
    QTest::newRow("Latin-1") << QByteArray("ISO-8859-1") << QStringLiteral("Grüße aus Köln\nà bientôt");
    QTest::newRow("short ASCII") << QByteArray("US-ASCII") << QStringLiteral("hi");
}

// Files without a byte-order mark from other systems: the encoding is
// detected; GB18030 stays where the detector is unsure.
void TestPageImport::legacyEncodings()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, text);
    QStringEncoder encoder(encoding.constData());
    // Fails early if this Qt does not know the encoding's name.
    QVERIFY(encoder.isValid());
    const QByteArray bytes = encoder.encode(text);
    // Every character of the sample could be encoded, so the bytes hold the whole text.
    QVERIFY(!encoder.hasError());
    // Called with the default probe limit.
    QCOMPARE(DecodeImportedText(bytes), text);
}

void TestPageImport::readErrors_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The expected message is the C library's text for the errno, with the path after it in
    // parentheses.
    QTest::newRow("missing") << "missing" << QString::fromLocal8Bit(strerror(ENOENT));
    QTest::newRow("folder") << "folder" << QString::fromLocal8Bit(strerror(EISDIR));
    // A named pipe is refused as not a regular file; opening it for reading would wait for a
    // writer.
    QTest::newRow("named pipe does not block") << "fifo" << QStringLiteral("不是普通文件");
}

void TestPageImport::readErrors()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(kind);
    if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    try {
        ReadImportFile(path);
        // Reached only if ReadImportFile returned instead of throwing.
        QFAIL("no error raised");
    } catch (const EOSError &e) {
        QCOMPARE(e.Message(), QStringLiteral("%1 (%2)").arg(reason, path));
    }
}

void TestPageImport::readsWholeFile()
{
    // Longer than one read: nothing is lost between reads.
    QTemporaryDir dir;
    QString text;
    // About 13 bytes a line, a few hundred kilobytes in all.
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("第%1行\r\n").arg(i);
    const QString path = dir.filePath("big.txt");
    QVERIFY(WriteBytes(path, text.toUtf8()));
    QCOMPARE(ReadImportFile(path), text);
}

QTEST_GUILESS_MAIN(TestPageImport)
#include "tst_PageImport.moc"
