#pragma once

#include <QObject>

#include <functional>

class QAction;
class QFont;
class QMainWindow;
class QMenu;
class TPadMemo;
class TVertTabSetListBox;

// The parts of the main window whose look follows the theme.
struct TAppearanceHost {
    QMainWindow *Window = nullptr;
    // The line of button shadow around everything.
    QWidget *MainPanel = nullptr;
    // The panel around the page editors; every editor lies inside it.
    QWidget *PagePanel = nullptr;
    TVertTabSetListBox *VertTabList = nullptr;
    QWidget *TabBar = nullptr;
    // The configured page font as a real font.
    std::function<QFont()> PageFont;
    // Gives one editor the page font and colours (a read-only page its own
    // background).
    std::function<void(TPadMemo *)> ApplyPageLook;
};

// The main window's look: the light or dark theme applied to every part of
// the window (including a menu bar drawn dark by the program), the page font
// and background commands, and following the desktop's light/dark setting
// while the theme is "follow the system".
class TAppearance : public QObject {
    Q_OBJECT
public:
    explicit TAppearance(TAppearanceHost host, QObject *parent = nullptr);
    ~TAppearance() override;

    QAction *FontAction() const { return FFontAction; }
    QAction *BgColorAction() const { return FBgColorAction; }
    // Font and background, then a separator, at the top of the Format menu.
    void AddToFormatMenu(QMenu *menu);

    // Takes the effective theme and colours from the settings and applies
    // them to the application and every part of the window.
    void ApplyTheme();

    void FontActionExecute();
    void BgColorActionExecute();

public slots:
    // The desktop announced a change of its light/dark setting: with the
    // theme following the system, the window re-evaluates it once the
    // current event is done.
    void SystemThemeChanged();

signals:
    // The theme was applied; parts of the window that paint their own
    // colours (the search bar and its glyphs) repaint on it.
    void ThemeApplied();

private:
    void UpdateTheme();
    void ApplyPageLooks();

    TAppearanceHost FHost;
    QAction *FFontAction = nullptr;
    QAction *FBgColorAction = nullptr;
};
