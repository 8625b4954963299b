// Opening the program's files by a UTF-8 path. On Windows the ANSI file functions cannot open a
// path outside the user's code page, so there the path goes to the wide API; elsewhere it is
// passed as it is. Only regular files are opened: a FIFO with no writer would block the open
// or the first read for ever, and a device (/dev/zero, a terminal) or a socket never ends, so
// none of them is ever read. Defined by the host file the layer builds with (posix/host.cpp,
// windows/host.cpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// A file opened for reading, or why it could not be.
struct InputFile {
    std::FILE* stream = nullptr;  // binary mode; null when the file could not be opened
    std::uint64_t size = 0;       // its size in bytes when it was opened
    std::string why;              // with no stream: the reason, for the user
};

// Opens a regular file for reading, without blocking whatever the path names. Anything else
// (a FIFO, a device, a socket) gets the reason "not a regular file", a directory "Is a
// directory" (the C library's own text), a file that cannot be opened the C library's reason.
InputFile openForReading(const std::string& path);

}  // namespace platform
