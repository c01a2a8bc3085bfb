/*
 * Maps the program's virtual keys to X keysyms through a table indexed by key ordinal, and gets
 * keysym names from Xlib.
 */
#include "X11KeySyms.h"

#include "VirtualKey.h"

#include <array>

// X11 headers last: their macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// Indexed by TVirtualKey ordinal, so entries follow the enum's order. Ordinal 0 maps to keysym 0,
// which callers read as no key.
const std::array<quint32, VirtualKeyCount> KeySyms = {
    0, XK_Cancel, XK_BackSpace, XK_Tab, XK_Clear, XK_Return, XK_Pause, XK_Caps_Lock, XK_Escape, XK_space,
    XK_Prior, XK_Next, XK_End, XK_Home, XK_Left, XK_Up, XK_Right, XK_Down, XK_Select, XK_Execute,
    XK_Print, XK_Insert, XK_Delete, XK_Help,
    XK_0, XK_1, XK_2, XK_3, XK_4, XK_5, XK_6, XK_7, XK_8, XK_9,
    XK_a, XK_b, XK_c, XK_d, XK_e, XK_f, XK_g, XK_h, XK_i, XK_j, XK_k, XK_l, XK_m,
    XK_n, XK_o, XK_p, XK_q, XK_r, XK_s, XK_t, XK_u, XK_v, XK_w, XK_x, XK_y, XK_z,
    XK_KP_0, XK_KP_1, XK_KP_2, XK_KP_3, XK_KP_4, XK_KP_5, XK_KP_6, XK_KP_7, XK_KP_8, XK_KP_9,
    XK_KP_Multiply, XK_KP_Add, XK_KP_Separator, XK_KP_Subtract, XK_KP_Decimal, XK_KP_Divide,
    XK_F1, XK_F2, XK_F3, XK_F4, XK_F5, XK_F6, XK_F7, XK_F8, XK_F9, XK_F10, XK_F11, XK_F12,
    XK_F13, XK_F14, XK_F15, XK_F16, XK_F17, XK_F18, XK_F19, XK_F20, XK_F21, XK_F22, XK_F23, XK_F24,
    XK_Num_Lock, XK_Scroll_Lock, XK_Menu,
};

} // namespace

quint32 X11KeySym(TVirtualKey key)
{
    // Ordinals outside the table give 0 instead of reading past the array.
    return IsVirtualKeyOrdinal(key) ? KeySyms[key] : 0;
}

QString X11KeySymName(TVirtualKey key)
{
    const quint32 sym = X11KeySym(key);
    // Xlib returns a static string or null, so nothing is freed here.
    const char *name = sym ? XKeysymToString(sym) : nullptr;
    return name ? QString::fromLatin1(name) : QString();
}
