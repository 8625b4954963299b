// The SDL layer's start: the display it opens (X11 first, then Wayland, only real displays that
// the environment names), the signals it takes over, and what happens when the display
// connection is lost.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/report.h"
#include "platform/saver.h"
#include "platform/sdl/display_guard.h"
#include "platform/sdl/memory_exhausted.h"
#include "platform/sdl/message_box.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/saver_x11.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/x11_map.h"

namespace platform::sdl {

namespace {
SdlPlatform* running = nullptr;  // the platform start() installed
pid_t programPid = 0;
std::atomic_flag lossClaimed = ATOMIC_FLAG_INIT;  // set by the one thread that reports the loss

// Why the line of a lost display says the program ends.
std::string connectionLost(const std::string& name) {
    return "connection to \"" + name + "\" lost";
}
}  // namespace

std::string environment(const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr ? value : "";
}

std::string waylandDisplay() {
    const std::string named = environment("WAYLAND_DISPLAY");
    return named.empty() ? "wayland-0" : named;
}

// Several threads may see the broken connection at the same moment (the main thread, the
// compositor's watcher, the GL driver's), and so may a process forked from this one: one line
// only, from the program itself, and the thread that writes it is the one that ends the process.
void displayLost(const std::string& name) {
    if (const pid_t box = openBoxGroup(); box > 0) killpg(box, SIGKILL);
    if (getpid() == programPid) {
        if (lossClaimed.test_and_set()) {
            for (;;) pause();  // another thread is writing the line and ends the process
        }
        report("display", connectionLost(name));
    }
    std::_Exit(1);
}

// Xlib calls this when the X connection breaks (it would print its own message and exit).
int onXConnectionLost(Display* display) {
    displayLost(DisplayString(display));
}

// A refusal of the server ends the process, as Xlib's own handler does, with one line of ours
// (memory_exhausted.h). One refusal is no fault: SDL gives the focus to a window it has shown
// when no EWMH window manager runs, and a window that a window manager holds back (see
// x11_map.h) is not viewable yet, which the server refuses with BadMatch. An error that comes
// when the server has gone is the connection's loss: a GL driver may raise one itself first
// (zink's GLX, a swap on the window whose swapchain went with the server), and the line is then
// the lost connection's.
namespace {
int onFocusRefused(Display* display, XErrorEvent* error) {
    if (error->request_code == X_SetInputFocus && error->error_code == BadMatch) return 0;
    pollfd server{ConnectionNumber(display), POLLIN, 0};
    if (poll(&server, 1, 0) > 0 && (server.revents & (POLLHUP | POLLERR)) != 0) {
        displayLost(DisplayString(display));
    }
    endOnXError(display, error);
}
}  // namespace

namespace {

// The desktop's scaling setting on X11 (and Xwayland): Xft.dpi in the X resource database,
// which GNOME, KDE, Xfce and xrdb set to 96 x the scale; 96 without it. The monitor's
// physical size does not count: the user's setting is what the program's units follow.
int xftDpi() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 96;
    int dpi = 96;
    if (const char* resources = XResourceManagerString(display); resources != nullptr) {
        XrmInitialize();
        XrmDatabase db = XrmGetStringDatabase(resources);
        char* type = nullptr;
        XrmValue value{};
        if (db != nullptr && XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) &&
            value.addr != nullptr) {
            const double read = std::strtod(value.addr, nullptr);
            if (read >= 24.0 && read <= 960.0) dpi = static_cast<int>(std::lround(read));
        }
        if (db != nullptr) XrmDestroyDatabase(db);
    }
    XCloseDisplay(display);
    return dpi;
}

enum class Compositor { unreachable, seatless, usable };

// SDL 2.26's Wayland start crashes on a compositor that offers no seat (no keyboard, no
// pointer: headless or kiosk compositors; SDL issue 8898), so the compositor's globals are
// looked at first, over a connection of our own. A usable compositor's connection is kept for
// watching it (watchCompositor).
struct Probe {
    Compositor compositor = Compositor::unreachable;
    wl_display* connection = nullptr;
};

Probe probeWayland(const std::string& name) {
    wl_display* display = wl_display_connect(name.c_str());
    if (display == nullptr) return {};
    bool seat = false;
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::string_view(interface) == wl_seat_interface.name) {
                *static_cast<bool*>(data) = true;
            }
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat);
    // A compositor that takes the connection and then goes before it answers has been lost,
    // as at any later moment.
    if (wl_display_roundtrip(display) < 0) displayLost(name);
    wl_registry_destroy(registry);
    if (!seat) {
        wl_display_disconnect(display);
        return {Compositor::seatless};
    }
    return {Compositor::usable, display};
}

