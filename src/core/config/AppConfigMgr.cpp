/*
 * Holds the program's settings and reads and writes them through the base INI manager, driven by
 * one table of setting keys. Each row knows its field, its default and its read rule. The
 * constructor applies every default and then loads, Load and Save walk the same table, and the
 * destructor saves. Static helpers find the settings file and the pages' directory without a
 * loaded instance, reading the file directly where they need to. The font colour keeps one slot
 * each for the light and dark themes, and the shown colour follows the effective theme.
 */
#include "AppConfigMgr.h"

#include "CommaText.h"
#include "EffectiveTheme.h"
#include "Exception.h"
#include "SettingKey.h"
#include "SysUtils.h"
#include "storage/FileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

// The shared instance; null until something assigns it.
TAppConfigMgr *AppConfig = nullptr;

const QString TAppConfigMgr::SectionName = QStringLiteral("Config");
const QString TAppConfigMgr::DefaultClipStackPageTitle = QStringLiteral("剪贴板");
// A name under ".invalid" never exists, so every check at this address
// failed; every save wrote it into the file as the default.
const QString TAppConfigMgr::PlaceholderUpgradeEndpoint = QStringLiteral("https://updates.jotterly.invalid");
const QString TAppConfigMgr::DefaultUpgradeCheckSumSalt = QStringLiteral("Jt7qLm2eVx9Rw4Kp");

namespace {

const QString DefaultFontName = QStringLiteral("微软雅黑");
const QString SnippetPrefix = QStringLiteral("U8:");
const QString MoveDataFromKey = QStringLiteral("MoveDataFrom");

// Hex digits in either case; false for an odd length or any other character.
bool hexToBytes(const QString &hex, QByteArray &bytes)
{
    // The output is emptied first and again on a bad digit, so a failure never leaves partial
    // bytes; "4a0F" gives 0x4A 0x0F.
    bytes.clear();
    if (hex.size() % 2 != 0)
        return false;
    bytes.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigitValue(hex.at(i).unicode());
        const int lo = HexDigitValue(hex.at(i + 1).unicode());
        if (hi < 0 || lo < 0) {
            bytes.clear();
            return false;
        }
        bytes.append(static_cast<char>((hi << 4) | lo));
    }
    return true;
}

} // namespace

TAppConfigMgr::TAppConfigMgr(QString configFileName)
    : FConfigFileName(std::move(configFileName))
    , FFirstStart(!QFileInfo::exists(FConfigFileName))
{
    // Defaults go in before Load, so every field holds a value whatever Load sets; FFirstStart was
    // taken from the file's existence before loading.
    for (const TSettingKey &key : SettingKeys())
        key.ApplyDefault(*this);
    Load();
}

TAppConfigMgr::~TAppConfigMgr()
{
    // A destructor must not let an exception out, so a failed save is logged instead.
    try {
        Save();
    } catch (const EJotterlyException &e) {
        qWarning().noquote() << QStringLiteral("Jotterly configuration save failed: ") + e.Message();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Jotterly configuration save failed: ") + QString::fromUtf8(e.what());
    }
}

QString TAppConfigMgr::DefaultConfigFileName()
{
    return ConfigFileNameFor(ProgramDir(), AppDir(), UserConfigDir());
}

QString TAppConfigMgr::ConfigFileNameFor(const QString &programDir, const QString &appDir,
                                         const QString &userConfigDir)
{
    const QString name = QStringLiteral("Config.ini");
    // When InstalledDataDir finds nothing for the program directory the file sits in appDir;
    // otherwise it goes in the user's config directory.
    if (InstalledDataDir(programDir).isEmpty())
        return IncludeTrailingSeparator(appDir) + name;
    return IncludeTrailingSeparator(userConfigDir) + name;
}

QString TAppConfigMgr::UserConfigDir()
{
    // GenericConfigLocation plus "Jotterly", ending in a separator.
    return IncludeTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                    + QStringLiteral("/Jotterly"));
}

