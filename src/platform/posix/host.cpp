// The host of the layers that run on a POSIX system (SDL on Linux, the page's Emscripten): a
// path is passed to the C library as it is, since its bytes are the file's name; the folder
// separator is '/'; the program's lines go to stderr only, and stdout and stderr are where the
// program was started from.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

// A program started with a standard stream closed would hand that number to the next file or
// connection it opens (the X connection as descriptor 2, say), and its lines would then be
// written into it. Each closed one is opened on /dev/null first, before anything else is.
void connectStandardStreams(bool) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = open("/dev/null", O_RDWR);
        // The lowest free number: the closed stream's own, as all below it are open.
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace platform
