// The command line. See command_line.h. The version is the project's (CMake's project()),
// given to this file as VERMICOR_VERSION; the commit comes from the header the build makes.
#include "app/command_line.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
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
    "       vermicor (--root | --window-id ID) [--delay USEC] [--speed FACTOR] [--fps]\n"
    "                [--wireframe] [--seed N]\n"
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
    "  --delay USEC    rest after each frame, in microseconds (default 30000; 0 to 10000000)\n"
    "  --speed FACTOR  the animation's speed against real time (default 1; 0.01 to 100)\n"
    "  --fps           show the frame rate in a corner of the picture\n"
    "  --wireframe     draw lines instead of surfaces\n"
    "  --seed N        begin at the moment of the animation that N chooses, the same each\n"
    "                  run (0: its start, as the demo); without it another at each start\n"
    "Each option is taken with one dash as well (-root, -delay 20000), as screen-saver\n"
    "hosts write them.\n"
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

// An option's name as written, with one dash or two (the screen-saver hosts' own hacks take
// both); "" for anything that is not an option.
std::string_view optionName(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") return {};
    arg.remove_prefix(arg[1] == '-' ? 2 : 1);
    return arg.substr(0, arg.find('='));
}

std::string quoted(std::string_view text, std::string_view why) {
    std::string line = "\"";
    line.append(text).append("\" ").append(why);
    return line;
}

// A whole number within [low, high], as written: decimal digits only.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t low,
                                        std::int64_t high) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text[0] == '-' || error != std::errc{} || last != end) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// A decimal number as written ("2", "0.5", "1e1"): an optional sign, digits with at most one
// point, an optional exponent; nothing else. Read by hand rather than with strtod, whose long
// double arithmetic costs the page some 40 KB of WebAssembly: up to 15 significant digits and a
// power of ten up to 22 are exact doubles, so one multiplication or division rounds once, as
// strtod does. Anything beyond that is no factor the program takes.
std::optional<double> decimalNumber(std::string_view text) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::uint64_t digits = 0;
    int significant = 0, scale = 0, read = 0;
    bool point = false;
    for (; i < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] == '.' && !point));
         ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        ++read;
        if (digits == 0 && text[i] == '0') {
            if (point) --scale;  // a leading zero after the point only moves it
            continue;
        }
        if (++significant > 15) return std::nullopt;
        digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (point) --scale;
    }
    if (read == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        int exponent = 0;
        const char* end = text.data() + text.size();
        const char* from = text.data() + i + 1;
        if (from < end && *from == '+') ++from;
        const auto [last, error] = std::from_chars(from, end, exponent);
        if (error != std::errc{} || last != end || from == end) return std::nullopt;
        if (exponent < -400 || exponent > 400) return std::nullopt;
        scale += exponent;
        i = text.size();
    }
    if (i != text.size()) return std::nullopt;
    if (digits == 0) return negative ? -0.0 : 0.0;
    if (scale < -22 || scale > 22) return std::nullopt;
    double power = 1;
    for (int k = 0; k < (scale < 0 ? -scale : scale); ++k) power *= 10;
    const double value =
        scale < 0 ? static_cast<double>(digits) / power : static_cast<double>(digits) * power;
    return negative ? -value : value;
}

}  // namespace

std::optional<int> answerCommandLine(int argc, const char* const* argv) {
    // As getopt reads a command line: the first option that answers ends it; "--" ends the
    // options, and no operand is taken.
    bool options = true;
    std::optional<platform::SaverRequest> saver;
    platform::SaverRequest settings;
    std::string_view settingNamed;  // the first saver setting given, for its refusal
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const std::string_view name = options ? optionName(arg) : std::string_view{};
        const bool inline_value = arg.find('=') != std::string_view::npos;
        // The value of an option that takes one: after "=" or as the next argument.
        std::string_view value;
        const auto takeValue = [&]() -> bool {
            if (inline_value) {
                value = arg.substr(arg.find('=') + 1);
                return true;
            }
            if (i + 1 == argc) return false;
            value = argv[++i];
            return true;
        };
        const auto flag = [&](std::string_view n) { return name == n && !inline_value; };
        if (options && arg == "--") {
            options = false;
        } else if (flag("help")) {
            return print(std::string(kUsage) + platform::kSaverHelp + kUsageAfterRoot);
        } else if (flag("version")) {
            return print(std::string("vermicor ") + VERMICOR_VERSION +
                         " (commit " VERMICOR_COMMIT ")\n");
        } else if (flag("root")) {
            // A screen-saver host may add --window-id to its --root (xscreensaver's preview):
            // the window named wins.
            if (!saver) saver = platform::SaverRequest{};
        } else if (name == "window-id") {
            if (!takeValue()) return refuse(arg, "needs a window id");
            const auto window = platform::parseWindowId(value);
            if (!window)
                return refuse(arg.substr(0, arg.find('=')), quoted(value, "is not a window id"));
            saver.emplace();
            saver->target = platform::SaverRequest::Target::window;
            saver->window = *window;
        } else if (name == "delay") {
            if (!takeValue()) return refuse(arg, "needs a number of microseconds");
            const auto delay = wholeNumber(value, 0, platform::kMaxDelay);
            if (!delay) {
                return refuse(arg.substr(0, arg.find('=')),
                              quoted(value, "is not a number of microseconds from 0 to 10000000"));
            }
            settings.delay = std::chrono::microseconds(*delay);
            if (settingNamed.empty()) settingNamed = arg.substr(0, arg.find('='));
        } else if (name == "speed") {
            if (!takeValue()) return refuse(arg, "needs a factor");
            const auto speed = decimalNumber(value);
            if (!speed || !(*speed >= platform::kMinSpeed && *speed <= platform::kMaxSpeed)) {
                return refuse(arg.substr(0, arg.find('=')),
                              quoted(value, "is not a factor from 0.01 to 100"));
            }
            settings.speed = *speed;
            if (settingNamed.empty()) settingNamed = arg.substr(0, arg.find('='));
        } else if (name == "seed") {
            if (!takeValue()) return refuse(arg, "needs a number");
            std::uint64_t seed = 0;
            const char* end = value.data() + value.size();
            const auto [last, error] = std::from_chars(value.data(), end, seed);
            if (value.empty() || error != std::errc{} || last != end) {
                return refuse(arg.substr(0, arg.find('=')), quoted(value, "is not a whole number"));
            }
            settings.seed = seed;
            if (settingNamed.empty()) settingNamed = arg.substr(0, arg.find('='));
        } else if (flag("fps") || flag("wireframe")) {
            (name == "fps" ? settings.showFps : settings.wireframe) = true;
            if (settingNamed.empty()) settingNamed = arg;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return refuse(arg, "unknown option");
        } else {
            return refuse(arg, "unexpected argument");
        }
    }
    if (!settingNamed.empty() && !saver) {
        return refuse(settingNamed, "a screen saver's setting, with --root or --window-id");
    }
    if (saver) {
        settings.target = saver->target;
        settings.window = saver->window;
        platform::requestSaver(settings);
    }
    return std::nullopt;
}

}  // namespace app
