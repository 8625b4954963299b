// Opening the program's files by a UTF-8 path. See files.h.
#include "platform/files.h"

#ifdef _WIN32
// clang-format off
#include <windows.h>
// clang-format on
#include <cerrno>
#endif

namespace platform {

std::FILE* openForReading(const std::string& path) {
#ifdef _WIN32
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (n <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), n);
    return ::_wfopen(wide.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

}  // namespace platform
