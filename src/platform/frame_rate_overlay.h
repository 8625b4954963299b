// A saver's --fps: the frame rate, measured over about a second and drawn over each frame in its
// bottom-left corner ("FPS: 33.3", white on a black box), as xscreensaver's hacks show it. The
// layers that run savers on a desktop GL (SDL, Windows) call it just before each swap.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

class FrameRateOverlay {
public:
    using Clock = std::chrono::steady_clock;
    explicit FrameRateOverlay(std::function<Clock::time_point()> now = [] { return Clock::now(); });

    // Counts the frame about to be presented; the text shown from now on ("" until the first
    // second is measured).
    const std::string& count();
    // Counts the frame and draws the text over it in the current GL context, leaving the GL
    // state as it found it.
    void draw();

private:
    std::function<Clock::time_point()> now_;
    Clock::time_point since_{};
    int frames_ = -1;  // frames since `since_`; -1 before the first
    std::string text_;
};

}  // namespace platform
