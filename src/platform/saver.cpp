// Saver mode, what every layer shares. See saver.h.
#include "platform/saver.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/report.h"

namespace platform {

namespace {
std::optional<SaverRequest> requested;
// How many lines had been reported when the last box was told (boxAsLine); a request starts
// the count again, so that no state outlives the request that made it.
std::size_t told = 0;
}  // namespace

const std::optional<SaverRequest>& saverRequest() {
    return requested;
}

void requestSaver(const SaverRequest& request) {
    requested = request;
    told = 0;
}

std::optional<std::uint64_t> parseWindowId(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t id = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, id, base);
    if (text.empty() || error != std::errc{} || last != end || id == 0) return std::nullopt;
    return id;
}

bool boxAsLine(std::string_view text, std::string_view caption) {
    if (!requested) return false;
    // A box that follows a line of the layer's tells the same failure again, in the program's
    // general words ("Can't Set The PixelFormat." after the driver's reason): the reason is
    // the one line a failure gets.
    if (reportedLines() > told) {
        told = reportedLines();
        return true;
    }
    std::string line(text);
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    report(caption.empty() ? "saver" : caption, line);
    told = reportedLines();
    return true;
}

FramePacer::FramePacer(double rate, std::function<Clock::time_point()> now,
                       std::function<void(Clock::duration)> sleep, Clock::duration rest)
    : period_(
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate))),
      rest_(rest),
      now_(std::move(now)),
      sleep_(sleep ? std::move(sleep) : [](Clock::duration d) { std::this_thread::sleep_for(d); }) {
}

void FramePacer::pace() {
    Clock::time_point now = now_();
    // The next frame begins no sooner than the rest after this one was presented, nor before
    // this one's time is up.
    Clock::time_point wake = now + rest_;
    if (due_ && *due_ > wake) wake = *due_;
    if (wake > now) {
        sleep_(wake - now);
        now = wake;
    }
    // The next frame is due one period after this one's time; a late frame moves the schedule
    // on rather than leaving a debt that quick frames would pay back faster than `rate`.
    due_ = (due_ && *due_ + period_ > now ? *due_ : now) + period_;
}

double saverFrameRate(bool vsync, int refreshHz) {
    return vsync && refreshHz > 0 ? refreshHz : 60.0;
}

std::uint32_t saverStartMoment(std::optional<std::uint64_t> seed) {
    constexpr std::uint32_t kMoments = 1u << 22;
    if (seed && *seed == 0) return 0;
    std::uint64_t state = seed ? *seed : saverEntropy();
    // splitmix64's finaliser: neighbouring seeds land far apart.
    state += 0x9e3779b97f4a7c15u;
    state = (state ^ (state >> 30)) * 0xbf58476d1ce4e5b9u;
    state = (state ^ (state >> 27)) * 0x94d049bb133111ebu;
    state ^= state >> 31;
    return static_cast<std::uint32_t>(state % kMoments);
}

std::uint32_t saverTicks(std::uint32_t now, std::uint32_t start, std::uint32_t startMoment,
                         double speed) {
    const double scaled = static_cast<double>(now - start) * speed;
    // Modulo 2^32, as the counter itself wraps.
    const auto moved =
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::fmod(scaled, 4294967296.0)));
    return start + startMoment + moved;
}

}  // namespace platform
