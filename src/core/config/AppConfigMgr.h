#pragma once

#include "AppTypes.h"
#include "BaseConfigMgr.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

struct TSettingKey;

// Every user setting of the program, with its default, read from and written
// to "Config.ini" (section "Config"). The editor's font colour and background
// are kept once for the light and once for the dark colour theme.
class TAppConfigMgr : public TBaseConfigMgr {
public:
    // A number setting's range and default, declared once: the settings
    // file's reading clamps to it and the settings window offers it.
    struct TIntSetting {
        int Min;
        int Max;
        int Default;
    };
    static constexpr TIntSetting WindowOpacityRange{20, 100, 60};
    static constexpr TIntSetting ClipStackMaxItemsRange{1, 200, 30};
    static constexpr TIntSetting HistoryDaysRange{1, 36500, 90};

    // Loads the file at once; a missing or unreadable file leaves the
    // defaults.
    explicit TAppConfigMgr(QString configFileName = DefaultConfigFileName());
    // Saves; a failure goes to stderr only.
    ~TAppConfigMgr() override;

    // Where this copy's settings file is (ConfigFileNameFor with this
    // copy's directories).
    static QString DefaultConfigFileName();
    // An installed program (see InstalledDataDir) keeps its settings file in
    // the user's configuration directory userConfigDir, as the desktop
    // expects; any other copy keeps it with its other files in appDir.
    static QString ConfigFileNameFor(const QString &programDir, const QString &appDir, const QString &userConfigDir);
    // "$XDG_CONFIG_HOME/Jotterly/", ending in a separator.
    static QString UserConfigDir();
    // Older versions kept an installed copy's settings file beside its
    // pages. Moves it from oldFile to newFile, written whole before the old
    // one is removed; a file already at newFile wins and the old one stays
    // untouched. Raises the error of a failed write, leaving the old file.
    static void MoveOldConfigFile(const QString &oldFile, const QString &newFile);
    // Moves this copy's settings file from where older versions kept it and
    // returns where the settings are: the old place still when the move
    // failed (said on stderr), so that none are lost.
    static QString MoveOldConfigFile();
    // The folder that holds the pages and the bin by the settings file at
    // configFileName (DataRootDir of its "DataDirectory", or of the folder
    // a waiting move takes them from), read without keeping or writing
    // anything.
    static QString DataRootDirFor(const QString &configFileName);
    // The same for this copy's settings file, wherever it is now.
    static QString DataRootDir();
    // The page that was current when this copy last ended ("PageIndex"),
    // read without keeping or writing anything.
    static int LastPageIndex();
    const QString &GetConfigFileName() const { return FConfigFileName; }
    // No settings file existed when these settings were made: the program's
    // very first start.
    bool IsFirstStart() const { return FFirstStart; }

    void Load();
    // Raises EOSError when the file cannot be replaced.
    void Save();

    // Follows a change of the effective theme: the font colour in use is
    // kept for the old theme and the new theme's one is taken. True when
    // the effective theme changed.
    bool UpdateColorTheme();
    TColor ThemedColor(TColor light, TColor dark) const;

    QString GetPageHotKeyId(int digit) const;
    // Binds the page to this digit only; a digit outside 0..9 is ignored.
    void SetPageHotKeyId(int digit, const QString &pageId);
    void ClearPageHotKeyByPageId(const QString &pageId);

    // One snippet <-> one item of the snippet list.
    static QString SnippetToItem(const QString &text);
    static QString ItemToSnippet(const QString &item);
    // The stored form of the snippet list: "U8:" and the hex of its UTF-8
    // comma text; values without the prefix are hex of GB18030 text.
    static QString EncodeSnippetList(const QStringList &items);
    static QStringList DecodeSnippetList(const QString &value);

