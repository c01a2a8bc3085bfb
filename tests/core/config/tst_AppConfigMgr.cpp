/*
 * Tests the settings manager against real "Config.ini" files in a temporary directory, using the
 * INI reader to check what each save left on disk. Each test starts from init(), which removes the
 * file and installs a desktop-darkness query that FSystemDark controls. A TAppConfigMgr reads its
 * file when constructed and writes it back when destroyed, so many tests open a block, let the
 * manager go out of scope and then read the saved bytes. The static helpers for snippets, page
 * hotkeys, the configuration location, moving an old file and the data folder are also tested
 * without a file.
 */
#include "common/TestFiles.h"
#include "config/AppConfigMgr.h"
#include "config/CommaText.h"
#include "config/EffectiveTheme.h"
#include "config/IniDocument.h"
#include "config/PropertyList.h"
#include "config/SysUtils.h"
#include "storage/FileIO.h"

#include <QtTest>

// Every key of "Config.ini" in the order the program reads and writes them.
static const QStringList AllKeys = [] {
    // Listed unsorted; fileHoldsEveryKeyInNameOrder sorts a copy itself, and
    // lineBreakInAValueAddsNoSetting uses the count as the number of keys a default save writes.
    QStringList keys{"RunOnStartup", "MinOnClose", "ScreenSnap", "DblClickTitleActionType", "WordWrap",
                     "StayOnTop", "WindowTransparent", "WindowOpacity", "FontName", "FontSize", "FontStyle",
                     "FontColor", "DarkFontColor", "FontCharset", "BgColor", "DarkBgColor", "Theme",
                     "PromptMinToTray", "WinLeft", "WinTop", "WinRight", "WinBottom", "MonitorLeft", "MonitorTop",
                     "MonitorRight", "MonitorBottom", "WinMaximized", "PageIndex", "TabBarDisplayMode",
                     "VertTabBarWidth", "HotKeyBase", "HotKeyModifiers", "InsertLineText", "InsertDateText",
                     "InsertLineDateText", "InsertCustomList", "HotCornerAutoShow", "HotCornerAutoHide",
                     "HotCornerPositions"};
    // Ten page hotkey slots, PageHotKey0 to PageHotKey9, matching the slots pageHotKeySlots
    // accepts.
    for (int d = 0; d < 10; ++d)
        keys << QStringLiteral("PageHotKey%1").arg(d);
    keys << "ClipStackDoubleCopyEnabled" << "ClipStackPageTitle" << "ClipStackMaxItems" << "QuickCopyMode"
         << "ShowLineNumbers" << "CheckUpgradeInterval" << "LastUpgradeCheckDate" << "UpgradeEndpoint"
         << "UpgradeCheckSumSalt" << "UpgradePublicKey" << "Language" << "DataDirectory" << "ReminderDisplay"
         << "KeepHistory" << "HistoryDays";
    return keys;
}();

// A GUI-less test object; QtTest calls init() before each private slot below, and each *_data slot
// fills the rows of the slot of the same name.
class TestAppConfigMgr : public QObject {
    Q_OBJECT
private slots:
    void init();
    void defaultsWithoutFile_data();
    void defaultsWithoutFile();
    void defaultsAsProperties();
    void fileHoldsEveryKeyInNameOrder();
    void readAndWrittenBack_data();
    void readAndWrittenBack();
    void clampedOnWriteOnly();
    void unknownKeysAndSectionsSurvive();
    void snippetItems_data();
    void snippetItems();
    void snippetListEncoding();
    void snippetListDecoding_data();
    void snippetListDecoding();
    void pageHotKeySlots();
    void themeColourRule();
    void darkFontColourSavedInDarkSlot();
    void themeSetterIgnoresBadValues();
    void bgColourFollowsTheme();
    void failedSaveAtDestructionGoesToStderr();
    void configFileName_data();
    void configFileName();
    void oldConfigFileMoved_data();
    void oldConfigFileMoved();
    void failedMoveKeepsOldFile();
    void dataRootDir_data();
    void dataRootDir();
    void waitingMoveKeepsPagesWhereTheyAre_data();
    void waitingMoveKeepsPagesWhereTheyAre();
    void waitingMoveStoredOnlyWhileItWaits();
    void lineBreakInAValueAddsNoSetting();

private:
    // Read through the lambda given to SetSystemDarkQuery, so a test changes what the manager sees
    // as the desktop's theme by assigning it.
    bool FSystemDark = false;
    // One directory shared by every test function; init() clears only Config.ini, so a test that
    // leaves anything else behind must remove it.
    QTemporaryDir FDir;
    QString configPath() const { return FDir.filePath("Config.ini"); }
    // Writes raw bytes, so a test controls BOM, line endings and case exactly; a failed open ends
    // only this helper, with the failure recorded.
    void writeConfig(const QByteArray &bytes);
    // Opens the file afresh on each call, so it always shows the latest save.
    TIniDocument savedDocument();
};

void TestAppConfigMgr::init()
{
    FSystemDark = false;
    // Installed before any manager is built, because the constructor already uses it to pick the
    // light or dark colours.
    SetSystemDarkQuery([this] { return FSystemDark; });
    QFile::remove(configPath());
}

