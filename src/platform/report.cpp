// The program's one-line messages. See report.h.
#include "platform/report.h"

namespace platform {

namespace {
std::size_t written = 0;
}  // namespace

void report(std::string_view what, std::string_view why) {
    writeLine("vermicor: " + std::string(what) + ": " + std::string(why) + "\n");
    ++written;
}

std::size_t reportedLines() {
    return written;
}

}  // namespace platform
