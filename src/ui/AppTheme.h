#pragma once

#include "config/AppTypes.h"
#include "config/EffectiveTheme.h"

#include <QColor>

class TAppConfigMgr;
#include <QPalette>
#include <QString>

// The program's two looks: Qt's Fusion style with a light or a dark
// palette, known by these names.
extern const QString LightStyleName;  // "Windows11 Modern Light"
extern const QString DarkStyleName;   // "Windows11 Modern Dark"

// Makes the look of the effective theme the application's look; nothing
// happens when that look is already active.
void ApplyAppTheme(TAppTheme theme);
// After the desktop's light/dark preference changed: a theme that follows
// the desktop takes the new colours and look. True when anything changed.
bool FollowSystemColorScheme(TAppConfigMgr &config);
// Name of the active look; empty before the first ApplyAppTheme.
QString ActiveStyleName();
bool IsDarkStyleActive();

// A stored colour as the active look shows it: system colours become the
// palette's colour for that role, ordinary colours stay as they are.
QColor StyleColor(TColor color);
// Ordinary colours only (system colours give the active look's colour).
QColor ToQColor(TColor color);
TColor FromQColor(const QColor &color);

QPalette LightPalette();
QPalette DarkPalette();