void TestAppConfigMgr::writeConfig(const QByteArray &bytes)
{
    QFile f(configPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TIniDocument TestAppConfigMgr::savedDocument()
{
    return TIniDocument(configPath());
}

// One row per key with the exact text a save writes when no file exists; for example DarkFontColor
// 15263976 is 0xE8E8E8 and DarkBgColor 2105376 is 0x202020, the dark colours checked in the theme
// tests.
void TestAppConfigMgr::defaultsWithoutFile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QList<QPair<const char *, const char *>> rows{
        {"RunOnStartup", "True"}, {"MinOnClose", "True"}, {"ScreenSnap", "False"},
        {"DblClickTitleActionType", "1"}, {"WordWrap", "True"}, {"StayOnTop", "False"},
        {"WindowTransparent", "False"}, {"WindowOpacity", "60"}, {"FontName", "微软雅黑"}, {"FontSize", "12"},
        {"FontStyle", "0"}, {"FontColor", "0"}, {"DarkFontColor", "15263976"}, {"FontCharset", "134"},
        {"BgColor", "-16777211"}, {"DarkBgColor", "2105376"}, {"Theme", "2"}, {"PromptMinToTray", "True"},
        {"WinLeft", "0"}, {"MonitorBottom", "0"}, {"WinMaximized", "False"}, {"PageIndex", "0"},
        {"TabBarDisplayMode", "0"}, {"VertTabBarWidth", "260"}, {"HotKeyBase", "59"}, {"HotKeyModifiers", "4"},
        {"InsertLineText", "crlf() + chars('-', 80) + crlf()"}, {"InsertDateText", "date() + ' ' + time()"},
        {"InsertLineDateText",
         "crlf() + chars('-', 29) + ' ' + date() + ' ' + time() + ' ' + chars('-', 30) + crlf()"},
        {"InsertCustomList", "U8:"}, {"HotCornerAutoShow", "False"}, {"HotCornerAutoHide", "False"},
        {"HotCornerPositions", "0"}, {"PageHotKey0", ""}, {"PageHotKey9", ""},
        {"ClipStackDoubleCopyEnabled", "False"}, {"ClipStackPageTitle", "剪贴板"}, {"ClipStackMaxItems", "30"},
        {"QuickCopyMode", "0"}, {"ShowLineNumbers", "False"}, {"CheckUpgradeInterval", "2"},
        {"LastUpgradeCheckDate", "0"}, {"UpgradeEndpoint", ""},
        {"UpgradeCheckSumSalt", "Jt7qLm2eVx9Rw4Kp"}, {"UpgradePublicKey", ""}, {"Language", ""},
        {"ReminderDisplay", "0"}, {"KeepHistory", "True"}, {"HistoryDays", "90"}};
    for (const auto &row : rows)
        QTest::newRow(row.first) << QString::fromUtf8(row.first) << QString::fromUtf8(row.second);
}

void TestAppConfigMgr::defaultsWithoutFile()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    {
        // The manager's destructor writes the file; without the block nothing would be on disk to
        // read.
        TAppConfigMgr cfg(configPath());
    }
    const TIniDocument doc = savedDocument();
    // Checked separately because some defaults are empty (PageHotKey0, Language), which ReadString
    // alone could not tell from a missing key.
    QVERIFY2(doc.ValueExists("Config", key), qPrintable(key));
    QCOMPARE(doc.ReadString("Config", key, "<missing>"), value);
}

void TestAppConfigMgr::defaultsAsProperties()
{
    TAppConfigMgr cfg(configPath());
    // Both properties hold the defaults defaultsWithoutFile sees written as text.
    QCOMPARE(cfg.HotKeyBase(), vkZ);
    QCOMPARE(cfg.HotKeyModifiers(), THotKeyModifiers(moAlt));
    QVERIFY(cfg.WordWrap());
    QCOMPARE(cfg.WindowOpacity(), 60);
    QCOMPARE(cfg.TextFont().Name, QString::fromUtf8("微软雅黑"));
    QCOMPARE(cfg.TextFont().Size, 12);
    QCOMPARE(cfg.Theme(), atSystem);
    // Theme is "follow the desktop" while the colour theme in use is light, since init() makes the
    // desktop answer "not dark".
    QCOMPARE(cfg.ColorTheme(), atLight);
    QVERIFY(cfg.InsertCustomList().isEmpty());
    QCOMPARE(cfg.GetConfigFileName(), configPath());
    QVERIFY(!QFileInfo::exists(configPath()));  // loading writes nothing
}

