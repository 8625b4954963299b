// The program's one-line messages. See report.h.
#include "platform/report.h"

namespace platform {

std::string reportLine(std::string_view what, std::string_view why) {
    return "vermicor: " + std::string(what) + ": " + std::string(why);
}

void report(std::string_view what, std::string_view why) {
    writeLine(reportLine(what, why) + "\n");
}

}  // namespace platform
