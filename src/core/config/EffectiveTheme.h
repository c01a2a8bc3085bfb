#pragma once

#include "AppTypes.h"

#include <functional>

// Whether the desktop asks applications to be dark. The platform layer
// installs the answer at start-up; without one the desktop counts as light.
using TSystemDarkQuery = std::function<bool()>;
void SetSystemDarkQuery(TSystemDarkQuery query);

// atLight and atDark as they are; atSystem follows the desktop.
TAppTheme GetEffectiveTheme(TAppTheme theme);
