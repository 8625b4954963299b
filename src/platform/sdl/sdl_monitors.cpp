// Display modes with several monitors on X11. SDL 2.26 switches a display by setting the whole
// X screen to the mode's size around the display's CRTC: right when that monitor is alone on
// the screen, but with two side by side the screen no longer holds the other one, and on the
// way back the server refuses the CRTC outside it: a monitor stays off and SDL ends the process
// on the X error that follows (BadRRCrtc). So with more than one monitor on, the layer changes
// only the CRTC of the window's monitor through XRandR and covers that monitor with the window
// through the window manager's fullscreen state; SDL never learns that a mode changed. The
// layout read before the switch is set back on every way out (restoreDisplay), and by the
// display guard on the ways the program does not see.
#include <X11/Xatom.h>

#include <string_view>
#include <vector>

#include "platform/report.h"
#include "platform/sdl/display_guard.h"
#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

// A connection of its own for every look at the layout: the screen's size comes with the
// connection's set-up, and the server's refusals stay on it instead of reaching SDL's handler
// (which ends the process).
class Connection {
public:
    Connection() : dpy_(XOpenDisplay(nullptr)) {}
    ~Connection() {
        if (dpy_ != nullptr) XCloseDisplay(dpy_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* get() const { return dpy_; }

private:
    Display* dpy_;
};

}  // namespace

// ---- SdlPlatform

void SdlPlatform::recordLayout() {
    if (desktop_ || std::string_view(SDL_GetCurrentVideoDriver()) != "x11") return;
    Connection x;
    if (x.get() == nullptr) return;
    desktop_ = readLayout(x.get());
    if (desktop_) guardLayout(layoutText(*desktop_));
}

void SdlPlatform::restoreLayout() {
    // Kept when it cannot be set back, for the guard and for the next way out to try again.
    if (!showDesktopLayout()) return;
    guardLayout("");
    desktop_.reset();
}

bool SdlPlatform::showDesktopLayout() {
    if (!desktop_) return false;
    Connection x;
    if (x.get() == nullptr || !setLayout(x.get(), *desktop_)) {
        report("display mode", "cannot set the monitors back as they were");
        return false;
    }
    return true;
}

RRMode SdlPlatform::monitorMode(const MonitorCrtc& crtc) {
    Connection x;
    return x.get() != nullptr ? findMode(x.get(), crtc, target_.w, target_.h, target_.refresh_rate)
                              : 0;
}

bool SdlPlatform::switchMonitor(const MonitorCrtc& crtc, RRMode mode) {
    Connection x;
    const std::optional<MonitorLayout> now =
        x.get() != nullptr ? readLayout(x.get()) : std::nullopt;
    if (!now || !setMonitorMode(x.get(), *now, crtc, mode)) {
        report("display mode", "the X server refused to switch the window's monitor");
        return false;
    }
    return true;
}

// ---- SdlWindow

bool SdlWindow::coverMonitor() {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    const MonitorCrtc* crtc = platform_.desktopLayout()->monitorAt(x + w / 2, y + h / 2);
    const RRMode mode = crtc != nullptr ? platform_.monitorMode(*crtc) : 0;
    const SDL_DisplayMode& size = platform_.switchedMode();
    if (mode == 0) {
        SDL_SetError("the window's monitor has no %dx%d mode", size.w, size.h);
        return false;
    }
    // A window on the screen already has its monitor switched first, so that the window manager
    // fits it to the new size; a hidden one when it is shown (showNative), as SDL does.
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) && !platform_.switchMonitor(*crtc, mode)) {
        return false;
    }
    if (!coversMonitor_) windowed_ = {x, y, w, h};
    monitor_ = *crtc;
    monitorMode_ = mode;
    // Placed and sized as the window manager will have it, so that the first frame is drawn at
    // the mode's size.
    SDL_SetWindowPosition(window_, crtc->x, crtc->y);
    SDL_SetWindowSize(window_, size.w, size.h);
    setFullscreenState(true);
    coversMonitor_ = true;
    return true;
}

void SdlWindow::uncoverMonitor() {
    setFullscreenState(false);
    coversMonitor_ = false;
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
}

// The EWMH fullscreen state: asked of the window manager once the window is mapped, written
// into the window's _NET_WM_STATE before, which the manager reads when it maps it.
void SdlWindow::setFullscreenState(bool on) {
    const auto x11 = windowInfo(window_, SDL_SYSWM_X11);
    if (!x11) return;
    Display* dpy = x11->info.x11.display;
    const Window xwindow = x11->info.x11.window;
    const Atom state = XInternAtom(dpy, "_NET_WM_STATE", False);
    const Atom fullscreen = XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False);
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = xwindow;
        e.xclient.message_type = state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
        e.xclient.data.l[1] = static_cast<long>(fullscreen);
        e.xclient.data.l[3] = 1;  // from a normal application
        XSendEvent(dpy, DefaultRootWindow(dpy), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        std::vector<long> atoms;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, xwindow, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr) {
            const auto* held = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                if (held[i] != static_cast<long>(fullscreen)) atoms.push_back(held[i]);
            }
            XFree(data);
        }
        if (on) atoms.push_back(static_cast<long>(fullscreen));
        XChangeProperty(dpy, xwindow, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()),
                        static_cast<int>(atoms.size()));
    }
    XFlush(dpy);
}

}  // namespace platform::sdl
