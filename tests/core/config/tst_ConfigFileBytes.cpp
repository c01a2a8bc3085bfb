/*
 * Golden-file test for TAppConfigMgr. Each row either writes a given "Config.ini" or starts with
 * none, builds a manager on that path, and applies a change function. It then dumps every getter
 * into text and saves. A second manager loaded from the saved file is dumped again below a
 * separator line. The saved bytes and the combined dump are compared with "<row>.ini" and
 * "<row>.values" in GoldenDir. The desktop dark query is replaced for each row through
 * SetSystemDarkQuery and reset before any comparison.
 */
#include "common/TestFiles.h"
#include "config/AppConfigMgr.h"
#include "config/EffectiveTheme.h"

#include <QtTest>

#include <climits>
#include <functional>

// The exact bytes of "Config.ini" and the values the settings read from it,
// checked against files kept beside this test. Each case starts from a given
// file (or none), may change settings, then saves; the saved bytes and every
// value the settings report must equal the kept files. The kept files were
// made by the program itself: set JOTTERLY_WRITE_GOLDEN=1 to write them again
// from the code under test (and review the difference before keeping it).

using TChangeSettings = std::function<void(TAppConfigMgr &)>;
// Registering the function type lets it serve as a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(TChangeSettings)

namespace {

// JOTTERLY_CONFIG_GOLDEN_DIR must be defined at build time as a string literal naming the
// directory of kept files.
const QString GoldenDir = QStringLiteral(JOTTERLY_CONFIG_GOLDEN_DIR);

// Backslashes are doubled first so the escapes added after them are not doubled again; "a\r\nb"
// becomes the literal text a\r\nb. This keeps each value on one dump line, so multi-line values
// cannot upset the line-by-line comparison.
QString Escaped(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    out.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return out;
}

// Writes the rectangle as "left,top,right,bottom".
QString RectText(const TRect &r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom);
}