    bool RunOnStartup() const { return FRunOnStartup; }
    void SetRunOnStartup(bool v) { FRunOnStartup = v; }
    bool MinOnClose() const { return FMinOnClose; }
    void SetMinOnClose(bool v) { FMinOnClose = v; }
    bool ScreenSnap() const { return FScreenSnap; }
    void SetScreenSnap(bool v) { FScreenSnap = v; }
    TDblClickTitleActionType DblClickTitleActionType() const { return FDblClickTitleActionType; }
    void SetDblClickTitleActionType(TDblClickTitleActionType v) { FDblClickTitleActionType = v; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v) { FWordWrap = v; }
    bool StayOnTop() const { return FStayOnTop; }
    void SetStayOnTop(bool v) { FStayOnTop = v; }
    bool WindowTransparent() const { return FWindowTransparent; }
    void SetWindowTransparent(bool v) { FWindowTransparent = v; }
    int WindowOpacity() const { return FWindowOpacity; }
    void SetWindowOpacity(int v) { FWindowOpacity = v; }
    // The editor font; its colour is the one of the effective theme.
    TTextFont &TextFont() { return FTextFont; }
    const TTextFont &TextFont() const { return FTextFont; }
    // The editor background of the effective theme.
    TColor BgColor() const { return ThemedColor(FBgColor, FDarkBgColor); }
    void SetBgColor(TColor v) { SetThemedColor(FBgColor, FDarkBgColor, v); }
    TAppTheme Theme() const { return FTheme; }
    // Values outside 0..2 are ignored.
    void SetTheme(int v);
    TAppTheme ColorTheme() const { return FColorTheme; }
    bool PromptMinToTray() const { return FPromptMinToTray; }
    void SetPromptMinToTray(bool v) { FPromptMinToTray = v; }
    TRect WinBounds() const { return FWinBounds; }
    void SetWinBounds(const TRect &v) { FWinBounds = v; }
    TRect MonitorBounds() const { return FMonitorBounds; }
    void SetMonitorBounds(const TRect &v) { FMonitorBounds = v; }
    bool WinMaximized() const { return FWinMaximized; }
    void SetWinMaximized(bool v) { FWinMaximized = v; }
    int PageIndex() const { return FPageIndex; }
    void SetPageIndex(int v) { FPageIndex = v; }
    TTabBarDisplayMode TabBarDisplayMode() const { return FTabBarDisplayMode; }
    void SetTabBarDisplayMode(TTabBarDisplayMode v) { FTabBarDisplayMode = v; }
    int VertTabBarWidth() const { return FVertTabBarWidth; }
    void SetVertTabBarWidth(int v) { FVertTabBarWidth = v; }
    TVirtualKey HotKeyBase() const { return FHotKeyBase; }
    void SetHotKeyBase(TVirtualKey v) { FHotKeyBase = v; }
    THotKeyModifiers HotKeyModifiers() const { return FHotKeyModifiers; }
    void SetHotKeyModifiers(THotKeyModifiers v) { FHotKeyModifiers = v; }
    QString InsertLineText() const { return FInsertLineText; }
    void SetInsertLineText(const QString &v) { FInsertLineText = v; }
    QString InsertDateText() const { return FInsertDateText; }
    void SetInsertDateText(const QString &v) { FInsertDateText = v; }
    QString InsertLineDateText() const { return FInsertLineDateText; }
    void SetInsertLineDateText(const QString &v) { FInsertLineDateText = v; }
    const QStringList &InsertCustomList() const { return FInsertCustomList; }
    void SetInsertCustomList(const QStringList &v) { FInsertCustomList = v; }
    bool HotCornerAutoShow() const { return FHotCornerAutoShow; }
    void SetHotCornerAutoShow(bool v) { FHotCornerAutoShow = v; }
    bool HotCornerAutoHide() const { return FHotCornerAutoHide; }
    void SetHotCornerAutoHide(bool v) { FHotCornerAutoHide = v; }
    THotCornerPositions HotCornerPositions() const { return FHotCornerPositions; }
    void SetHotCornerPositions(THotCornerPositions v) { FHotCornerPositions = v; }
    bool ClipStackTripleCopyEnabled() const { return FClipStackTripleCopyEnabled; }
    void SetClipStackTripleCopyEnabled(bool v) { FClipStackTripleCopyEnabled = v; }
    QString ClipStackPageTitle() const { return FClipStackPageTitle; }
    void SetClipStackPageTitle(const QString &v) { FClipStackPageTitle = v; }
    int ClipStackMaxItems() const { return FClipStackMaxItems; }
    void SetClipStackMaxItems(int v) { FClipStackMaxItems = v; }
    TQuickCopyMode QuickCopyMode() const { return FQuickCopyMode; }
    void SetQuickCopyMode(TQuickCopyMode v) { FQuickCopyMode = v; }
    bool ShowLineNumbers() const { return FShowLineNumbers; }
    void SetShowLineNumbers(bool v) { FShowLineNumbers = v; }
    TCheckUpgradeInterval CheckUpgradeInterval() const { return FCheckUpgradeInterval; }
    void SetCheckUpgradeInterval(TCheckUpgradeInterval v) { FCheckUpgradeInterval = v; }
    int LastUpgradeCheckDate() const { return FLastUpgradeCheckDate; }
    void SetLastUpgradeCheckDate(int v) { FLastUpgradeCheckDate = v; }
    // Scheme and host of the update server; empty: the one built into the
    // program, if any.
    QString UpgradeEndpoint() const { return FUpgradeEndpoint; }
    void SetUpgradeEndpoint(const QString &v) { FUpgradeEndpoint = v; }
    // Appended to a package before its checksum is taken (first 8 characters).
    QString UpgradeCheckSumSalt() const { return FUpgradeCheckSumSalt; }
    void SetUpgradeCheckSumSalt(const QString &v) { FUpgradeCheckSumSalt = v; }
    // Base64 Ed25519 key that packages must be signed with; empty: the one
    // built into the program, if any.
    QString UpgradePublicKey() const { return FUpgradePublicKey; }
    void SetUpgradePublicKey(const QString &v) { FUpgradePublicKey = v; }
    // The language of the texts: "" follows the system, "zh_CN", "en"
    // (ChooseLanguage); read at start.
    QString Language() const { return FLanguage; }
    void SetLanguage(const QString &v) { FLanguage = v; }
    // The folder that holds "Data" and "Data.recycle" instead of the
    // program's own (DataRootDir); empty: the program's own. Read at start.
    QString DataDirectory() const { return FDataDirectory; }
    void SetDataDirectory(const QString &v) { FDataDirectory = v; }
    // Where due reminders are announced.
    TReminderDisplay ReminderDisplay() const { return FReminderDisplay; }
    void SetReminderDisplay(TReminderDisplay v) { FReminderDisplay = v; }
    // Earlier texts of the pages are kept (TPageHistory), for this many
    // days at most.
    bool KeepHistory() const { return FKeepHistory; }
    void SetKeepHistory(bool v) { FKeepHistory = v; }
    int HistoryDays() const { return FHistoryDays; }
    void SetHistoryDays(int v) { FHistoryDays = v; }
    // A move of the pages waiting for the next start: the folder (a root,
    // as DataRootDir gives it) that still holds "Data" and "Data.recycle",
    // which then go to the folder DataDirectory names. Until then the pages
    // stay there, and every reader of them looks there. Empty: none waits.
    // Stored as "MoveDataFrom" only while a move waits.
    QString DataMoveFrom() const { return FDataMoveFrom; }
    void SetDataMoveFrom(const QString &v) { FDataMoveFrom = v; }
    // The folder whose pages this copy's next start shows when nothing is
    // moved: the one a waiting move takes them from, else DataDirectory's.
    QString PagesRootDir() const;