void TAppConfigMgr::MoveOldConfigFile(const QString &oldFile, const QString &newFile)
{
    // Nothing happens when both names are the same file, when the old file is missing, or when the
    // new one exists: an existing new file is never overwritten.
    if (oldFile == newFile || !QFileInfo::exists(oldFile) || QFileInfo::exists(newFile))
        return;
    QByteArray bytes;
    QString error;
    // A read failure throws EOSError before anything is written.
    if (!ReadFileBytes(oldFile, bytes, &error))
        throw EOSError(error);
    QDir().mkpath(QFileInfo(newFile).absolutePath());
    WriteFileReplacing(newFile, bytes);
    // The old file is removed only after the copy has been written.
    QFile::remove(oldFile);
}

QString TAppConfigMgr::MoveOldConfigFile()
{
    const QString oldFile = AppDir() + QStringLiteral("Config.ini");
    const QString newFile = DefaultConfigFileName();
    // The returned path is the file to use: the new one after a move or when there was nothing to
    // move, and the old one when moving threw.
    try {
        MoveOldConfigFile(oldFile, newFile);
    } catch (const EJotterlyException &e) {
        qWarning().noquote() << QStringLiteral("Jotterly could not move the settings file: ") + e.Message();
        return oldFile;
    }
    return newFile;
}

QString TAppConfigMgr::DataRootDirFor(const QString &configFileName)
{
    // A separate reader loads just this file, so this works before any configuration object
    // exists.
    TBaseConfigMgr file;
    file.LoadFromFile(configFileName);
    // Pages waiting to move are still where they were.
    const QString moveFrom = file.ReadString(SectionName, MoveDataFromKey, QString());
    if (!moveFrom.isEmpty())
        return ::DataRootDir(moveFrom, AppDir());
    return ::DataRootDir(file.ReadString(SectionName, QStringLiteral("DataDirectory"), QString()), AppDir());
}

QString TAppConfigMgr::PagesRootDir() const
{
    // The same rule as DataRootDirFor, applied to the loaded fields: a pending move's source wins
    // over DataDirectory.
    return ::DataRootDir(FDataMoveFrom.isEmpty() ? FDataDirectory : FDataMoveFrom, AppDir());
}

namespace {
// This copy's settings file as it is now: before the move from where older
// versions kept it, that old one.
QString PresentConfigFileName()
{
    const QString current = TAppConfigMgr::DefaultConfigFileName();
    const QString old = AppDir() + QStringLiteral("Config.ini");
    return !QFileInfo::exists(current) && QFileInfo::exists(old) ? old : current;
}
} // namespace

QString TAppConfigMgr::DataRootDir()
{
    return DataRootDirFor(PresentConfigFileName());
}

int TAppConfigMgr::LastPageIndex()
{
    TBaseConfigMgr file;
    // Reads PageIndex straight from the present file, 0 when it is absent, without building a
    // configuration.
    file.LoadFromFile(PresentConfigFileName());
    return file.ReadInteger(SectionName, QStringLiteral("PageIndex"), 0);
}

