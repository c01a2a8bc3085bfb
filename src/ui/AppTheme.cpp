/*
 * Builds the program's two looks from Qt's Fusion style and a hand-set light or dark palette, and
 * keeps the active look's name in a function-local static. ApplyAppTheme picks the look from the
 * effective theme and switches to Fusion when needed. It then stores the name, installs the
 * palette and tells every window that already has a native handle whether the look is dark. An
 * application-wide event filter, installed on the first call, does the same for each window shown
 * later. StyleColor reads the application palette at call time, so its answers follow the last
 * ApplyAppTheme; ToQColor and FromQColor convert ordinary colours packed with red in the lowest
 * byte.
 */
#include "AppTheme.h"

#include "config/AppConfigMgr.h"
#include "config/SysUtils.h"
#include "platform/WindowServices.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QStyle>
#include <QStyleFactory>

const QString LightStyleName = QStringLiteral("Windows11 Modern Light");
const QString DarkStyleName = QStringLiteral("Windows11 Modern Dark");

namespace {

// A function-local static is built on first use, so no other global's start-up order matters. It
// stays empty until the first ApplyAppTheme, so until then IsDarkStyleActive is false and
// SameTextAscii never matches a look name.
QString &activeStyleName()
{
    static QString name;
    return name;
}

// One colour for each palette role, plus the two colours that only the Disabled group gets;
// makePalette copies every field into a QPalette.
struct TPaletteColors {
    QColor Window, WindowText, Base, AlternateBase, Text, Button, ButtonText, BrightText;
    QColor Light, Midlight, Mid, Dark, Shadow, Highlight, HighlightedText, Link, LinkVisited;
    QColor ToolTipBase, ToolTipText, PlaceholderText, DisabledText, DisabledButton;
};

// setColor without a group sets the role in every colour group. The Disabled lines after it
// therefore override only that group, and Active and Inactive keep the normal colours.
QPalette makePalette(const TPaletteColors &c)
{
    QPalette p;
    p.setColor(QPalette::Window, c.Window);
    p.setColor(QPalette::WindowText, c.WindowText);
    p.setColor(QPalette::Base, c.Base);
    p.setColor(QPalette::AlternateBase, c.AlternateBase);
    p.setColor(QPalette::Text, c.Text);
    p.setColor(QPalette::Button, c.Button);
    p.setColor(QPalette::ButtonText, c.ButtonText);
    p.setColor(QPalette::BrightText, c.BrightText);
    p.setColor(QPalette::Light, c.Light);
    p.setColor(QPalette::Midlight, c.Midlight);
    p.setColor(QPalette::Mid, c.Mid);
    p.setColor(QPalette::Dark, c.Dark);
    p.setColor(QPalette::Shadow, c.Shadow);
    p.setColor(QPalette::Highlight, c.Highlight);
    p.setColor(QPalette::HighlightedText, c.HighlightedText);
    p.setColor(QPalette::Link, c.Link);
    p.setColor(QPalette::LinkVisited, c.LinkVisited);
    p.setColor(QPalette::ToolTipBase, c.ToolTipBase);
    p.setColor(QPalette::ToolTipText, c.ToolTipText);
    p.setColor(QPalette::PlaceholderText, c.PlaceholderText);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.DisabledText);
    p.setColor(QPalette::Disabled, QPalette::Button, c.DisabledButton);
    // Selections in disabled widgets take the Mid shade instead of the accent colour.
    p.setColor(QPalette::Disabled, QPalette::Highlight, c.Mid);
    return p;
}

} // namespace

