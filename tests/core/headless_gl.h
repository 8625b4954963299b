// A real GL without a window system: Mesa's EGL surfaceless platform, a 640 x 480 pbuffer and
// desktop-GL (compatibility) contexts on it.
#pragma once

#include <EGL/egl.h>

namespace vtest {

class HeadlessGl {
public:
    // Aborts the test run with a message when no such GL can be had.
    static HeadlessGl& instance();
    // A new context, not current; EGL_NO_CONTEXT on failure.
    EGLContext createContext();
    bool makeCurrent(EGLContext ctx);
    bool release();
    bool destroy(EGLContext ctx);

private:
    HeadlessGl();
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLConfig config_ = nullptr;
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
