// Mapping X11 windows with a bounded wait for the window manager. See x11_map.h.
#include "platform/sdl/x11_map.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>

#include "platform/sdl/quit_signals.h"

namespace platform::sdl {
namespace {

MapPolicy policy;

Bool isMapNotifyOf(Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

enum class Mapped { yes, notInTime, quitting };

// Whether the window's MapNotify is at the head of the queue, with kMapWait at most for it, or
// a close request (SIGTERM, SIGINT) came first: the wait is no reason to hold up the end. Other
// events stay queued in their order.
Mapped waitForMapNotify(Display* display, Window window) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + kMapWait;
    XEvent event;
    for (;;) {
        // Reads what the server has sent, and flushes the map request on the first round.
        if (XCheckIfEvent(display, &event, isMapNotifyOf, reinterpret_cast<XPointer>(&window))) {
            XPutBackEvent(display, &event);
            return Mapped::yes;
        }
        if (quitRequested()) return Mapped::quitting;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return Mapped::notInTime;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
}

}  // namespace

std::string notMappedInTime() {
    return "not mapped by the window manager within " + std::to_string(kMapWait.count()) + " s";
}

void setMapPolicy(MapPolicy p) {
    policy = p;
}

}  // namespace platform::sdl

// SDL calls XMapRaised through the dynamic linker, and the program exports this one (the
// layer's link options), so it comes before Xlib's.
extern "C" int XMapRaised(Display* display, Window window) {
    using namespace platform::sdl;
    using Map = int (*)(Display*, Window);
    static const Map xlib = reinterpret_cast<Map>(dlsym(RTLD_NEXT, "XMapRaised"));
    if (xlib == nullptr) return 0;
    if (policy.describe != nullptr) policy.describe(display, window);
    // MapNotify comes only to a client that selected StructureNotify on the window (SDL's box
    // does not).
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) != 0 &&
        (attributes.your_event_mask & StructureNotifyMask) == 0) {
        XSelectInput(display, window, attributes.your_event_mask | StructureNotifyMask);
    }
    const int result = xlib(display, window);
    if (const Mapped state = waitForMapNotify(display, window); state != Mapped::yes) {
        XEvent mapped{};
        mapped.xmap.type = MapNotify;
        mapped.xmap.send_event = True;
        mapped.xmap.display = display;
        mapped.xmap.event = window;
        mapped.xmap.window = window;
        XPutBackEvent(display, &mapped);
        if (state == Mapped::notInTime && policy.notMapped != nullptr) policy.notMapped();
    }
    return result;
}