    static const QString SectionName;
    static const QString DefaultClipStackPageTitle;
    // What earlier versions wrote as the update server before any existed;
    // read as no server chosen.
    static const QString PlaceholderUpgradeEndpoint;
    static const QString DefaultUpgradeCheckSumSalt;

private:
    // Every key of "Config.ini" with the setting it holds, in the order the
    // keys are given their defaults, read and written.
    static const std::vector<TSettingKey> &SettingKeys();
    void SetThemedColor(TColor &light, TColor &dark, TColor value);
    // The effective theme of the chosen one, and its font colour on screen.
    void ApplyColorTheme();
    // The font colour on screen kept in the slot of the effective theme.
    void KeepFontColorOfTheme();

    QString FConfigFileName;
    bool FFirstStart = false;

    bool FRunOnStartup;
    bool FMinOnClose;
    bool FScreenSnap;
    TDblClickTitleActionType FDblClickTitleActionType;
    bool FWordWrap;
    bool FStayOnTop;
    bool FWindowTransparent;
    int FWindowOpacity;
    TTextFont FTextFont;
    TColor FBgColor;
    TAppTheme FTheme;
    TAppTheme FColorTheme;
    TColor FLightFontColor;
    TColor FDarkFontColor;
    TColor FDarkBgColor;
    bool FPromptMinToTray;
    TRect FWinBounds;
    TRect FMonitorBounds;
    bool FWinMaximized;
    int FPageIndex;
    TTabBarDisplayMode FTabBarDisplayMode;
    int FVertTabBarWidth;
    TVirtualKey FHotKeyBase;
    THotKeyModifiers FHotKeyModifiers;
    QString FInsertLineText;
    QString FInsertDateText;
    QString FInsertLineDateText;
    QStringList FInsertCustomList;
    bool FHotCornerAutoShow;
    bool FHotCornerAutoHide;
    THotCornerPositions FHotCornerPositions;
    std::array<QString, 10> FPageHotKeyIds;
    bool FClipStackTripleCopyEnabled;
    QString FClipStackPageTitle;
    int FClipStackMaxItems;
    TQuickCopyMode FQuickCopyMode;
    bool FShowLineNumbers;
    TCheckUpgradeInterval FCheckUpgradeInterval;
    int FLastUpgradeCheckDate;
    QString FUpgradeEndpoint;
    QString FUpgradeCheckSumSalt;
    QString FUpgradePublicKey;
    QString FLanguage;
    QString FDataDirectory;
    bool FKeepHistory;
    int FHistoryDays;
    QString FDataMoveFrom;
    TReminderDisplay FReminderDisplay;
};

// The settings of the running program: set by the application while its
// settings object exists, null before and after.
extern TAppConfigMgr *AppConfig;