// Everything the settings report through their getters, one line each.
QString DumpValues(const TAppConfigMgr &cfg)
{
    QStringList lines;
    auto add = [&lines](const char *name, const QString &value) {
        lines.append(QString::fromLatin1(name) + QLatin1Char('=') + Escaped(value));
    };
    // Widening to qint64 lets every integer, enum and count getter go through the same helper.
    auto num = [](qint64 v) { return QString::number(v); };
    auto flag = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    add("IsFirstStart", flag(cfg.IsFirstStart()));
    add("RunOnStartup", flag(cfg.RunOnStartup()));
    add("MinOnClose", flag(cfg.MinOnClose()));
    add("ScreenSnap", flag(cfg.ScreenSnap()));
    add("DblClickTitleActionType", num(cfg.DblClickTitleActionType()));
    add("WordWrap", flag(cfg.WordWrap()));
    add("StayOnTop", flag(cfg.StayOnTop()));
    add("WindowTransparent", flag(cfg.WindowTransparent()));
    add("WindowOpacity", num(cfg.WindowOpacity()));
    add("TextFont.Name", cfg.TextFont().Name);
    add("TextFont.Size", num(cfg.TextFont().Size));
    add("TextFont.Style", num(cfg.TextFont().Style));
    add("TextFont.Charset", num(cfg.TextFont().Charset));
    add("TextFont.Color", num(cfg.TextFont().Color));
    add("BgColor", num(cfg.BgColor()));
    add("Theme", num(cfg.Theme()));
    add("ColorTheme", num(cfg.ColorTheme()));
    add("PromptMinToTray", flag(cfg.PromptMinToTray()));
    add("WinBounds", RectText(cfg.WinBounds()));
    add("MonitorBounds", RectText(cfg.MonitorBounds()));
    add("WinMaximized", flag(cfg.WinMaximized()));
    add("PageIndex", num(cfg.PageIndex()));
    add("TabBarDisplayMode", num(cfg.TabBarDisplayMode()));
    add("VertTabBarWidth", num(cfg.VertTabBarWidth()));
    add("HotKeyBase", num(cfg.HotKeyBase()));
    add("HotKeyModifiers", num(cfg.HotKeyModifiers()));
    add("InsertLineText", cfg.InsertLineText());
    add("InsertDateText", cfg.InsertDateText());
    add("InsertLineDateText", cfg.InsertLineDateText());
    add("InsertCustomList.Count", num(cfg.InsertCustomList().size()));
    for (const QString &item : cfg.InsertCustomList())
        add("InsertCustomList.Item", item);
    add("HotCornerAutoShow", flag(cfg.HotCornerAutoShow()));
    add("HotCornerAutoHide", flag(cfg.HotCornerAutoHide()));
    add("HotCornerPositions", num(cfg.HotCornerPositions()));
    // Digits -1 and 10 lie outside 0 to 9 and are dumped as well, so what the getter returns for
    // them is pinned too.
    for (int digit = -1; digit <= 10; ++digit)
        lines.append(QStringLiteral("PageHotKeyId(%1)=").arg(digit) + Escaped(cfg.GetPageHotKeyId(digit)));
    add("ClipStackTripleCopyEnabled", flag(cfg.ClipStackTripleCopyEnabled()));
    add("ClipStackPageTitle", cfg.ClipStackPageTitle());
    add("ClipStackMaxItems", num(cfg.ClipStackMaxItems()));
    add("QuickCopyMode", num(cfg.QuickCopyMode()));
    add("ShowLineNumbers", flag(cfg.ShowLineNumbers()));
    add("CheckUpgradeInterval", num(cfg.CheckUpgradeInterval()));
    add("LastUpgradeCheckDate", num(cfg.LastUpgradeCheckDate()));
    add("UpgradeEndpoint", cfg.UpgradeEndpoint());
    add("UpgradeCheckSumSalt", cfg.UpgradeCheckSumSalt());
    add("UpgradePublicKey", cfg.UpgradePublicKey());
    add("Language", cfg.Language());
    add("KeepHistory", flag(cfg.KeepHistory()));
    add("HistoryDays", num(cfg.HistoryDays()));
    // Ends with a newline so the separator line appended later starts on its own line.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A value other than the default for every setting (the theme is left to
// the caller, so that the colours land in the slots of its choice).
void ChangeEverySetting(TAppConfigMgr &cfg)
{
    cfg.SetRunOnStartup(false);
    cfg.SetMinOnClose(false);
    cfg.SetScreenSnap(true);
    cfg.SetDblClickTitleActionType(dctChgPageTitle);
    cfg.SetWordWrap(false);
    cfg.SetStayOnTop(true);
    cfg.SetWindowTransparent(true);
    cfg.SetWindowOpacity(85);
    cfg.TextFont().Name = QStringLiteral("DejaVu Sans Mono");
    cfg.TextFont().Size = 15;
    cfg.TextFont().Style = fsBold | fsItalic;
    cfg.TextFont().Charset = 1;
    cfg.TextFont().Color = 0x123456;
    cfg.SetBgColor(0xF0E0D0);
    cfg.SetPromptMinToTray(false);
    cfg.SetWinBounds(TRect{10, 20, 810, 620});
    cfg.SetMonitorBounds(TRect{0, 0, 1920, 1080});
    cfg.SetWinMaximized(true);
    cfg.SetPageIndex(7);
    cfg.SetTabBarDisplayMode(tbdVertical);
    cfg.SetVertTabBarWidth(300);
    cfg.SetHotKeyBase(vkF12);
    cfg.SetHotKeyModifiers(moControl | moShift);
    cfg.SetInsertLineText(QStringLiteral("crlf() + chars('=', 40) + crlf()"));
    cfg.SetInsertDateText(QStringLiteral("date()"));
    cfg.SetInsertLineDateText(QStringLiteral("time()"));
    // Both items go through SnippetToItem, the form the custom list holds; the second checks a
    // snippet with a CRLF inside it.
    cfg.SetInsertCustomList({TAppConfigMgr::SnippetToItem("one"), TAppConfigMgr::SnippetToItem("two\r\nlines")});
    cfg.SetHotCornerAutoShow(true);
    cfg.SetHotCornerAutoHide(true);
    cfg.SetHotCornerPositions(hcpTopLeft | hcpBottomRight);
    cfg.SetPageHotKeyId(1, QStringLiteral("{1111AAAA-0000-0000-0000-000000000001}"));
    cfg.SetPageHotKeyId(8, QStringLiteral("{1111AAAA-0000-0000-0000-000000000008}"));
    cfg.SetClipStackTripleCopyEnabled(true);
    cfg.SetClipStackPageTitle(QStringLiteral("Clips"));
    cfg.SetClipStackMaxItems(50);
    cfg.SetQuickCopyMode(qcmParagraph);
    cfg.SetShowLineNumbers(true);
    cfg.SetCheckUpgradeInterval(cuiEveryMonth);
    cfg.SetLastUpgradeCheckDate(45292);
    cfg.SetUpgradeEndpoint(QStringLiteral("http://127.0.0.1:8080"));
    cfg.SetUpgradeCheckSumSalt(QStringLiteral("salt"));
    cfg.SetUpgradePublicKey(QStringLiteral("q83vASNFZ4mrze8BI0VniavN7wEjRWeJq83vASNFZ4k="));
    cfg.SetLanguage(QStringLiteral("en"));
    cfg.SetKeepHistory(false);
    cfg.SetHistoryDays(30);
}

// Numbers at the ends of their types, and ordinals no enumeration names.
void ChangeToExtremes(TAppConfigMgr &cfg, bool low)
{
    // edge is INT_MIN for the low variant and INT_MAX for the high one, and it is shared by
    // several fields below.
    const int edge = low ? INT_MIN : INT_MAX;
    cfg.SetDblClickTitleActionType(static_cast<TDblClickTitleActionType>(low ? 0 : 255));
    cfg.SetWindowOpacity(low ? 3 : 1000);
    cfg.TextFont().Size = low ? -1 : edge;
    cfg.TextFont().Style = low ? 0 : 0xFF;
    cfg.TextFont().Charset = edge;
    cfg.TextFont().Color = low ? -1 : edge;
    cfg.SetBgColor(edge);
    cfg.SetWinBounds(TRect{edge, -edge - (low ? 0 : 1), 0, -1});
    cfg.SetMonitorBounds(TRect{-1, edge, edge, 0});
    cfg.SetPageIndex(edge);
    cfg.SetTabBarDisplayMode(static_cast<TTabBarDisplayMode>(low ? 0 : 2));
    cfg.SetVertTabBarWidth(low ? 0 : edge);
    cfg.SetHotKeyBase(static_cast<TVirtualKey>(low ? 0 : 255));
    cfg.SetHotKeyModifiers(low ? 0 : 0xFF);
    cfg.SetHotCornerPositions(low ? 0 : 0xFF);
    cfg.SetClipStackMaxItems(low ? -5 : 999);
    cfg.SetQuickCopyMode(static_cast<TQuickCopyMode>(low ? 0 : 200));
    cfg.SetCheckUpgradeInterval(static_cast<TCheckUpgradeInterval>(low ? 0 : 9));
    cfg.SetLastUpgradeCheckDate(edge);
    cfg.SetHistoryDays(edge);
}

} // namespace

