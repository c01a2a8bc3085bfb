#include "AppConfigMgr.h"

#include "CommaText.h"
#include "EffectiveTheme.h"
#include "Exception.h"
#include "SysUtils.h"
#include "storage/FileIO.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtDebug>

TAppConfigMgr *AppConfig = nullptr;

const QString TAppConfigMgr::SectionName = QStringLiteral("Config");
const QString TAppConfigMgr::DefaultClipStackPageTitle = QStringLiteral("剪贴板");
// No update server exists yet: checks fail quietly until one is configured.
const QString TAppConfigMgr::DefaultUpgradeEndpoint = QStringLiteral("https://updates.jotterly.invalid");
const QString TAppConfigMgr::DefaultUpgradeCheckSumSalt = QStringLiteral("Jt7qLm2eVx9Rw4Kp");

namespace {

const QString DefaultFontName = QStringLiteral("微软雅黑");
const QString SnippetPrefix = QStringLiteral("U8:");

int clampInt(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

// Hex digits in either case; false for an odd length or any other character.
bool hexToBytes(const QString &hex, QByteArray &bytes)
{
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
    ApplyDefaults();
    Load();
}

TAppConfigMgr::~TAppConfigMgr()
{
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
    if (InstalledDataDir(programDir).isEmpty())
        return IncludeTrailingSeparator(appDir) + name;
    return IncludeTrailingSeparator(userConfigDir) + name;
}

QString TAppConfigMgr::UserConfigDir()
{
    return IncludeTrailingSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                    + QStringLiteral("/Jotterly"));
}

void TAppConfigMgr::MoveOldConfigFile(const QString &oldFile, const QString &newFile)
{
    if (oldFile == newFile || !QFileInfo::exists(oldFile) || QFileInfo::exists(newFile))
        return;
    QByteArray bytes;
    QString error;
    if (!ReadFileBytes(oldFile, bytes, &error))
        throw EOSError(error);
    QDir().mkpath(QFileInfo(newFile).absolutePath());
    WriteFileReplacing(newFile, bytes);
    QFile::remove(oldFile);
}

QString TAppConfigMgr::MoveOldConfigFile()
{
    const QString oldFile = AppDir() + QStringLiteral("Config.ini");
    const QString newFile = DefaultConfigFileName();
    try {
        MoveOldConfigFile(oldFile, newFile);
    } catch (const EJotterlyException &e) {
        qWarning().noquote() << QStringLiteral("Jotterly could not move the settings file: ") + e.Message();
        return oldFile;
    }
    return newFile;
}

void TAppConfigMgr::ApplyDefaults()
{
    FRunOnStartup = true;
    FMinOnClose = true;
    FScreenSnap = false;
    FDblClickTitleActionType = dctDeletePage;
    FWordWrap = true;
    FStayOnTop = false;
    FWindowTransparent = false;
    FWindowOpacity = 60;
    FTextFont = TTextFont{DefaultFontName, 12, 0, 134, clBlack};
    FLightFontColor = clBlack;
    FDarkFontColor = 0xE8E8E8;
    FBgColor = clWindow;
    FDarkBgColor = 0x202020;
    FTheme = atSystem;
    FColorTheme = GetEffectiveTheme(atSystem);
    FTextFont.Color = ThemedColor(FLightFontColor, FDarkFontColor);
    FPromptMinToTray = true;
    FWinBounds = TRect();
    FMonitorBounds = TRect();
    FWinMaximized = false;
    FPageIndex = 0;
    FTabBarDisplayMode = tbdHorizontal;
    FVertTabBarWidth = 260;
    FHotKeyBase = vkZ;
    FHotKeyModifiers = moAlt;
    FInsertLineText = QStringLiteral("crlf() + chars('-', 80) + crlf()");
    FInsertDateText = QStringLiteral("date() + ' ' + time()");
    FInsertLineDateText =
        QStringLiteral("crlf() + chars('-', 29) + ' ' + date() + ' ' + time() + ' ' + chars('-', 30) + crlf()");
    FInsertCustomList.clear();
    FHotCornerAutoShow = false;
    FHotCornerAutoHide = false;
    FHotCornerPositions = 0;
    FPageHotKeyIds.fill(QString());
    FClipStackTripleCopyEnabled = false;
    FClipStackPageTitle = DefaultClipStackPageTitle;
    FClipStackMaxItems = 30;
    FQuickCopyMode = qcmDisabled;
    FShowLineNumbers = false;
    FCheckUpgradeInterval = cuiEveryWeek;
    FLastUpgradeCheckDate = 0;
    FUpgradeEndpoint = DefaultUpgradeEndpoint;
    FUpgradeCheckSumSalt = DefaultUpgradeCheckSumSalt;
    FUpgradePublicKey.clear();
}

void TAppConfigMgr::Load()
{
    LoadFromFile(FConfigFileName);
    ReadValues();
}

void TAppConfigMgr::Save()
{
    WriteValues();
    SaveToFile(FConfigFileName);
}

void TAppConfigMgr::ReadValues()
{
    const QString &s = SectionName;
    FRunOnStartup = ReadBool(s, QStringLiteral("RunOnStartup"), FRunOnStartup);
    FMinOnClose = ReadBool(s, QStringLiteral("MinOnClose"), FMinOnClose);
    FScreenSnap = ReadBool(s, QStringLiteral("ScreenSnap"), FScreenSnap);
    FDblClickTitleActionType = static_cast<TDblClickTitleActionType>(
        ReadInteger(s, QStringLiteral("DblClickTitleActionType"), FDblClickTitleActionType) & 0xFF);
    FWordWrap = ReadBool(s, QStringLiteral("WordWrap"), FWordWrap);
    FStayOnTop = ReadBool(s, QStringLiteral("StayOnTop"), FStayOnTop);
    FWindowTransparent = ReadBool(s, QStringLiteral("WindowTransparent"), FWindowTransparent);
    FWindowOpacity = clampInt(ReadInteger(s, QStringLiteral("WindowOpacity"), FWindowOpacity), 20, 100);
    FTextFont.Name = ReadString(s, QStringLiteral("FontName"), FTextFont.Name);
    FTextFont.Size = ReadInteger(s, QStringLiteral("FontSize"), FTextFont.Size);
    FTextFont.Style = static_cast<TFontStyles>(ReadInteger(s, QStringLiteral("FontStyle"), FTextFont.Style) & 0xFF);
    FLightFontColor = ReadInteger(s, QStringLiteral("FontColor"), FLightFontColor);
    FDarkFontColor = ReadInteger(s, QStringLiteral("DarkFontColor"), FDarkFontColor);
    FTextFont.Charset = ReadInteger(s, QStringLiteral("FontCharset"), FTextFont.Charset);
    FBgColor = ReadInteger(s, QStringLiteral("BgColor"), FBgColor);
    FDarkBgColor = ReadInteger(s, QStringLiteral("DarkBgColor"), FDarkBgColor);
    const int theme = ReadInteger(s, QStringLiteral("Theme"), atSystem);
    FTheme = theme >= atLight && theme <= atSystem ? static_cast<TAppTheme>(theme) : atSystem;
    FColorTheme = GetEffectiveTheme(FTheme);
    FTextFont.Color = ThemedColor(FLightFontColor, FDarkFontColor);
    FPromptMinToTray = ReadBool(s, QStringLiteral("PromptMinToTray"), FPromptMinToTray);
    FWinBounds.Left = ReadInteger(s, QStringLiteral("WinLeft"), FWinBounds.Left);
    FWinBounds.Top = ReadInteger(s, QStringLiteral("WinTop"), FWinBounds.Top);
    FWinBounds.Right = ReadInteger(s, QStringLiteral("WinRight"), FWinBounds.Right);
    FWinBounds.Bottom = ReadInteger(s, QStringLiteral("WinBottom"), FWinBounds.Bottom);
    FMonitorBounds.Left = ReadInteger(s, QStringLiteral("MonitorLeft"), FMonitorBounds.Left);
    FMonitorBounds.Top = ReadInteger(s, QStringLiteral("MonitorTop"), FMonitorBounds.Top);
    FMonitorBounds.Right = ReadInteger(s, QStringLiteral("MonitorRight"), FMonitorBounds.Right);
    FMonitorBounds.Bottom = ReadInteger(s, QStringLiteral("MonitorBottom"), FMonitorBounds.Bottom);
    FWinMaximized = ReadBool(s, QStringLiteral("WinMaximized"), FWinMaximized);
    FPageIndex = ReadInteger(s, QStringLiteral("PageIndex"), FPageIndex);
    const int mode = ReadInteger(s, QStringLiteral("TabBarDisplayMode"), FTabBarDisplayMode) & 0xFF;
    FTabBarDisplayMode = mode == tbdVertical ? tbdVertical : tbdHorizontal;
    FVertTabBarWidth = qMax(ReadInteger(s, QStringLiteral("VertTabBarWidth"), FVertTabBarWidth), 120);
    FHotKeyBase = static_cast<TVirtualKey>(ReadInteger(s, QStringLiteral("HotKeyBase"), FHotKeyBase) & 0xFF);
    FHotKeyModifiers =
        static_cast<THotKeyModifiers>(ReadInteger(s, QStringLiteral("HotKeyModifiers"), FHotKeyModifiers) & 0xFF);
    FInsertLineText = ReadString(s, QStringLiteral("InsertLineText"), FInsertLineText);
    FInsertDateText = ReadString(s, QStringLiteral("InsertDateText"), FInsertDateText);
    FInsertLineDateText = ReadString(s, QStringLiteral("InsertLineDateText"), FInsertLineDateText);
    FInsertCustomList = DecodeSnippetList(ReadString(s, QStringLiteral("InsertCustomList"), QString()));
    FHotCornerAutoShow = ReadBool(s, QStringLiteral("HotCornerAutoShow"), FHotCornerAutoShow);
    FHotCornerAutoHide = ReadBool(s, QStringLiteral("HotCornerAutoHide"), FHotCornerAutoHide);
    FHotCornerPositions = static_cast<THotCornerPositions>(
        ReadInteger(s, QStringLiteral("HotCornerPositions"), FHotCornerPositions) & 0xFF);
    for (int digit = 0; digit < 10; ++digit)
        FPageHotKeyIds[digit] = ReadString(s, QStringLiteral("PageHotKey%1").arg(digit), QString());
    FClipStackTripleCopyEnabled =
        ReadBool(s, QStringLiteral("ClipStackDoubleCopyEnabled"), FClipStackTripleCopyEnabled);
    FClipStackPageTitle = ReadString(s, QStringLiteral("ClipStackPageTitle"), FClipStackPageTitle);
    if (TrimControls(FClipStackPageTitle).isEmpty())
        FClipStackPageTitle = DefaultClipStackPageTitle;
    FClipStackMaxItems = clampInt(ReadInteger(s, QStringLiteral("ClipStackMaxItems"), FClipStackMaxItems), 1, 200);
    const int quickCopy = ReadInteger(s, QStringLiteral("QuickCopyMode"), FQuickCopyMode);
    FQuickCopyMode = quickCopy >= qcmDisabled && quickCopy <= qcmAll ? static_cast<TQuickCopyMode>(quickCopy)
                                                                     : qcmDisabled;
    FShowLineNumbers = ReadBool(s, QStringLiteral("ShowLineNumbers"), FShowLineNumbers);
    const int interval = ReadInteger(s, QStringLiteral("CheckUpgradeInterval"), FCheckUpgradeInterval);
    FCheckUpgradeInterval = interval >= cuiNever && interval <= cuiEveryMonth
                                ? static_cast<TCheckUpgradeInterval>(interval)
                                : cuiEveryWeek;
    FLastUpgradeCheckDate = ReadInteger(s, QStringLiteral("LastUpgradeCheckDate"), FLastUpgradeCheckDate);
    FUpgradeEndpoint = ReadString(s, QStringLiteral("UpgradeEndpoint"), FUpgradeEndpoint);
    FUpgradeCheckSumSalt = ReadString(s, QStringLiteral("UpgradeCheckSumSalt"), FUpgradeCheckSumSalt);
    FUpgradePublicKey = ReadString(s, QStringLiteral("UpgradePublicKey"), FUpgradePublicKey);
}

void TAppConfigMgr::WriteValues()
{
    const QString &s = SectionName;
    WriteBool(s, QStringLiteral("RunOnStartup"), FRunOnStartup);
    WriteBool(s, QStringLiteral("MinOnClose"), FMinOnClose);
    WriteBool(s, QStringLiteral("ScreenSnap"), FScreenSnap);
    WriteInteger(s, QStringLiteral("DblClickTitleActionType"), FDblClickTitleActionType);
    WriteBool(s, QStringLiteral("WordWrap"), FWordWrap);
    WriteBool(s, QStringLiteral("StayOnTop"), FStayOnTop);
    WriteBool(s, QStringLiteral("WindowTransparent"), FWindowTransparent);
    WriteInteger(s, QStringLiteral("WindowOpacity"), clampInt(FWindowOpacity, 20, 100));
    WriteString(s, QStringLiteral("FontName"), FTextFont.Name);
    WriteInteger(s, QStringLiteral("FontSize"), FTextFont.Size);
    WriteInteger(s, QStringLiteral("FontStyle"), FTextFont.Style);
    // The colour on screen belongs to the effective theme's slot.
    SetThemedColor(FLightFontColor, FDarkFontColor, FTextFont.Color);
    WriteInteger(s, QStringLiteral("FontColor"), FLightFontColor);
    WriteInteger(s, QStringLiteral("DarkFontColor"), FDarkFontColor);
    WriteInteger(s, QStringLiteral("FontCharset"), FTextFont.Charset);
    WriteInteger(s, QStringLiteral("BgColor"), FBgColor);
    WriteInteger(s, QStringLiteral("DarkBgColor"), FDarkBgColor);
    WriteInteger(s, QStringLiteral("Theme"), FTheme);
    WriteBool(s, QStringLiteral("PromptMinToTray"), FPromptMinToTray);
    WriteInteger(s, QStringLiteral("WinLeft"), FWinBounds.Left);
    WriteInteger(s, QStringLiteral("WinTop"), FWinBounds.Top);
    WriteInteger(s, QStringLiteral("WinRight"), FWinBounds.Right);
    WriteInteger(s, QStringLiteral("WinBottom"), FWinBounds.Bottom);
    WriteInteger(s, QStringLiteral("MonitorLeft"), FMonitorBounds.Left);
    WriteInteger(s, QStringLiteral("MonitorTop"), FMonitorBounds.Top);
    WriteInteger(s, QStringLiteral("MonitorRight"), FMonitorBounds.Right);
    WriteInteger(s, QStringLiteral("MonitorBottom"), FMonitorBounds.Bottom);
    WriteBool(s, QStringLiteral("WinMaximized"), FWinMaximized);
    WriteInteger(s, QStringLiteral("PageIndex"), FPageIndex);
    WriteInteger(s, QStringLiteral("TabBarDisplayMode"), FTabBarDisplayMode);
    WriteInteger(s, QStringLiteral("VertTabBarWidth"), FVertTabBarWidth);
    WriteInteger(s, QStringLiteral("HotKeyBase"), FHotKeyBase);
    WriteInteger(s, QStringLiteral("HotKeyModifiers"), FHotKeyModifiers);
    WriteString(s, QStringLiteral("InsertLineText"), FInsertLineText);
    WriteString(s, QStringLiteral("InsertDateText"), FInsertDateText);
    WriteString(s, QStringLiteral("InsertLineDateText"), FInsertLineDateText);
    WriteString(s, QStringLiteral("InsertCustomList"), EncodeSnippetList(FInsertCustomList));
    WriteBool(s, QStringLiteral("HotCornerAutoShow"), FHotCornerAutoShow);
    WriteBool(s, QStringLiteral("HotCornerAutoHide"), FHotCornerAutoHide);
    WriteInteger(s, QStringLiteral("HotCornerPositions"), FHotCornerPositions);
    for (int digit = 0; digit < 10; ++digit)
        WriteString(s, QStringLiteral("PageHotKey%1").arg(digit), FPageHotKeyIds[digit]);
    WriteBool(s, QStringLiteral("ClipStackDoubleCopyEnabled"), FClipStackTripleCopyEnabled);
    WriteString(s, QStringLiteral("ClipStackPageTitle"), FClipStackPageTitle);
    WriteInteger(s, QStringLiteral("ClipStackMaxItems"), clampInt(FClipStackMaxItems, 1, 200));
    WriteInteger(s, QStringLiteral("QuickCopyMode"), FQuickCopyMode);
    WriteBool(s, QStringLiteral("ShowLineNumbers"), FShowLineNumbers);
    WriteInteger(s, QStringLiteral("CheckUpgradeInterval"), FCheckUpgradeInterval);
    WriteInteger(s, QStringLiteral("LastUpgradeCheckDate"), FLastUpgradeCheckDate);
    WriteString(s, QStringLiteral("UpgradeEndpoint"), FUpgradeEndpoint);
    WriteString(s, QStringLiteral("UpgradeCheckSumSalt"), FUpgradeCheckSumSalt);
    WriteString(s, QStringLiteral("UpgradePublicKey"), FUpgradePublicKey);
}

TColor TAppConfigMgr::ThemedColor(TColor light, TColor dark) const
{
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
    if (v < atLight || v > atSystem)
        return;
    FTheme = static_cast<TAppTheme>(v);
    UpdateColorTheme();
}

bool TAppConfigMgr::UpdateColorTheme()
{
    const TAppTheme effective = GetEffectiveTheme(FTheme);
    if (effective == FColorTheme)
        return false;
    SetThemedColor(FLightFontColor, FDarkFontColor, FTextFont.Color);
    FColorTheme = effective;
    FTextFont.Color = ThemedColor(FLightFontColor, FDarkFontColor);
    return true;
}

QString TAppConfigMgr::GetPageHotKeyId(int digit) const
{
    if (digit < 0 || digit > 9)
        return QString();
    return FPageHotKeyIds[digit];
}

void TAppConfigMgr::SetPageHotKeyId(int digit, const QString &pageId)
{
    if (digit < 0 || digit > 9)
        return;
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
    QString text = CommaTextToList(item).join(QStringLiteral("\r\n"));
    while (!text.isEmpty() && (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n'))))
        text.chop(1);
    return text;
}

QString TAppConfigMgr::EncodeSnippetList(const QStringList &items)
{
    return SnippetPrefix + QString::fromLatin1(ListToCommaText(items).toUtf8().toHex().toUpper());
}

QStringList TAppConfigMgr::DecodeSnippetList(const QString &value)
{
    QByteArray bytes;
    QString text;
    if (value.startsWith(SnippetPrefix)) {
        if (hexToBytes(value.mid(SnippetPrefix.size()), bytes))
            text = QString::fromUtf8(bytes);
    } else if (hexToBytes(value, bytes)) {
        text = DecodeAnsi(bytes);
    }
    return CommaTextToList(text);
}