// A new palette is built on every call; nothing is cached, so ApplyAppTheme and any other caller
// always get the same values.
QPalette LightPalette()
{
    TPaletteColors c;
    c.Window = QColor(0xF3, 0xF3, 0xF3);
    c.WindowText = QColor(0x1B, 0x1B, 0x1B);
    c.Base = QColor(0xFF, 0xFF, 0xFF);
    c.AlternateBase = QColor(0xF7, 0xF7, 0xF7);
    c.Text = QColor(0x1B, 0x1B, 0x1B);
    // Button face is also the read-only page's background: it stays clearly
    // apart from the white page.
    c.Button = QColor(0xEB, 0xEB, 0xEB);
    c.ButtonText = QColor(0x1B, 0x1B, 0x1B);
    c.BrightText = QColor(0xFF, 0xFF, 0xFF);
    c.Light = QColor(0xFF, 0xFF, 0xFF);
    c.Midlight = QColor(0xE5, 0xE5, 0xE5);
    c.Mid = QColor(0xCC, 0xCC, 0xCC);
    c.Dark = QColor(0xA0, 0xA0, 0xA0);
    c.Shadow = QColor(0x70, 0x70, 0x70);
    c.Highlight = QColor(0x00, 0x67, 0xC0);
    c.HighlightedText = QColor(0xFF, 0xFF, 0xFF);
    c.Link = QColor(0x00, 0x67, 0xC0);
    c.LinkVisited = QColor(0x5A, 0x3F, 0xA0);
    c.ToolTipBase = QColor(0xF9, 0xF9, 0xF9);
    c.ToolTipText = QColor(0x1B, 0x1B, 0x1B);
    c.PlaceholderText = QColor(0x70, 0x70, 0x70);
    c.DisabledText = QColor(0xA0, 0xA0, 0xA0);
    c.DisabledButton = QColor(0xF5, 0xF5, 0xF5);
    return makePalette(c);
}

// The shades run Shadow < Dark < Window < Base and Button < Mid < Midlight < Light, so the lighter
// roles still stand out above the #202020 page background.
QPalette DarkPalette()
{
    TPaletteColors c;
    c.Window = QColor(0x20, 0x20, 0x20);
    c.WindowText = QColor(0xE8, 0xE8, 0xE8);
    c.Base = QColor(0x2B, 0x2B, 0x2B);
    c.AlternateBase = QColor(0x32, 0x32, 0x32);
    c.Text = QColor(0xE8, 0xE8, 0xE8);
    // As in the light look, button face (read-only pages) stands clearly
    // apart from the page background (#202020); the lighter shades keep
    // their steps above it.
    c.Button = QColor(0x32, 0x32, 0x32);
    c.ButtonText = QColor(0xE8, 0xE8, 0xE8);
    c.BrightText = QColor(0xFF, 0xFF, 0xFF);
    c.Light = QColor(0x4A, 0x4A, 0x4A);
    c.Midlight = QColor(0x40, 0x40, 0x40);
    c.Mid = QColor(0x3A, 0x3A, 0x3A);
    c.Dark = QColor(0x1A, 0x1A, 0x1A);
    c.Shadow = QColor(0x0A, 0x0A, 0x0A);
    c.Highlight = QColor(0x00, 0x78, 0xD4);
    c.HighlightedText = QColor(0xFF, 0xFF, 0xFF);
    c.Link = QColor(0x80, 0xCC, 0xFF);
    c.LinkVisited = QColor(0xC0, 0xA0, 0xFF);
    c.ToolTipBase = QColor(0x2B, 0x2B, 0x2B);
    c.ToolTipText = QColor(0xE8, 0xE8, 0xE8);
    c.PlaceholderText = QColor(0x9A, 0x9A, 0x9A);
    c.DisabledText = QColor(0x78, 0x78, 0x78);
    c.DisabledButton = QColor(0x27, 0x27, 0x27);
    return makePalette(c);
}

namespace {

// Every window of the program tells the window manager the look when it
// appears, so that title bars drawn to match follow it too.
class TWindowLookFilter : public QObject {
public:
    // Always returns false, so every event still reaches its target and the filter only watches.
    // Windows marked WA_DontShowOnScreen are skipped because they never appear on the screen.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && !widget->testAttribute(Qt::WA_DontShowOnScreen))
                SetWindowDarkThemeVariant(widget, IsDarkStyleActive());
        }
        return false;
    }
};

// The QPointer becomes null if the application destroys the filter; the next call then makes and
// installs a new one. Otherwise the filter is installed once, however often the look changes.
void tellWindowManagerTheLook()
{
    // Owned by the application object, so it goes with it.
    static QPointer<TWindowLookFilter> filter;
    if (!filter) {
        filter = new TWindowLookFilter;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
    // Only windows that already have a native handle are told here; windows that get their handle
    // later are told by the filter when they are shown.
    const bool dark = IsDarkStyleActive();
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->internalWinId())
            SetWindowDarkThemeVariant(window, dark);
}

} // namespace

