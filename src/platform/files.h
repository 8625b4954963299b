// Opening the program's files by a UTF-8 path. On Windows the ANSI file functions cannot open a
// path outside the user's code page, so there the path goes to the wide API; elsewhere it is
// passed as it is. Defined by the host file the layer builds with (posix/host.cpp,
// windows/host.cpp).
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// std::fopen(path, "rb") for a UTF-8 path; null with errno set when it cannot be opened.
std::FILE* openForReading(const std::string& path);

}  // namespace platform
