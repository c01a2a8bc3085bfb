#pragma once

#include <QObject>


class QAction;
class QFont;
class QMainWindow;
class QMenu;
class TPadMemo;
class TPadWindow;
class TPageViews;

// The main window's look: the light or dark theme applied to every part of
// the window (including a menu bar drawn dark by the program), the page font
// and background commands, and following the desktop's light/dark setting
// while the theme is "follow the system".
class TAppearance : public QObject {
    Q_OBJECT
public:
    // Reads the theme again whenever the settings changed.
    TAppearance(QMainWindow *window, TPageViews &pages, TPadWindow &padWindow);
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

    QMainWindow *FWindow;
    TPageViews &FPages;
    QAction *FFontAction = nullptr;
    QAction *FBgColorAction = nullptr;
};
