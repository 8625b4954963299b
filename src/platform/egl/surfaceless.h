// A real GL with no window system at all: Mesa's EGL on its surfaceless platform, one
// configuration (8-bit RGB, a depth buffer of 16 bits or more, desktop OpenGL), pbuffers to
// draw into and compatibility contexts that any of them can take. What the headless layer
// draws with, and what the tests' fake makes its contexts with.
#pragma once

#include <EGL/egl.h>

#include <string>

namespace platform::egl {

class Surfaceless {
public:
    // Opens the display and chooses the configuration; false, with the reason in `why`, when
    // there is no such GL (no Mesa, no surfaceless platform, no desktop GL).
    bool open(std::string& why);

    // A pbuffer of `width` x `height` pixels; EGL_NO_SURFACE on failure.
    EGLSurface createPbuffer(int width, int height);
    bool destroySurface(EGLSurface surface);
    // A new context, not current; EGL_NO_CONTEXT on failure.
    EGLContext createContext();
    // Makes `context` current, drawing to and reading from `surface`.
    bool makeCurrent(EGLSurface surface, EGLContext context);
    // No context current.
    bool release();
    bool destroyContext(EGLContext context);

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
};

}  // namespace platform::egl
