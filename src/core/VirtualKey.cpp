/*
 * Maps hotkey keys between their ordinals, key codes, names and Qt key values, all through one
 * table whose row index is the key's ordinal. Code and name lookups index the table after a range
 * check. Finding a key by code, and converting between Qt key combinations and 16-bit shortcut
 * values, scan the table row by row and take the first match. A shortcut value carries the key
 * code in its low byte and Shift, Ctrl and Alt in its top three bits.
 */
#include "VirtualKey.h"

#include <QCoreApplication>

#include <array>

namespace {

// One table row: Code is the key code used in settings and shortcut values, Name is what
// VirtualKeyName returns.
struct TKeyInfo {
    // Searches by code take the first row, so a code listed twice always resolves to its earlier
    // row.
    quint16 Code;
    const char *Name;
    int QtKey;      // the key as Qt names it; 0 when Qt has none
    bool Keypad;    // Qt reports it with the keypad modifier
};

// In enumeration order: row n describes the key of ordinal n.
const std::array<TKeyInfo, VirtualKeyCount> KeyTable = {{
    {0x00, "None", 0, false},
    {0x03, "Cancel", Qt::Key_Cancel, false},
    {0x08, "Back", Qt::Key_Backspace, false},
    {0x09, "Tab", Qt::Key_Tab, false},
    {0x0C, "Clear", Qt::Key_Clear, false},
    {0x0D, "Return", Qt::Key_Return, false},
    {0x13, "Pause", Qt::Key_Pause, false},
    {0x14, "Capital", Qt::Key_CapsLock, false},
    {0x1B, "Escape", Qt::Key_Escape, false},
    {0x20, "Space", Qt::Key_Space, false},
    {0x21, "Prior", Qt::Key_PageUp, false},
    {0x22, "Next", Qt::Key_PageDown, false},
    {0x23, "End", Qt::Key_End, false},
    {0x24, "Home", Qt::Key_Home, false},
    {0x25, "Left", Qt::Key_Left, false},
    {0x26, "Up", Qt::Key_Up, false},
    {0x27, "Right", Qt::Key_Right, false},
    {0x28, "Down", Qt::Key_Down, false},
    {0x29, "Select", Qt::Key_Select, false},
    {0x2B, "Execute", Qt::Key_Execute, false},
    {0x2C, "Snapshot", Qt::Key_Print, false},
    {0x2D, "Insert", Qt::Key_Insert, false},
    {0x2E, "Delete", Qt::Key_Delete, false},
    {0x2F, "Help", Qt::Key_Help, false},
    {0x30, "0", Qt::Key_0, false}, {0x31, "1", Qt::Key_1, false}, {0x32, "2", Qt::Key_2, false},
    {0x33, "3", Qt::Key_3, false}, {0x34, "4", Qt::Key_4, false}, {0x35, "5", Qt::Key_5, false},
    {0x36, "6", Qt::Key_6, false}, {0x37, "7", Qt::Key_7, false}, {0x38, "8", Qt::Key_8, false},
    {0x39, "9", Qt::Key_9, false},
    {0x41, "A", Qt::Key_A, false}, {0x42, "B", Qt::Key_B, false}, {0x43, "C", Qt::Key_C, false},
    {0x44, "D", Qt::Key_D, false}, {0x45, "E", Qt::Key_E, false}, {0x46, "F", Qt::Key_F, false},
    {0x47, "G", Qt::Key_G, false}, {0x48, "H", Qt::Key_H, false}, {0x49, "I", Qt::Key_I, false},
    {0x4A, "J", Qt::Key_J, false}, {0x4B, "K", Qt::Key_K, false}, {0x4C, "L", Qt::Key_L, false},
    {0x4D, "M", Qt::Key_M, false}, {0x4E, "N", Qt::Key_N, false}, {0x4F, "O", Qt::Key_O, false},
    {0x50, "P", Qt::Key_P, false}, {0x51, "Q", Qt::Key_Q, false}, {0x52, "R", Qt::Key_R, false},
    {0x53, "S", Qt::Key_S, false}, {0x54, "T", Qt::Key_T, false}, {0x55, "U", Qt::Key_U, false},
    {0x56, "V", Qt::Key_V, false}, {0x57, "W", Qt::Key_W, false}, {0x58, "X", Qt::Key_X, false},
    {0x59, "Y", Qt::Key_Y, false}, {0x5A, "Z", Qt::Key_Z, false},
    {0x60, "Numpad0", Qt::Key_0, true}, {0x61, "Numpad1", Qt::Key_1, true},
    {0x62, "Numpad2", Qt::Key_2, true}, {0x63, "Numpad3", Qt::Key_3, true},
    {0x64, "Numpad4", Qt::Key_4, true}, {0x65, "Numpad5", Qt::Key_5, true},
    {0x66, "Numpad6", Qt::Key_6, true}, {0x67, "Numpad7", Qt::Key_7, true},
    {0x68, "Numpad8", Qt::Key_8, true}, {0x69, "Numpad9", Qt::Key_9, true},
    {0x6A, "Multiply", Qt::Key_Asterisk, true},
    {0x6B, "Add", Qt::Key_Plus, true},
    {0x6C, "Separator", Qt::Key_Comma, true},
    {0x6D, "Subtract", Qt::Key_Minus, true},
    {0x6E, "Decimal", Qt::Key_Period, true},
    {0x6F, "Divide", Qt::Key_Slash, true},
    {0x70, "F1", Qt::Key_F1, false}, {0x71, "F2", Qt::Key_F2, false}, {0x72, "F3", Qt::Key_F3, false},
    {0x73, "F4", Qt::Key_F4, false}, {0x74, "F5", Qt::Key_F5, false}, {0x75, "F6", Qt::Key_F6, false},
    {0x76, "F7", Qt::Key_F7, false}, {0x77, "F8", Qt::Key_F8, false}, {0x78, "F9", Qt::Key_F9, false},
    {0x79, "F10", Qt::Key_F10, false}, {0x7A, "F11", Qt::Key_F11, false}, {0x7B, "F12", Qt::Key_F12, false},
    {0x7C, "F13", Qt::Key_F13, false}, {0x7D, "F14", Qt::Key_F14, false}, {0x7E, "F15", Qt::Key_F15, false},
    {0x7F, "F16", Qt::Key_F16, false}, {0x80, "F17", Qt::Key_F17, false}, {0x81, "F18", Qt::Key_F18, false},
    {0x82, "F19", Qt::Key_F19, false}, {0x83, "F20", Qt::Key_F20, false}, {0x84, "F21", Qt::Key_F21, false},
    {0x85, "F22", Qt::Key_F22, false}, {0x86, "F23", Qt::Key_F23, false}, {0x87, "F24", Qt::Key_F24, false},
    {0x90, "Numlock", Qt::Key_NumLock, false},
    {0x91, "Scroll", Qt::Key_ScrollLock, false},
    {0x5D, "Apps", Qt::Key_Menu, false},
}};

} // namespace

