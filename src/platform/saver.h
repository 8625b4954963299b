// Saver mode: the program as a screen saver, drawing into the window a screen-saver host hands
// it (xscreensaver on X11), or into one of its own over the whole screen or inside a host's
// window (a Windows .scr). Asked for on the command line (--root, --window-id); without it the
// program is the demo as ever.
//
// In saver mode the frame is the demo's own at the window's size: the program only leaves out
// its start-up question (it runs in a window, never switching the display). The layer does the
// rest: it draws where the host says, shows no message box (each becomes one line on stderr),
// leaves the cursor and the input to the host (on Windows the saver itself ends on input), and
// paces the frames to the display: a saver runs for hours.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SaverRequest {
    // The whole screen (--root: xscreensaver's window, named by XSCREENSAVER_WINDOW, else the
    // root window; on Windows a window over every monitor), or the window `window`
    // (--window-id: on X11 drawn into; on Windows a child filling its client area).
    enum class Target { screen, window };
    Target target = Target::screen;
    std::uint64_t window = 0;

    // The settings every GL hack of xscreensaver's takes (and a Windows .scr's settings box
    // keeps): the rest after each frame (--delay, microseconds), the frame rate drawn in a
    // corner (--fps), lines instead of surfaces (--wireframe), the scene's clock against the
    // real one (--speed), and the moment of the animation the saver begins at (--seed: one
    // chosen by the number; without it another at each start).
    std::chrono::microseconds delay{30000};
    bool showFps = false;
    bool wireframe = false;
    double speed = 1.0;
    std::optional<std::uint64_t> seed;
};

// The bounds of the settings, as the settings dialogs offer them.
inline constexpr std::int64_t kMaxDelay = 10'000'000;  // microseconds: ten seconds
inline constexpr double kMinSpeed = 0.01;
inline constexpr double kMaxSpeed = 100.0;

// A screen-saver host's own command line (`args`, the program's name first), read before the
// program's options: Windows' .scr convention (/s, /p HWND, /c, /a) is rewritten into those
// options (--root, --window-id HWND), and what needs no saver window is answered here (the
// settings box, the password request): then the status to end with. Nothing, and `args` as
// they were, on a host whose savers take the program's own options (xscreensaver). Defined by
// the layer (windows/saver_win32.cpp, posix/saver_host.cpp).
std::optional<int> readHostSaverArguments(std::vector<std::string>& args);

// What --help says of saver mode here: the heading of the screen-saver options and the lines
// of --root (what it draws over, what ends it), each ending in a newline. Defined by the layer,
// beside readHostSaverArguments.
extern const char* const kSaverHelp;

// 64 bits from the host's random source, for an unseeded saver's start moment (each start and
// each monitor's process another). Defined by the layer, beside readHostSaverArguments.
std::uint64_t saverEntropy();

// The saver mode asked for, if any; set once, by the command line, before the platform starts.
const std::optional<SaverRequest>& saverRequest();
void requestSaver(const SaverRequest& request);

// A window id as a saver host writes it: decimal, or hexadecimal after 0x; never 0.
std::optional<std::uint64_t> parseWindowId(std::string_view text);

// In saver mode a message box is one line on stderr instead ("vermicor: <caption>: <text>"),
// or none when a line since the last box has told the failure already; true in saver mode, and
// the box is not to be shown.
bool boxAsLine(std::string_view text, std::string_view caption);

// Keeps a saver's frames to at most `rate` a second, for a driver whose swap does not wait for
// the display: call it after each frame is presented; it sleeps until the frame's time is up.
// A frame that took longer is not made up for by a burst of quick ones.
// A saver's `rest` (its --delay) follows each frame as well, as an xscreensaver hack sleeps
// after each frame: the next frame begins no sooner than that after this one was presented,
// however long this one took.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    explicit FramePacer(
        double rate, std::function<Clock::time_point()> now = [] { return Clock::now(); },
        std::function<void(Clock::duration)> sleep = nullptr,
        Clock::duration rest = Clock::duration::zero());
    void pace();

private:
    Clock::duration period_;
    Clock::duration rest_;
    std::function<Clock::time_point()> now_;
    std::function<void(Clock::duration)> sleep_;
    std::optional<Clock::time_point> due_;  // when the next frame may be presented
};

// The frame rate a saver is held to: the display's refresh rate when the swap is synchronised
// with it (`vsync`) and the rate is known, else 60.
double saverFrameRate(bool vsync, int refreshHz);

// The moment of the animation, in milliseconds of the scene's clock, that a saver begins at:
// the one `seed` chooses (0: the animation's very start, where the demo begins), else another
// at each start (and so in each monitor's process). Below 2^22 ms (70 minutes), where the
// scene's single-precision angles are still fine.
std::uint32_t saverStartMoment(std::optional<std::uint64_t> seed);

// The scene's clock of a saver: the tick counter `now` moved on from `start` by `speed` times the
// real time since, and by `startMoment`; wrapping as the counter does.
std::uint32_t saverTicks(std::uint32_t now, std::uint32_t start, std::uint32_t startMoment,
                         double speed);

}  // namespace platform
