// The platform on SDL2: window toolkit and Win32 services for real runs (X11 first, Wayland
// through SDL). The only part of the program that includes SDL.
#pragma once

#include "platform/toolkit.h"
#include "platform/win32.h"

namespace platform::sdl {

// Starts SDL's video subsystem and installs the SDL toolkit and services for the process.
// False, with one line on stderr, when no display can be opened.
bool start();

}  // namespace platform::sdl
