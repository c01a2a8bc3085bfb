#pragma once

#include <memory>

class TGlobalHotKeys;

// Global hotkeys as passive key grabs on the root window; null when there is
// no X connection.
std::unique_ptr<TGlobalHotKeys> CreateX11GlobalHotKeys();
