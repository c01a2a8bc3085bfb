#pragma once

#include "config/AppTypes.h"

// The X keysym of a hotkey key (letters as their lower-case keysym, keypad
// keys as the keypad's); 0 for vkNone and ordinals that name no key.
quint32 X11KeySym(TVirtualKey key);
