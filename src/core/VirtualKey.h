#pragma once

#include "config/AppTypes.h"

#include <QKeyCombination>
#include <QString>

// The keys a global hotkey can use: their key codes, names and the 16-bit
// shortcut values a shortcut editor deals in.

// A key code in the low byte and the modifier bits below; no bit set in
// between.
using TShortCut = quint16;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// Number of TVirtualKey values; ordinals from here on name no key.
constexpr int VirtualKeyCount = vkApps + 1;

// True for an ordinal that names a key, vkNone included.
constexpr bool IsVirtualKeyOrdinal(int ordinal) { return ordinal >= 0 && ordinal < VirtualKeyCount; }

// The key code of a key (vkApps is 0x5D); 0 for an ordinal out of range.
quint16 VirtualKeyCode(TVirtualKey key);
// The key's name: its value name without "vk" ("Z", "Numpad0", "F24").
QString VirtualKeyName(TVirtualKey key);
// The first key, in enumeration order, whose code is Code; vkNone if none.
TVirtualKey VirtualKeyOfCode(quint16 code);

// The Win modifier's name as the user reads it: "Win" in the Chinese texts,
// "Super" (the key's name on Linux desktops) in English. Only what is shown;
// the settings store the modifier as a bit.
QString WinModifierName();

// "Ctrl+Alt+Shift+Win+" in this order for the modifiers present, then the
// key's name: the hotkey as messages name it ("Alt+Z").
QString HotKeyText(THotKeyModifiers modifiers, TVirtualKey key);

// A key with modifiers as a shortcut editor gives it, as a shortcut value
// (key code and modifier bits); 0 when the key is none of the known keys.
// The Meta key has no place in a shortcut value and is dropped.
TShortCut KeyCombinationToShortCut(QKeyCombination combination);
// The other way; an empty combination for a code that names no key.
QKeyCombination ShortCutToKeyCombination(TShortCut shortCut);