class TestConfigFileBytes : public QObject {
    Q_OBJECT
private slots:
    void savedBytesAndValues_data();
    void savedBytesAndValues();

private:
    void compareWithGolden(const QString &fileName, const QByteArray &actual);
};

// Each row names its kept files, says whether a file is written before loading, and gives those
// bytes. It also gives the desktop dark answer and the change to apply before saving.
void TestConfigFileBytes::savedBytesAndValues_data()
{
    QTest::addColumn<QString>("golden");      // name of the kept files
    QTest::addColumn<bool>("hasFile");        // a "Config.ini" exists before loading
    QTest::addColumn<QByteArray>("file");     // its bytes
    QTest::addColumn<bool>("systemDark");     // the desktop asks for dark
    QTest::addColumn<TChangeSettings>("change");
    // A "written" row starts with no file at all.
    auto written = [](const char *golden, TChangeSettings change, bool systemDark = false) {
        QTest::newRow(golden) << QString::fromLatin1(golden) << false << QByteArray() << systemDark << change;
    };
    // A "read" row writes its bytes verbatim and changes nothing, so only the load and save rules
    // shape the output.
    auto read = [](const char *golden, const QByteArray &file, bool systemDark = false) {
        QTest::newRow(golden) << QString::fromLatin1(golden) << true << file << systemDark
                              << TChangeSettings([](TAppConfigMgr &) {});
    };

    // Written from values set through the setters.
    written("write-defaults", [](TAppConfigMgr &) {});
    written("write-every-setting-light", [](TAppConfigMgr &cfg) {
        cfg.SetTheme(atLight);
        ChangeEverySetting(cfg);
    });
    written("write-every-setting-dark", [](TAppConfigMgr &cfg) {
        cfg.SetTheme(atDark);
        ChangeEverySetting(cfg);
    });
    // No theme is set here and the desktop says dark, so the colours go wherever the default theme
    // puts them.
    written("write-every-setting-desktop-dark", ChangeEverySetting, true);
    written("write-extremes-low", [](TAppConfigMgr &cfg) { ChangeToExtremes(cfg, true); });
    written("write-extremes-high", [](TAppConfigMgr &cfg) { ChangeToExtremes(cfg, false); });
    // Colours are set once under light and once under dark before switching to system. The dumps
    // and saved bytes show which slot each pair ends up in.
    written("write-theme-round-trip", [](TAppConfigMgr &cfg) {
        cfg.SetTheme(atLight);
        cfg.TextFont().Color = 0x0A0B0C;
        cfg.SetBgColor(0x010203);
        cfg.SetTheme(atDark);
        cfg.TextFont().Color = 0x0D0E0F;
        cfg.SetBgColor(0x040506);
        cfg.SetTheme(atSystem);
    });
    // These strings hold characters that mean something in INI syntax (=, ;, [ ], quotes), blanks
    // at both ends, and characters outside the BMP.
    written("write-unicode-strings", [](TAppConfigMgr &cfg) {
        cfg.TextFont().Name = QString::fromUtf8("Noto Sans CJK 中文 😀");
        cfg.SetInsertLineText(QString::fromUtf8("chars('─', 20) + ' = ; [x] \"q\" é'"));
        cfg.SetInsertDateText(QStringLiteral("  padded  "));
        cfg.SetInsertLineDateText(QString::fromUtf8("'日期：' + date()"));
        cfg.SetClipStackPageTitle(QString::fromUtf8("收集 📋"));
        cfg.SetUpgradeEndpoint(QString::fromUtf8("https://例え.jp/更新"));
        cfg.SetUpgradeCheckSumSalt(QStringLiteral("=;[]"));
    });
    // Empty strings for every text setting show whether an empty value is saved as such or
    // replaced by a default.
    written("write-empty-strings", [](TAppConfigMgr &cfg) {
        cfg.TextFont().Name.clear();
        cfg.SetInsertLineText(QString());
        cfg.SetInsertDateText(QString());
        cfg.SetInsertLineDateText(QString());
        cfg.SetClipStackPageTitle(QString());
        cfg.SetUpgradeEndpoint(QString());
        cfg.SetUpgradeCheckSumSalt(QString());
    });
    written("write-snippet-lists", [](TAppConfigMgr &cfg) {
        cfg.SetInsertCustomList({TAppConfigMgr::SnippetToItem("a b\r\nc"),
                                 TAppConfigMgr::SnippetToItem(QString::fromUtf8("中文，片段\n第二行")),
                                 TAppConfigMgr::SnippetToItem(QString()),
                                 TAppConfigMgr::SnippetToItem("f(\"a\", 1)\r\n"),
                                 TAppConfigMgr::SnippetToItem(QString::fromUtf8("=;[] 😀")),
                                 QStringLiteral("raw\r\nitem, \"quoted\"")});
    });
    // Loading again with no file: every key is missing, so each setting
    // shows whether its rule keeps the value it had or takes the default.
    written("load-again-after-every-change", [](TAppConfigMgr &cfg) {
        cfg.SetTheme(atDark);
        ChangeEverySetting(cfg);
        // Load runs before any Save, so it reads a path where no file exists yet.
        cfg.Load();
    });
    written("load-again-after-extremes", [](TAppConfigMgr &cfg) {
        ChangeToExtremes(cfg, false);
        cfg.Load();
    });
    written("write-page-hotkeys", [](TAppConfigMgr &cfg) {
        cfg.SetPageHotKeyId(0, QStringLiteral("{A}"));
        cfg.SetPageHotKeyId(9, QStringLiteral("{B}"));
        cfg.SetPageHotKeyId(5, QStringLiteral("{b}"));  // takes the id from digit 9
        cfg.SetPageHotKeyId(3, QString::fromUtf8("{中}"));
        cfg.SetPageHotKeyId(4, QStringLiteral("{C}"));
        // Digits 10 and -1 lie outside 0 to 9.
        cfg.SetPageHotKeyId(10, QStringLiteral("{ignored}"));
        cfg.SetPageHotKeyId(-1, QStringLiteral("{ignored}"));
        cfg.SetPageHotKeyId(7, QStringLiteral("{D}"));
        // This is the lower-case spelling of the id set for digit 4, like "{b}" against "{B}"
        // above.
        cfg.ClearPageHotKeyByPageId(QStringLiteral("{c}"));
    });

    // Read from hand-made files, then saved again.
    read("read-empty-file", "");
    read("read-bom-only", "\xEF\xBB\xBF");
    // Only a few keys are present, so the rest come from the rules for missing keys.
    read("read-missing-keys", "[Config]\r\nWordWrap=False\r\nFontName=Mono\r\nHotKeyBase=65\r\n");
    // Values just past the ends of their ranges, including enum ordinals no name covers and the
    // extreme 32-bit integers.
    read("read-out-of-range",
         "[Config]\r\nWindowOpacity=5\r\nClipStackMaxItems=1000\r\nVertTabBarWidth=50\r\nTheme=7\r\n"
         "CheckUpgradeInterval=-1\r\nQuickCopyMode=5\r\nTabBarDisplayMode=257\r\nDblClickTitleActionType=258\r\n"
         "HotKeyBase=300\r\nHotKeyModifiers=-1\r\nHotCornerPositions=271\r\nFontStyle=4095\r\n"
         "PageIndex=-3\r\nLastUpgradeCheckDate=-2147483648\r\nFontSize=2147483647\r\n");
    read("read-out-of-range-other-side",
         "[Config]\r\nWindowOpacity=250\r\nClipStackMaxItems=0\r\nVertTabBarWidth=119\r\nTheme=-1\r\n"
         "CheckUpgradeInterval=4\r\nQuickCopyMode=-1\r\nTabBarDisplayMode=2\r\nDblClickTitleActionType=-1\r\n"
         "HotKeyBase=-200\r\n");
    // Values that are not plain decimals or True/False: words, blanks, signs, exponents, hex
    // prefixes, overflow and invalid UTF-8 bytes.
    read("read-garbage-values",
         "[Config]\r\nRunOnStartup=yes\r\nMinOnClose=\r\nScreenSnap=2\r\nWordWrap=-0.0\r\nStayOnTop=TRUE\r\n"
         "WindowTransparent=1e3\r\nWindowOpacity=big\r\nFontSize=$10\r\nFontCharset=0x10\r\nFontStyle=+5\r\n"
         "FontColor=red\r\nPageIndex=4294967296\r\nTheme=dark\r\nVertTabBarWidth=1e3\r\nHotKeyBase=\r\n"
         "ClipStackMaxItems= 12 \r\nWinLeft=-\r\nWinTop=--1\r\nFontName=\xFF\xFE broken\r\n"
         "InsertCustomList=zz\r\n");
    // Keys repeated in another case, and the same section opened again in another case after an
    // unrelated one.
    read("read-duplicate-keys",
         "[Config]\r\nWordWrap=False\r\nwordwrap=True\r\nFontSize=20\r\n[Other]\r\nx=1\r\n"
         "[CONFIG]\r\nFontSize=30\r\nStayOnTop=True\r\n");
    // Lines that fit no rule: a key before any section, a line without '=', a commented-out key,
    // an out-of-range and a zero-padded page digit, a value containing '=', an empty section and
    // an unclosed header at the end.
    read("read-unknown-keys-other-sections",
         "OrphanKey=before any section\r\n[Before]\r\na=1\r\n; a comment\r\n[Config]\r\nMyKey=kept\r\n"
         "NoEquals\r\n;RunOnStartup=False\r\nPageHotKey10={X}\r\nPageHotKey03={Y}\r\nInsertDateText=a=b\r\n"
         "[Empty]\r\n[After]\r\nb=2\r\n[Config\r\n");
    read("read-lf-line-ends", "[Config]\nWordWrap=False\nFontName=Mono\n[Mine]\nnote=kept\n");
    read("read-cr-line-ends", "[Config]\rWordWrap=False\rFontName=Mono\r");
    read("read-mixed-line-ends-no-final", "[Config]\r\nWordWrap=False\nFontSize=9\rStayOnTop=True");
    read("read-bom-crlf", "\xEF\xBB\xBF[Config]\r\nWordWrap=False\r\nFontName=\xE5\xAE\x8B\xE4\xBD\x93\r\n");
    // The explicit length keeps the zero bytes of the UTF-16 text.
    read("read-utf16-file-not-read", QByteArray("\xFF\xFE[\0C\0]\0\r\0\n\0", 12));
    read("read-lower-case-names",
         "[config]\r\nrunonstartup=0\r\nhotkeybase=65\r\npagehotkey3={x}\r\nFONTNAME=Lower\r\n");
    read("read-blanks-around", "  [ Config ]  \r\n  WordWrap   =   False  \r\n\tFontName =  Mono Sans  \r\n");
    // The snippet encodings to try are one without the "U8:" prefix, lower-case hex, an odd number
    // of digits and a non-hex digit.
    read("read-snippets-old-ansi", "[Config]\r\nInsertCustomList=C4E32CBAC3\r\n");
    read("read-snippets-lower-hex", "[Config]\r\nInsertCustomList=U8:22612062222c63\r\n");
    read("read-snippets-odd-hex", "[Config]\r\nInsertCustomList=U8:ABC\r\n");
    read("read-snippets-not-hex", "[Config]\r\nInsertCustomList=U8:6G\r\n");
    // Theme=1 with both the plain and the dark colour keys, to see which pair the getters report.
    read("read-dark-theme-colours",
         "[Config]\r\nTheme=1\r\nFontColor=255\r\nDarkFontColor=77\r\nBgColor=16\r\nDarkBgColor=32\r\n");
    // Theme=2 while the desktop says dark, with BgColor absent and only its dark counterpart
    // given.
    read("read-desktop-dark", "[Config]\r\nTheme=2\r\nFontColor=255\r\nDarkFontColor=77\r\nDarkBgColor=32\r\n",
         true);
    // The title is only blanks, and the copy key named here is not the ClipStackTripleCopyEnabled
    // key that the dump reads.
    read("read-clip-title-blanks", "[Config]\r\nClipStackPageTitle=   \r\nClipStackDoubleCopyEnabled=1\r\n");
    // Lower-case "{a}" next to "{A}", an empty id, and digit -1.
    read("read-page-hotkeys",
         "[Config]\r\nPageHotKey0={A}\r\nPageHotKey5=\r\nPageHotKey9={a}\r\nPageHotKey-1={Z}\r\n");
}

