// The command line. See command_line.h. The version is the project's (CMake's project()),
// given to this file as VERMICOR_VERSION; the commit comes from the header the build makes.
#include "app/command_line.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "commit.h"
#include "platform/report.h"
#include "platform/saver.h"

namespace app {

namespace {

// The usage, around the screen-saver heading and --root's lines, which are the layer's: what
// --root draws over and what ends it differ by platform.
constexpr const char* kUsage =
    "Usage: vermicor [--help | --version]\n"
    "       vermicor --root | --window-id ID\n"
    "A real-time OpenGL demo: a travelling-wave tube inside a turning cube.\n"
    "Without options it asks whether to run fullscreen (the display switches to 640x480)\n"
    "and opens its window.\n"
    "\n"
    "Options:\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "\n";
constexpr const char* kUsageAfterRoot =
    "  --window-id ID  draw in the window ID (decimal, or hexadecimal after 0x)\n"
    "\n"
    "Keys:\n"
    "  F1         toggle fullscreen and windowed mode\n"
    "  W, T       wire-frame, filled drawing\n"
    "  Escape     quit\n";

// The answer on stdout: status 0, or 1 with a line when it cannot be written (a full disk, a
// closed pipe).
int print(const std::string& text) {
    if (platform::writeOutput(text)) return 0;
    platform::report("stdout", std::strerror(errno));
    return 1;
}

int refuse(std::string_view argument, std::string_view why) {
    platform::report(argument, std::string(why) + "; try --help");
    return 2;
}

}  // namespace

std::optional<int> answerCommandLine(int argc, const char* const* argv) {
    // As getopt reads a command line: the first option that answers ends it; "--" ends the
    // options, and no operand is taken.
    bool options = true;
    std::optional<platform::SaverRequest> saver;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--help") {
            return print(std::string(kUsage) + platform::kSaverHelp + kUsageAfterRoot);
        } else if (options && arg == "--version") {
            return print(std::string("vermicor ") + VERMICOR_VERSION +
                         " (commit " VERMICOR_COMMIT ")\n");
        } else if (options && arg == "--root") {
            // A screen-saver host may add --window-id to its --root (xscreensaver's preview):
            // the window named wins.
            if (!saver) saver = platform::SaverRequest{};
        } else if (options && (arg == "--window-id" || arg.starts_with("--window-id="))) {
            std::string_view id;
            if (arg == "--window-id") {
                if (i + 1 == argc) return refuse(arg, "needs a window id");
                id = argv[++i];
            } else {
                id = arg.substr(arg.find('=') + 1);
            }
            const auto window = platform::parseWindowId(id);
            if (!window) {
                std::string why = "\"";
                why.append(id).append("\" is not a window id");
                return refuse("--window-id", why);
            }
            saver = platform::SaverRequest{platform::SaverRequest::Target::window, *window};
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return refuse(arg, "unknown option");
        } else {
            return refuse(arg, "unexpected argument");
        }
    }
    if (saver) platform::requestSaver(*saver);
    return std::nullopt;
}

}  // namespace app
