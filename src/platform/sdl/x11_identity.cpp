// The class, process and icon of the program's X11 windows. See x11_identity.h.
#include "platform/sdl/x11_identity.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <vector>

#include "platform/sdl/window_icon.h"

namespace platform::sdl {

namespace {

// The icon's words that fit in one request: all of them wherever the server takes big
// requests (every server today); without, the largest sizes are left out.
std::size_t iconWordsThatFit(Display* display) {
    long limit = XExtendedMaxRequestSize(display);
    if (limit == 0) limit = XMaxRequestSize(display);
    const auto room = static_cast<std::size_t>(limit > 8 ? limit - 8 : 0);  // the header
    std::size_t words = 0;
    while (words < kWindowIconLength) {
        const std::size_t next =
            words + 2 + std::size_t{kWindowIcon[words]} * kWindowIcon[words + 1];
        if (next > room) break;
        words = next;
    }
    return words;
}

}  // namespace

void describeWindow(Display* display, Window window) {
    XClassHint hint{const_cast<char*>(kWindowClass), const_cast<char*>(kWindowClass)};
    XSetClassHint(display, window, &hint);

    // _NET_WM_PID names a process on the machine named by WM_CLIENT_MACHINE.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) {
        char* names[] = {host};
        XTextProperty machine{};
        if (XStringListToTextProperty(names, 1, &machine) != 0) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
        }
    }
    // Xlib takes 32-bit properties as an array of long.
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);

    const std::vector<long> icon(kWindowIcon, kWindowIcon + iconWordsThatFit(display));
    if (!icon.empty()) {
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                        static_cast<int>(icon.size()));
    }
}

}  // namespace platform::sdl