void ApplyAppTheme(TAppTheme theme)
{
    // Repeated calls that resolve to the same look return early, so the palette is not set again
    // and no windows are messaged. For example, two atSystem calls that both resolve to light do
    // nothing the second time.
    const QString wanted = GetEffectiveTheme(theme) == atDark ? DarkStyleName : LightStyleName;
    if (SameTextAscii(activeStyleName(), wanted))
        return;
    // Window frames stay with the window manager; only the contents follow
    // the look.
    if (!qApp->style() || qApp->style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The name is stored before the palette is set and before the windows are told, because the
    // filter and tellWindowManagerTheLook both read IsDarkStyleActive.
    activeStyleName() = wanted;
    QApplication::setPalette(wanted == DarkStyleName ? DarkPalette() : LightPalette());
    tellWindowManagerTheLook();
}

// Returns false without touching the look when the theme is not atSystem or when UpdateColorTheme
// reports no change. Otherwise it returns true even if ApplyAppTheme then finds the look already
// active.
bool FollowSystemColorScheme(TAppConfigMgr &config)
{
    if (config.Theme() != atSystem || !config.UpdateColorTheme())
        return false;
    ApplyAppTheme(config.ColorTheme());
    return true;
}

QString ActiveStyleName()
{
    return activeStyleName();
}

bool IsDarkStyleActive()
{
    return SameTextAscii(activeStyleName(), DarkStyleName);
}

// Lowest byte is red, then green, then blue, and the top byte is ignored. For example, 0x00336699
// gives red 0x99, green 0x66 and blue 0x33.
QColor ToQColor(TColor color)
{
    if (IsSystemColor(color))
        return StyleColor(color);
    const quint32 c = static_cast<quint32>(color);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The inverse of ToQColor for ordinary colours; alpha is dropped.
TColor FromQColor(const QColor &color)
{
    return RGBColor(color.red(), color.green(), color.blue());
}

// ToQColor and StyleColor hand colours to each other only across the IsSystemColor split, so
// neither call loops. The lowest byte of a system colour picks the palette role, and any index not
// listed falls back to Window.
QColor StyleColor(TColor color)
{
    if (!IsSystemColor(color))
        return ToQColor(color);
    const QPalette p = QApplication::palette();
    switch (static_cast<quint32>(color) & 0xFF) {
    case 0:  // scroll bar
        return p.color(QPalette::Mid);
    case 1:  // desktop
    // Desktop and application workspace share Dark, the same role that button shadow uses below.
    case 12: // application workspace
        return p.color(QPalette::Dark);
    case 2:  // active caption
    // Index 27 takes the same accent colour as active caption and highlight.
    case 27:
    case 13: // highlight
    case 29: // menu highlight
        return p.color(QPalette::Highlight);
    case 9:  // caption text
    case 14: // highlight text
        return p.color(QPalette::HighlightedText);
    case 3:  // inactive caption
    // Index 28 is drawn like inactive caption, with the window background.
    case 28:
    case 4:  // menu
    case 10: // active border
    case 11: // inactive border
    case 30: // menu bar
        return p.color(QPalette::Window);
    case 5:  // window
        return p.color(QPalette::Base);
    case 6:  // window frame
    case 21: // 3D dark shadow
        return p.color(QPalette::Shadow);
    case 7:  // menu text
        return p.color(QPalette::WindowText);
    case 8:  // window text
        return p.color(QPalette::Text);
    case 15: // button face
        return p.color(QPalette::Button);
    case 16: // button shadow
        return p.color(QPalette::Dark);
    case 17: // grey text
    case 19: // inactive caption text
        return p.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return p.color(QPalette::ButtonText);
    case 20: // button highlight
        return p.color(QPalette::Light);
    case 22: // 3D light
        return p.color(QPalette::Midlight);
    case 23: // info text
        return p.color(QPalette::ToolTipText);
    case 24: // info background
        return p.color(QPalette::ToolTipBase);
    case 26: // hot light
        return p.color(QPalette::Link);
    default:
        return p.color(QPalette::Window);
    }
}
