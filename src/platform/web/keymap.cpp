// Page keys to virtual-key codes. See keymap.h.
#include "platform/web/keymap.h"

#include <charconv>

#include "platform/keys.h"

namespace platform::web {
namespace {

// Finds a virtual-key code by trying its sources in a fixed order: the keyCode if isWindowsCode
// accepts it, then the table of position names, then the numbered or lettered name patterns. The
// first match decides. It keeps no state, so the result depends on the two arguments alone.
struct Position {
    std::string_view code;
    std::int16_t vk;
};

// Names must match exactly, case included. Left and right Shift, Control and Alt share one code
// each, while the two Meta keys keep separate ones. Letters, digits, pad digits and F-keys are
// absent because virtualKey works them out from their names.
constexpr Position kPositions[] = {
    {"Enter", VK_RETURN},
    {"NumpadEnter", VK_RETURN},
    {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK},
    {"Tab", VK_TAB},
    {"Space", VK_SPACE},
    {"Minus", VK_OEM_MINUS},
    {"Equal", VK_OEM_PLUS},
    {"BracketLeft", VK_OEM_4},
    {"BracketRight", VK_OEM_6},
    {"Backslash", VK_OEM_5},
    {"Semicolon", VK_OEM_1},
    {"Quote", VK_OEM_7},
    {"Backquote", VK_OEM_3},
    {"Comma", VK_OEM_COMMA},
    {"Period", VK_OEM_PERIOD},
    {"Slash", VK_OEM_2},
    {"IntlBackslash", VK_OEM_102},
    {"CapsLock", VK_CAPITAL},
    {"PrintScreen", VK_SNAPSHOT},
    {"ScrollLock", VK_SCROLL},
    {"Pause", VK_PAUSE},
    {"Insert", VK_INSERT},
    {"Home", VK_HOME},
    {"PageUp", VK_PRIOR},
    {"Delete", VK_DELETE},
    {"End", VK_END},
    {"PageDown", VK_NEXT},
    {"ArrowRight", VK_RIGHT},
    {"ArrowLeft", VK_LEFT},
    {"ArrowDown", VK_DOWN},
    {"ArrowUp", VK_UP},
    {"NumLock", VK_NUMLOCK},
    {"NumpadDivide", VK_DIVIDE},
    {"NumpadMultiply", VK_MULTIPLY},
    {"NumpadSubtract", VK_SUBTRACT},
    {"NumpadAdd", VK_ADD},
    {"NumpadDecimal", VK_DECIMAL},
    {"NumpadComma", VK_SEPARATOR},
    {"ContextMenu", VK_APPS},
    {"ShiftLeft", VK_SHIFT},
    {"ShiftRight", VK_SHIFT},
    {"ControlLeft", VK_CONTROL},
    {"ControlRight", VK_CONTROL},
    {"AltLeft", VK_MENU},
    {"AltRight", VK_MENU},
    {"MetaLeft", VK_LWIN},
    {"MetaRight", VK_RWIN},
};

// Codes outside these ranges, such as those of Enter, the arrows or the numeric pad, are refused
// on purpose, so that the key's position settles them.
bool isWindowsCode(int keyCode) {
    return (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9') ||
           (keyCode >= VK_F1 && keyCode <= VK_F24) || keyCode == VK_ESCAPE ||
           (keyCode >= VK_OEM_1 && keyCode <= VK_OEM_3) ||
           (keyCode >= VK_OEM_4 && keyCode <= VK_OEM_7) || keyCode == VK_OEM_102;
}

// The number after `prefix` in `code` ("Numpad7", "F13"), or -1.
int numberAfter(std::string_view code, std::string_view prefix) {
    if (!code.starts_with(prefix)) return -1;
    code.remove_prefix(prefix.size());
    int n = -1;
    auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), n);
    // The whole rest of the name must be a number: "Numpad7" gives 7, while "NumpadAdd" and a bare
    // "F" give -1.
    return error == std::errc{} && end == code.data() + code.size() ? n : -1;
}

}  // namespace

std::int16_t virtualKey(int keyCode, std::string_view code) {
    if (isWindowsCode(keyCode)) return static_cast<std::int16_t>(keyCode);
    for (const Position& p : kPositions) {
        if (p.code == code) return p.vk;
    }
    // Reached when the keyCode was not accepted. A letter's virtual-key code is its capital's
    // character code, so "KeyA" gives 'A'; the length test comes first so that code[3] exists.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
        return static_cast<std::int16_t>(code[3]);
    }
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
        return static_cast<std::int16_t>(code[5]);
    }
    // The upper bound matters because numberAfter takes numbers of more than one digit, and only
    // ten pad codes follow VK_NUMPAD0.
    if (const int n = numberAfter(code, "Numpad"); n >= 0 && n <= 9) {
        return static_cast<std::int16_t>(VK_NUMPAD0 + n);
    }
    // F-key codes are consecutive but names count from 1, hence the - 1: "F13" gives VK_F1 + 12.
    if (const int n = numberAfter(code, "F"); n >= 1 && n <= 24) {
        return static_cast<std::int16_t>(VK_F1 + n - 1);
    }
    return 0;
}

}  // namespace platform::web
