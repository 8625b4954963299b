// The Windows host: the ANSI file functions cannot open a path outside the user's code page (a
// folder named in Cyrillic or CJK), so a UTF-8 path goes to the wide API; the folder separator
// is '\'; the program's lines go to stderr and to the debugger's output (OutputDebugString),
// since a GUI program started from Explorer has no console to show them; started from a
// console, its stderr and stdout reach that console (connectStandardStreams).
#include "platform/files.h"
#include "platform/report.h"
#include "platform/toolkit.h"
// clang-format off
#include <windows.h>
// clang-format on

#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

const char kPathSeparator = '\\';

InputFile openForReading(const std::string& path) {
    InputFile file;
    const int n =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (n <= 0) {
        file.why = std::strerror(EINVAL);
        return file;
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), n);
    std::FILE* stream = ::_wfopen(wide.c_str(), L"rb");
    if (stream == nullptr) {
        file.why = std::strerror(errno);
        return file;
    }
    // A device ("NUL", "CON", a serial port) or a pipe opens as a file does, but is not one: a
    // console waits for input and a device may never end. Only a disk file is read.
    const ::HANDLE h = reinterpret_cast<::HANDLE>(::_get_osfhandle(::_fileno(stream)));
    const std::int64_t size = ::_filelengthi64(::_fileno(stream));
    if (h == INVALID_HANDLE_VALUE || ::GetFileType(h) != FILE_TYPE_DISK || size < 0) {
        std::fclose(stream);
        file.why = "not a regular file";
        return file;
    }
    file.stream = stream;
    file.size = static_cast<std::uint64_t>(size);
    return file;
}

namespace {

// Writes text to a standard handle as the C library's text mode does (each "\n" as "\r\n"),
// but through the handle itself: a C stream that had no handle at start-up (a GUI program's)
// cannot be given the console attached later everywhere (Wine's C library refuses to reopen
// it), while the standard handle can. False when it goes nowhere or the write fails.
bool writeTo(DWORD which, std::string_view text) {
    std::string bytes;
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    const ::HANDLE h = ::GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    return ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) !=
               FALSE &&
           written == bytes.size();
}

// Whether a standard handle goes somewhere already: a file or a pipe (a redirection), or a
// console.
bool connected(DWORD which) {
    const ::HANDLE h = ::GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
    const DWORD type = ::GetFileType(h);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

}  // namespace

void writeLine(const std::string& line) {
    writeTo(STD_ERROR_HANDLE, line);
    ::OutputDebugStringA(line.c_str());
}

bool writeOutput(const std::string& text) {
    if (writeTo(STD_OUTPUT_HANDLE, text)) return true;
    errno = EIO;
    return false;
}

// A GUI-subsystem program has no console of its own, nor standard handles: started from a
// console (cmd, PowerShell), it attaches to its parent's console and writes there what no
// redirection has taken. Without `withStdout` only stderr decides, as stdout stays unused: a
// program whose stderr is redirected stays unattached, so that closing the console does not
// end it. The console's screen buffer is opened as Windows documents it (read and write, an
// existing one).
void connectStandardStreams(bool withStdout) {
    const bool err = connected(STD_ERROR_HANDLE);
    const bool out = !withStdout || connected(STD_OUTPUT_HANDLE);
    if (err && out) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const auto toConsole = [](DWORD which) {
        const ::HANDLE console =
            ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) ::SetStdHandle(which, console);
    };
    if (!err) toConsole(STD_ERROR_HANDLE);
    if (!out) toConsole(STD_OUTPUT_HANDLE);
}

}  // namespace platform
