#pragma once

#include <memory>

class TWindowServices;

// The X11 window services; null when there is no X connection.
std::unique_ptr<TWindowServices> CreateX11WindowServices();
