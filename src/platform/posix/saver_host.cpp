// The screen-saver hosts of the POSIX layers take the program's own options: xscreensaver
// writes --root and --window-id itself, and a page has no command line. See platform/saver.h.
#include "platform/saver.h"

namespace platform {

std::optional<int> readHostSaverArguments(std::vector<std::string>&) {
    return std::nullopt;
}

const char* const kSaverHelp =
    "Screen-saver options (no question asked, the keys left to the saver's host):\n"
    "  --root          draw over the whole screen: into xscreensaver's window\n"
    "                  ($XSCREENSAVER_WINDOW, else the root window)\n";

}  // namespace platform
