/*
 * Tests TBaseConfigMgr, a store of named sections holding key/value text, through its typed
 * readers and writers, its file load and save, and its load and save through a TConfigIO object.
 * Each test builds a fresh store and sometimes writes a file into a QTemporaryDir first. It then
 * checks the values read back, the section names, or the exact bytes saved. Saving goes through a
 * ".tmp" file beside the target, and a failed save must leave the old file as it was. The last
 * test uses a throwing storage stub to check that BeginUpdate and EndUpdate still bracket both
 * directions.
 */
#include "Exception.h"
#include "config/BaseConfigMgr.h"
#include "config/ConfigIO.h"
#include "config/IniConfigIO.h"
#include "config/PropertyList.h"

#include <QtTest>

class TestBaseConfigMgr : public QObject {
    Q_OBJECT
private slots:
    void readersFallBack_data();
    void readersFallBack();
    void readersNeverCreateSections();
    void sectionNamesIgnoreCase();
    void loadSkipsSectionsWithoutKeys();
    void saveOrderAndPreservedSections();
    void keyCaseFromFileIsKept();
    void savingTwiceGivesSameBytes();
    void saveCreatesMissingDirectory();
    void failedSaveKeepsOldFile();
    void loadNeverWrites();
    void oddFilesLoad_data();
    void oddFilesLoad();
    void endUpdateRunsWhenAStepFails();
};

namespace {

// A file that cannot be opened gives an empty array, so a missing file compares as empty bytes
// instead of failing here.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// A failed open is recorded as a test failure, but QVERIFY only returns from this helper, so the
// calling test keeps running.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The bytes every file saved by the store begins with, as the byte comparisons below expect.
QByteArray bom()
{
    return QByteArray("\xEF\xBB\xBF");
}

} // namespace

// Each row gives the stored text, what ReadInteger returns with default 7, and the code for
// ReadBool.
void TestBaseConfigMgr::readersFallBack_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("asInteger");
    QTest::addColumn<int>("asBool");  // -1: the default (here 7 / true or false)
    QTest::newRow("decimal") << "42" << 42 << 1;
    QTest::newRow("negative") << "-5" << -5 << 1;
    QTest::newRow("zero is false") << "0" << 0 << 0;
    // ReadInteger accepts the "$" prefix as hex and returns 31, yet ReadBool does not take it as a
    // number and falls back to its default.
    QTest::newRow("hex is no number for booleans") << "$1F" << 31 << -1;
    QTest::newRow("word True any case") << "tRuE" << 7 << 1;
    QTest::newRow("word False") << "FALSE" << 7 << 0;
    QTest::newRow("yes is not a boolean") << "yes" << 7 << -1;
    // ReadInteger rejects "0.5" and the value past 32 bits and returns the default 7, while
    // ReadBool counts both as nonzero numbers, giving true.
    QTest::newRow("fraction counts as number") << "0.5" << 7 << 1;
    QTest::newRow("beyond 32 bits") << "99999999999" << 7 << 1;
    QTest::newRow("empty") << "" << 7 << -1;
    QTest::newRow("trailing junk") << "12abc" << 7 << -1;
}

void TestBaseConfigMgr::readersFallBack()
{
    QFETCH(QString, stored);
    QFETCH(int, asInteger);
    QFETCH(int, asBool);
    TBaseConfigMgr cfg;
    cfg.WriteString("S", "k", stored);
    QCOMPARE(cfg.ReadInteger("S", "k", 7), asInteger);
    // With no boolean meaning, the read is asked twice with opposite defaults, so a fixed answer
    // cannot pass. Otherwise the default passed is the opposite of the expected value, so a silent
    // fallback would be caught.
    if (asBool < 0) {
        QCOMPARE(cfg.ReadBool("S", "k", true), true);
        QCOMPARE(cfg.ReadBool("S", "k", false), false);
    } else {
        QCOMPARE(cfg.ReadBool("S", "k", asBool == 0), asBool == 1);
    }
    // ReadString hands back the stored text unchanged, whatever the typed readers made of it.
    QCOMPARE(cfg.ReadString("S", "k", "d"), stored);
}

// Reading from a missing section returns the defaults and must not create the section. WriteBool
// stores the word "True" and WriteInteger stores decimal text.
void TestBaseConfigMgr::readersNeverCreateSections()
{
    TBaseConfigMgr cfg;
    QCOMPARE(cfg.ReadString("Nope", "k", "d"), QString("d"));
    QCOMPARE(cfg.ReadInteger("Nope", "k", 3), 3);
    QCOMPARE(cfg.ReadBool("Nope", "k", true), true);
    QVERIFY(cfg.FindSection("Nope") == nullptr);
    cfg.WriteBool("Yes", "b", true);
    cfg.WriteInteger("Yes", "i", -12);
    QVERIFY(cfg.FindSection("Yes") != nullptr);
    QCOMPARE(cfg.ReadString("Yes", "b", ""), QString("True"));
    QCOMPARE(cfg.ReadString("Yes", "i", ""), QString("-12"));
}