// SDL's own connection to the compositor, taken as SDL makes it (the program's
// wl_display_connect stands in front of libwayland's). It can see the compositor's end before
// the probe's does: a compositor that is killed while it starts a client of its own (its
// desktop shell) leaves that child holding the probe's socket until the child's exec. -1 until
// SDL has connected.
std::atomic<int> sdlConnection{-1};
wl_display* watched = nullptr;  // the probe's connection, which watchCompositor watches
std::string watchedName;

// Whether the compositor has hung up on the probe's connection or on SDL's, waiting up to `ms`
// milliseconds (-1: for ever). Without a hang-up a wait for ever wakes now and then, to take in
// SDL's connection once it is made.
bool hungUp(int ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const int sdl = sdlConnection.load();
        pollfd hangUps[2] = {{wl_display_get_fd(watched), 0, 0}, {sdl, 0, 0}};
        int wait = 200;
        if (ms >= 0) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
            wait = static_cast<int>(std::clamp<long long>(left.count(), 0, 200));
        }
        const int ready = poll(hangUps, sdl >= 0 ? 2 : 1, wait);
        if (ready < 0 && errno != EINTR) return false;
        for (const pollfd& p : hangUps) {
            if (p.revents & (POLLHUP | POLLERR)) return true;
        }
        // Closed under the poll: no hang-up, and no longer SDL's.
        if (int closed = sdl; hangUps[1].revents & POLLNVAL) {
            sdlConnection.compare_exchange_strong(closed, -1);
        }
        if (ms >= 0 && Clock::now() >= end) return false;
    }
}

// The compositor's hang-up ends the process, noticed on the probe's connection or SDL's by a
// thread that does nothing else: SDL's event pump can loop for ever on a dead connection
// (libdecor's cairo plugin dispatches without looking at the connection's error), and then no check
// after an event ever runs; nor could one run while the program waits in a message box.
void watchCompositor(wl_display* own, const std::string& name) {
    watched = own;
    watchedName = name;
    std::thread([name] {
        sigset_t quitSignals;
        sigemptyset(&quitSignals);
        sigaddset(&quitSignals, SIGINT);
        sigaddset(&quitSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);  // they are the main thread's
        hungUp(-1);
        displayLost(name);
    }).detach();
}

// SDL's libdecor error handler ends the process with exit(1) and a message it does not print
// (its log priority); when that is the compositor's going, the line is still owed.
void reportLostCompositorAtExit() {
    if (watched != nullptr && hungUp(0)) displayLost(watchedName);
}

}  // namespace

void checkCompositor() {
    if (watched != nullptr && hungUp(100)) displayLost(watchedName);
}

namespace {

std::string seatless(const std::string& name) {
    return "the Wayland compositor \"" + name + "\" has no seat (no keyboard or pointer)";
}

bool initDriver(const char* driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    return SDL_Init(SDL_INIT_VIDEO) == 0;
}

// SDL's Wayland driver faults when the compositor goes at the wrong moment: libdecor 0.1's cairo
// plugin, set up, used or torn down before the compositor has told it its globals, uses the
// proxies it never got (null ones); SDL_Init tears it down so when the compositor goes while SDL
// starts. The watcher nearly always ends the process first; a fault in the moment between is the
// same loss, and ends it the same way. The handler makes only async-signal-safe calls, and only
// on Wayland, where no Xlib lock exists that it could wait on (see display_guard.h). Any other
// fault goes on to the handler before it (a sanitizer's, or the default).
struct {
    std::string line;  // the lost connection's, as report() writes it
    struct sigaction before {};
} onWayland;

void onFault(int) {
    if (hungUp(100)) {  // on either connection: SDL's may be the first to see it
        if (lossClaimed.test_and_set()) {
            for (;;) pause();  // the watcher is writing the line and ends the process
        }
        (void)!write(STDERR_FILENO, onWayland.line.data(), onWayland.line.size());
        _exit(1);
    }
    sigaction(SIGSEGV, &onWayland.before, nullptr);  // the fault comes again, and is theirs
}

// SDL's Wayland start on a usable compositor, watched from before SDL connects: a compositor
// that goes while SDL starts ends the process as at any later moment, not with SDL's failure
// (its driver "not available", or no display), nor with a fault.
bool initWayland(const Probe& probe, const std::string& name) {
    watchCompositor(probe.connection, name);
    onWayland.line = reportLine("display", connectionLost(name)) + "\n";
    struct sigaction faults {};
    faults.sa_handler = onFault;
    sigemptyset(&faults.sa_mask);
    sigaction(SIGSEGV, &faults, &onWayland.before);
    if (initDriver("wayland")) return true;
    sigaction(SIGSEGV, &onWayland.before, nullptr);
    checkCompositor();
    return false;
}

// Opens a display, X11 first, then Wayland. SDL falls back to its offscreen driver when no
// display can be opened, and its Wayland probe writes to stderr; with no driver named by the
// user, only real displays that the environment names are tried. False, with one line on
// stderr naming what was tried and why it failed.
bool initVideo() {
    const std::string x11 = environment("DISPLAY"), forced = environment("SDL_VIDEODRIVER");
    const bool waylandNamed = !environment("WAYLAND_DISPLAY").empty();
    const std::string wayland = waylandDisplay();
    std::string why;
    if (!forced.empty()) {
        const Probe probe = forced == "wayland" ? probeWayland(wayland) : Probe{};
        if (probe.compositor == Compositor::seatless) {
            why = seatless(wayland);
        } else if (probe.compositor == Compositor::usable ? initWayland(probe, wayland)
                                                          : SDL_Init(SDL_INIT_VIDEO) == 0) {
            return true;
        } else {
            why = SDL_GetError();
        }
    } else if (x11.empty() && !waylandNamed) {
        why = "no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    } else {
        std::string tried;
        if (!x11.empty()) {
            if (initDriver("x11")) return true;
            tried = "\"" + x11 + "\" (DISPLAY)";
        }
        if (waylandNamed) {
            const Probe probe = probeWayland(wayland);
            if (probe.compositor == Compositor::usable && initWayland(probe, wayland)) {
                return true;
            }
            if (probe.compositor == Compositor::seatless) {
                why = seatless(wayland) + (tried.empty() ? "" : ", and cannot open " + tried);
            }
            if (!tried.empty()) tried += " nor ";
            tried += "\"" + wayland + "\" (WAYLAND_DISPLAY)";
        }
        if (why.empty()) why = "cannot open display " + tried;
    }
    checkMemory();
    report("display", why);
    return false;
}

}  // namespace

