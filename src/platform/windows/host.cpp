// The Windows host: the ANSI file functions cannot open a path outside the user's code page (a
// folder named in Cyrillic or CJK), so a UTF-8 path goes to the wide API; the folder separator
// is '\'; the program's lines go to stderr and to the debugger's output (OutputDebugString),
// since a GUI program started from Explorer has no console to show them.
#include "platform/files.h"
#include "platform/report.h"
#include "platform/toolkit.h"
// clang-format off
#include <windows.h>
// clang-format on

#include <cerrno>
#include <cstdio>
#include <string>

namespace platform {

const char kPathSeparator = '\\';

std::FILE* openForReading(const std::string& path) {
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (n <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), n);
    return ::_wfopen(wide.c_str(), L"rb");
}

void writeLine(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    ::OutputDebugStringA(line.c_str());
}

}  // namespace platform