// One row per key, in the order the keys have always been read and written
// (the file itself lists them sorted by name): the key, the setting it holds,
// its default and how it is read.
const std::vector<TSettingKey> &TAppConfigMgr::SettingKeys()
{
    using C = TAppConfigMgr;
    // Each hot-key slot gets a field accessor bound to its digit that returns a reference into
    // FPageHotKeyIds.
    auto pageHotKeyId = [](int digit) {
        return TSettingField<QString>([digit](C &cfg) -> QString & { return cfg.FPageHotKeyIds[digit]; });
    };
    // Built once, on the first call, and shared by the constructor, Load and Save. Keys are
    // handled in this order, so FontColor and DarkFontColor are read before Theme's AfterRead runs
    // ApplyColorTheme on them, and FontColor's BeforeWrite stores the shown colour into its slot
    // before DarkFontColor is written.
    static const std::vector<TSettingKey> keys{
        BoolKey("RunOnStartup", &C::FRunOnStartup, true),
        BoolKey("MinOnClose", &C::FMinOnClose, true),
        BoolKey("ScreenSnap", &C::FScreenSnap, false),
        OrdinalKey<TDblClickTitleActionType>("DblClickTitleActionType", &C::FDblClickTitleActionType,
                                             dctDeletePage, AnyLowByte()),
        BoolKey("WordWrap", &C::FWordWrap, true),
        BoolKey("StayOnTop", &C::FStayOnTop, false),
        BoolKey("WindowTransparent", &C::FWindowTransparent, false),
        IntKey("WindowOpacity", &C::FWindowOpacity, C::WindowOpacityRange.Default,
               Clamped(C::WindowOpacityRange.Min, C::WindowOpacityRange.Max)),
        StringKey("FontName", [](C &cfg) -> QString & { return cfg.FTextFont.Name; }, DefaultFontName),
        IntKey("FontSize", [](C &cfg) -> int & { return cfg.FTextFont.Size; }, 12),
        OrdinalKey<TFontStyles>("FontStyle", [](C &cfg) -> TFontStyles & { return cfg.FTextFont.Style; }, 0,
                                AnyLowByte()),
        // The colour on screen belongs to the effective theme's slot.
        BeforeWrite(IntKey("FontColor", &C::FLightFontColor, clBlack), &C::KeepFontColorOfTheme),
        IntKey("DarkFontColor", &C::FDarkFontColor, 0xE8E8E8),
        IntKey("FontCharset", [](C &cfg) -> int & { return cfg.FTextFont.Charset; }, 134),
        IntKey("BgColor", &C::FBgColor, clWindow),
        IntKey("DarkBgColor", &C::FDarkBgColor, 0x202020),
        AfterRead(OrdinalKey<TAppTheme>("Theme", &C::FTheme, atSystem, WithinOrDefault(atSystem)),
                  &C::ApplyColorTheme),
        BoolKey("PromptMinToTray", &C::FPromptMinToTray, true),
        IntKey("WinLeft", [](C &cfg) -> int & { return cfg.FWinBounds.Left; }, 0),
        IntKey("WinTop", [](C &cfg) -> int & { return cfg.FWinBounds.Top; }, 0),
        IntKey("WinRight", [](C &cfg) -> int & { return cfg.FWinBounds.Right; }, 0),
        IntKey("WinBottom", [](C &cfg) -> int & { return cfg.FWinBounds.Bottom; }, 0),
        IntKey("MonitorLeft", [](C &cfg) -> int & { return cfg.FMonitorBounds.Left; }, 0),
        IntKey("MonitorTop", [](C &cfg) -> int & { return cfg.FMonitorBounds.Top; }, 0),
        IntKey("MonitorRight", [](C &cfg) -> int & { return cfg.FMonitorBounds.Right; }, 0),
        IntKey("MonitorBottom", [](C &cfg) -> int & { return cfg.FMonitorBounds.Bottom; }, 0),
        BoolKey("WinMaximized", &C::FWinMaximized, false),
        IntKey("PageIndex", &C::FPageIndex, 0),
        OrdinalKey<TTabBarDisplayMode>("TabBarDisplayMode", &C::FTabBarDisplayMode, tbdHorizontal,
                                       LowByteWithin(tbdVertical)),
        IntKey("VertTabBarWidth", &C::FVertTabBarWidth, 260, AtLeast(120)),
        OrdinalKey<TVirtualKey>("HotKeyBase", &C::FHotKeyBase, vkZ, AnyLowByte()),
        OrdinalKey<THotKeyModifiers>("HotKeyModifiers", &C::FHotKeyModifiers, moAlt, AnyLowByte()),
        StringKey("InsertLineText", &C::FInsertLineText, QStringLiteral("crlf() + chars('-', 80) + crlf()")),
        StringKey("InsertDateText", &C::FInsertDateText, QStringLiteral("date() + ' ' + time()")),
        StringKey("InsertLineDateText", &C::FInsertLineDateText,
                  QStringLiteral(
                      "crlf() + chars('-', 29) + ' ' + date() + ' ' + time() + ' ' + chars('-', 30) + crlf()")),
        SnippetListKey("InsertCustomList", &C::FInsertCustomList),
        BoolKey("HotCornerAutoShow", &C::FHotCornerAutoShow, false),
        BoolKey("HotCornerAutoHide", &C::FHotCornerAutoHide, false),
        OrdinalKey<THotCornerPositions>("HotCornerPositions", &C::FHotCornerPositions, 0, AnyLowByte()),
        StringKey("PageHotKey0", pageHotKeyId(0), QString(), TStringRule::MissingGivesDefault),
        StringKey("PageHotKey1", pageHotKeyId(1), QString(), TStringRule::MissingGivesDefault),
        StringKey("PageHotKey2", pageHotKeyId(2), QString(), TStringRule::MissingGivesDefault),
        StringKey("PageHotKey3", pageHotKeyId(3), QString(), TStringRule::MissingGivesDefault),
        StringKey("PageHotKey4", pageHotKeyId(4), QString(), TStringRule::MissingGivesDefault),
        StringKey("PageHotKey5", pageHotKeyId(5), QString(), TStringRule::MissingGivesDefault),
        StringKey("PageHotKey6", pageHotKeyId(6), QString(), TStringRule::MissingGivesDefault),
        StringKey("PageHotKey7", pageHotKeyId(7), QString(), TStringRule::MissingGivesDefault),
        StringKey("PageHotKey8", pageHotKeyId(8), QString(), TStringRule::MissingGivesDefault),
        StringKey("PageHotKey9", pageHotKeyId(9), QString(), TStringRule::MissingGivesDefault),
        BoolKey("ClipStackDoubleCopyEnabled", &C::FClipStackTripleCopyEnabled, false),
        StringKey("ClipStackPageTitle", &C::FClipStackPageTitle, DefaultClipStackPageTitle,
                  TStringRule::BlankGivesDefault),
        IntKey("ClipStackMaxItems", &C::FClipStackMaxItems, C::ClipStackMaxItemsRange.Default,
               Clamped(C::ClipStackMaxItemsRange.Min, C::ClipStackMaxItemsRange.Max)),
        OrdinalKey<TQuickCopyMode>("QuickCopyMode", &C::FQuickCopyMode, qcmDisabled, Within(qcmAll)),
        BoolKey("ShowLineNumbers", &C::FShowLineNumbers, false),
        OrdinalKey<TCheckUpgradeInterval>("CheckUpgradeInterval", &C::FCheckUpgradeInterval, cuiEveryWeek,
                                          Within(cuiEveryMonth)),
        IntKey("LastUpgradeCheckDate", &C::FLastUpgradeCheckDate, 0),
        StringKey("UpgradeEndpoint", &C::FUpgradeEndpoint, QString()),
        StringKey("UpgradeCheckSumSalt", &C::FUpgradeCheckSumSalt, DefaultUpgradeCheckSumSalt),
        StringKey("UpgradePublicKey", &C::FUpgradePublicKey, QString()),
        StringKey("Language", &C::FLanguage, QString()),
        StringKey("DataDirectory", &C::FDataDirectory, QString()),
        OrdinalKey<TReminderDisplay>("ReminderDisplay", &C::FReminderDisplay, rdNotification, Within(rdPopup)),
        BoolKey("KeepHistory", &C::FKeepHistory, true),
        IntKey("HistoryDays", &C::FHistoryDays, C::HistoryDaysRange.Default,
               Clamped(C::HistoryDaysRange.Min, C::HistoryDaysRange.Max)),
    };
    return keys;
}