quint16 VirtualKeyCode(TVirtualKey key)
{
    // Ordinals outside the table give 0, the same code as vkNone.
    return IsVirtualKeyOrdinal(key) ? KeyTable[key].Code : 0;
}

QString VirtualKeyName(TVirtualKey key)
{
    // Out of range gives an empty string, unlike vkNone, whose name is "None".
    return IsVirtualKeyOrdinal(key) ? QString::fromLatin1(KeyTable[key].Name) : QString();
}

TVirtualKey VirtualKeyOfCode(quint16 code)
{
    // A linear search from ordinal 0: code 0 finds vkNone, and an unknown code also ends at
    // vkNone.
    for (int i = 0; i < VirtualKeyCount; ++i)
        if (KeyTable[i].Code == code)
            return static_cast<TVirtualKey>(i);
    return vkNone;
}

QString WinModifierName()
{
    // Translated in the THotKeyText context, so the name follows whichever translator is installed
    // when this runs.
    return QCoreApplication::translate("THotKeyText", "Win");
}

QString HotKeyText(THotKeyModifiers modifiers, TVirtualKey key)
{
    // Prefixes are fixed words except Win: Control and Shift with vkZ give "Ctrl+Shift+Z", and an
    // out-of-range key leaves only the prefixes.
    QString text;
    if (modifiers & moControl)
        text += QStringLiteral("Ctrl+");
    if (modifiers & moAlt)
        text += QStringLiteral("Alt+");
    if (modifiers & moShift)
        text += QStringLiteral("Shift+");
    if (modifiers & moWin)
        text += WinModifierName() + QLatin1Char('+');
    return text + VirtualKeyName(key);
}