void TestBaseConfigMgr::sectionNamesIgnoreCase()
{
    TBaseConfigMgr cfg;
    cfg.WriteString("Config", "a", "1");
    cfg.WriteString("CONFIG", "b", "2");
    // The second write, spelled "CONFIG", lands in the same section, and the spelling written
    // first is the one kept.
    QCOMPARE(cfg.SectionNames(), QStringList{"Config"});
    QCOMPARE(cfg.FindSection("config")->Count(), 2);
    QVERIFY(TBaseConfigMgr::CompareSectionNames("a", "ab") < 0);
    // In ASCII 'B' sorts before 'a', so a result above zero shows the comparison ignores case. The
    // first check shows a prefix sorts before the longer name.
    QVERIFY(TBaseConfigMgr::CompareSectionNames("B", "a") > 0);
}

void TestBaseConfigMgr::loadSkipsSectionsWithoutKeys()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    writeAll(path, "[Empty]\n[Full]\nk=v\n");
    TBaseConfigMgr cfg;
    cfg.WriteString("Stale", "x", "y");
    // Loading replaces what was in memory, so "Stale" is dropped, and "[Empty]" has no keys, so it
    // is not loaded at all.
    cfg.LoadFromFile(path);
    QCOMPARE(cfg.SectionNames(), QStringList{"Full"});
}

void TestBaseConfigMgr::saveOrderAndPreservedSections()
{
    // Hand-made file: a section without keys, one with keys, and the store's
    // own section in the middle.
    QTemporaryDir dir;
    const QString path = dir.filePath("Config.ini");
    writeAll(path, "; comment\r\n[Zeta]\r\nz=1\r\n[Config]\r\nb = 2\r\na=1\r\n[Hand Empty]\r\n");
    TBaseConfigMgr cfg;
    cfg.LoadFromFile(path);
    cfg.WriteString("Config", "c", "3");
    // In the expected bytes the comment line is gone and "b = 2" comes back as "b=2". Every line
    // ends in CRLF, and every section is followed by an empty line.
    cfg.SaveToFile(path);
    // Sections loaded into memory are rewritten behind the untouched one, in
    // name order, with their keys in name order.
    QCOMPARE(readAll(path), bom() + "[Hand Empty]\r\n\r\n[Config]\r\na=1\r\nb=2\r\nc=3\r\n\r\n[Zeta]\r\nz=1\r\n\r\n");
}

void TestBaseConfigMgr::keyCaseFromFileIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Config.ini");
    writeAll(path, bom() + "[config]\nrunonstartup=false\n");
    TBaseConfigMgr cfg;
    cfg.LoadFromFile(path);
    QCOMPARE(cfg.ReadBool("Config", "RunOnStartup", true), false);
    cfg.WriteBool("Config", "RunOnStartup", true);
    cfg.SaveToFile(path);
    QCOMPARE(readAll(path), bom() + "[config]\r\nrunonstartup=True\r\n\r\n");
}

void TestBaseConfigMgr::savingTwiceGivesSameBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Config.ini");
    TBaseConfigMgr cfg;
    cfg.WriteString("B", "x", QString::fromUtf8("中文 value"));
    cfg.WriteString("a", "y", "1");
    cfg.SaveToFile(path);
    const QByteArray first = readAll(path);
    QVERIFY(QFile::remove(path));
    // The first save writes a new file and the next overwrites an existing one; both must give the
    // same bytes.
    cfg.SaveToFile(path);
    QVERIFY(QFileInfo::exists(path));
    cfg.SaveToFile(path);
    QCOMPARE(readAll(path), first);
    QVERIFY(first.startsWith(bom()));
    QVERIFY(first.endsWith("\r\n\r\n"));
    // No ".tmp" file may be left behind after a save that succeeded.
    QVERIFY(!QFileInfo::exists(path + ".tmp"));
}

void TestBaseConfigMgr::saveCreatesMissingDirectory()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a/b/c/Config.ini");
    TBaseConfigMgr cfg;
    cfg.WriteString("S", "k", "v");
    // SaveToFile makes the missing parent directories a/b/c first.
    cfg.SaveToFile(path);
    QCOMPARE(readAll(path), bom() + "[S]\r\nk=v\r\n\r\n");
}

