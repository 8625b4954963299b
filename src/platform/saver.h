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
};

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
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    explicit FramePacer(
        double rate, std::function<Clock::time_point()> now = [] { return Clock::now(); },
        std::function<void(Clock::duration)> sleep = nullptr);
    void pace();

private:
    Clock::duration period_;
    std::function<Clock::time_point()> now_;
    std::function<void(Clock::duration)> sleep_;
    std::optional<Clock::time_point> due_;  // when the next frame may be presented
};

// The frame rate a saver is held to: the display's refresh rate when the swap is synchronised
// with it (`vsync`) and the rate is known, else 60.
double saverFrameRate(bool vsync, int refreshHz);

}  // namespace platform
