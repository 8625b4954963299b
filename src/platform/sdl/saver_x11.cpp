// Saver mode on X11. See saver_x11.h.
//
// xscreensaver's conventions, which the program follows: it names the window in
// XSCREENSAVER_WINDOW (hexadecimal), its settings preview passes --window-id; it owns the input
// (it selects key, button and motion events on the window itself: a second client selecting
// button presses there gets BadAccess), stops a hack with SIGTERM alone and destroys the window
// straight after.
#include "platform/sdl/saver_x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/frame_rate_overlay.h"
#include "platform/report.h"
#include "platform/saver.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {

namespace {

Window target = 0;  // the saver's window
int (*xlibHandler)(Display*, XErrorEvent*) = nullptr;
bool refused = false;  // set by refuseQuietly while a window is looked at

// The daemon has destroyed the window (or is ending the program): nothing more can be drawn,
// and the saver's end is a normal one. No X request here: Xlib forbids them in its handler.
int onXError(Display* display, XErrorEvent* error) {
    const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (gone && error->resourceid == target) _exit(0);
    if (quitRequested()) return 0;
    return xlibHandler != nullptr ? xlibHandler(display, error) : 0;
}

int refuseQuietly(Display*, XErrorEvent*) {
    refused = true;
    return 0;
}

std::string hex(Window w) {
    char text[32];
    SDL_snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(w));
    return text;
}

}  // namespace

bool prepareSaverWindow() {
    const auto& request = saverRequest();
    if (std::string_view(SDL_GetCurrentVideoDriver()) != "x11") {
        report("saver", "needs an X11 display (xscreensaver's)");
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        report("saver", "cannot open the X display");
        return false;
    }
    std::string named = "--window-id";
    if (request->target == SaverRequest::Target::window) {
        target = static_cast<Window>(request->window);
    } else if (const std::string given = environment("XSCREENSAVER_WINDOW"); !given.empty()) {
        const auto id = parseWindowId(given);
        if (!id) {
            report("XSCREENSAVER_WINDOW", "\"" + given + "\" is not a window id");
            XCloseDisplay(display);
            return false;
        }
        target = static_cast<Window>(*id);
        named = "XSCREENSAVER_WINDOW";
    } else {
        target = DefaultRootWindow(display);
        named = "root window";
    }
    // A window id that names nothing (or a window that cannot be drawn in) is the user's
    // mistake, not the daemon taking the window away: refused with a line.
    XWindowAttributes attributes{};
    XSync(display, False);
    refused = false;
    auto* before = XSetErrorHandler(refuseQuietly);
    const bool found = XGetWindowAttributes(display, target, &attributes) != 0 && !refused;
    XSetErrorHandler(before);
    XCloseDisplay(display);
    if (!found) {
        report(named, "no window " + hex(target));
        return false;
    }
    if (attributes.c_class != InputOutput) {
        report(named, "window " + hex(target) + " cannot be drawn in (input only)");
        return false;
    }
    xlibHandler = XSetErrorHandler(onXError);
    return true;
}

SDL_Window* adoptSaverWindow() {
    // Without the hint SDL refuses GL on a window it did not make ("The specified window isn't
    // an OpenGL window"); the context then takes the window's own visual.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_Window* window =
        SDL_CreateWindowFrom(reinterpret_cast<void*>(static_cast<std::uintptr_t>(target)));
    if (window == nullptr) return nullptr;
    // SDL selects no events on a foreign window: its size changes (and exposures) are asked
    // for here. Never the input: that is the daemon's.
    if (const auto x11 = windowInfo(window, SDL_SYSWM_X11)) {
        XSelectInput(x11->info.x11.display, target, ExposureMask | StructureNotifyMask);
        XFlush(x11->info.x11.display);
    }
    // A preview's host may destroy the window without a signal; drawing into a destroyed
    // window raises no error with every driver, but its DestroyNotify always comes.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return window;
}

bool saverWindowDestroyed(const SDL_Event& e) {
    if (e.type != SDL_SYSWMEVENT || e.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = e.syswm.msg->msg.x11.event;
    return x.type == DestroyNotify && x.xdestroywindow.window == target;
}

void paceSaverFrame(SDL_Window* window) {
    static std::optional<FramePacer> pacer;
    if (!pacer) {
        const bool vsync = SDL_GL_SetSwapInterval(1) == 0;
        SDL_DisplayMode mode{};
        const int index = SDL_GetWindowDisplayIndex(window);
        const int refresh =
            index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0 ? mode.refresh_rate : 0;
        pacer.emplace(
            saverFrameRate(vsync, refresh), [] { return FramePacer::Clock::now(); }, nullptr,
            saverRequest()->delay);
    }
    pacer->pace();
}

void drawSaverFrameRate() {
    static FrameRateOverlay overlay;
    if (saverRequest()->showFps) overlay.draw();
}

}  // namespace platform::sdl