void TAppConfigMgr::Load()
{
    // The file's contents are loaded first; then each key reads its field from them.
    LoadFromFile(FConfigFileName);
    for (const TSettingKey &key : SettingKeys())
        key.Read(*this);
    // MoveDataFrom is not in the key table and is read on its own.
    FDataMoveFrom = ReadString(SectionName, MoveDataFromKey, QString());
    // The placeholder endpoint, even with spaces around it, loads as empty.
    if (FUpgradeEndpoint.trimmed() == PlaceholderUpgradeEndpoint)
        FUpgradeEndpoint.clear();
}

void TAppConfigMgr::Save()
{
    // Keys are written into the in-memory sections; only SaveToFile touches the disk.
    for (const TSettingKey &key : SettingKeys())
        key.Write(*this);
    // Written only while a move waits (and emptied once it is done), so
    // that a settings file without one stays as it always was.
    if (!FDataMoveFrom.isEmpty() || !ReadString(SectionName, MoveDataFromKey, QString()).isEmpty())
        WriteString(SectionName, MoveDataFromKey, FDataMoveFrom);
    SaveToFile(FConfigFileName);
}

TColor TAppConfigMgr::ThemedColor(TColor light, TColor dark) const
{
    // Any theme other than dark uses the light slot.
    return FColorTheme == atDark ? dark : light;
}

