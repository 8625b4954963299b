// The host of the layers that run on a POSIX system (SDL on Linux, the page's Emscripten): a
// path is passed to the C library as it is, since its bytes are the file's name; the folder
// separator is '/'; the program's lines go to stderr only, and stdout and stderr are where the
// program was started from.
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/report.h"
#include "platform/toolkit.h"

namespace platform {

const char kPathSeparator = '/';

std::FILE* openForReading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

void writeLine(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

bool writeOutput(const std::string& text) {
    return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
}

void connectStandardStreams(bool) {}

}  // namespace platform
