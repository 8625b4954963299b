/*
 * Sets up one EGL display, config and pbuffer on the first call of instance(); the constructor
 * aborts if a step fails, so callers need no error check on the result. Contexts are made on
 * demand, share no objects with one another, and draw to that one pbuffer once current.
 * ScopedContext strings the calls together: create and make current, then release and destroy when
 * its scope ends.
 */
#include "headless_gl.h"

#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>

namespace vtest {

HeadlessGl& HeadlessGl::instance() {
    static HeadlessGl gl;
    return gl;
}

HeadlessGl::HeadlessGl() {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    EGLint major = 0, minor = 0, count = 0;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    16,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,
                                    EGL_NONE};
    const EGLint pbufferAttribs[] = {EGL_WIDTH, 640, EGL_HEIGHT, 480, EGL_NONE};
    // The order matters, and || stops at the first failure: the display must be initialised before
    // a config is chosen, and the pbuffer needs that config. Binding the API selects desktop GL
    // for the later eglCreateContext, as EGL starts out with OpenGL ES. count is tested because
    // eglChooseConfig also succeeds with no match.
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor) ||
        !eglBindAPI(EGL_OPENGL_API) ||
        !eglChooseConfig(display_, configAttribs, &config_, 1, &count) || count != 1 ||
        (surface_ = eglCreatePbufferSurface(display_, config_, pbufferAttribs)) == EGL_NO_SURFACE) {
        std::fprintf(stderr, "headless GL: no EGL surfaceless display with desktop GL (0x%x)\n",
                     eglGetError());
        std::abort();
    }
}

EGLContext HeadlessGl::createContext() {
    return eglCreateContext(display_, config_, EGL_NO_CONTEXT, nullptr);
}

bool HeadlessGl::makeCurrent(EGLContext ctx) {
    return eglMakeCurrent(display_, surface_, surface_, ctx) == EGL_TRUE;
}

bool HeadlessGl::release() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

bool HeadlessGl::destroy(EGLContext ctx) {
    return eglDestroyContext(display_, ctx) == EGL_TRUE;
}

ScopedContext::ScopedContext() : ctx_(HeadlessGl::instance().createContext()) {
    if (ctx_ == EGL_NO_CONTEXT || !HeadlessGl::instance().makeCurrent(ctx_)) {
        std::fprintf(stderr, "headless GL: cannot create a context\n");
        std::abort();
    }
}

ScopedContext::~ScopedContext() {
    // Released first, because EGL only marks a context for deletion while it is still current.
    HeadlessGl::instance().release();
    HeadlessGl::instance().destroy(ctx_);
}

}  // namespace vtest
