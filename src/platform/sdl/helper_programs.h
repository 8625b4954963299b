// The layer's two helper programs, vermicor-display-guard and vermicor-message-box, are found
// beside the program's executable: installed and built, they sit in its folder.
#pragma once

#include <string>

namespace platform::sdl {

// The path of the file `name` beside the program's executable, found through /proc/self/exe,
// never through PATH or the environment; empty when it cannot be found.
std::string besideProgram(const char* name);

}  // namespace platform::sdl