// Checks the saved file's exact layout: UTF-8 BOM, CRLF line endings only, one section, and keys
// in the order TPropertyList::CompareNames gives.
void TestAppConfigMgr::fileHoldsEveryKeyInNameOrder()
{
    TAppConfigMgr cfg(configPath());
    cfg.Save();
    const QByteArray bytes = [this] {
        QFile f(configPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF[Config]\r\n"));
    // Rejects a bare LF blank line and any CR that is not part of a CRLF pair.
    QVERIFY(!bytes.contains("\n\n") && !QByteArray(bytes).replace("\r\n", "").contains('\r'));
    // The file ends with an empty line after the last key.
    QVERIFY(bytes.endsWith("\r\n\r\n"));
    QStringList expected = AllKeys;
    std::sort(expected.begin(), expected.end(),
              [](const QString &a, const QString &b) { return TPropertyList::CompareNames(a, b) < 0; });
    QCOMPARE(savedDocument().KeyNames("Config"), expected);
    QCOMPARE(savedDocument().SectionNames(), QStringList{"Config"});
}

// Each row stores one key, loads and saves, and compares the written text; together they pin the
// range rules (opacity 20 to 100, clip items 1 to 200, tab width at least 120) and which values
// fall back to the default.
void TestAppConfigMgr::readAndWrittenBack_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("written");
    auto row = [](const char *name, const char *key, const char *stored, const char *written) {
        QTest::newRow(name) << QString::fromUtf8(key) << QString::fromUtf8(stored) << QString::fromUtf8(written);
    };
    // 5 is raised to the lowest allowed opacity, 20; 250 is cut to 100.
    row("opacity below range", "WindowOpacity", "5", "20");
    row("opacity above range", "WindowOpacity", "250", "100");
    row("opacity kept", "WindowOpacity", "75", "75");
    row("clip items zero", "ClipStackMaxItems", "0", "1");
    row("clip items above range", "ClipStackMaxItems", "1000", "200");
    row("tab width below 120", "VertTabBarWidth", "50", "120");
    row("tab width no upper bound", "VertTabBarWidth", "5000", "5000");
    row("theme out of range", "Theme", "7", "2");
    row("theme negative", "Theme", "-1", "2");
    row("theme dark kept", "Theme", "1", "1");
    row("upgrade interval negative", "CheckUpgradeInterval", "-1", "2");
    row("upgrade interval daily kept", "CheckUpgradeInterval", "1", "1");
    row("quick copy out of range", "QuickCopyMode", "5", "0");
    row("quick copy all kept", "QuickCopyMode", "4", "4");
    row("tab mode vertical", "TabBarDisplayMode", "1", "1");
    row("tab mode 2 gives horizontal", "TabBarDisplayMode", "2", "0");
    // Some integers keep only their low byte: 257 gives 1, 258 gives 2, 300 gives 300 - 256 = 44,
    // 271 gives 15, and -1 gives 255.
    row("tab mode low byte is 1", "TabBarDisplayMode", "257", "1");
    // Masked to a byte but not range-checked, so 9 survives as written.
    row("title action unchecked", "DblClickTitleActionType", "9", "9");
    row("title action low byte", "DblClickTitleActionType", "258", "2");
    row("hotkey base low byte", "HotKeyBase", "300", "44");
    row("hotkey modifiers low byte", "HotKeyModifiers", "-1", "255");
    row("corner set low byte", "HotCornerPositions", "271", "15");
    row("clip title blanks", "ClipStackPageTitle", "   ", "剪贴板");
    row("clip title kept", "ClipStackPageTitle", "收集", "收集");
    row("boolean as number", "WordWrap", "0", "False");
    row("boolean word lower case", "StayOnTop", "true", "True");
    // Only true/false words (in any case) and numbers read as booleans; "yes" falls back to the
    // default.
    row("boolean yes gives default", "MinOnClose", "yes", "True");
    row("integer junk gives default", "FontSize", "big", "12");
    // "$10" is read as hex, 16; 4294967296 is 2^32, too big for an int, so the default 0 is
    // written.
    row("integer hex", "FontSize", "$10", "16");
    row("integer overflow gives default", "PageIndex", "4294967296", "0");
    row("negative page index kept", "PageIndex", "-3", "-3");
    row("colour as stored", "DarkBgColor", "-16777201", "-16777201");
    row("page hotkey kept", "PageHotKey3", "{ABC}", "{ABC}");
    // An odd number of hex digits cannot decode, so the list becomes empty and is written as bare
    // "U8:".
    row("snippets odd hex", "InsertCustomList", "U8:ABC", "U8:");
    row("expression kept", "InsertDateText", "date()", "date()");
    row("update server kept", "UpgradeEndpoint", "http://127.0.0.1:8000", "http://127.0.0.1:8000");
    // What earlier versions wrote for a server that cannot exist means none.
    row("placeholder server gives none", "UpgradeEndpoint", "https://updates.jotterly.invalid", "");
    row("signing key with padding kept", "UpgradePublicKey", "q83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4k=",
        "q83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4k=");
    row("language kept", "Language", "en", "en");
    row("data folder kept", "DataDirectory", "/home/me/Sync/笔记", "/home/me/Sync/笔记");
    row("reminders in the popup kept", "ReminderDisplay", "1", "1");
    row("unknown reminder display gives default", "ReminderDisplay", "7", "0");
}

void TestAppConfigMgr::readAndWrittenBack()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, written);
    // Only the one key is stored; every other key comes from the defaults.
    writeConfig("[Config]\r\n" + key.toUtf8() + "=" + stored.toUtf8() + "\r\n");
    {
        TAppConfigMgr cfg(configPath());
    }
    QCOMPARE(savedDocument().ReadString("Config", key, "<missing>"), written);
}