void TAppConfigMgr::SetThemedColor(TColor &light, TColor &dark, TColor value)
{
    if (FColorTheme == atDark)
        dark = value;
    else
        light = value;
}

void TAppConfigMgr::SetTheme(int v)
{
    // Values outside atLight..atSystem are ignored.
    if (v < atLight || v > atSystem)
        return;
    FTheme = static_cast<TAppTheme>(v);
    UpdateColorTheme();
}

bool TAppConfigMgr::UpdateColorTheme()
{
    const TAppTheme effective = GetEffectiveTheme(FTheme);
    // Returns whether the effective theme changed.
    if (effective == FColorTheme)
        return false;
    // The shown colour goes back into the old theme's slot before FColorTheme changes; in the
    // other order it would land in the new theme's slot. Example: red chosen under light, then
    // dark takes over: FLightFontColor keeps red and the font takes FDarkFontColor.
    KeepFontColorOfTheme();
    FColorTheme = effective;
    FTextFont.Color = ThemedColor(FLightFontColor, FDarkFontColor);
    return true;
}

void TAppConfigMgr::ApplyColorTheme()
{
    // Unlike UpdateColorTheme, this keeps nothing of the current colour: after reading, the slots
    // from the file are what count.
    FColorTheme = GetEffectiveTheme(FTheme);
    FTextFont.Color = ThemedColor(FLightFontColor, FDarkFontColor);
}

void TAppConfigMgr::KeepFontColorOfTheme()
{
    SetThemedColor(FLightFontColor, FDarkFontColor, FTextFont.Color);
}

QString TAppConfigMgr::GetPageHotKeyId(int digit) const
{
    // Digits outside 0..9 give an empty id.
    if (digit < 0 || digit > 9)
        return QString();
    return FPageHotKeyIds[digit];
}

void TAppConfigMgr::SetPageHotKeyId(int digit, const QString &pageId)
{
    if (digit < 0 || digit > 9)
        return;
    // Any slot already holding this page is cleared first, so a page keeps at most one digit; ids
    // are compared with SameTextAscii.
    ClearPageHotKeyByPageId(pageId);
    FPageHotKeyIds[digit] = pageId;
}

void TAppConfigMgr::ClearPageHotKeyByPageId(const QString &pageId)
{
    for (QString &id : FPageHotKeyIds)
        if (SameTextAscii(id, pageId))
            id.clear();
}

QString TAppConfigMgr::SnippetToItem(const QString &text)
{
    const QStringList lines = SplitTextLines(text);
    return ListToCommaText(lines);
}

QString TAppConfigMgr::ItemToSnippet(const QString &item)
{
    // The lines come back joined by CRLF, and any trailing CR and LF characters are stripped.
    QString text = CommaTextToList(item).join(QStringLiteral("\r\n"));
    while (!text.isEmpty() && (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n'))))
        text.chop(1);
    return text;
}

QString TAppConfigMgr::EncodeSnippetList(const QStringList &items)
{
    // The comma text's UTF-8 bytes as upper-case hex, behind the prefix that tells
    // DecodeSnippetList how to read them.
    return SnippetPrefix + QString::fromLatin1(ListToCommaText(items).toUtf8().toHex().toUpper());
}

QStringList TAppConfigMgr::DecodeSnippetList(const QString &value)
{
    QByteArray bytes;
    QString text;
    // Prefixed values are UTF-8, while unprefixed ones are hex decoded with DecodeAnsi; bad hex
    // leaves the text empty before it is split.
    if (value.startsWith(SnippetPrefix)) {
        if (hexToBytes(value.mid(SnippetPrefix.size()), bytes))
            text = QString::fromUtf8(bytes);
    } else if (hexToBytes(value, bytes)) {
        text = DecodeAnsi(bytes);
    }
    return CommaTextToList(text);
}
