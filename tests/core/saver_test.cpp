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

TEST(FramePacer, TheRestFollowsEveryFrameHoweverLongItTook) {
    // A saver's --delay: quick frames come a rest apart (not a period), and a slow one is
    // still followed by the whole rest, as an xscreensaver hack sleeps after each frame.
    FramePacer::Clock::time_point now{};
    std::vector<FramePacer::Clock::time_point> presented;
    FramePacer pacer{60.0, [&] { return now; }, [&](FramePacer::Clock::duration d) { now += d; },
                     30ms};
    for (auto cost : {2ms, 2ms, 50ms, 2ms}) {
        now += cost;
        presented.push_back(now);
        pacer.pace();
    }
    const std::chrono::milliseconds gaps[] = {32ms, 80ms, 32ms};
    for (std::size_t i = 1; i < presented.size(); ++i) {
        EXPECT_EQ(presented[i] - presented[i - 1], gaps[i - 1]) << "frame " << i;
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

TEST(SaverStartMoment, ASeedChoosesOneMomentElseEachStartAnother) {
    EXPECT_EQ(platform::saverStartMoment(0), 0u) << "seed 0: where the demo begins";
    EXPECT_EQ(platform::saverStartMoment(7), platform::saverStartMoment(7));
    EXPECT_NE(platform::saverStartMoment(7), platform::saverStartMoment(8));
    // Unseeded, as each monitor's process starts: a repeat of one moment among 2^22 in five
    // draws would be a fault, not luck.
    std::vector<std::uint32_t> moments;
    for (int i = 0; i < 5; ++i) moments.push_back(platform::saverStartMoment(std::nullopt));
    for (std::size_t i = 1; i < moments.size(); ++i) EXPECT_NE(moments[i], moments[0]);
    for (std::uint64_t seed : {1ull, 2ull, ~0ull}) {
        EXPECT_LT(platform::saverStartMoment(seed), 1u << 22) << seed;
    }
}

TEST(SaverTicks, TheSceneClockRunsAtTheSpeedFromTheStartMomentAcrossTheWrap) {
    const struct {
        std::uint32_t now, start, moment;
        double speed;
        std::uint32_t ticks;
    } cases[] = {
        {1000, 1000, 0, 1.0, 1000},         // at the start
        {3000, 1000, 0, 1.0, 3000},         // the demo's clock at speed 1
        {3000, 1000, 500, 1.0, 3500},       // moved on by the start moment
        {3000, 1000, 0, 2.5, 6000},         // 2000 ms at 2.5
        {3000, 1000, 0, 0.01, 1020},        // and at 0.01
        {5, 0xFFFFFFF0u, 0, 1.0, 5},        // the counter wrapped: 21 ms on
        {5, 0xFFFFFFF0u, 100, 2.0, 0x7Eu},  // wrapped, doubled, moved on
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::saverTicks(c.now, c.start, c.moment, c.speed), c.ticks)
            << c.now << " " << c.start << " " << c.moment << " " << c.speed;
    }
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
