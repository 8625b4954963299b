// SDL reports a key twice: by its keycode (the layout's character, lower-case for letters
// whatever the Shift state) and by its scancode (its position, named after a US keyboard).
// Virtual-key codes follow the layout for letters and punctuation, and the position for the
// rest (the digit row is '0'..'9' on every layout), so letters, digits and the punctuation a
// layout puts on a key are taken from the keycode, and every other key from its position.
#include "platform/sdl/keymap.h"

#include <array>

#include "platform/keys.h"

namespace platform::sdl {
namespace {

// Windows' codes for the characters of the punctuation keys (VK_OEM_*, VK_OEM_102 for the ISO
// key between left Shift and Z).
std::int16_t punctuation(SDL_Keycode key) {
    switch (key) {
        case ';': return 186;
        case '=':
        case '+': return 187;
        case ',': return 188;
        case '-': return 189;
        case '.': return 190;
        case '/': return 191;
        case '`': return 192;
        case '[': return 219;
        case '\\': return 220;
        case ']': return 221;
        case '\'': return 222;
        case '<': return 226;
        default: return 0;
    }
}

struct Position {
    SDL_Scancode scancode;
    std::int16_t vk;
};

// Every other key by its position. Runs of consecutive scancodes are filled in below.
constexpr Position kPositions[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_MINUS, 189},
    {SDL_SCANCODE_EQUALS, 187},
    {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_NONUSHASH, 222},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_APOSTROPHE, 222},
    {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_RIGHT, 39},
    {SDL_SCANCODE_LEFT, 37},
    {SDL_SCANCODE_DOWN, 40},
    {SDL_SCANCODE_UP, 38},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_MINUS, 109},
    {SDL_SCANCODE_KP_PLUS, 107},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_COMMA, 108},
    {SDL_SCANCODE_KP_CLEAR, 12},
    {SDL_SCANCODE_NONUSBACKSLASH, 226},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_EXECUTE, 43},
    {SDL_SCANCODE_HELP, 47},
    {SDL_SCANCODE_SELECT, 41},
    {SDL_SCANCODE_STOP, 169},
    {SDL_SCANCODE_MUTE, 173},
    {SDL_SCANCODE_VOLUMEUP, 175},
    {SDL_SCANCODE_VOLUMEDOWN, 174},
    {SDL_SCANCODE_INTERNATIONAL1, 226},
    {SDL_SCANCODE_INTERNATIONAL2, 21},
    {SDL_SCANCODE_INTERNATIONAL3, 220},
    {SDL_SCANCODE_INTERNATIONAL4, 28},
    {SDL_SCANCODE_INTERNATIONAL5, 29},
    {SDL_SCANCODE_LANG1, 21},
    {SDL_SCANCODE_LANG2, 25},
    {SDL_SCANCODE_SYSREQ, 44},
    {SDL_SCANCODE_CANCEL, 3},
    {SDL_SCANCODE_CLEAR, 12},
    {SDL_SCANCODE_RETURN2, VK_RETURN},
    {SDL_SCANCODE_CRSEL, 247},
    {SDL_SCANCODE_EXSEL, 248},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_MODE, VK_MENU},
    {SDL_SCANCODE_AUDIONEXT, 176},
    {SDL_SCANCODE_AUDIOPREV, 177},
    {SDL_SCANCODE_AUDIOSTOP, 178},
    {SDL_SCANCODE_AUDIOPLAY, 179},
    {SDL_SCANCODE_AUDIOMUTE, 173},
    {SDL_SCANCODE_MEDIASELECT, 181},
    {SDL_SCANCODE_WWW, 172},
    {SDL_SCANCODE_MAIL, 180},
    {SDL_SCANCODE_CALCULATOR, 183},
    {SDL_SCANCODE_COMPUTER, 182},
    {SDL_SCANCODE_AC_SEARCH, 170},
    {SDL_SCANCODE_AC_HOME, 172},
    {SDL_SCANCODE_AC_BACK, 166},
    {SDL_SCANCODE_AC_FORWARD, 167},
    {SDL_SCANCODE_AC_STOP, 169},
    {SDL_SCANCODE_AC_REFRESH, 168},
    {SDL_SCANCODE_AC_BOOKMARKS, 171},
    {SDL_SCANCODE_SLEEP, 95},
};

using Table = std::array<std::int16_t, SDL_NUM_SCANCODES>;

Table byPosition() {
    Table t{};
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = static_cast<std::int16_t>('A' + i);
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<std::int16_t>('1' + i);
    t[SDL_SCANCODE_0] = '0';
    for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<std::int16_t>(VK_F1 + i);
    for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F13 + i] = static_cast<std::int16_t>(VK_F13 + i);
    for (int i = 0; i < 9; ++i)
        t[SDL_SCANCODE_KP_1 + i] = static_cast<std::int16_t>(VK_NUMPAD0 + 1 + i);
    for (const Position& p : kPositions) t[p.scancode] = p.vk;
    return t;
}

const Table kByPosition = byPosition();

}  // namespace

std::int16_t virtualKey(SDL_Keycode key, SDL_Scancode scancode) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::int16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::int16_t>('0' + (key - SDLK_0));
    if (const std::int16_t vk = punctuation(key)) return vk;
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return 0;
    return kByPosition[scancode];
}

std::int16_t modifierState(Uint16 mod) {
    return platform::modifierState((mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                                   (mod & KMOD_ALT) != 0);
}

}  // namespace platform::sdl