// The setters keep out-of-range values in memory; clamping happens only when the file is written,
// as opacity 3 becomes 20 and 999 items become 200.
void TestAppConfigMgr::clampedOnWriteOnly()
{
    TAppConfigMgr cfg(configPath());
    cfg.SetWindowOpacity(3);
    cfg.SetClipStackMaxItems(999);
    cfg.Save();
    QCOMPARE(cfg.WindowOpacity(), 3);
    QCOMPARE(cfg.ClipStackMaxItems(), 999);
    QCOMPARE(savedDocument().ReadString("Config", "WindowOpacity", ""), QString("20"));
    QCOMPARE(savedDocument().ReadString("Config", "ClipStackMaxItems", ""), QString("200"));
}

// Section and key names are matched without regard to case, yet the file keeps the spellings it
// had, hand-written sections and keys, an empty section, and LF line endings on input.
void TestAppConfigMgr::unknownKeysAndSectionsSurvive()
{
    writeConfig("\xEF\xBB\xBF[Mine]\nnote=hand written\n[CONFIG]\nrunonstartup=0\nMyKey=kept\n[Empty]\n");
    {
        TAppConfigMgr cfg(configPath());
        QVERIFY(!cfg.RunOnStartup());
    }
    const TIniDocument doc = savedDocument();
    // The expected order is the reverse of the order the sections appear in the written file.
    QCOMPARE(doc.SectionNames(), (QStringList{"Empty", "CONFIG", "Mine"}));
    QCOMPARE(doc.ReadString("Config", "MyKey", ""), QString("kept"));
    QCOMPARE(doc.ReadString("Mine", "note", ""), QString("hand written"));
    // The known key keeps its lower-case spelling rather than gaining a second, capitalised entry.
    QVERIFY(doc.KeyNames("Config").contains("runonstartup"));
    QVERIFY(!doc.KeyNames("Config").contains("RunOnStartup"));
    // Read case-insensitively, the value the manager wrote back replaces "0".
    QCOMPARE(doc.ReadString("Config", "RunOnStartup", ""), QString("False"));
}

// Rows give a snippet, the comma-text item it becomes, and the snippet rebuilt from that item.
void TestAppConfigMgr::snippetItems_data()
{
    QTest::addColumn<QString>("snippet");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("back");
    // Each line of a snippet is one item field; a field with a blank or a quote is quoted, with
    // inner quotes doubled.
    QTest::newRow("two lines, blank in the first") << "a b\r\nc" << "\"a b\",c" << "a b\r\nc";
    // CRLF, lone LF and lone CR each end a line, and the rebuilt snippet joins lines with CRLF
    // only.
    QTest::newRow("lone LF and CR") << "x\ny\rz" << "x,y,z" << "x\r\ny\r\nz";
    // A trailing line break leaves no empty last field, so it does not come back.
    QTest::newRow("trailing break dropped") << "x\r\n" << "x" << "x";
    QTest::newRow("empty line inside") << "a\r\n\r\nb" << "a,,b" << "a\r\n\r\nb";
    QTest::newRow("quotes and blank") << "f(\"a\", 1)" << "\"f(\"\"a\"\", 1)\"" << "f(\"a\", 1)";
    QTest::newRow("empty snippet") << "" << "" << "";
}

void TestAppConfigMgr::snippetItems()
{
    QFETCH(QString, snippet);
    QFETCH(QString, item);
    QFETCH(QString, back);
    QCOMPARE(TAppConfigMgr::SnippetToItem(snippet), item);
    QCOMPARE(TAppConfigMgr::ItemToSnippet(item), back);
}

void TestAppConfigMgr::snippetListEncoding()
{
    // An empty list still carries the "U8:" prefix.
    QCOMPARE(TAppConfigMgr::EncodeSnippetList({}), QString("U8:"));
    const QString item = TAppConfigMgr::SnippetToItem("a b\r\nc");
    const QString encoded = TAppConfigMgr::EncodeSnippetList({item});
    // The item is quoted once more in the list's comma text.
    QCOMPARE(encoded, "U8:" + QString::fromLatin1(QByteArray("\"\"\"a b\"\",c\"").toHex().toUpper()));

    // Covers a full-width comma, an empty item, and characters an INI line gives meaning to; the
    // list must survive the file, the static decoder and a fresh load unchanged.
    const QStringList list{item, QString::fromUtf8("中文，片段"), "", "=;[]"};
    {
        TAppConfigMgr cfg(configPath());
        cfg.SetInsertCustomList(list);
    }
    const QString stored = savedDocument().ReadString("Config", "InsertCustomList", "");
    QVERIFY(stored.startsWith("U8:"));
    QCOMPARE(TAppConfigMgr::DecodeSnippetList(stored), list);
    // A second manager built from the saved file reads back what the destroyed one wrote.
    TAppConfigMgr again(configPath());
    QCOMPARE(again.InsertCustomList(), list);
}

