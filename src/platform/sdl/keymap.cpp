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

// The codes of the characters of the punctuation keys.
std::int16_t punctuation(SDL_Keycode key) {
    // Compares the unshifted character SDL gives for the key, so the layout decides: on a German
    // keyboard the key at the US slash position reports '-' and yields VK_OEM_MINUS, not the
    // VK_OEM_2 its position would give. Zero means "not a punctuation key" and sends virtualKey on
    // to the position table.
    switch (key) {
        case ';': return VK_OEM_1;
        // Both characters lead to one code, as a layout may put either of them unshifted on its
        // plus key.
        case '=':
        case '+': return VK_OEM_PLUS;
        case ',': return VK_OEM_COMMA;
        case '-': return VK_OEM_MINUS;
        case '.': return VK_OEM_PERIOD;
        case '/': return VK_OEM_2;
        case '`': return VK_OEM_3;
        case '[': return VK_OEM_4;
        case '\\': return VK_OEM_5;
        case ']': return VK_OEM_6;
        case '\'': return VK_OEM_7;
        case '<': return VK_OEM_102;
        default: return 0;
    }
}

// One entry of the list below: where the key sits and the virtual-key code it yields.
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
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_7},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_COMMA, VK_SEPARATOR},
    {SDL_SCANCODE_KP_CLEAR, VK_CLEAR},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_EXECUTE, VK_EXECUTE},
    {SDL_SCANCODE_HELP, VK_HELP},
    {SDL_SCANCODE_SELECT, VK_SELECT},
    {SDL_SCANCODE_STOP, VK_BROWSER_STOP},
    {SDL_SCANCODE_MUTE, VK_VOLUME_MUTE},
    {SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP},
    {SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN},
    {SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102},
    {SDL_SCANCODE_INTERNATIONAL2, VK_KANA},
    {SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5},
    {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT},
    {SDL_SCANCODE_LANG1, VK_KANA},
    {SDL_SCANCODE_LANG2, VK_HANJA},
    {SDL_SCANCODE_SYSREQ, VK_SNAPSHOT},
    {SDL_SCANCODE_CANCEL, VK_CANCEL},
    {SDL_SCANCODE_CLEAR, VK_CLEAR},
    {SDL_SCANCODE_RETURN2, VK_RETURN},
    {SDL_SCANCODE_CRSEL, VK_CRSEL},
    {SDL_SCANCODE_EXSEL, VK_EXSEL},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_RGUI, VK_RWIN},
    {SDL_SCANCODE_MODE, VK_MENU},
    {SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK},
    {SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK},
    {SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP},
    {SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE},
    {SDL_SCANCODE_AUDIOMUTE, VK_VOLUME_MUTE},
    {SDL_SCANCODE_MEDIASELECT, VK_LAUNCH_MEDIA_SELECT},
    {SDL_SCANCODE_WWW, VK_BROWSER_HOME},
    {SDL_SCANCODE_MAIL, VK_LAUNCH_MAIL},
    {SDL_SCANCODE_CALCULATOR, VK_LAUNCH_APP2},
    {SDL_SCANCODE_COMPUTER, VK_LAUNCH_APP1},
    {SDL_SCANCODE_AC_SEARCH, VK_BROWSER_SEARCH},
    {SDL_SCANCODE_AC_HOME, VK_BROWSER_HOME},
    {SDL_SCANCODE_AC_BACK, VK_BROWSER_BACK},
    {SDL_SCANCODE_AC_FORWARD, VK_BROWSER_FORWARD},
    {SDL_SCANCODE_AC_STOP, VK_BROWSER_STOP},
    {SDL_SCANCODE_AC_REFRESH, VK_BROWSER_REFRESH},
    {SDL_SCANCODE_AC_BOOKMARKS, VK_BROWSER_FAVORITES},
    {SDL_SCANCODE_SLEEP, VK_SLEEP},
};

using Table = std::array<std::int16_t, SDL_NUM_SCANCODES>;

// Builds the lookup array indexed by scancode. The list is applied after the runs, so an entry
// added there for a key inside a run would replace the run's value.
Table byPosition() {
    // Zero-filled first: a scancode that neither a run nor the list sets stays 0, "no virtual
    // key".
    Table t{};
    // Letters are needed here too: on a Cyrillic layout the keycode is no Latin letter, and the
    // key then gets the letter of its US position.
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = static_cast<std::int16_t>('A' + i);
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<std::int16_t>('1' + i);
    // Set apart because SDL numbers 0 after 9, while the character '0' comes before '1'.
    t[SDL_SCANCODE_0] = '0';
    for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<std::int16_t>(VK_F1 + i);
    // A run of its own, since SDL's scancodes jump between F12 and F13 although the virtual-key
    // codes carry straight on.
    for (int i = 0; i < 12; ++i) t[SDL_SCANCODE_F13 + i] = static_cast<std::int16_t>(VK_F13 + i);
    // Keypad 1 to 9 only: i = 4 gives VK_NUMPAD5. Keypad 0 follows 9 in SDL's order and so comes
    // from the list.
    for (int i = 0; i < 9; ++i)
        t[SDL_SCANCODE_KP_1 + i] = static_cast<std::int16_t>(VK_NUMPAD0 + 1 + i);
    for (const Position& p : kPositions) t[p.scancode] = p.vk;
    return t;
}

// Filled once during static initialisation and only read afterwards; a static initialiser in
// another source file that called virtualKey could still find it all zero.
const Table kByPosition = byPosition();

}  // namespace

// Tries the keycode first, then the position; 0 means the key has no code here. Keypad and
// function keys carry SDL's scancode bit in their keycode, so they match no character test: keypad
// 5 becomes VK_NUMPAD5, not '5'.
std::int16_t virtualKey(SDL_Keycode key, SDL_Scancode scancode) {
    // Virtual-key codes of letters are the upper-case characters: 'z' is 25 past 'a' and gives
    // 'Z', wherever the layout puts it.
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::int16_t>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::int16_t>('0' + (key - SDLK_0));
    // A character matched by none of the tests falls through: '&' on the key at the US 1 position
    // ends as '1' from the table.
    if (const std::int16_t vk = punctuation(key)) return vk;
    // Keeps the index inside the array. It comes after the keycode tests, so an event with a
    // usable character but an unknown scancode is still translated.
    if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return 0;
    return kByPosition[scancode];
}

// Reduces SDL's modifier bits to the three flags the shared function takes; each mask covers the
// left and the right key, and lock states such as Caps Lock are ignored.
std::int16_t modifierState(Uint16 mod) {
    // The qualification is required: inside this namespace the plain name finds only the
    // one-argument function being defined here.
    return platform::modifierState((mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                                   (mod & KMOD_ALT) != 0);
}

}  // namespace platform::sdl
