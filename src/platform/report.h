// The program's one-line messages, "vermicor: <what>: <why>", on stderr. On Windows they also
// go to the debugger's output (OutputDebugString), since a GUI program started from Explorer
// has no console to show them.
#pragma once

#include <string_view>

namespace platform {

void report(std::string_view what, std::string_view why);

}  // namespace platform