// After "U8:" comes hex of UTF-8 comma text; any other value is read as hex of the ANSI-encoded
// comma text.
void TestAppConfigMgr::snippetListDecoding_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("lower-case hex") << "U8:" + QString::fromLatin1(QByteArray("a,b").toHex()) << QStringList{"a", "b"};
    // Odd digit counts and non-hex digits give an empty list rather than a partial one.
    QTest::newRow("odd digit count") << "U8:616" << QStringList{};
    QTest::newRow("not hex") << "U8:6G" << QStringList{};
    QTest::newRow("empty value") << "" << QStringList{};
    QTest::newRow("old ANSI form")
        << QString::fromLatin1(EncodeAnsi(QString::fromUtf8("你好,世界")).toHex()) << QStringList{"你好", "世界"};
    // The prefix is matched case-sensitively, so "u8:61" is taken as old-form hex, which it is
    // not, and yields nothing.
    QTest::newRow("prefix in lower case is old form") << "u8:61" << QStringList{};
}

void TestAppConfigMgr::snippetListDecoding()
{
    QFETCH(QString, value);
    QFETCH(QStringList, items);
    QCOMPARE(TAppConfigMgr::DecodeSnippetList(value), items);
}

// Ten slots, 0 to 9, each holding a page id; an id sits in at most one slot, compared without
// regard to case.
void TestAppConfigMgr::pageHotKeySlots()
{
    const QString id = "{1111AAAA-0000-0000-0000-000000000000}";
    {
        TAppConfigMgr cfg(configPath());
        cfg.SetPageHotKeyId(1, id);
        cfg.SetPageHotKeyId(3, id.toLower());
        // Putting the lower-case spelling into slot 3 removed the same id from slot 1.
        QCOMPARE(cfg.GetPageHotKeyId(1), QString());
        QCOMPARE(cfg.GetPageHotKeyId(3), id.toLower());
        // Slots outside 0 to 9 are ignored when set and read as empty.
        cfg.SetPageHotKeyId(10, "other");
        cfg.SetPageHotKeyId(-1, "other");
        QCOMPARE(cfg.GetPageHotKeyId(10), QString());
        for (int d = 0; d < 10; ++d)
            QVERIFY(cfg.GetPageHotKeyId(d) != "other");
        cfg.SetPageHotKeyId(0, "{B}");
        cfg.SetPageHotKeyId(9, "{C}");
        // Clearing by page id also ignores case: "{b}" clears "{B}" and leaves other slots alone.
        cfg.ClearPageHotKeyByPageId("{b}");
        QCOMPARE(cfg.GetPageHotKeyId(0), QString());
        QCOMPARE(cfg.GetPageHotKeyId(9), QString("{C}"));
    }
    // Slots are saved by the destructor and read back by a new manager.
    TAppConfigMgr again(configPath());
    QCOMPARE(again.GetPageHotKeyId(3), id.toLower());
    QCOMPARE(again.GetPageHotKeyId(9), QString("{C}"));
}

// Light and dark each keep their own font colour: switching themes swaps the colour in use rather
// than overwriting it.
void TestAppConfigMgr::themeColourRule()
{
    TAppConfigMgr cfg(configPath());
    cfg.SetTheme(atLight);
    // TextFont() returns a reference, so this assignment changes the colour of the theme currently
    // in use.
    cfg.TextFont().Color = 0x112233;
    cfg.SetTheme(atDark);
    QCOMPARE(cfg.ColorTheme(), atDark);
    // The first switch to dark shows the dark default, 0xE8E8E8.
    QCOMPARE(cfg.TextFont().Color, TColor(0xE8E8E8));
    cfg.TextFont().Color = 0x445566;
    cfg.SetTheme(atLight);
    QCOMPARE(cfg.TextFont().Color, TColor(0x112233));
    cfg.SetTheme(atDark);
    QCOMPARE(cfg.TextFont().Color, TColor(0x445566));

    // Following the desktop: nothing changes until the desktop does.
    cfg.SetTheme(atSystem);
    QCOMPARE(cfg.ColorTheme(), atLight);
    // UpdateColorTheme asks the desktop query again and returns true only when the colour theme in
    // use actually changed.
    QVERIFY(!cfg.UpdateColorTheme());
    FSystemDark = true;
    QVERIFY(cfg.UpdateColorTheme());
    QCOMPARE(cfg.ColorTheme(), atDark);
    QCOMPARE(cfg.TextFont().Color, TColor(0x445566));
    QVERIFY(!cfg.UpdateColorTheme());
}

