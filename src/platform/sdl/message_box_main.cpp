// vermicor-message-box: shows one of the demo's message boxes through SDL in a process of its
// own, so that the demo can end it: SDL's own box waits for its answer in a call that no signal
// interrupts, and a session's end or a kill must end the demo whatever it is showing.
// Usage (by the demo only): vermicor-message-box DRIVER ICON YESNO CAPTION TEXT
// DRIVER is the demo's SDL video driver (its boxes are then drawn the same way), ICON SDL's
// message-box flag, YESNO 1 for Yes/No buttons. Exit status: the button's answer (1 OK, 6 Yes,
// 7 No), 0 when the box was closed without a button, kNoBox when none could be shown.
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/report.h"
#include "platform/sdl/message_box.h"
#include "platform/sdl/x11_identity.h"
#include "platform/sdl/x11_map.h"

// SDL's X11 box sets no class, process or icon on its window, and offers no way to reach the
// window before it is mapped: the layer's XMapRaised (x11_map.h) describes it as the program's
// first. A box that the window manager does not show cannot be answered: it counts as no box.
namespace {
void notShown() {
    platform::report("message box", platform::sdl::notMappedInTime());
    _exit(platform::sdl::kNoBox);
}
}  // namespace

int main(int argc, char** argv) {
    using namespace platform::sdl;
    if (argc != 6) return kNoBox;
    const std::string_view driver = argv[1];
    // The program's driver first: with no video subsystem, SDL tries zenity before X11.
    if (driver == "x11") {
        // A server that goes while the box is up is the program's to tell, in one line: Xlib's
        // own handler would print one of its own here first (in SDL's box process as well,
        // which inherits this one).
        XSetIOErrorHandler([](Display*) -> int { _exit(kNoBox); });
        setMapPolicy({describeWindow, notShown});
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_Init(SDL_INIT_VIDEO);
    }
    const int status = drawBox(static_cast<Uint32>(std::atoi(argv[2])),
                               std::string_view(argv[3]) == "1", argv[4], argv[5]);
    // No exit handlers, no SDL teardown: only the answer matters.
    _exit(status);
}