TShortCut KeyCombinationToShortCut(QKeyCombination combination)
{
    const int qtKey = combination.key();
    const bool keypad = combination.keyboardModifiers().testFlag(Qt::KeypadModifier);
    // Enter is Return on the keypad: the same key for a hotkey.
    const int wanted = qtKey == Qt::Key_Enter ? Qt::Key_Return : qtKey;
    quint16 code = 0;
    // First pass: the same Qt key with the same keypad flag, except that Return matches its row
    // either way, so Enter and Return both give 0x0D. Starting at 1 keeps vkNone's Qt key 0 from
    // ever matching.
    for (int i = 1; i < VirtualKeyCount && code == 0; ++i)
        if (KeyTable[i].QtKey == wanted && (KeyTable[i].Keypad == keypad || wanted == Qt::Key_Return))
            code = KeyTable[i].Code;
    // Keys that only some keyboards put on the keypad.
    for (int i = 1; i < VirtualKeyCount && code == 0; ++i)
        if (KeyTable[i].QtKey == wanted && !KeyTable[i].Keypad)
            code = KeyTable[i].Code;
    // Example: Home reported with the keypad modifier fails the first pass and gets Home's code in
    // the second; Add without that modifier matches neither pass and gives 0.
    if (code == 0)
        return 0;
    // The modifier bits are ORed above the code, and Meta and Keypad are not carried: Ctrl+Shift+A
    // gives 0x41 | 0x2000 | 0x4000 = 0x6041.
    TShortCut shortCut = code;
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    if (mods & Qt::ShiftModifier)
        shortCut |= scShift;
    if (mods & Qt::ControlModifier)
        shortCut |= scCtrl;
    if (mods & Qt::AltModifier)
        shortCut |= scAlt;
    return shortCut;
}

QKeyCombination ShortCutToKeyCombination(TShortCut shortCut)
{
    const quint16 code = shortCut & 0xFF;
    // Bits 0x0100 to 0x1000 lie between the code and the modifiers and must be clear; any of them
    // set, or a zero code, gives an empty combination.
    if (code == 0 || (shortCut & 0x1F00) != 0)
        return QKeyCombination();
    // The first row with this code and a Qt key decides, and keypad rows add KeypadModifier, so
    // 0x8065 gives Alt with keypad 5.
    for (int i = 1; i < VirtualKeyCount; ++i) {
        if (KeyTable[i].Code != code || KeyTable[i].QtKey == 0)
            continue;
        Qt::KeyboardModifiers mods;
        if (KeyTable[i].Keypad)
            mods |= Qt::KeypadModifier;
        if (shortCut & scShift)
            mods |= Qt::ShiftModifier;
        if (shortCut & scCtrl)
            mods |= Qt::ControlModifier;
        if (shortCut & scAlt)
            mods |= Qt::AltModifier;
        return QKeyCombination(mods, static_cast<Qt::Key>(KeyTable[i].QtKey));
    }
    return QKeyCombination();
}