// With Theme=1 the loaded font colour comes from DarkFontColor (here its default), not from
// FontColor=255.
void TestAppConfigMgr::darkFontColourSavedInDarkSlot()
{
    writeConfig("[Config]\r\nTheme=1\r\nFontColor=255\r\n");
    {
        TAppConfigMgr cfg(configPath());
        QCOMPARE(cfg.ColorTheme(), atDark);
        QCOMPARE(cfg.TextFont().Color, TColor(0xE8E8E8));
        cfg.TextFont().Color = 0x00FF00;
    }
    // The change lands in DarkFontColor (0x00FF00 written as 65280), while FontColor keeps the
    // light value it was loaded with.
    QCOMPARE(savedDocument().ReadString("Config", "DarkFontColor", ""), QString::number(0x00FF00));
    QCOMPARE(savedDocument().ReadString("Config", "FontColor", ""), QString("255"));

    // Following a dark desktop picks the dark slot when loading.
    FSystemDark = true;
    // With Theme=2 and a dark desktop, the loaded colour is taken from DarkFontColor.
    writeConfig("[Config]\r\nTheme=2\r\nDarkFontColor=77\r\n");
    TAppConfigMgr cfg(configPath());
    QCOMPARE(cfg.ColorTheme(), atDark);
    QCOMPARE(cfg.TextFont().Color, TColor(77));
}

void TestAppConfigMgr::themeSetterIgnoresBadValues()
{
    TAppConfigMgr cfg(configPath());
    cfg.SetTheme(atDark);
    // The setter ignores values outside the known themes and keeps the last valid one, whereas
    // loading maps such values to the default.
    cfg.SetTheme(3);
    cfg.SetTheme(-1);
    QCOMPARE(cfg.Theme(), atDark);
}

// Background colours follow the same per-theme rule as the font colour, and both are saved, each
// under its own key.
void TestAppConfigMgr::bgColourFollowsTheme()
{
    TAppConfigMgr cfg(configPath());
    cfg.SetTheme(atLight);
    QCOMPARE(cfg.BgColor(), clWindow);
    cfg.SetBgColor(0x0000FF);
    cfg.SetTheme(atDark);
    // The dark default background is 0x202020.
    QCOMPARE(cfg.BgColor(), TColor(0x202020));
    cfg.SetBgColor(0x101010);
    cfg.SetTheme(atLight);
    QCOMPARE(cfg.BgColor(), TColor(0x0000FF));
    cfg.Save();
    QCOMPARE(savedDocument().ReadString("Config", "BgColor", ""), QString::number(0x0000FF));
    QCOMPARE(savedDocument().ReadString("Config", "DarkBgColor", ""), QString::number(0x101010));
}

// A directory named Config.ini.tmp stops the save from writing its temporary file.
void TestAppConfigMgr::failedSaveAtDestructionGoesToStderr()
{
    QVERIFY(QDir(FDir.path()).mkpath("Config.ini.tmp/x"));
    // The destructor saves again; its failure must come out as this warning instead of an
    // exception.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Jotterly configuration save failed: .+"));
    {
        TAppConfigMgr cfg(configPath());
        // An explicit Save reports the failure by throwing EOSError.
        QVERIFY_THROWS_EXCEPTION(EOSError, cfg.Save());
    }
    // A failed save leaves no Config.ini at all.
    QVERIFY(!QFileInfo::exists(configPath()));
    // Removed because FDir is shared and later tests must be able to save.
    QVERIFY(QDir(FDir.filePath("Config.ini.tmp")).removeRecursively());
}

// All paths are relative to a fresh temporary directory; the third argument passed to
// ConfigFileNameFor is always home/.config/Jotterly.
void TestAppConfigMgr::configFileName_data()
{
    QTest::addColumn<QString>("programDir");  // below the temporary directory
    QTest::addColumn<QString>("appDir");
    QTest::addColumn<QString>("file");
    // When the program directory and the application directory are the same, the file goes beside
    // the program.
    QTest::newRow("copy unpacked anywhere: beside its pages") << "opt/j/" << "opt/j/" << "opt/j/Config.ini";
    QTest::newRow("read-only copy: beside its pages elsewhere")
        << "opt/j/" << "home/.local/share/Jotterly/" << "home/.local/share/Jotterly/Config.ini";
    // A program in usr/bin with usr/share/jotterly beside it counts as installed, and its file
    // goes to the user's configuration directory.
    QTest::newRow("installed: the user's configuration directory")
        << "usr/bin/" << "home/.local/share/Jotterly/" << "home/.config/Jotterly/Config.ini";
}

void TestAppConfigMgr::configFileName()
{
    QFETCH(QString, programDir);
    QFETCH(QString, appDir);
    QFETCH(QString, file);
    QTemporaryDir dir;
    // An installation: the program's shared files beside its bin/.
    QVERIFY(QDir().mkpath(dir.filePath("usr/bin")) && QDir().mkpath(dir.filePath("usr/share/jotterly")));
    QVERIFY(QDir().mkpath(dir.filePath("opt/j")));
    QCOMPARE(TAppConfigMgr::ConfigFileNameFor(dir.filePath(programDir), dir.filePath(appDir),
                                              dir.filePath("home/.config/Jotterly")),
             dir.filePath(file));
    // The variable stays set for the rest of the process; UserConfigDir appends "Jotterly/" with a
    // trailing separator.
    qputenv("XDG_CONFIG_HOME", FDir.filePath("xdg-config").toUtf8());
    QCOMPARE(TAppConfigMgr::UserConfigDir(), FDir.filePath("xdg-config") + "/Jotterly/");
}

