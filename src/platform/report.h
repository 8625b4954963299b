// The program's one-line messages, "vermicor: <what>: <why>", on stderr, and wherever else the
// host shows a program's lines (on Windows the debugger's output).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

void report(std::string_view what, std::string_view why);
// How many lines report() has written so far.
std::size_t reportedLines();

// The line report() writes, without its newline: for a line that must be ready before it can
// be written (a signal handler may only write() it) or that is shown elsewhere as well (a box).
std::string reportLine(std::string_view what, std::string_view why);

// Writes one finished line (its newline included) where the host shows the program's lines.
// Defined by the host file the layer builds with (posix/host.cpp, windows/host.cpp).
void writeLine(const std::string& line);

// Writes the program's answer (to --help, --version) to stdout; false, with errno set, when it
// cannot be written. Defined by the host file as well.
bool writeOutput(const std::string& text);

// Makes stderr, and stdout too when `withStdout` (the answer to a command line goes there),
// reach the user where the host would lose them: a Windows GUI program started from a console
// writes to that console. The process entry calls it first. Defined by the host file as well.
void connectStandardStreams(bool withStdout);

}  // namespace platform
