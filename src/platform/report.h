// The program's one-line messages, "vermicor: <what>: <why>", on stderr, and wherever else the
// host shows a program's lines (on Windows the debugger's output).
#pragma once

#include <string>
#include <string_view>

namespace platform {

void report(std::string_view what, std::string_view why);

// Writes one finished line (its newline included) where the host shows the program's lines.
// Defined by the host file the layer builds with (posix/host.cpp, windows/host.cpp).
void writeLine(const std::string& line);

}  // namespace platform
