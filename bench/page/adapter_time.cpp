// The GL 1.1 adapter's own time for one frame: the demo's drawScene against a WebGL 2 context
// that does nothing (null_webgl.js), under node. The frame's calls are the program's own; what
// is timed is the adapter turning them into WebGL calls, Emscripten's GL functions included.
//
// Prints "frame_us T" for each of kRepetitions runs of kFrames frames: the mean CPU time of a
// frame in microseconds.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>

#include "platform/gl.h"
#include "platform/web/gl11.h"
#include "scene/scene.h"

extern "C" int null_webgl_open();

namespace mVermicor {
std::int32_t elapsedTime = 0;  // the frame loop's, which this program replaces
}

namespace {
constexpr int kRepetitions = 21;
constexpr int kFrames = 500;
constexpr int kWarmUp = 500;
}  // namespace

int main() {
    using namespace mVermicor;
    platform::web::glMakeCurrent(null_webgl_open());
    // The window's projection (resizeScene at 312 x 213) and initScene's state, without the
    // images: binding a texture is passed straight through.
    glViewport(0, 0, 312, 213);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 312.0 / 213.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_TEXTURE_2D);
    ringRadius.fill(1.0f);

    // A frame every 16 ms of the scene's clock, as at 60 Hz, so the waves and the clipped
    // corners change as the user sees them.
    std::int32_t clock = 0;
    const auto frame = [&clock] {
        elapsedTime = clock;
        clock += 16;
        drawScene();
    };
    for (int i = 0; i < kWarmUp; ++i) frame();
    for (int r = 0; r < kRepetitions; ++r) {
        const double start = emscripten_get_now();
        for (int i = 0; i < kFrames; ++i) frame();
        std::printf("frame_us %.3f\n", (emscripten_get_now() - start) * 1000 / kFrames);
    }
    return 0;
}
