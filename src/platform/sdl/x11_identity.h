// What every X11 window of the program tells the desktop about itself, so that task bars and
// docks group the program's windows (its message boxes too, drawn by another process) and show
// its icon: the class (WM_CLASS "vermicor"), the process and its machine (_NET_WM_PID,
// WM_CLIENT_MACHINE), and the icon in every size (_NET_WM_ICON).
#pragma once

#include <X11/Xlib.h>

namespace platform::sdl {

// The name of the class and of the instance; also the desktop entry's name, which desktops
// match a window's class against.
inline constexpr const char* kWindowClass = "vermicor";

// Sets the properties on a top-level window, best before it is first mapped (window managers
// read them then).
void describeWindow(Display* display, Window window);

}  // namespace platform::sdl
