/*
 * Gives tests real GL contexts without a display. The first use of the shared instance opens EGL
 * and a 640 x 480 pbuffer; ScopedContext then makes a context current for its lifetime. A failure
 * aborts the process.
 */
#include "headless_gl.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vtest {

HeadlessGl& HeadlessGl::instance() {
    static HeadlessGl gl;
    return gl;
}

HeadlessGl::HeadlessGl() {
    std::string why;
    if (!egl_.open(why)) {
        std::fprintf(stderr, "headless GL: %s\n", why.c_str());
        std::abort();
    }
    surface_ = egl_.createPbuffer(640, 480);
    if (surface_ == EGL_NO_SURFACE) {
        std::fprintf(stderr, "headless GL: no 640 x 480 pbuffer (0x%x)\n", eglGetError());
        std::abort();
    }
}

ScopedContext::ScopedContext() : ctx_(HeadlessGl::instance().createContext()) {
    if (ctx_ == EGL_NO_CONTEXT || !HeadlessGl::instance().makeCurrent(ctx_)) {
        std::fprintf(stderr, "headless GL: cannot create a context\n");
        std::abort();
    }
}

ScopedContext::~ScopedContext() {
    // Released first, because EGL defers destroying a context that is still current.
    HeadlessGl::instance().release();
    HeadlessGl::instance().destroy(ctx_);
}

}  // namespace vtest
