#pragma once

#include <memory>

class TPointerMotion;

// Pointer motion from the X Input extension's raw motion events (and motion
// over the bare root window) on the root windows, read over a connection of
// its own; null when there is no X connection or the server lacks version 2
// of the extension.
std::unique_ptr<TPointerMotion> CreateX11PointerMotion();
