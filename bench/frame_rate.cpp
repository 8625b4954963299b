// The demo's own frame loop in its 312 x 213 window (drawScene, the buffer swap and event
// delivery) on the platform this program is built for: SDL2 on Linux, the Win32 API on Windows,
// where it runs under Wine. Needs a display.
//
// After a one-second warm-up it prints "ready"; then, for every number of milliseconds read on
// standard input, it runs the loop that long and prints "frames N microseconds T", until the
// input ends (`echo 5000 | vermicor_frame_rate`). An image it cannot open ends it at once with
// status 1 and a line naming the file: a frame drawn without its images would be measured as if
// it were the demo's. The benchmark runs two such programs and
// alternates them slice by slice, so that whatever the machine does meanwhile falls on both.
#include <chrono>
#include <cstdio>
#include <memory>

#include "app/mVermicor.h"
#include "images.h"
#include "platform/toolkit.h"
#include "platform/win32.h"

int main() {
    using namespace mVermicor;
    if (!platform::startPlatform()) return 1;
    if (!vbench::imagesOpen()) return 1;
    auto& os = platform::win32();
    auto& tk = platform::toolkit();
    auto window = std::make_unique<Form1>();
    fullscreen = false;
    if (!createGlWindow(*window, 640, 480, 16, fullscreen)) return 1;
    // Every slice starts the scene's clock at 0, so that each draws the same stretch of waves.
    const auto frames = [&](std::uint32_t ms) {
        const std::uint32_t start = os.GetTickCount();
        long n = 0;
        while (os.GetTickCount() - start < ms) {
            elapsedTime = static_cast<std::int32_t>(os.GetTickCount() - start);
            drawScene();
            os.SwapBuffers(window->hDC());
            tk.doEvents();
            ++n;
        }
        return n;
    };
    frames(1000);
    std::printf("ready\n");
    std::fflush(stdout);
    unsigned ms = 0;
    while (std::scanf("%u", &ms) == 1) {
        // The tick count has a millisecond's resolution at best (16 ms on Windows): the slice's
        // length is taken from the steady clock, from the first frame's start to the last's end.
        const auto start = std::chrono::steady_clock::now();
        const long n = frames(ms);
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        std::printf("frames %ld microseconds %lld\n", n, static_cast<long long>(us.count()));
        std::fflush(stdout);
    }
    window->close();
    platform::endProcess(0);
}
