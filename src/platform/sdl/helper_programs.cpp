// Where the layer's helper programs are. See helper_programs.h.
#include "platform/sdl/helper_programs.h"

#include <unistd.h>

namespace platform::sdl {

std::string besideProgram(const char* name) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    std::string path(exe, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace platform::sdl
