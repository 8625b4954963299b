// SDL keycodes to the virtual-key codes the program's key table is indexed by.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::sdl {

// 0 for keys that have no virtual-key code here.
std::int16_t virtualKey(SDL_Keycode key);
// Shift 1, Ctrl 2, Alt 4.
std::int16_t modifierState(Uint16 mod);

}  // namespace platform::sdl
