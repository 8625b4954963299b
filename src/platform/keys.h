// Virtual-key codes (the Windows numbering the program's key table is indexed by) and the
// modifier state that comes with a key event. Every toolkit implementation maps its keys to
// these; the program reads four of them.
#pragma once

#include <cstdint>

namespace platform {

// A letter key has the code of its upper-case letter ('A'..'Z'), a digit key its digit's.
inline constexpr std::int16_t VK_BACK = 8;
inline constexpr std::int16_t VK_TAB = 9;
inline constexpr std::int16_t VK_RETURN = 13;
inline constexpr std::int16_t VK_SHIFT = 16;
inline constexpr std::int16_t VK_CONTROL = 17;
inline constexpr std::int16_t VK_MENU = 18;  // Alt
inline constexpr std::int16_t VK_ESCAPE = 27;
inline constexpr std::int16_t VK_SPACE = 32;
inline constexpr std::int16_t VK_NUMPAD0 = 96;  // ..VK_NUMPAD9 = 105
inline constexpr std::int16_t VK_F1 = 112;      // ..F12 = 123
inline constexpr std::int16_t VK_F13 = 124;     // ..F24 = 135
inline constexpr std::int16_t VK_W = 'W';
inline constexpr std::int16_t VK_T = 'T';

// The modifier state of a key event: Shift 1, Ctrl 2, Alt 4.
inline constexpr std::int16_t modifierState(bool shift, bool ctrl, bool alt) {
    return static_cast<std::int16_t>((shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0));
}

}  // namespace platform
