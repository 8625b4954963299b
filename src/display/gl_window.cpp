// Turns a Form1 into a GL drawing surface (pixel format, rendering context, viewport and
// projection) and takes it apart again.
#include "display/gl_window.h"

#include <cmath>

#include "display/display_mode.h"
#include "platform/gl.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
#include "scene/scene.h"

namespace mVermicor {

bool fullscreen = false;
platform::HGLRC glContext{};

void resetGlWindow() {
    fullscreen = false;
    glContext = {};
}

namespace {

// Asks for a double-buffered RGBA surface, which the frame loop's SwapBuffers relies on. nSize is
// the byte size of the Win32 structure, and fields not set here stay zero.
platform::PIXELFORMATDESCRIPTOR pixelFormatRequest(std::int16_t bits) {
    platform::PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags =
        platform::PFD_DRAW_TO_WINDOW | platform::PFD_SUPPORT_OPENGL | platform::PFD_DOUBLEBUFFER;
    pfd.iPixelType = platform::PFD_TYPE_RGBA;
    pfd.cColorBits = static_cast<std::uint8_t>(bits);
    pfd.cDepthBits = 16;
    pfd.iLayerType = platform::PFD_MAIN_PLANE;
    return pfd;
}

// Releases before showing the box, so the message appears on the restored desktop with the cursor
// back. It can be called after any step, since destroyGlWindow skips the context while there is
// none.
bool fail(const char* text) {
    destroyGlWindow();
    platform::toolkit().msgBox(text, platform::MB_ICONEXCLAMATION, "ERROR");
    return false;
}

}  // namespace

bool createGlWindow(platform::Form& window, std::int16_t width, std::int16_t height,
                    std::int16_t bits, bool& fullscreenFlag) {
    auto& os = platform::win32();

    // Set before anything can fail, because destroyGlWindow reads this flag to decide whether to
    // restore the desktop.
    fullscreen = fullscreenFlag;
    if (fullscreen) {
        const std::int32_t anyRefresh = -1;
        enterFullscreenMode(width, height, bits, fullscreen, anyRefresh);
        // The caller learns the mode in use through its flag, also when it passed a flag of
        // its own rather than the module's (the program passes `fullscreen` itself).
        fullscreenFlag = fullscreen;
        // Tested again because enterFullscreenMode clears the flag when the user accepts windowed
        // mode.
        if (fullscreen) {
            hideCursor();
            window.maximize();
        }
    }

    const platform::PIXELFORMATDESCRIPTOR pfd = pixelFormatRequest(bits);
    const std::int32_t format = os.ChoosePixelFormat(window.hDC(), pfd);
    if (format == 0) return fail("Can't Find A Suitable PixelFormat.");
    // The device context needs its pixel format before wglCreateContext can make a context for it.
    if (!os.SetPixelFormat(window.hDC(), format, pfd)) return fail("Can't Set The PixelFormat.");
    glContext = os.wglCreateContext(window.hDC());
    if (!glContext) return fail("Can't Create A GL Rendering Context.");
    if (!os.wglMakeCurrent(window.hDC(), glContext)) {
        return fail("Can't Activate The GL Rendering Context.");
    }

    window.show();
    os.SetForegroundWindow(window.hWnd());
    window.setFocus();
    // Measured after maximize and show, so a fullscreen window is not sized by its design values.
    // The GL calls that follow need the context made current above.
    const std::int32_t clientWidth = toPixels(window.ScaleWidth());
    const std::int32_t clientHeight = toPixels(window.ScaleHeight());
    resizeScene(clientWidth, clientHeight);
    initScene();
    return true;
}

// Leaves `fullscreen` as it is: Main closes the window first and then flips the flag to choose the
// next mode.
void destroyGlWindow() {
    auto& os = platform::win32();
    if (fullscreen) {
        restoreDesktopMode();
        restoreCursor();
    }
    // The context is detached before it is deleted. A failure is only reported, and the handle is
    // cleared either way, so a repeated call skips this part.
    if (glContext) {
        if (!os.wglMakeCurrent({}, {})) {
            platform::toolkit().msgBox("Release Of DC And RC Failed.", platform::MB_ICONINFORMATION,
                                       "SHUTDOWN ERROR");
        }
        if (!os.wglDeleteContext(glContext)) {
            platform::toolkit().msgBox("Release Rendering Context Failed.",
                                       platform::MB_ICONINFORMATION, "SHUTDOWN ERROR");
        }
        glContext = {};
    }
}

// For example, 212.5 gives 212 and 213.5 gives 214.
std::int32_t toPixels(float size) {
    // The default rounding mode rounds a half to the even neighbour.
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(size)));
}

void resizeScene(std::int32_t width, std::int32_t height) {
    // Keeps the aspect ratio below from dividing by zero; 640 x 480 gives 4/3.
    if (height == 0) height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / static_cast<double>(height), 0.1, 100.0);
    // Leaves the modelview matrix selected, so later transforms do not alter the projection.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace mVermicor
