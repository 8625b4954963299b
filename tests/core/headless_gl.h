// A real GL without a window system for the tests: Mesa's EGL surfaceless platform
// (platform/egl/surfaceless.h, which the headless layer draws with too), one 640 x 480 pbuffer
// and desktop-GL (compatibility) contexts on it.
#pragma once

#include <EGL/egl.h>

#include "platform/egl/surfaceless.h"

namespace vtest {

class HeadlessGl {
public:
    // Aborts the test run with a message when no such GL can be had.
    static HeadlessGl& instance();
    // A new context, not current; EGL_NO_CONTEXT on failure.
    EGLContext createContext() { return egl_.createContext(); }
    bool makeCurrent(EGLContext ctx) { return egl_.makeCurrent(surface_, ctx); }
    bool release() { return egl_.release(); }
    bool destroy(EGLContext ctx) { return egl_.destroyContext(ctx); }

private:
    HeadlessGl();
    platform::egl::Surfaceless egl_;
    EGLSurface surface_ = EGL_NO_SURFACE;
};

// A context current for the lifetime of the object.
class ScopedContext {
public:
    ScopedContext();
    ~ScopedContext();
    ScopedContext(const ScopedContext&) = delete;
    ScopedContext& operator=(const ScopedContext&) = delete;

private:
    EGLContext ctx_;
};

}  // namespace vtest
