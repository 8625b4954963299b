/*
 * Opens an EGL display that needs no window system and wraps the pbuffer and context calls made on
 * it. A successful open() stores the display and one configuration, which the creating methods
 * share, so it has to come before them. Surfaces and contexts are handed back as raw handles, and
 * the caller passes them in again to make them current or destroy them.
 */
#include "platform/egl/surfaceless.h"

#include <EGL/eglext.h>

#include <cstdio>

namespace platform::egl {

namespace {

// eglGetError reports the calling thread's latest EGL call and resets the error, so call this
// straight after the failure, before any other EGL call.
std::string failure(const char* call) {
    char text[64];
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%x)", call,
                  static_cast<unsigned>(eglGetError()));
    return text;
}

}  // namespace

bool Surfaceless::open(std::string& why) {
    if (display_ != EGL_NO_DISPLAY) return true;
    // The platform display of EGL_MESA_platform_surfaceless, which needs no X or Wayland
    // server: eglGetDisplay would look for one.
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        why = "no EGL platform displays (EGL_EXT_platform_base)";
        return false;
    }
    const EGLDisplay display =
        getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        why = "no surfaceless EGL display (Mesa's EGL_MESA_platform_surfaceless)";
        return false;
    }
    // The sizes are minimums: a configuration with 24 depth bits also satisfies the 16 asked for
    // here.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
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
    EGLint count = 0;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        why = failure("eglBindAPI(EGL_OPENGL_API)");
    } else if (!eglChooseConfig(display, attributes, &config_, 1, &count) || count != 1) {
        why = "no pbuffer configuration with desktop OpenGL, 8-bit RGB and a depth buffer";
    } else {
        // Stored only once every step has succeeded, so after a failure display_ stays
        // EGL_NO_DISPLAY and a later open() starts afresh.
        display_ = display;
        return true;
    }
    eglTerminate(display);
    return false;
}

EGLSurface Surfaceless::createPbuffer(int width, int height) {
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return eglCreatePbufferSurface(display_, config_, attributes);
}

bool Surfaceless::destroySurface(EGLSurface surface) {
    return eglDestroySurface(display_, surface) == EGL_TRUE;
}

// The context type follows the API bound on the calling thread; open() binds desktop OpenGL only
// on its own thread.
EGLContext Surfaceless::createContext() {
    return eglCreateContext(display_, config_, EGL_NO_CONTEXT, nullptr);
}

bool Surfaceless::makeCurrent(EGLSurface surface, EGLContext context) {
    return eglMakeCurrent(display_, surface, surface, context) == EGL_TRUE;
}

bool Surfaceless::release() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}

bool Surfaceless::destroyContext(EGLContext context) {
    return eglDestroyContext(display_, context) == EGL_TRUE;
}

}  // namespace platform::egl
