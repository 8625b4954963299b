// The web layer's logic that needs no page: the key map.
#include <gtest/gtest.h>

#include <string>

#include "platform/web/keymap.h"

namespace {

using platform::web::virtualKey;

// One row of the table below: the two values handed to virtualKey and the result expected from it.
struct KeyCase {
    // Becomes the test's name suffix, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    int keyCode;  // as the page reports it (0 where a browser gives none)
    const char* code;
    // 0 is expected where neither input identifies a key.
    std::int16_t vk;
};

class WebKeyMap : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WebKeyMap, GivesTheVirtualKeyCode) {
    EXPECT_EQ(virtualKey(GetParam().keyCode, GetParam().code), GetParam().vk);
}

// A nonzero keyCode outranks the position: 65 with "KeyQ" must give 'A', not 'Q'; 225 is the
// exception, expected as 18. Rows with keyCode 0 rest on the code string alone: "F13" is 112 + 12
// = 124, "Numpad7" is 96 + 7 = 103, and "F1x" must not pass as F1.
INSTANTIATE_TEST_SUITE_P(
    Keys, WebKeyMap,
    ::testing::Values(KeyCase{"letterW", 87, "KeyW", 87},
                      KeyCase{"letterFollowsTheLayout", 65, "KeyQ", 'A'},  // AZERTY
                      KeyCase{"letterWithoutKeyCodeByPosition", 0, "KeyT", 'T'},
                      KeyCase{"digit", 55, "Digit7", '7'},
                      KeyCase{"punctuationFollowsTheLayout", 188, "KeyM", 188},  // AZERTY
                      KeyCase{"escape", 27, "Escape", 27}, KeyCase{"f1", 112, "F1", 112},
                      KeyCase{"f24", 135, "F24", 135}, KeyCase{"f13ByPosition", 0, "F13", 124},
                      KeyCase{"returnAndKeypadEnter", 13, "NumpadEnter", 13},
                      KeyCase{"keypadDigit", 0, "Numpad7", 103},
                      KeyCase{"leftShift", 16, "ShiftLeft", 16},
                      KeyCase{"rightAlt", 225, "AltRight", 18},  // AltGr reports 225
                      KeyCase{"arrowUp", 38, "ArrowUp", 38}, KeyCase{"space", 32, "Space", 32},
                      KeyCase{"unknown", 0, "Lang9", 0}, KeyCase{"notANumber", 0, "F1x", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
