// vermicor-display-guard: waits until the demo has ended, however it ended, and then sets the
// X display back to the monitors' layout the demo last handed it, if the demo left it changed.
// Usage (by the demo only): vermicor-display-guard FD
// The demo writes lines to FD: a layout (monitor_layout.h) before it switches the display, an
// empty line once it has set the layout back itself.
#include <X11/Xlib.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/report.h"
#include "platform/sdl/monitor_layout.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const int fd = std::atoi(argv[1]);
    // Outlive the demo's process group: a Ctrl-C in the terminal must not take the guard too.
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    std::string pending, layout;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
        if (n < 0) continue;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            layout = pending.substr(0, end);
            pending.erase(0, end + 1);
        }
    }
    if (layout.empty()) return 0;  // nothing switched, or the demo set it back itself
    const auto wanted = platform::sdl::parseLayout(layout);
    if (!wanted) return 2;
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) return 0;  // the server went with the demo: nothing to restore
    const bool ok = platform::sdl::setLayout(dpy, *wanted);
    XCloseDisplay(dpy);
    if (!ok) platform::report("display guard", "cannot restore the monitors");
    return ok ? 0 : 1;
}
