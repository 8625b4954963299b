// Saver mode's shared pieces without a display: the frame pacer on a clock of the test's own,
// the rate it is held to, and window ids as saver hosts write them.
#include "platform/saver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace {

using platform::FramePacer;
using namespace std::chrono_literals;

// A clock that moves only when a frame is drawn or the pacer sleeps; the times each frame was
// handed on.
struct Frames {
    FramePacer::Clock::time_point now{};
    std::vector<FramePacer::Clock::time_point> presented;
    int sleeps = 0;
    FramePacer pacer{60.0, [this] { return now; },
                     [this](FramePacer::Clock::duration d) { now += d, ++sleeps; }};

    void draw(FramePacer::Clock::duration cost) {
        now += cost;
        pacer.pace();
        presented.push_back(now);
    }
};

constexpr auto kPeriod = std::chrono::duration_cast<FramePacer::Clock::duration>(1s) / 60;

TEST(FramePacer, HoldsQuickFramesToTheRateWithoutABurstAfterASlowOne) {
    Frames f;
    for (int i = 0; i < 61; ++i) f.draw(2ms);
    EXPECT_NEAR(std::chrono::duration<double>(f.presented.back() - f.presented.front()).count(),
                1.0, 0.001);
    f.draw(100ms);  // one slow frame: the quick ones after it keep their distance
    for (int i = 0; i < 5; ++i) f.draw(1ms);
    for (std::size_t i = 1; i < f.presented.size(); ++i) {
        EXPECT_GE(f.presented[i] - f.presented[i - 1], kPeriod - 1us) << "frame " << i;
    }
}

TEST(FramePacer, FramesSlowerThanTheRateNeverWait) {
    Frames f;
    for (int i = 0; i < 30; ++i) f.draw(25ms);
    EXPECT_EQ(f.sleeps, 0);
}

TEST(SaverFrameRate, TheDisplaysRateOnlyWhenTheSwapWaitsForIt) {
    EXPECT_EQ(platform::saverFrameRate(true, 144), 144.0);
    EXPECT_EQ(platform::saverFrameRate(false, 144), 60.0);
    EXPECT_EQ(platform::saverFrameRate(true, 0), 60.0);
}

TEST(WindowId, DecimalOrHexAfter0xNeverZero) {
    const struct {
        const char* text;
        std::optional<std::uint64_t> id;
    } cases[] = {
        {"42", 42},   {"0x1a", 26},
        {"0X1A", 26}, {"0x60000c", 0x60000c},
        {"0", {}},    {"0x0", {}},
        {"", {}},     {"0x", {}},
        {"-1", {}},   {"12a", {}},
        {"0x1g", {}}, {" 42", {}},
        {"+42", {}},  {"0x1ffffffffffffffff", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::parseWindowId(c.text), c.id) << c.text;
}

}  // namespace
