// Start-up, the frame loop and shutdown, and the smoothed frame time that drives the animation.
#include "app/main_loop.h"

#include <memory>

#include "app/form1.h"
#include "display/gl_window.h"
#include "platform/gl.h"
#include "platform/keys.h"
#include "platform/saver.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
#include "scene/scene.h"
#include "texture/texture.h"

namespace mVermicor {

std::int32_t startTime = 0;
std::int32_t elapsedTime = 0;
std::int32_t lastElapsedTime = 0;

void resetMainLoop() {
    startTime = elapsedTime = lastElapsedTime = 0;
}

std::int32_t smoothElapsedTime(std::int32_t last, std::uint32_t now, std::uint32_t start) {
    // The unsigned difference taken as signed stays the true elapsed milliseconds across the
    // counter's wrap from 2^32 - 1 to 0. The sum is formed in 64 bits: in 32 it would overflow
    // after about 12.4 days; halved it always fits again.
    const auto sinceStart = static_cast<std::int32_t>(now - start);
    const std::int64_t sum = std::int64_t{last} + sinceStart;
    return static_cast<std::int32_t>(sum / 2);
}

namespace {
constexpr std::int16_t kWidth = 640;
constexpr std::int16_t kHeight = 480;
constexpr std::int16_t kBits = 16;
}  // namespace

void Main() {
    auto& tk = platform::toolkit();
    auto& os = platform::win32();

    // A screen saver asks nothing: it runs in the window its host gives it.
    const std::int32_t answer =
        platform::saverRequest()
            ? platform::IDNO
            : tk.msgBox("Would You Like To Run In Fullscreen Mode?",
                        platform::MB_YESNO | platform::MB_ICONQUESTION, "Start FullScreen?");
    fullscreen = answer == platform::IDYES;
    startTime = static_cast<std::int32_t>(os.GetTickCount());

    // A saver's clock: begun at another moment of the animation at each start (or the one its
    // seed chooses), and run at its speed. The demo's is the tick counter itself.
    const auto& saver = platform::saverRequest();
    const std::uint32_t startMoment = saver ? platform::saverStartMoment(saver->seed) : 0;
    const auto ticks = [&] {
        const std::uint32_t now = os.GetTickCount();
        return saver ? platform::saverTicks(now, static_cast<std::uint32_t>(startTime), startMoment,
                                            saver->speed)
                     : now;
    };
    if (saver) elapsedTime = static_cast<std::int32_t>(startMoment);

    auto window = std::make_unique<Form1>();
    // A long image load lets the window's events through as it goes, so that Escape and the
    // close button are heard while it lasts (an image of 16384 x 16384 takes seconds): either
    // gives the load up, and the loop below then ends as it would have.
    setLoadHooks({[&tk] { tk.doEvents(); },
                  [&window] { return !keys[platform::VK_ESCAPE] && window->visible(); }});
    struct Unhook {
        ~Unhook() { setLoadHooks({}); }
    } unhook;
    bool failed = !createGlWindow(*window, kWidth, kHeight, kBits, fullscreen);
    bool done = failed;
    if (!failed && saver && saver->wireframe) {
        glPolygonMode(GL_FRONT, GL_LINE);
        glPolygonMode(GL_BACK, GL_LINE);
    }

    while (!done) {
        drawScene();

        if (keys[platform::VK_ESCAPE]) {
            window->close();
        } else {
            lastElapsedTime = elapsedTime;
            const std::uint32_t now = ticks();
            elapsedTime =
                smoothElapsedTime(lastElapsedTime, now, static_cast<std::uint32_t>(startTime));
            os.SwapBuffers(window->hDC());
            tk.doEvents();
        }

        if (keys[platform::VK_W]) {
            glPolygonMode(GL_FRONT, GL_LINE);
            glPolygonMode(GL_BACK, GL_LINE);
        }
        if (keys[platform::VK_T]) {
            glPolygonMode(GL_FRONT, GL_FILL);
            glPolygonMode(GL_BACK, GL_FILL);
        }

        if (keys[platform::VK_F1]) {
            keys[platform::VK_F1] = false;
            window->close();
            window = std::make_unique<Form1>();
            fullscreen = !fullscreen;
            if (!createGlWindow(*window, kWidth, kHeight, kBits, fullscreen)) {
                failed = true;
                window->close();
            }
        }

        done = !window->visible();
    }

    window.reset();
    platform::endProcess(failed ? 1 : 0);
}

}  // namespace mVermicor
