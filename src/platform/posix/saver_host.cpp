// The screen-saver hosts of the POSIX layers take the program's own options: xscreensaver
// writes --root and --window-id itself, and a page has no command line. See platform/saver.h.
#include <unistd.h>

#include <ctime>

#include "platform/saver.h"

namespace platform {

// getentropy rather than std::random_device, whose error reporting would cost the page some
// 17 KB of WebAssembly; the clock and the stack's place where the source fails.
std::uint64_t saverEntropy() {
    std::uint64_t bits = 0;
    if (getentropy(&bits, sizeof bits) != 0) {
        bits = static_cast<std::uint64_t>(std::time(nullptr)) ^
               static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&bits));
    }
    return bits;
}

std::optional<int> readHostSaverArguments(std::vector<std::string>&) {
    return std::nullopt;
}

const char* const kSaverHelp =
    "Screen-saver options (no question asked, the keys left to the saver's host):\n"
    "  --root          draw over the whole screen: into xscreensaver's window\n"
    "                  ($XSCREENSAVER_WINDOW, else the root window)\n";

}  // namespace platform
