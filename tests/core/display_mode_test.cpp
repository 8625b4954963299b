// Display-mode switching and the cursor count, against the fake platform's scripted modes.
#include <gtest/gtest.h>

#include "app/mVermicor.h"
#include "fake_test.h"

namespace {

using namespace mVermicor;
using platform::DEVMODEA;

// The flags argument serves as a tag: records of equal size and depth stay distinguishable, so a
// comparison shows which one was picked. Members not named here are value-initialised.
DEVMODEA mode(std::uint32_t w, std::uint32_t h, std::uint32_t bits, std::uint32_t hz,
              std::uint32_t flags = 0) {
    return {.dmFields = 0x5C0000,
            .dmBitsPerPel = bits,
            .dmPelsWidth = w,
            .dmPelsHeight = h,
            .dmDisplayFlags = flags,
            .dmDisplayFrequency = hz};
}

using DisplayMode = vtest::FakeTest;

// The desktop differs from the fake's default 1024x768x32@60 in each value, so the results can
// only come from the queries. The log indexes pin the exact call order, and 999 is the handle the
// fake's CreateICA returns, so the last entry shows that the same context is deleted.
TEST_F(DisplayMode, RecordsTheDesktopThroughAnInformationContext) {
    fake.desktop = mode(1280, 1024, 24, 75);
    saveDesktopMode();
    EXPECT_EQ(fake.log[0], "CreateICA DISPLAY|||null");
    EXPECT_EQ(fake.log[1], "GetDeviceCaps 8");
    EXPECT_EQ(fake.log[2], "GetDeviceCaps 10");
    EXPECT_EQ(fake.log[3], "GetDeviceCaps 12");
    EXPECT_EQ(fake.log[4], "GetDeviceCaps 116");
    EXPECT_EQ(fake.log[5], "DeleteDC 999");
    EXPECT_EQ(desktopWidth, 1280);
    EXPECT_EQ(desktopHeight, 1024);
    EXPECT_EQ(desktopBits, 24);
    EXPECT_EQ(desktopRefresh, 75);
}

// One search for 640x480x16 in a given mode list. A refresh of -1 accepts any rate.
struct FindCase {
    const char* name;
    std::vector<DEVMODEA> modes;
    std::int32_t refresh;
    DEVMODEA expected;
    // Counts the failing call that ends the list too: two modes without a match take 3 calls, for
    // indexes 0, 1 and 2.
    int enumCalls;
};

class FindDisplayMode : public vtest::FakeTestWithParam<FindCase> {};

// Whole records are compared, so a result with the right size but taken from another list entry
// fails on its flags or rate.
TEST_P(FindDisplayMode, TakesTheFirstMatchOrLeavesTheLastRecord) {
    fake.modes = GetParam().modes;
    const DEVMODEA found = findDisplayMode(640, 480, 16, GetParam().refresh);
    EXPECT_EQ(found, GetParam().expected);
    EXPECT_EQ(fake.count("EnumDisplaySettingsA"), GetParam().enumCalls);
}

// In the depth case 0x10010 has the low 16 bits 0x0010, which is 16, so it matches the requested
// depth and the returned record keeps the full value. With an empty list the first call already
// fails without writing to the record, which therefore stays as initialised.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindDisplayMode,
    ::testing::Values(FindCase{"firstOfSeveralWithAnyRate",
                               {mode(800, 600, 16, 60), mode(640, 480, 16, 72, 1),
                                mode(640, 480, 16, 60, 2)},
                               -1,
                               mode(640, 480, 16, 72, 1),
                               2},
                      FindCase{"rateMustMatchWhenGiven",
                               {mode(640, 480, 16, 72, 1), mode(640, 480, 16, 60, 2)},
                               60,
                               mode(640, 480, 16, 60, 2),
                               2},
                      FindCase{"depthComparesLow16Bits",
                               {mode(640, 480, 0x10010, 60)},
                               -1,
                               mode(640, 480, 0x10010, 60),
                               1},
                      FindCase{"noMatchLeavesTheLastEnumerated",
                               {mode(800, 600, 32, 60, 1), mode(1024, 768, 32, 60, 2)},
                               -1,
                               mode(1024, 768, 32, 60, 2),
                               3},
                      FindCase{"noModesAtAll", {}, -1, DEVMODEA{}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The display flags 7 are never passed in, so finding them in the applied record shows that it
// started from the enumerated one. A rate of -1 leaves the found 72 in place, with a field mask
// that lacks the bit 0x400000.
TEST_F(DisplayMode, EnterWritesTheRequestAndNamesTheRateOnlyWhenGiven) {
    fake.modes = {mode(640, 480, 16, 72, 7)};
    bool flag = true;
    enterFullscreenMode(640, 480, 16, flag, -1);
    ASSERT_EQ(fake.changes.size(), 1u);
    EXPECT_EQ(fake.changes[0], (DEVMODEA{.dmFields = 0x1C0000,
                                         .dmBitsPerPel = 16,
                                         .dmPelsWidth = 640,
                                         .dmPelsHeight = 480,
                                         .dmDisplayFlags = 7,
                                         .dmDisplayFrequency = 72}));
    EXPECT_EQ(fake.log.back(), "ChangeDisplaySettingsA 640x480x16@72 fields=0x1c0000 flags=4");

    // The only listed mode runs at 72, so 85 matches nothing, yet that record is still the base.
    // The request overwrites its rate with 85, and the mask gains 0x400000: 0x1C0000 becomes
    // 0x5C0000.
    enterFullscreenMode(640, 480, 16, flag, 85);
    EXPECT_EQ(fake.changes[1].dmFields, 0x5C0000u);
    EXPECT_EQ(fake.changes[1].dmDisplayFrequency, 85u);
    EXPECT_TRUE(flag);
}

TEST_F(DisplayMode, EnterWithNoMatchWritesTheRequestOverTheLastRecord) {
    fake.modes = {mode(800, 600, 32, 60, 1), mode(1024, 768, 32, 75, 2)};
    // Without this override the fake would refuse the switch, because 640x480 is not in the mode
    // list above.
    fake.changeDisplay = [](const DEVMODEA&) { return 0; };  // the switch is tried all the same
    bool flag = true;
    enterFullscreenMode(640, 480, 16, flag, -1);
    // Size and depth come from the request, while flags 2 and rate 75 are left over from the
    // 1024x768 record, the last one enumerated.
    EXPECT_EQ(fake.changes.at(0), (DEVMODEA{.dmFields = 0x1C0000,
                                            .dmBitsPerPel = 16,
                                            .dmPelsWidth = 640,
                                            .dmPelsHeight = 480,
                                            .dmDisplayFlags = 2,
                                            .dmDisplayFrequency = 75}));
}

// The answer reaches the caller through the flag, which is passed by reference and must turn
// false. The box must also be the last entry, so nothing else is called after the user agrees.
TEST_F(DisplayMode, RefusedModeAnsweredYesFallsBackToWindowed) {
    fake.changeDisplay = [](const DEVMODEA&) { return platform::DISP_CHANGE_BADMODE; };
    fake.answers = {platform::IDYES};
    bool flag = true;
    enterFullscreenMode(640, 480, 16, flag, -1);
    EXPECT_FALSE(flag);
    EXPECT_EQ(fake.log.back(),
              "msgBox Zuvo GL|The Requested Mode Is Not Supported By\rYour Video Card. Use "
              "Windowed Mode Instead?|52");
    EXPECT_EQ(desktopWidth, 1024) << "the desktop was recorded all the same";
}

// The fake ends the process by throwing, so control leaves enterFullscreenMode at that point and
// FAIL is reached only if the call returns.
TEST_F(DisplayMode, RefusedModeAnsweredNoEndsTheProcessWithStatusOne) {
    fake.changeDisplay = [](const DEVMODEA&) { return platform::DISP_CHANGE_BADMODE; };
    fake.answers = {platform::IDNO};
    bool flag = true;
    try {
        enterFullscreenMode(640, 480, 16, flag, -1);
        FAIL() << "the process should have ended";
    } catch (const vtest::ProcessEnded& end) {
        EXPECT_EQ(end.status, 1);
    }
    // The last entry is the endProcess call itself, so the closing message is the one before it.
    EXPECT_EQ(fake.log[fake.log.size() - 2], "msgBox ERROR|Program Will Now Close.|16");
    EXPECT_EQ(fake.count("ShowCursor"), 0);
}

// The desktop values are set by hand instead of through saveDesktopMode, so that the wanted rate
// of 60 can differ from both listed rates, 75 and 56.
TEST_F(DisplayMode, RestoreAppliesTheFoundRecordAsItStands) {
    desktopWidth = 1024;
    desktopHeight = 768;
    desktopBits = 32;
    desktopRefresh = 60;
    // No exact match (the rate differs): the last enumerated record goes out unchanged but
    // for its fields.
    fake.modes = {mode(1024, 768, 32, 75, 3), mode(800, 600, 16, 56, 4)};
    restoreDesktopMode();
    EXPECT_EQ(fake.changes.at(0), (DEVMODEA{.dmFields = 0x5C0000,
                                            .dmBitsPerPel = 16,
                                            .dmPelsWidth = 800,
                                            .dmPelsHeight = 600,
                                            .dmDisplayFlags = 4,
                                            .dmDisplayFrequency = 56}));
    EXPECT_EQ(fake.count("msgBox"), 0);

    // The second restore asks for any rate, so the search stops at the 1024x768 record and the
    // mask loses the rate bit. The scripted -1 makes the switch fail, which must bring up a
    // message and no question.
    desktopRefresh = -1;
    fake.changeDisplay = [](const DEVMODEA&) { return -1; };
    restoreDesktopMode();
    EXPECT_EQ(fake.changes.at(1).dmFields, 0x1C0000u);
    EXPECT_EQ(fake.changes.at(1).dmPelsWidth, 1024u) << "with any rate the first mode matches";
    EXPECT_EQ(fake.log.back(),
              "msgBox Zuvo GL|The Requested Mode Is Not Supported By Your Video Card|0");
}

// start is the cursor count before hiding, saved is what hideCursor must remember, and
// afterRestore is the count once it is shown again.
struct CursorCase {
    std::int32_t start, saved, afterRestore;
};

class Cursor : public vtest::FakeTestWithParam<CursorCase> {};

// From 3, hiding saves 3 and counts down to -1, and restoring counts up to 4. From -5, hiding has
// to count up to reach -1, and restoring ends at -4. A second restore must leave the count where
// it is.
TEST_P(Cursor, HideEndsAtMinusOneAndRestoreOneAboveTheSavedCount) {
    fake.cursorCount = GetParam().start;
    hideCursor();
    EXPECT_EQ(fake.cursorCount, -1);
    EXPECT_EQ(savedCursorCount, GetParam().saved);
    restoreCursor();
    EXPECT_EQ(fake.cursorCount, GetParam().afterRestore);
    restoreCursor();  // again without a hide in between
    EXPECT_EQ(fake.cursorCount, GetParam().afterRestore);
}

// GoogleTest parameter names may not contain a minus sign, so -5 is written as "fromMinus5".
INSTANTIATE_TEST_SUITE_P(Counts, Cursor,
                         ::testing::Values(CursorCase{0, 0, 1}, CursorCase{3, 3, 4},
                                           CursorCase{-5, -5, -4}),
                         [](const auto& info) {
                             const std::int32_t n = info.param.start;
                             return "from" +
                                    (n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n));
                         });

}  // namespace
