// The platform on SDL2: window toolkit and Win32 services for real runs (X11 first, Wayland
// through SDL). This header, the layer's start, includes no SDL: of the program, only the
// layer's own sources in this folder include SDL.
#pragma once

#include "platform/toolkit.h"
#include "platform/win32.h"

namespace platform::sdl {

// Starts SDL's video subsystem and installs the SDL toolkit and services for the process.
// False, with one line on stderr, when no display can be opened.
bool start();

}  // namespace platform::sdl