void TestBaseConfigMgr::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Config.ini");
    writeAll(path, "[S]\nk=old\n");
    // A directory where the temporary file must go stops the write, also
    // for root.
    QVERIFY(QDir(dir.path()).mkpath("Config.ini.tmp/inside"));
    TBaseConfigMgr cfg;
    cfg.LoadFromFile(path);
    cfg.WriteString("S", "k", "new");
    // The save must throw EOSError, and the old file keeps its bytes.
    QVERIFY_THROWS_EXCEPTION(EOSError, cfg.SaveToFile(path));
    QCOMPARE(readAll(path), QByteArray("[S]\nk=old\n"));
    QVERIFY(QFileInfo(path + ".tmp").isDir());  // not ours, left alone

    // A directory standing where the file itself is: the rename fails and
    // the temporary file is removed.
    QVERIFY(QDir(dir.path()).rmpath("Config.ini.tmp/inside"));
    const QString blocked = dir.filePath("Blocked.ini");
    // "Blocked.ini" is a non-empty directory, so the final rename onto it cannot succeed.
    QVERIFY(QDir(dir.path()).mkpath("Blocked.ini/x"));
    QVERIFY_THROWS_EXCEPTION(EOSError, cfg.SaveToFile(blocked));
    QVERIFY(!QFileInfo::exists(blocked + ".tmp"));
    QVERIFY(QFileInfo(blocked).isDir());
}

void TestBaseConfigMgr::loadNeverWrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Config.ini");
    const QByteArray odd("[S]\n k =  v \n\n;x\n");
    writeAll(path, odd);
    TBaseConfigMgr cfg;
    cfg.LoadFromFile(path);
    // Blanks around the key and the value are trimmed on reading, while the file on disk keeps its
    // bytes.
    QCOMPARE(cfg.ReadString("S", "k", ""), QString("v"));
    QCOMPARE(readAll(path), odd);
    // Loading a file that does not exist must not create it, and it leaves the store empty
    // (section "S" is gone).
    cfg.LoadFromFile(dir.filePath("missing.ini"));
    QVERIFY(!QFileInfo::exists(dir.filePath("missing.ini")));
    QCOMPARE(cfg.SectionNames(), QStringList{});
}

void TestBaseConfigMgr::oddFilesLoad_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    // The explicit length keeps the zero bytes; building from the bare literal would stop at the
    // first zero.
    QTest::newRow("binary") << QByteArray("\x00\xFF\xFE[\x01=\x02\n\xC3\x28]", 14);
    QTest::newRow("keys before any section") << QByteArray("a=1\nb=2\n");
    QTest::newRow("unclosed header") << QByteArray("[Config\nk=v\n");
    QTest::newRow("utf16 file") << QByteArray("\xFF\xFE[\0S\0]\0", 8);
    // A value of 1 << 20 = 1,048,576 'x' characters.
    QTest::newRow("huge value") << (QByteArray("[S]\nk=") + QByteArray(1 << 20, 'x') + "\n");
}

void TestBaseConfigMgr::oddFilesLoad()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.ini");
    writeAll(path, content);
    TBaseConfigMgr cfg;
    cfg.LoadFromFile(path);
    // No input may throw or yield a "Config" key; for "[Config" this means the unclosed header is
    // not taken as a section. After saving over the odd file, a fresh store must read the written
    // 1 back.
    QCOMPARE(cfg.ReadInteger("Config", "k", 5), 5);
    cfg.WriteString("Config", "k", "1");
    cfg.SaveToFile(path);
    TBaseConfigMgr again;
    again.LoadFromFile(path);
    QCOMPARE(again.ReadInteger("Config", "k", 5), 1);
}

namespace {

// Storage whose reads fail halfway; records the calls it gets.
class TFailingIO : public TConfigIO {
public:
    // Only begin, end and delete calls are recorded; reads and writes are not.
    QStringList Calls;
    void BeginUpdate() override { Calls << "begin"; }
    void EndUpdate() override { Calls << "end"; }
    // Section "A" reads fine and "B" throws, so the load fails partway through.
    void GetSectionList(QStringList &list) override { list = {"A", "B"}; }
    void GetKeyList(const QString &, QStringList &list) override { list = {"k"}; }
    QString Read(const QString &section, const QString &, const QString &) override
    {
        if (section == "B")
            throw EJotterlyException("read failed");
        return "v";
    }
    void Write(const QString &, const QString &, const QString &) override
    {
        // Every write throws, so a save fails at its first write.
        throw EJotterlyException("write failed");
    }
    void DeleteSection(const QString &) override { Calls << "delete"; }
};

} // namespace

void TestBaseConfigMgr::endUpdateRunsWhenAStepFails()
{
    TBaseConfigMgr cfg;
    TFailingIO load;
    // EndUpdate must still be recorded after Read throws for "B".
    QVERIFY_THROWS_EXCEPTION(EJotterlyException, cfg.LoadFromIO(load));
    QCOMPARE(load.Calls, (QStringList{"begin", "end"}));
    TFailingIO save;
    QVERIFY_THROWS_EXCEPTION(EJotterlyException, cfg.SaveToIO(save));
    // One DeleteSection reaches the storage before Write throws, and EndUpdate still comes last.
    QCOMPARE(save.Calls, (QStringList{"begin", "delete", "end"}));
}

// Builds main on a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestBaseConfigMgr)
#include "tst_BaseConfigMgr.moc"
