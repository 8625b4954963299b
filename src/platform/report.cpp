// The program's one-line messages. See report.h.
#include "platform/report.h"

namespace platform {

void report(std::string_view what, std::string_view why) {
    writeLine("vermicor: " + std::string(what) + ": " + std::string(why) + "\n");
}

}  // namespace platform
