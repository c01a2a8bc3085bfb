#pragma once

#include <QRect>
#include <QString>
#include <QtGlobal>

// Value types the settings store and the rest of the program share.

// Chosen and effective colour theme.
enum TAppTheme : quint8 { atLight = 0, atDark = 1, atSystem = 2 };

// What a double-click on a page title does.
enum TDblClickTitleActionType : quint8 { dctNoAction = 0, dctDeletePage = 1, dctChgPageTitle = 2 };

enum TTabBarDisplayMode : quint8 { tbdHorizontal = 0, tbdVertical = 1 };

// Bits of the hot-corner set.
enum THotCornerPosition : quint8 {
    hcpTopLeft = 0x01,
    hcpTopRight = 0x02,
    hcpBottomLeft = 0x04,
    hcpBottomRight = 0x08,
};
using THotCornerPositions = quint8;

enum TQuickCopyMode : quint8 { qcmDisabled = 0, qcmSelection = 1, qcmLine = 2, qcmParagraph = 3, qcmAll = 4 };

enum TCheckUpgradeInterval : quint8 { cuiNever = 0, cuiEveryDay = 1, cuiEveryWeek = 2, cuiEveryMonth = 3 };

// How due reminders are announced: in the desktop's notification list where
// it has a server that shows buttons (the popup elsewhere), or always in the
// program's own popup.
enum TReminderDisplay : quint8 { rdNotification = 0, rdPopup = 1 };

// Bits of the global hotkey's modifier set.
enum THotKeyModifier : quint8 { moShift = 0x01, moControl = 0x02, moAlt = 0x04, moWin = 0x08 };
using THotKeyModifiers = quint8;

// Keys a global hotkey can use, by ordinal as stored in "Config.ini". The
// stored value is taken unchecked, so any 8-bit ordinal can occur.
enum TVirtualKey : quint8 {
    vkNone, vkCancel, vkBack, vkTab, vkClear, vkReturn, vkPause, vkCapital, vkEscape, vkSpace,
    vkPrior, vkNext, vkEnd, vkHome, vkLeft, vkUp, vkRight, vkDown, vkSelect, vkExecute,
    vkSnapshot, vkInsert, vkDelete, vkHelp,
    vk0, vk1, vk2, vk3, vk4, vk5, vk6, vk7, vk8, vk9,
    vkA, vkB, vkC, vkD, vkE, vkF, vkG, vkH, vkI, vkJ, vkK, vkL, vkM,
    vkN, vkO, vkP, vkQ, vkR, vkS, vkT, vkU, vkV, vkW, vkX, vkY, vkZ,
    vkNumpad0, vkNumpad1, vkNumpad2, vkNumpad3, vkNumpad4,
    vkNumpad5, vkNumpad6, vkNumpad7, vkNumpad8, vkNumpad9,
    vkMultiply, vkAdd, vkSeparator, vkSubtract, vkDecimal, vkDivide,
    vkF1, vkF2, vkF3, vkF4, vkF5, vkF6, vkF7, vkF8, vkF9, vkF10, vkF11, vkF12,
    vkF13, vkF14, vkF15, vkF16, vkF17, vkF18, vkF19, vkF20, vkF21, vkF22, vkF23, vkF24,
    vkNumlock, vkScroll, vkApps,
};

// A colour as stored: red in the lowest byte, then green and blue, top byte
// 0; a top byte of 0xFF names a system colour by the index in the low byte.
using TColor = qint32;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
constexpr TColor SystemColor(int index) { return static_cast<TColor>(0xFF000000u | static_cast<quint32>(index)); }
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

constexpr bool IsSystemColor(TColor color) { return (static_cast<quint32>(color) & 0xFF000000u) == 0xFF000000u; }
constexpr TColor RGBColor(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }

// Font style bits.
enum TFontStyle : quint8 { fsBold = 0x01, fsItalic = 0x02, fsUnderline = 0x04, fsStrikeOut = 0x08 };
using TFontStyles = quint8;

// The editor font as the settings keep it; the user interface turns it into
// a real font.
struct TTextFont {
    QString Name;
    int Size = 12;          // points
    TFontStyles Style = 0;
    int Charset = 134;
    TColor Color = clBlack;
};

// A rectangle by its four edges, as stored (right and bottom exclusive).
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const TRect &o) const
    {
        return Left == o.Left && Top == o.Top && Right == o.Right && Bottom == o.Bottom;
    }
    bool operator!=(const TRect &o) const { return !(*this == o); }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    static TRect FromQRect(const QRect &r) { return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
};
