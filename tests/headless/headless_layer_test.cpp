// The headless layer's script and answers (script.h): what a test or a user writes in place of
// keys, a window's size changes and a person answering boxes.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/script.h"
#include "platform/keys.h"
#include "platform/toolkit.h"

namespace {

using platform::headless::Event;
using platform::headless::keyName;
using platform::headless::parseAnswers;
using platform::headless::parseEvents;

// Letter case does not matter ("t", "f12", "ALT"), and 0 means no such key. Function keys run from
// F1 to F24, so F12 is VK_F1 + 11 while F0, F25 and the trailing x of F1x give 0.
TEST(HeadlessScript, KeyNamesAreTheVirtualKeyCodes) {
    const struct {
        const char* name;
        std::int16_t vk;
    } cases[] = {{"W", platform::VK_W},
                 {"t", platform::VK_T},
                 {"F1", platform::VK_F1},
                 {"f12", platform::VK_F1 + 11},
                 {"F24", platform::VK_F24},
                 {"Escape", platform::VK_ESCAPE},
                 {"7", '7'},
                 {"Return", platform::VK_RETURN},
                 {"ALT", platform::VK_MENU},
                 {"F25", 0},
                 {"F0", 0},
                 {"Esc", 0},
                 {"", 0},
                 {"F1x", 0}};
    for (const auto& c : cases) EXPECT_EQ(keyName(c.name), c.vk) << c.name;
}

TEST(HeadlessScript, StepsAreDeliveriesAndRepeatsCount) {
    std::string why;
    // Whitespace parts the steps, a comma joins events into one step, and a dot is a step with no
    // events, here repeated three times: 1 + 3 + 1 + 1 = 6 steps. The doubled space and the final
    // newline add none.
    const auto steps = parseEvents("W .*3 T,400x300  close\n", why);
    ASSERT_TRUE(steps) << why;
    ASSERT_EQ(steps->size(), 6u);
    ASSERT_EQ((*steps)[0].size(), 1u);
    EXPECT_EQ((*steps)[0][0].kind, Event::Kind::key);
    EXPECT_EQ((*steps)[0][0].key, platform::VK_W);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE((*steps)[i].empty()) << i;
    ASSERT_EQ((*steps)[4].size(), 2u);
    EXPECT_EQ((*steps)[4][1].kind, Event::Kind::resize);
    EXPECT_EQ((*steps)[4][1].width, 400);
    EXPECT_EQ((*steps)[4][1].height, 300);
    EXPECT_EQ((*steps)[5][0].kind, Event::Kind::close);
    // An empty script is valid: it gives a list of no steps, not the empty optional that marks a
    // refusal.
    EXPECT_TRUE(parseEvents("", why)->empty());
}

TEST(HeadlessScript, AnythingElseIsRefusedWithTheWordNamed) {
    // Refused are a zero, missing or too large side, a repeat count that is zero, missing, not a
    // number or too large, and a comma with no event beside it.
    for (const char* bad : {"Q Frobnicate", "0x300", "400x", "400x99999", "W*0", "W*x", ".*", ",",
                            "W,,T*2x", "F1*1000001"}) {
        std::string why;
        EXPECT_FALSE(parseEvents(bad, why)) << bad;
        EXPECT_NE(why.find('"'), std::string::npos) << bad << ": " << why;
    }
}

TEST(HeadlessScript, AnswersAreButtonsInOrder) {
    std::string why;
    const auto answers = parseAnswers("yes, No OK", why);
    ASSERT_TRUE(answers) << why;
    EXPECT_EQ(*answers,
              (std::vector<std::int32_t>{platform::IDYES, platform::IDNO, platform::IDOK}));
    // One unknown word refuses the whole list, even after a valid answer.
    EXPECT_FALSE(parseAnswers("yes maybe", why));
    EXPECT_NE(why.find("maybe"), std::string::npos);
}

}  // namespace
