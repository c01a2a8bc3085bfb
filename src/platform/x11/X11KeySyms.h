#pragma once

#include "config/AppTypes.h"

#include <QString>

// The X keysym of a hotkey key (letters as their lower-case keysym, keypad
// keys as the keypad's); 0 for vkNone and ordinals that name no key.
quint32 X11KeySym(TVirtualKey key);
// The keysym's name ("z", "F1", "KP_Add"), as keyboard descriptions and the
// desktop portal's shortcut triggers write it; empty when it has none.
QString X11KeySymName(TVirtualKey key);