// Rows: bytes of an old file, bytes already at the new place, what the new place holds afterwards,
// and whether the old file remains.
void TestAppConfigMgr::oldConfigFileMoved_data()
{
    QTest::addColumn<QByteArray>("oldBytes");  // empty: no old file
    QTest::addColumn<QByteArray>("newBytes");  // empty: no new file
    QTest::addColumn<QByteArray>("result");    // at the new place afterwards
    QTest::addColumn<bool>("oldKept");
    const QByteArray settings = "[Config]\r\nRunOnStartup=False\r\nHotKeyBase=65\r\nMyOwnKey=kept\r\n";
    QTest::newRow("moved once, byte for byte") << settings << QByteArray() << settings << false;
    // An existing new file is never overwritten, and the old one is then left untouched.
    QTest::newRow("a file at the new place wins, the old stays")
        << settings << QByteArray("[Config]\r\n") << QByteArray("[Config]\r\n") << true;
    QTest::newRow("nothing to move") << QByteArray() << QByteArray() << QByteArray() << false;
}

void TestAppConfigMgr::oldConfigFileMoved()
{
    QFETCH(QByteArray, oldBytes);
    QFETCH(QByteArray, newBytes);
    QFETCH(QByteArray, result);
    QFETCH(bool, oldKept);
    QTemporaryDir dir;
    const QString oldFile = dir.filePath("data/Jotterly/Config.ini");
    const QString newFile = dir.filePath("config/Jotterly/Config.ini");
    QDir().mkpath(dir.filePath("data/Jotterly"));
    if (!oldBytes.isEmpty())
        WriteFileReplacing(oldFile, oldBytes);
    if (!newBytes.isEmpty()) {
        QDir().mkpath(dir.filePath("config/Jotterly"));
        WriteFileReplacing(newFile, newBytes);
    }
    // Called with no manager alive, as a separate step before the file is loaded.
    TAppConfigMgr::MoveOldConfigFile(oldFile, newFile);
    QCOMPARE(QFileInfo::exists(oldFile), oldKept);
    if (oldKept) {
        QFile f(oldFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), oldBytes);
    }
    QFile f(newFile);
    QCOMPARE(f.open(QIODevice::ReadOnly), !result.isEmpty());
    QCOMPARE(f.readAll(), result);
    // No temporary file is left behind after a move.
    QVERIFY(!QFileInfo::exists(newFile + ".tmp"));
    // Moved, the settings read as they were.
    if (!result.isEmpty())
        QCOMPARE(TAppConfigMgr(newFile).HotKeyBase(), newBytes.isEmpty() ? 65 : int(vkZ));
}

// A directory blocking the new file's temporary name makes the move fail.
void TestAppConfigMgr::failedMoveKeepsOldFile()
{
    QTemporaryDir dir;
    const QString oldFile = dir.filePath("Config.ini");
    const QByteArray settings = "[Config]\r\nHotKeyBase=65\r\n";
    WriteFileReplacing(oldFile, settings);
    // A directory where the new file's ".tmp" must go.
    QVERIFY(QDir().mkpath(dir.filePath("config/Config.ini.tmp")));
    // The failure is thrown, with the old file byte for byte as before and nothing at the new
    // place.
    QVERIFY_THROWS_EXCEPTION(EJotterlyException,
                             TAppConfigMgr::MoveOldConfigFile(oldFile, dir.filePath("config/Config.ini")));
    QFile f(oldFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), settings);
    QVERIFY(!QFileInfo::exists(dir.filePath("config/Config.ini")));
}

// Each row names a DataDirectory setting and whether DataRootDirFor should use it.
void TestAppConfigMgr::dataRootDir_data()
{
    QTest::addColumn<QString>("setting");  // "<dir>" stands for an existing folder
    QTest::addColumn<bool>("used");
    QTest::newRow("empty: the program's own") << QString() << false;
    QTest::newRow("an existing folder") << QString("<dir>") << true;
    QTest::newRow("a trailing separator") << QString("<dir>/") << true;
    QTest::newRow("a missing folder refused") << QString("<dir>/missing") << false;
    QTest::newRow("a file refused") << QString("<dir>/file.txt") << false;
    // For this row no file is written, and init() has removed any earlier one.
    QTest::newRow("no key in the file") << QString("<no key>") << false;
}

// The pages and the bin move to the folder the settings name, and only when
// it can hold them; the settings file is only read.
void TestAppConfigMgr::dataRootDir()
{
    QFETCH(QString, setting);
    QFETCH(bool, used);
    QTemporaryDir folder;
    QVERIFY(WriteBytes(folder.filePath("file.txt"), "text"));
    // The placeholder is filled in with the temporary folder before the setting is written.
    if (setting != "<no key>") {
        setting.replace("<dir>", folder.path());
        writeConfig("[Config]\r\nDataDirectory=" + setting.toUtf8() + "\r\n");
    }
    const QByteArray before = ReadBytes(configPath());

    const QString root = TAppConfigMgr::DataRootDirFor(configPath());
    // A usable folder is returned with exactly one trailing separator, even when the setting
    // already ends with one; anything else gives the program's own directory.
    QCOMPARE(root, used ? folder.path() + "/" : AppDir());
    QCOMPARE(ReadBytes(configPath()), before);
    // Reading never creates a file that was not there.
    QCOMPARE(QFileInfo::exists(configPath()), setting != "<no key>");
}

