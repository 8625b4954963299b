// The host of the layers that run on a POSIX system (SDL on Linux, the page's Emscripten): a
// path is passed to the C library as it is, since its bytes are the file's name; the folder
// separator is '/'; the program's lines go to stderr only, and stdout and stderr are where the
// program was started from.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/report.h"
#include "platform/toolkit.h"

namespace platform {

const char kPathSeparator = '/';

namespace {

InputFile refusal(const char* why) {
    InputFile file;
    file.why = why;
    return file;
}

// The reason a file that is there is not read, or null for a regular file.
const char* notRegular(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return nullptr;
}

}  // namespace

InputFile openForReading(const std::string& path) {
    // The path is looked at before it is opened, so a device is never opened at all (an open
    // may have effects of its own: a terminal, a tape); the open itself does not block (a FIFO
    // with no writer would wait in open() for ever), and the opened file is looked at again,
    // since the path may have been swapped for something else in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return refusal(std::strerror(errno));
    if (const char* why = notRegular(st)) return refusal(why);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket cannot be opened (ENXIO): a path swapped for one says so.
        const int err = errno;
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            return refusal(notRegular(st));
        }
        return refusal(std::strerror(err));
    }
    const char* why = ::fstat(fd, &st) != 0 ? std::strerror(errno) : notRegular(st);
    if (why == nullptr) {
        // Reads of a regular file never wait on O_NONBLOCK; it is cleared all the same, so the
        // stream behaves as any other.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    std::FILE* stream = why == nullptr ? ::fdopen(fd, "rb") : nullptr;
    if (stream == nullptr) {
        InputFile refused = refusal(why != nullptr ? why : std::strerror(errno));
        ::close(fd);
        return refused;
    }
    InputFile file;
    file.stream = stream;
    file.size = static_cast<std::uint64_t>(st.st_size);
    return file;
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
