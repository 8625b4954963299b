// Start-up, the frame loop, the key table and the frame time, driven through the fake platform
// with real GL contexts.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "app/form1.h"
#include "app/mVermicor.h"
#include "fake_test.h"
#include "platform/keys.h"

namespace {

using namespace mVermicor;
using platform::VK_ESCAPE;
using platform::VK_F1;
using platform::VK_T;
using platform::VK_W;
using vtest::ProcessEnded;

// The fake ends the process by throwing ProcessEnded, so the exit status comes back through the
// handler, and a normal return from Main is itself a failure. The -1 then matches no status that a
// test expects.
int runMain(vtest::FakePlatform&) {
    try {
        Main();
    } catch (const ProcessEnded& end) {
        return end.status;
    }
    ADD_FAILURE() << "Main returned";
    return -1;
}

class MainLoop : public vtest::FakeTest {};

TEST_F(MainLoop, AsksTheStartUpQuestionThenRunsWindowedOnNo) {
    fake.answers = {platform::IDNO};
    // The entry runs inside the first doEvents, after one frame has been presented; the loop sees
    // Escape in its next iteration.
    fake.script = {[&] { fake.keyDown(VK_ESCAPE); }};
    EXPECT_EQ(runMain(fake), 0);
    ASSERT_FALSE(fake.log.empty());
    EXPECT_EQ(fake.log[0], "msgBox Start FullScreen?|Would You Like To Run In Fullscreen Mode?|36");
    EXPECT_EQ(fake.log[1], "GetTickCount");  // startTime, before the window exists
    EXPECT_EQ(fake.log[2], "createWindow 1");
    EXPECT_EQ(fake.find("CreateICA"), -1) << "no display switch in windowed mode";
    EXPECT_FALSE(fake.windows[0]->maximized);
    EXPECT_TRUE(fake.windows[0]->closed);
}

TEST_F(MainLoop, FirstFrameIsDrawnAtTimeZeroAndTheUpdateHalvesTheTimeSinceStart) {
    fake.ticks = 5000;
    fake.tickStep = 400;  // the first update sees 400 ms since start-up
    std::int32_t seen = -1;
    fake.script = {[&] { seen = elapsedTime; }, [&] { fake.keyDown(VK_ESCAPE); }};
    runMain(fake);
    // The fake hands out its counter before advancing it: start-up reads 5000 and the first update
    // 5400, so the smoothed time is (0 + 400) / 2 = 200.
    EXPECT_EQ(startTime, 5000);
    EXPECT_EQ(seen, 200);
}

TEST_F(MainLoop, EscapeClosesWithoutPresentingAdvancingOrDeliveringButStillActsOnF1) {
    // Escape and F1 in the same iteration: the window is closed, a new one is built in the
    // other mode, and the still-set Escape closes that one in the next iteration.
    fake.script = {[&] {
        fake.keyDown(VK_ESCAPE);
        fake.keyDown(VK_F1);
    }};
    // onIdle runs when doEvents is called with the script used up, so a second delivery fails the
    // test here.
    fake.onIdle = [&] { ADD_FAILURE() << "events delivered in an Escape iteration"; };
    EXPECT_EQ(runMain(fake), 0);
    EXPECT_EQ(fake.count("SwapBuffers"), 1);
    // One reading is startTime and the other the update of the first iteration; the Escape
    // iterations add none.
    EXPECT_EQ(fake.count("GetTickCount"), 2);
    EXPECT_EQ(fake.count("doEvents"), 1);
    ASSERT_EQ(fake.windows.size(), 2u);
    EXPECT_TRUE(fake.windows[1]->maximized) << "the F1 step ran after Escape and went fullscreen";
    EXPECT_TRUE(fake.windows[1]->closed);
    // The loop has to clear F1 when it acts on it, or the flag would switch the mode again in the
    // next iteration.
    EXPECT_FALSE(keys[VK_F1]);
}

TEST_F(MainLoop, F1UnloadsUnderTheOldModeBeforeTheFlagIsInverted) {
    // By default the fake accepts a display change for a size listed in `modes`, so both the
    // fullscreen mode and the desktop mode restored later must be in it.
    fake.modes = {fake.desktop, {.dmBitsPerPel = 16, .dmPelsWidth = 640, .dmPelsHeight = 480}};
    fake.script = {[&] { fake.keyDown(VK_F1); }, [&] { fake.keyDown(VK_ESCAPE); }};
    EXPECT_EQ(runMain(fake), 0);

    const int unloadOld = fake.find("Unload 1");
    const int deleteOld = fake.find("wglDeleteContext", unloadOld);
    const int newWindow = fake.find("createWindow 2");
    const int switchMode = fake.find("ChangeDisplaySettingsA 640x480x16");
    // find() gives -1 for no match, which would satisfy the less-than checks below, so the entry
    // must be proved present first.
    ASSERT_GE(unloadOld, 0);
    EXPECT_EQ(fake.find("ChangeDisplaySettingsA", 0), switchMode)
        << "the windowed window's Unload must not restore a display mode";
    EXPECT_LT(unloadOld, deleteOld);
    EXPECT_LT(deleteOld, newWindow);
    EXPECT_LT(newWindow, switchMode);
    EXPECT_LT(switchMode, fake.find("maximize 2"));
    EXPECT_LT(fake.find("maximize 2"), fake.find("ChoosePixelFormat 2"));
    // Escape in fullscreen: the desktop mode and the cursor come back in Unload.
    const int unloadNew = fake.find("Unload 2");
    EXPECT_GT(fake.find("ChangeDisplaySettingsA 1024x768x32", unloadNew), unloadNew);
    // Windows shows the cursor while its display count is 0 or more. The fake counts from 0, so 1
    // means that the cursor is visible at the end.
    EXPECT_EQ(fake.cursorCount, 1);
}

TEST_F(MainLoop, WDrawsLinesTAndBothHeldFill) {
    // GL reports two values for the polygon mode, front faces and then back faces.
    GLint mode[2] = {};
    const auto polygonMode = [&] {
        glGetIntegerv(GL_POLYGON_MODE, mode);
        return mode[0] == GL_LINE && mode[1] == GL_LINE   ? "line"
               : mode[0] == GL_FILL && mode[1] == GL_FILL ? "fill"
                                                          : "mixed";
    };
    std::string afterW, afterWT, afterT;
    // A key set in one entry is acted on in the following iteration, so its effect is read by the
    // entry after it.
    fake.script = {
        [&] { fake.keyDown(VK_W); },
        [&] {
            afterW = polygonMode();
            // W is still down, so both flags are set when the loop next looks, and T prevails.
            fake.keyDown(VK_T);
        },
        [&] {
            afterWT = polygonMode();
            fake.keyUp(VK_W);
            fake.keyUp(VK_T);
            fake.keyDown(VK_W);
            fake.keyUp(VK_W);
        },
        [&] {
            afterT = polygonMode();  // W released before the loop looked: nothing changed
            fake.keyDown(VK_ESCAPE);
        },
    };
    runMain(fake);
    EXPECT_EQ(afterW, "line");
    EXPECT_EQ(afterWT, "fill");
    EXPECT_EQ(afterT, "fill");
}

TEST_F(MainLoop, EachF1KeyDownTogglesOnceAndTheNewContextDrawsFilled) {
    fake.modes = {{.dmBitsPerPel = 16, .dmPelsWidth = 640, .dmPelsHeight = 480}};
    GLint mode[2] = {};
    fake.script = {
        [&] { fake.keyDown(VK_W); },
        [&] {
            // The key table outlives the window, so a W left down would set lines in the new
            // context too and hide the mode it starts with.
            fake.keyUp(VK_W);
            fake.keyDown(VK_F1);  // auto-repeat: two key-downs, two toggles
        },
        [&] { fake.keyDown(VK_F1); },
        [&] {
            glGetIntegerv(GL_POLYGON_MODE, mode);
            fake.keyDown(VK_ESCAPE);
        },
    };
    EXPECT_EQ(runMain(fake), 0);
    // Two toggles add two windows to the first: windowed, then fullscreen, then windowed again.
    EXPECT_EQ(fake.windows.size(), 3u);
    EXPECT_TRUE(fake.windows[1]->maximized);
    EXPECT_FALSE(fake.windows[2]->maximized);
    // Polygon mode belongs to the context and a new one starts filled, so the lines chosen in the
    // first window do not carry over.
    EXPECT_EQ(mode[0], GL_FILL);
}

TEST_F(MainLoop, UserCloseEndsTheLoopWithStatusZero) {
    // The window closes during event delivery, so the loop must notice this afterwards; a second
    // SwapBuffers would mean that it went on to present another frame.
    fake.script = {[&] { fake.newest()->close(); }};
    EXPECT_EQ(runMain(fake), 0);
    EXPECT_EQ(fake.count("SwapBuffers"), 1);
}

// A large image delivers the window's events while it loads: Escape or the close button then
// gives the load up (nothing more is loaded or said: the background, absent here, is not even
// named) and the program ends as it would have, with status 0.
class LongLoad : public vtest::FakeTest {
protected:
    // The fake is a member of the fixture and so exists before SetUp runs, which lets the folder
    // be handed to it here as the program's path.
    void SetUp() override {
        std::filesystem::create_directories(folder / "Data" / "images");
        // A 2048 x 2048 24-bit BMP: 12 MiB, so its load delivers events.
        std::vector<char> bmp(54 + std::size_t{2048} * 2048 * 3, 0x40);
        // Header fields not written below must read as 0, while the pixels keep 0x40. Rows need no
        // padding, since 2048 * 3 = 6144 is a multiple of 4.
        std::fill(bmp.begin(), bmp.begin() + 54, 0);
        // Stores a value little-endian, as BMP headers require: 2048 is 0x0800 and becomes the
        // bytes 00 08 00 00.
        const auto put = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
        };
        bmp[0] = 'B';
        bmp[1] = 'M';
        // Pixel data begins at 54, the 14-byte file header plus the 40-byte info header whose size
        // is written next.
        put(10, 54);
        put(14, 40);
        put(18, 2048);
        put(22, 2048);
        // Planes and bits per pixel are 16-bit fields; 1 and 24 fit in the low byte, and the high
        // byte is already 0.
        bmp[26] = 1;
        bmp[28] = 24;
        std::ofstream(folder / "Data" / "images" / "Tube.bmp", std::ios::binary)
            .write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
        fake.folder = folder.string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs the program with `during` as the first delivery of events (inside the load); its
    // status, with nothing on stderr.
    int runWith(std::function<void()> during) {
        fake.script = {std::move(during)};
        // The capture has to be closed after the run, which works because runMain turns the ending
        // exception into a return value.
        testing::internal::CaptureStderr();
        const int status = runMain(fake);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        return status;
    }

    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process can reuse the path because TearDown removes it.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vermicor-app-" + std::to_string(::getpid()));
};

TEST_F(LongLoad, EscapeGivesItUpAndEndsTheProgram) {
    EXPECT_EQ(runWith([&] { fake.keyDown(VK_ESCAPE); }), 0);
    EXPECT_EQ(fake.count("doEvents"), 1) << "the load stopped at its first delivery";
    EXPECT_EQ(fake.count("SwapBuffers"), 0) << "an Escape iteration presents nothing";
    ASSERT_EQ(fake.windows.size(), 1u);
    EXPECT_TRUE(fake.windows[0]->closed);
}

TEST_F(LongLoad, TheCloseButtonGivesItUpAndEndsTheProgram) {
    EXPECT_EQ(runWith([&] { fake.newest()->close(); }), 0);
    // Closing in the middle of the load must still release the context, and exactly once.
    EXPECT_EQ(fake.count("wglDeleteContext"), 1);
    ASSERT_EQ(fake.windows.size(), 1u);
    EXPECT_TRUE(fake.windows[0]->closed);
}

TEST_F(MainLoop, FailedSetUpAtStartDrawsNothingAndEndsWithStatusOne) {
    // 0 is the failure result of ChoosePixelFormat.
    fake.pixelFormat = 0;
    EXPECT_EQ(runMain(fake), 1);
    EXPECT_EQ(fake.count("SwapBuffers"), 0);
    EXPECT_EQ(fake.count("doEvents"), 0);
}

TEST_F(MainLoop, FailedSetUpAfterF1ClosesTheNewWindowAndEndsWithStatusOne) {
    fake.script = {[&] {
        fake.keyDown(VK_F1);
        // The first window already has its context, so the failure hits the one that F1 builds.
        fake.createContextOk = false;
    }};
    EXPECT_EQ(runMain(fake), 1);
    ASSERT_EQ(fake.windows.size(), 2u);
    EXPECT_TRUE(fake.windows[1]->closed);
    EXPECT_GT(fake.find("Unload 2"),
              fake.find("msgBox ERROR|Can't Create A GL Rendering Context."));
}

TEST_F(MainLoop, YesWithARefusedModeRunsWindowedAndTheNextF1TriesFullscreenAgain) {
    fake.answers = {platform::IDYES, platform::IDYES, platform::IDYES};
    fake.changeDisplay = [](const platform::DEVMODEA&) { return platform::DISP_CHANGE_BADMODE; };
    bool windowedAfterStart = false;
    fake.script = {[&] {
                       // The refusal at start-up must have reset the flag by now. F1 inverts it to
                       // fullscreen again, which causes the second switch counted below.
                       windowedAfterStart = !fullscreen;
                       fake.keyDown(VK_F1);
                   },
                   [&] { fake.keyDown(VK_ESCAPE); }};
    EXPECT_EQ(runMain(fake), 0);
    EXPECT_TRUE(windowedAfterStart);
    EXPECT_EQ(fake.count("ChangeDisplaySettingsA 640x480x16"), 2);
}

TEST_F(MainLoop, TheCounterWrappingDuringARunKeepsTheTimeGrowing) {
    fake.ticks = 0xFFFFFF00u;  // 256 ms before the 32-bit counter wraps
    fake.tickStep = 50;
    // Start-up reads 0xFFFFFF00 and the sixth update 0x0000002C, yet their unsigned 32-bit
    // difference is still 300.
    std::vector<std::int32_t> seen;
    for (int frame = 0; frame < 20; ++frame)
        fake.script.push_back([&] { seen.push_back(elapsedTime); });
    fake.script.push_back([&] { fake.keyDown(VK_ESCAPE); });
    EXPECT_EQ(runMain(fake), 0);
    // The lag settles near 50 ms: if the previous value was 50(k - 1) - 50, its mean with 50k is
    // 50k - 50. Twenty updates therefore end near 950, less a little for truncation.
    ASSERT_EQ(seen.size(), 20u);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], seen[i - 1]) << "frame " << i;
        EXPECT_GE(seen[i], 0);
    }
    // The k-th update sees 50 k ms since start-up; the smoothed time trails it by about a frame.
    EXPECT_NEAR(seen.back(), 50 * 20 - 50, 2);
}