// Rows give DataDirectory, MoveDataFrom and the pages folder expected while that move waits.
void TestAppConfigMgr::waitingMoveKeepsPagesWhereTheyAre_data()
{
    // "<dir>" stands for an existing folder holding "old" and "new".
    QTest::addColumn<QString>("dataDirectory");
    QTest::addColumn<QString>("moveFrom");
    QTest::addColumn<QString>("root");  // "<app>": the program's own
    QTest::newRow("a move waits: the old folder") << "<dir>/new" << "<dir>/old" << "<dir>/old/";
    QTest::newRow("a move back to the program's own waits") << "" << "<dir>/old" << "<dir>/old/";
    QTest::newRow("a move from the program's own waits") << "<dir>/new" << "<app>" << "<app>";
    QTest::newRow("none waits: the new folder") << "<dir>/new" << "" << "<dir>/new/";
    // When the folder a move comes from no longer exists, the program's own directory is used, not
    // the new folder.
    QTest::newRow("the old folder is gone: the program's own") << "<dir>/new" << "<dir>/gone" << "<app>";
}

// Until the next start has moved them, the pages are where they were: the
// command line and the start find them there.
void TestAppConfigMgr::waitingMoveKeepsPagesWhereTheyAre()
{
    QFETCH(QString, dataDirectory);
    QFETCH(QString, moveFrom);
    QFETCH(QString, root);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath("old"));
    QVERIFY(QDir(folder.path()).mkpath("new"));
    // Replaces the placeholders in place in all three row values; "<app>" becomes AppDir().
    for (QString *text : {&dataDirectory, &moveFrom, &root}) {
        text->replace("<dir>", folder.path());
        text->replace("<app>", AppDir());
    }
    writeConfig("[Config]\r\nDataDirectory=" + dataDirectory.toUtf8() + "\r\nMoveDataFrom=" + moveFrom.toUtf8()
                + "\r\n");
    // The static lookup and a loaded manager must agree on where the pages are.
    QCOMPARE(TAppConfigMgr::DataRootDirFor(configPath()), root);
    const TAppConfigMgr cfg(configPath());
    QCOMPARE(cfg.DataMoveFrom(), moveFrom);
    QCOMPARE(cfg.PagesRootDir(), root);
}

// A settings file with no move waiting keeps its bytes: the key is written
// while a move waits and emptied once it is done.
void TestAppConfigMgr::waitingMoveStoredOnlyWhileItWaits()
{
    {
        TAppConfigMgr cfg(configPath());
    }
    // A default save writes no MoveDataFrom key at all.
    const QByteArray without = ReadBytes(configPath());
    QVERIFY(!without.contains("MoveDataFrom"));
    {
        TAppConfigMgr cfg(configPath());
        cfg.SetDataMoveFrom("/home/me/old");
        cfg.Save();
        // Once set, the key is saved as a normal line.
        QVERIFY(ReadBytes(configPath()).contains("\r\nMoveDataFrom=/home/me/old\r\n"));
    }
    {
        TAppConfigMgr cfg(configPath());
        QCOMPARE(cfg.DataMoveFrom(), QString("/home/me/old"));
        // Clearing it after it was loaded from the file leaves the key written with an empty
        // value, which reads back as no move waiting.
        cfg.SetDataMoveFrom(QString());
    }
    QVERIFY(ReadBytes(configPath()).contains("\r\nMoveDataFrom=\r\n"));
    QCOMPARE(TAppConfigMgr(configPath()).DataMoveFrom(), QString());
}

// A data folder whose name holds a line break is stored on one line: the
// rest of its name must not become a setting of its own (here one that
// would win over the real key, as the first of two keys does).
void TestAppConfigMgr::lineBreakInAValueAddsNoSetting()
{
    {
        TAppConfigMgr cfg(configPath());
        // The value holds a lone LF, a CRLF and a section header; the file is written when the
        // manager is destroyed.
        cfg.SetDataDirectory("/home/me/a\nRunOnStartup=False\r\n[Other]");
    }
    const TIniDocument saved = savedDocument();
    QCOMPARE(saved.SectionNames(), QStringList{"Config"});
    // No extra key or section appeared, so the text after each break did not become a line of its
    // own.
    QCOMPARE(saved.KeyNames("Config").size(), AllKeys.size());
    const TAppConfigMgr cfg(configPath());
    QVERIFY(cfg.RunOnStartup());
    // Each break, lone LF or CRLF pair, became a single space, so the rest of the value stays
    // inside DataDirectory.
    QCOMPARE(cfg.DataDirectory(), QString("/home/me/a RunOnStartup=False [Other]"));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestAppConfigMgr)
#include "tst_AppConfigMgr.moc"
