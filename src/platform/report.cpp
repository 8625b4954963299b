// The program's one-line messages. See report.h.
#include "platform/report.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
// clang-format off
#include <windows.h>
// clang-format on
#endif

namespace platform {

void report(std::string_view what, std::string_view why) {
    const std::string line = "vermicor: " + std::string(what) + ": " + std::string(why) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
#ifdef _WIN32
    ::OutputDebugStringA(line.c_str());
#endif
}

}  // namespace platform
