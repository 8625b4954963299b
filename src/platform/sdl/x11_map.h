// How the program's X11 windows are mapped, with no wait without end. SDL 2.26 maps a window
// with Xlib's XMapRaised and then waits in XIfEvent for its MapNotify, for as long as it takes:
// a window manager that is slow, stuck or restarting (one that takes the map request and never
// maps the window) would hold the process there for ever. Every program of the layer that shows
// an X11 window (the demo, its message box, the tests' programs) maps through x11_map.cpp's
// XMapRaised, which stands in front of Xlib's: it maps the window, waits for its MapNotify at
// most kMapWait, and when none came puts one of its own at the head of the event queue, where
// SDL's wait finds it, and tells the program (MapPolicy::notMapped). A window mapped later by
// the window manager then appears as any other.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>

namespace platform::sdl {

inline constexpr std::chrono::seconds kMapWait{5};

struct MapPolicy {
    // Called before each window is mapped (to describe it as the program's), when set.
    void (*describe)(Display*, Window) = nullptr;
    // Called when a window was not mapped within kMapWait; the process goes on after it returns.
    void (*notMapped)() = nullptr;
};

// Why a window was not shown, for the line the program writes then: "not mapped by the window
// manager within 5 s".
std::string notMappedInTime();

// What this process does around each map; the first call also makes this file's XMapRaised the
// one that the linker puts in front of Xlib's.
void setMapPolicy(MapPolicy policy);

}  // namespace platform::sdl
