/*
 * Checks TIniDocument: it parses INI text, reads and writes sections and keys without regard to
 * letter case, and renders with CRLF line ends and a blank line after each section. Saving writes
 * UTF-8 with a byte-order mark and fails, leaving the old file intact, when the path plus ".tmp"
 * is blocked. Values holding line breaks are flattened so they can never add keys or sections.
 */
#include "Exception.h"
#include "common/TestFiles.h"
#include "config/IniDocument.h"
#include "storage/FileIO.h"

#include <QTemporaryDir>
#include <QtTest>

class TestIniDocument : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void writeAppendsInFileOrder();
    void fileRoundTrip();
    void failedSaveKeepsOldFile();
    void lineBreakNeverStartsAKey_data();
    void lineBreakNeverStartsAKey();
};

void TestIniDocument::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // The sentinel is passed as the ReadString default, so a missing key can be told apart from an
    // empty value.
    QTest::addColumn<QString>("value");  // "<none>": the key is absent
    QTest::newRow("plain") << "[S]\nk=v" << "S" << "k" << "v";
    // Blanks are trimmed around the section name, the key and the value, but the inner blank in "v
    // w" stays.
    QTest::newRow("blanks around = and line") << "  [ S ]  \r\n  k  =  v w  \r\n" << "S" << "k" << "v w";
    QTest::newRow("names ignore letter case") << "[Config]\nRunOnStartup=1" << "config" << "runonstartup" << "1";
    QTest::newRow("value keeps further =") << "[S]\nk=a=b" << "S" << "k" << "a=b";
    QTest::newRow("key without =") << "[S]\nlonely" << "S" << "lonely" << "";
    QTest::newRow("comment lines ignored") << "[S]\n;k=v\n" << "S" << ";k" << "<none>";
    QTest::newRow("lines before a section ignored") << "k=v\n[S]" << "S" << "k" << "<none>";
    QTest::newRow("first of repeated keys") << "[S]\nk=1\nk=2" << "S" << "k" << "1";
    QTest::newRow("repeated section merges") << "[S]\na=1\n[T]\n[s]\nb=2" << "S" << "b" << "2";
    // A lone CR also ends a line, so j is parsed as a key of its own.
    QTest::newRow("lone CR breaks") << "[S]\rk=v\rj=w" << "S" << "j" << "w";
}

void TestIniDocument::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TIniDocument ini;
    ini.Parse(text);
    QCOMPARE(ini.ReadString(section, key, "<none>"), value);
    // ValueExists must agree with whether ReadString fell back to its default.
    QCOMPARE(ini.ValueExists(section, key), value != "<none>");
}

void TestIniDocument::writeAppendsInFileOrder()
{
    TIniDocument ini;
    ini.Parse("[B]\nx=1\n\n[A]\n");
    ini.WriteString("a", "New", "n");      // existing section, found in any case
    ini.WriteString("B", "X", "2");        // existing key keeps its spelling
    ini.WriteInteger("C", "Count", -3);    // new section at the end
    QCOMPARE(ini.SectionNames(), (QStringList{"B", "A", "C"}));
    // Writes keep file order. New keys go to the end of their section, and new sections go to the
    // end of the document.
    QCOMPARE(ini.Render(), QString("[B]\r\nx=2\r\n\r\n[A]\r\nNew=n\r\n\r\n[C]\r\nCount=-3\r\n\r\n"));
    QCOMPARE(ini.ReadInteger("C", "Count", 0), -3);
    QCOMPARE(ini.ReadInteger("B", "missing", 9), 9);
    // Deleting B's only key keeps its header and blank line, while EraseSection removes A
    // entirely.
    ini.DeleteKey("b", "X");
    ini.EraseSection("a");
    QCOMPARE(ini.Render(), QString("[B]\r\n\r\n[C]\r\nCount=-3\r\n\r\n"));
}

void TestIniDocument::fileRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("sub/Config.ini");
    TIniDocument ini;
    ini.WriteString("Config", "Title", "中文 标题");
    ini.SaveToFile(file);
    // The missing "sub" folder gets created, and the bytes start with EF BB BF.
    QCOMPARE(ReadBytes(file), QByteArray("\xEF\xBB\xBF") + QString("[Config]\r\nTitle=中文 标题\r\n\r\n").toUtf8());
    QCOMPARE(TIniDocument(file).ReadString("config", "title", ""), QString("中文 标题"));
    // Files without a byte-order mark read the same; a missing file is empty.
    WriteBytes(file, "[S]\nk=值");
    QCOMPARE(TIniDocument(file).ReadString("S", "k", ""), QString("值"));
    QVERIFY(TIniDocument(dir.filePath("none.ini")).SectionNames().isEmpty());
}

void TestIniDocument::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("index.ini");
    WriteBytes(file, "old");
    // A directory at the path plus ".tmp" makes the save fail.
    QDir().mkpath(file + ".tmp");
    TIniDocument ini;
    ini.WriteString("S", "k", "v");
    QVERIFY_THROWS_EXCEPTION(EOSError, ini.SaveToFile(file));
    QCOMPARE(ReadBytes(file), QByteArray("old"));
}

void TestIniDocument::lineBreakNeverStartsAKey_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    // Each break becomes one space, with CRLF counting as one break, so "\n\n" gives two spaces.
    QTest::newRow("LF before a key") << "/home/me/a\nDataDirectory=/tmp/x" << "/home/me/a DataDirectory=/tmp/x";
    QTest::newRow("CR LF before a section") << "x\r\n[Other]\r\nk=v" << "x [Other] k=v";
    QTest::newRow("lone CR") << "a\rb" << "a b";
    QTest::newRow("break at the end") << "ab\n" << "ab ";
    QTest::newRow("two breaks in a row") << "a\n\nb" << "a  b";
    QTest::newRow("one line kept") << "a = b ; [c]" << "a = b ; [c]";
}

// A value holding a line break must not turn into further keys or sections
// of the file (a folder name may hold one): the file keeps one key, whose
// value reads back as WriteString stored it.
void TestIniDocument::lineBreakNeverStartsAKey()
{
    QFETCH(QString, value);
    QFETCH(QString, stored);
    TIniDocument ini;
    ini.WriteString("Config", "Language", "en");
    ini.WriteString("Config", "DataDirectory", value);
    QCOMPARE(ini.ReadString("Config", "DataDirectory", "<none>"), stored);
    const QString rendered = ini.Render();
    // The four CRLFs are the header, Language, DataDirectory and the closing blank line, so no
    // bare CR or LF is left over.
    QCOMPARE(rendered.count("\r\n"), 4);
    QCOMPARE(rendered.count('\n'), 4);
    QCOMPARE(rendered.count('\r'), 4);
    TIniDocument again;
    again.Parse(rendered);
    QCOMPARE(again.SectionNames(), QStringList{"Config"});
    QCOMPARE(again.KeyNames("Config"), (QStringList{"Language", "DataDirectory"}));
    // Parsing trims trailing blanks, so a stored "ab " reads back as "ab".
    QCOMPARE(again.ReadString("Config", "DataDirectory", "<none>"), stored.trimmed());
    QCOMPARE(again.ReadString("Config", "Language", "<none>"), QString("en"));
}

QTEST_GUILESS_MAIN(TestIniDocument)
#include "tst_IniDocument.moc"
