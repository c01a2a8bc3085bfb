#pragma once

#include <memory>

class TPointerMotion;

// Pointer motion over a connection of its own to the X server. Where the
// server has pointer barriers (XFixes 5, X Input 2.3) and corners are given,
// it fences them and hears only of the pointer pressing against their outer
// edges, and of raw motion while asked to follow every move; elsewhere, or
// with Barriers false, raw motion always, read together at most every
// 50 ms. Null when there is no X connection or the server lacks version 2
// of the X Input extension.
std::unique_ptr<TPointerMotion> CreateX11PointerMotion(bool barriers = true);
