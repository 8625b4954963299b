// Page keys to virtual-key codes. See keymap.h.
#include "platform/web/keymap.h"

#include <charconv>

#include "platform/keys.h"

namespace platform::web {
namespace {

// A page's numeric key code and its physical key name are reduced to one virtual-key code. The
// number wins when `isWindowsCode` accepts it, so the keyboard layout decides: 'A' with "KeyQ"
// gives 'A'. Otherwise the name is tried against the table, then as a letter, digit, keypad digit
// or function key, and 0 means no match.
struct Position {
    std::string_view code;
    std::int16_t vk;
};

// Left and right Shift, Control and Alt share one code, so callers cannot tell the sides apart.
constexpr Position kPositions[] = {
    {"Enter", VK_RETURN},
    {"NumpadEnter", VK_RETURN},
    {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK},
    {"Tab", VK_TAB},
    {"Space", VK_SPACE},
    {"Minus", 189},
    {"Equal", 187},
    {"BracketLeft", 219},
    {"BracketRight", 221},
    {"Backslash", 220},
    {"Semicolon", 186},
    {"Quote", 222},
    {"Backquote", 192},
    {"Comma", 188},
    {"Period", 190},
    {"Slash", 191},
    {"IntlBackslash", 226},
    {"CapsLock", 20},
    {"PrintScreen", 44},
    {"ScrollLock", 145},
    {"Pause", 19},
    {"Insert", 45},
    {"Home", 36},
    {"PageUp", 33},
    {"Delete", 46},
    {"End", 35},
    {"PageDown", 34},
    {"ArrowRight", 39},
    {"ArrowLeft", 37},
    {"ArrowDown", 40},
    {"ArrowUp", 38},
    {"NumLock", 144},
    {"NumpadDivide", 111},
    {"NumpadMultiply", 106},
    {"NumpadSubtract", 109},
    {"NumpadAdd", 107},
    {"NumpadDecimal", 110},
    {"NumpadComma", 108},
    {"ContextMenu", 93},
    {"ShiftLeft", VK_SHIFT},
    {"ShiftRight", VK_SHIFT},
    {"ControlLeft", VK_CONTROL},
    {"ControlRight", VK_CONTROL},
    {"AltLeft", VK_MENU},
    {"AltRight", VK_MENU},
    {"MetaLeft", 91},
    {"MetaRight", 92},
};

// Accepts only ranges whose numbers can be used unchanged. 59 with "Semicolon" falls outside them,
// and the table then gives 186.
bool isWindowsCode(int keyCode) {
    return (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9') ||
           (keyCode >= VK_F1 && keyCode <= VK_F13 + 11) || keyCode == VK_ESCAPE ||
           (keyCode >= 186 && keyCode <= 192) || (keyCode >= 219 && keyCode <= 222) ||
           keyCode == 226;
}

// The number after `prefix` in `code` ("Numpad7", "F13"), or -1.
int numberAfter(std::string_view code, std::string_view prefix) {
    if (!code.starts_with(prefix)) return -1;
    code.remove_prefix(prefix.size());
    int n = -1;
    auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), n);
    // The whole remainder has to be a number: "F1x" stops early and an empty rest is an error, so
    // both give -1, which the callers' ranges exclude.
    return error == std::errc{} && end == code.data() + code.size() ? n : -1;
}

}  // namespace

std::int16_t virtualKey(int keyCode, std::string_view code) {
    if (isWindowsCode(keyCode)) return static_cast<std::int16_t>(keyCode);
    for (const Position& p : kPositions) {
        if (p.code == code) return p.vk;
    }
    // The length is checked before the last character is read. Letters and digits have their
    // uppercase ASCII value as virtual-key code, so the character itself is the result.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<std::int16_t>(code[3]);
    }
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
        return static_cast<std::int16_t>(code[5]);
    }
    if (const int n = numberAfter(code, "Numpad"); n >= 0 && n <= 9) {
        return static_cast<std::int16_t>(VK_NUMPAD0 + n);
    }
    // F1 is the base, hence the - 1: "F5" gives VK_F1 + 4.
    if (const int n = numberAfter(code, "F"); n >= 1 && n <= 24) {
        return static_cast<std::int16_t>(VK_F1 + n - 1);
    }
    return 0;
}

}  // namespace platform::web