// ---- frame time

struct FrameTimeCase {
    const char* name;
    // The previous smoothed time; `now` and `start` are raw readings of the unsigned 32-bit
    // counter, and the expected result is (last + (now - start)) / 2.
    std::int32_t last;
    std::uint32_t now, start;
    std::int32_t expected;
};

class FrameTime : public ::testing::TestWithParam<FrameTimeCase> {};

TEST_P(FrameTime, MovesHalfwayTowardTheTimeSinceStart) {
    const auto& c = GetParam();
    EXPECT_EQ(smoothElapsedTime(c.last, c.now, c.start), c.expected);
}

// In counterWraps the unsigned difference is 0x200 = 512, and (1000 + 512) / 2 = 756. In the sum
// case both terms fit in 32 signed bits but their sum does not, so the addition must be done in a
// wider type. In the last case the difference 0x80000005 is read as signed, -2147483643; added to
// INT_MAX it gives 4, and half of that is 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, FrameTime,
    ::testing::Values(FrameTimeCase{"steady", 100, 260, 0, 180},
                      FrameTimeCase{"truncates", 0, 1, 0, 0},
                      FrameTimeCase{"offsetStart", 100, 5260, 5000, 180},
                      FrameTimeCase{"counterWraps", 1000, 0x00000100u, 0xFFFFFF00u, 756},
                      FrameTimeCase{
                          "sumPasses2To31After12Days", INT_MAX - 10, 0x7FFFFFF0u, 0,
                          static_cast<std::int32_t>((std::int64_t{INT_MAX} - 10 + 0x7FFFFFF0) / 2)},
                      FrameTimeCase{"differencePasses2To31", INT_MAX, 0x80000005u, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- key table

using KeyTable = vtest::FakeTest;

TEST_F(KeyTable, EventsWriteOnlyCodesInsideTheTable) {
    Form1 form;
    struct Case {
        std::int16_t code;
        bool written;
    };
    for (const Case c : {Case{0, true}, Case{87, true}, Case{255, true}, Case{256, false},
                         Case{-1, false}, Case{-32768, false}, Case{32767, false}}) {
        // Clearing the table first makes the count below reflect this one event; a code outside 0
        // to 255 must leave it at 0.
        keys.fill(false);
        form.KeyDown(c.code, 0);
        const auto set = std::count(keys.begin(), keys.end(), true);
        EXPECT_EQ(set, c.written ? 1 : 0) << "code " << c.code;
        if (c.written) {
            EXPECT_TRUE(keys[static_cast<std::size_t>(c.code)]);
            // The second argument differs from the one given to KeyDown, and the entry must be
            // cleared all the same.
            form.KeyUp(c.code, 1);
            EXPECT_FALSE(keys[static_cast<std::size_t>(c.code)]);
        }
    }
}

// A key pressed in one window stays set after that window is destroyed, and another window can
// release it. The Escape and F1 tests above depend on this.
TEST_F(KeyTable, IsSharedByEveryWindowInstance) {
    {
        Form1 first;
        first.KeyDown(VK_W, 0);
    }
    Form1 second;
    EXPECT_TRUE(keys[VK_W]);
    second.KeyUp(VK_W, 0);
    EXPECT_FALSE(keys[VK_W]);
}

TEST(Form1Window, HasItsDesignPropertiesAndRoundsClientSizesHalfToEven) {
    const auto design = form1Design();
    EXPECT_EQ(design.caption, "Dovrel's Vermicor OpenGL");
    EXPECT_EQ(design.clientWidth, 312);
    EXPECT_EQ(design.clientHeight, 213);
    EXPECT_FALSE(design.minButton);
    EXPECT_FALSE(design.maxButton);
    // Halves go to the even neighbour, so 312.5 goes down and 313.5 goes up; adding 0.5 and
    // truncating would give 313 for the first.
    EXPECT_EQ(toPixels(312.4f), 312);
    EXPECT_EQ(toPixels(312.5f), 312);
    EXPECT_EQ(toPixels(313.5f), 314);
    EXPECT_EQ(toPixels(0.0f), 0);
}

}  // namespace
