// Frames a second of the demo's own frame loop in its 312 x 213 window: drawScene, the buffer
// swap and event delivery, on the platform this program is built for (SDL2 on Linux, the Win32
// API on Windows, where it runs under Wine). Prints "frames_per_second N" after a one-second
// warm-up and five seconds of frames (VERMICOR_FRAME_SECONDS, when set), then ends. Needs a
// display.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/mVermicor.h"
#include "platform/toolkit.h"
#include "platform/win32.h"

int main() {
    using namespace mVermicor;
    if (!platform::startPlatform()) return 1;
    auto& os = platform::win32();
    auto& tk = platform::toolkit();
    auto window = std::make_unique<Form1>();
    fullscreen = false;
    if (!createGlWindow(*window, 640, 480, 16, fullscreen)) return 1;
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
    const char* given = std::getenv("VERMICOR_FRAME_SECONDS");
    const double seconds = given != nullptr && std::atof(given) > 0 ? std::atof(given) : 5.0;
    frames(1000);
    const long n = frames(static_cast<std::uint32_t>(seconds * 1000));
    std::printf("frames_per_second %.1f\n", static_cast<double>(n) / seconds);
    std::fflush(stdout);
    window->close();
    platform::endProcess(0);
}
