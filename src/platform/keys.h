// Virtual-key codes (the Windows numbering the program's key table is indexed by) and the
// modifier state that comes with a key event. Every toolkit implementation maps its keys to
// these, by these names: the one table of the codes; the program reads four of them.
#pragma once

#include <cstdint>

namespace platform {

// A letter key has the code of its upper-case letter ('A'..'Z'), a digit key its digit's.
inline constexpr std::int16_t VK_CANCEL = 3;  // Ctrl+Break
inline constexpr std::int16_t VK_BACK = 8;
inline constexpr std::int16_t VK_TAB = 9;
inline constexpr std::int16_t VK_CLEAR = 12;
inline constexpr std::int16_t VK_RETURN = 13;
inline constexpr std::int16_t VK_SHIFT = 16;
inline constexpr std::int16_t VK_CONTROL = 17;
inline constexpr std::int16_t VK_MENU = 18;  // Alt
inline constexpr std::int16_t VK_PAUSE = 19;
inline constexpr std::int16_t VK_CAPITAL = 20;  // Caps Lock
inline constexpr std::int16_t VK_KANA = 21;     // also Hangul
inline constexpr std::int16_t VK_HANJA = 25;    // also Kanji
inline constexpr std::int16_t VK_ESCAPE = 27;
inline constexpr std::int16_t VK_CONVERT = 28;
inline constexpr std::int16_t VK_NONCONVERT = 29;
inline constexpr std::int16_t VK_SPACE = 32;
inline constexpr std::int16_t VK_PRIOR = 33;  // Page Up
inline constexpr std::int16_t VK_NEXT = 34;   // Page Down
inline constexpr std::int16_t VK_END = 35;
inline constexpr std::int16_t VK_HOME = 36;
inline constexpr std::int16_t VK_LEFT = 37;
inline constexpr std::int16_t VK_UP = 38;
inline constexpr std::int16_t VK_RIGHT = 39;
inline constexpr std::int16_t VK_DOWN = 40;
inline constexpr std::int16_t VK_SELECT = 41;
inline constexpr std::int16_t VK_EXECUTE = 43;
inline constexpr std::int16_t VK_SNAPSHOT = 44;  // Print Screen
inline constexpr std::int16_t VK_INSERT = 45;
inline constexpr std::int16_t VK_DELETE = 46;
inline constexpr std::int16_t VK_HELP = 47;
inline constexpr std::int16_t VK_W = 'W';
inline constexpr std::int16_t VK_T = 'T';
inline constexpr std::int16_t VK_LWIN = 91;
inline constexpr std::int16_t VK_RWIN = 92;
inline constexpr std::int16_t VK_APPS = 93;  // the context-menu key
inline constexpr std::int16_t VK_SLEEP = 95;
inline constexpr std::int16_t VK_NUMPAD0 = 96;  // ..VK_NUMPAD9 = 105
inline constexpr std::int16_t VK_MULTIPLY = 106;
inline constexpr std::int16_t VK_ADD = 107;
inline constexpr std::int16_t VK_SEPARATOR = 108;  // the keypad's comma
inline constexpr std::int16_t VK_SUBTRACT = 109;
inline constexpr std::int16_t VK_DECIMAL = 110;
inline constexpr std::int16_t VK_DIVIDE = 111;
inline constexpr std::int16_t VK_F1 = 112;   // ..VK_F12 = 123
inline constexpr std::int16_t VK_F13 = 124;  // ..VK_F24 = 135
inline constexpr std::int16_t VK_F24 = 135;
inline constexpr std::int16_t VK_NUMLOCK = 144;
inline constexpr std::int16_t VK_SCROLL = 145;
inline constexpr std::int16_t VK_BROWSER_BACK = 166;
inline constexpr std::int16_t VK_BROWSER_FORWARD = 167;
inline constexpr std::int16_t VK_BROWSER_REFRESH = 168;
inline constexpr std::int16_t VK_BROWSER_STOP = 169;
inline constexpr std::int16_t VK_BROWSER_SEARCH = 170;
inline constexpr std::int16_t VK_BROWSER_FAVORITES = 171;
inline constexpr std::int16_t VK_BROWSER_HOME = 172;
inline constexpr std::int16_t VK_VOLUME_MUTE = 173;
inline constexpr std::int16_t VK_VOLUME_DOWN = 174;
inline constexpr std::int16_t VK_VOLUME_UP = 175;
inline constexpr std::int16_t VK_MEDIA_NEXT_TRACK = 176;
inline constexpr std::int16_t VK_MEDIA_PREV_TRACK = 177;
inline constexpr std::int16_t VK_MEDIA_STOP = 178;
inline constexpr std::int16_t VK_MEDIA_PLAY_PAUSE = 179;
inline constexpr std::int16_t VK_LAUNCH_MAIL = 180;
inline constexpr std::int16_t VK_LAUNCH_MEDIA_SELECT = 181;
inline constexpr std::int16_t VK_LAUNCH_APP1 = 182;
inline constexpr std::int16_t VK_LAUNCH_APP2 = 183;
// The punctuation keys, Windows' VK_OEM_* codes; the comments give a US layout's character.
inline constexpr std::int16_t VK_OEM_1 = 186;  // ;
inline constexpr std::int16_t VK_OEM_PLUS = 187;
inline constexpr std::int16_t VK_OEM_COMMA = 188;
inline constexpr std::int16_t VK_OEM_MINUS = 189;
inline constexpr std::int16_t VK_OEM_PERIOD = 190;
inline constexpr std::int16_t VK_OEM_2 = 191;    // /
inline constexpr std::int16_t VK_OEM_3 = 192;    // `
inline constexpr std::int16_t VK_OEM_4 = 219;    // [
inline constexpr std::int16_t VK_OEM_5 = 220;    // backslash
inline constexpr std::int16_t VK_OEM_6 = 221;    // ]
inline constexpr std::int16_t VK_OEM_7 = 222;    // '
inline constexpr std::int16_t VK_OEM_102 = 226;  // the ISO key between left Shift and Z
inline constexpr std::int16_t VK_CRSEL = 247;
inline constexpr std::int16_t VK_EXSEL = 248;

// The modifier state of a key event: Shift 1, Ctrl 2, Alt 4.
inline constexpr std::int16_t modifierState(bool shift, bool ctrl, bool alt) {
    return static_cast<std::int16_t>((shift ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0));
}

}  // namespace platform