bool start() {
    // SDL's own minimising on a focus loss stays off: it cannot tell one of the program's own
    // message boxes (another process) from another program. The layer does it (SdlWindow::
    // suspend), for the losses that are real.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SIGINT and SIGTERM are the layer's own, so that they also end a message box.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    catchQuitSignals();
    programPid = getpid();
    // A saver only draws: it keeps no display awake (SDL would otherwise suspend the X
    // screen saver and ask the session bus to inhibit it), and is no client of the session
    // bus. SDL 2.26 connects to that bus whenever its video starts, with no hint to say no
    // (and where no bus runs, libdbus forks dbus-launch to start one): an address of no
    // transport makes that connection fail at once, in this process only (a saver starts
    // none).
    if (saverRequest()) {
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    // Before any X connection is made: Xlib's own handler would print its line first.
    XSetIOErrorHandler(onXConnectionLost);
    endOnExhaustedMemory();
    if (!threadsCanStart() || !initVideo()) return false;
    static SdlPlatform instance;
    running = &instance;
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (driver == "x11") {
        XSetErrorHandler(onFocusRefused);
        setMapPolicy({nullptr, [] {
                          report("window",
                                 notMappedInTime() + "; going on, it appears when it is mapped");
                      }});
        instance.setDesignDpi(xftDpi());
    }
    if (driver == "wayland") instance.deferDestroyingWindows();
    if (saverRequest() && !prepareSaverWindow()) return false;
    installToolkit(&instance);
    installWin32(&instance);
    installRestoreOnExit([] {
        reportLostCompositorAtExit();
        if (running != nullptr) running->restoreDisplay();
    });
    return true;
}

}  // namespace platform::sdl

bool platform::startPlatform() {
    return sdl::start();
}

// SDL links libwayland-client, and the program exports this one (the layer's link options), so
// SDL's connection comes through here. The last one made is SDL's: the probe's comes first.
extern "C" wl_display* wl_display_connect(const char* name) {
    using Connect = wl_display* (*)(const char*);
    static const Connect libwayland =
        reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "wl_display_connect"));
    if (libwayland == nullptr) return nullptr;
    wl_display* made = libwayland(name);
    if (made != nullptr) platform::sdl::sdlConnection = wl_display_get_fd(made);
    return made;
}

// A connection closed (SDL_Quit) is no hang-up, and its number may be taken again.
extern "C" void wl_display_disconnect(wl_display* display) {
    using Disconnect = void (*)(wl_display*);
    static const Disconnect libwayland =
        reinterpret_cast<Disconnect>(dlsym(RTLD_NEXT, "wl_display_disconnect"));
    int fd = wl_display_get_fd(display);
    platform::sdl::sdlConnection.compare_exchange_strong(fd, -1);
    if (libwayland != nullptr) libwayland(display);
}
