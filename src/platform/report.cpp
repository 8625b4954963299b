// The program's one-line messages. See report.h.
#include "platform/report.h"

namespace platform {

namespace {
std::size_t written = 0;
}  // namespace

std::string reportLine(std::string_view what, std::string_view why) {
    return "vermicor: " + std::string(what) + ": " + std::string(why);
}

void report(std::string_view what, std::string_view why) {
    writeLine(reportLine(what, why) + "\n");
    ++written;
}

std::size_t reportedLines() {
    return written;
}

}  // namespace platform