void TestConfigFileBytes::compareWithGolden(const QString &fileName, const QByteArray &actual)
{
    const QString path = GoldenDir + QLatin1Char('/') + fileName;
    // When the variable is set, the bytes are written and nothing is compared, so the row passes
    // as long as the write works.
    if (qEnvironmentVariableIntValue("JOTTERLY_WRITE_GOLDEN") != 0) {
        QVERIFY(WriteBytes(path, actual));
        return;
    }
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    const QByteArray expected = ReadBytes(path);
    // Line by line first, so that a difference shows where it is.
    QCOMPARE(actual.split('\n'), expected.split('\n'));
    QCOMPARE(actual, expected);
}

void TestConfigFileBytes::savedBytesAndValues()
{
    QFETCH(QString, golden);
    QFETCH(bool, hasFile);
    QFETCH(QByteArray, file);
    QFETCH(bool, systemDark);
    QFETCH(TChangeSettings, change);
    // The query must be set before the manager is built, because loading decides the effective
    // theme.
    SetSystemDarkQuery([systemDark] { return systemDark; });
    QTemporaryDir dir;
    const QString path = dir.filePath("Config.ini");
    if (hasFile)
        QVERIFY(WriteBytes(path, file));

    QString values;
    {
        // The scope ends the manager's life before the saved file is read back.
        TAppConfigMgr cfg(path);
        change(cfg);
        // Values are dumped before Save, so they show the state in memory after the change.
        values = DumpValues(cfg);
        cfg.Save();
    }
    const QByteArray saved = ReadBytes(path);
    // What the saved file reads as at the next start.
    values += QStringLiteral("-- loaded again --\n") + DumpValues(TAppConfigMgr(path));
    // Reset before comparing, because a failed QCOMPARE returns at once and the replaced query
    // would otherwise carry into the next row.
    SetSystemDarkQuery({});
    compareWithGolden(golden + QStringLiteral(".ini"), saved);
    compareWithGolden(golden + QStringLiteral(".values"), values.toUtf8());
}

// Builds main on a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestConfigFileBytes)
#include "tst_ConfigFileBytes.moc"
