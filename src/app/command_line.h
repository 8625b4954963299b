// The command line: `--help` and `--version` answer on stdout without opening a display;
// `--root` and `--window-id ID` run the program as a screen saver (platform/saver.h); anything
// else is refused with one line on stderr. Without arguments the program runs as the demo.
#pragma once

#include <optional>

namespace app {

// What the arguments ask for: nothing (run the demo, or the screen saver once it is requested),
// or the exit status once the answer is written (0 after --help or --version, 2 for an argument
// the program does not take).
std::optional<int> answerCommandLine(int argc, const char* const* argv);

}  // namespace app
