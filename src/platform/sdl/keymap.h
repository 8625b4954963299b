// SDL keys to the virtual-key codes the program's key table is indexed by.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace platform::sdl {

// The virtual-key code of a key as SDL reports it (its layout-aware keycode and its position on
// the keyboard); 0 for the few keys that have no such code (Power, the keypad's extra keys).
std::int16_t virtualKey(SDL_Keycode key, SDL_Scancode scancode);
// The modifier state of SDL's key modifiers (platform::modifierState).
std::int16_t modifierState(Uint16 mod);

}  // namespace platform::sdl
