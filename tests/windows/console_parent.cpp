// A console that starts a GUI program as a command prompt does on Windows, for test_wine.py:
// the program gets neither the console nor standard handles (DETACHED_PROCESS stands for that
// under Wine, which would otherwise hand its own console over). When the program has ended,
// the console's text is written to stdout, row by row (500 columns wide) without trailing blanks,
// and its exit status is this one's. Wine's console is a window: it needs a display. Usage:
// console_parent.exe "PROGRAM [ARGS...]"
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: console_parent.exe \"PROGRAM [ARGS...]\"\n", stderr);
        return 64;
    }
    // A console of its own, whatever this process was started with (a pipe, a terminal).
    ::FreeConsole();
    if (!::AllocConsole()) {
        std::fprintf(stderr, "console_parent: no console (error %lu)\n", ::GetLastError());
        return 65;
    }
    const HANDLE screen =
        ::CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    // Rows wide enough that no line of the program's wraps.
    ::SetConsoleScreenBufferSize(screen, COORD{500, 100});
    std::string command = argv[1];
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                          nullptr, nullptr, &startup, &child)) {
        std::fprintf(stderr, "console_parent: cannot start it (error %lu)\n", ::GetLastError());
        return 66;
    }
    ::WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    ::GetExitCodeProcess(child.hProcess, &status);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (screen == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(screen, &info)) {
        std::fprintf(stderr, "console_parent: cannot read the console (error %lu)\n",
                     ::GetLastError());
        return 67;
    }
    std::vector<char> row(static_cast<std::size_t>(info.dwSize.X));
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ::ReadConsoleOutputCharacterA(screen, row.data(), static_cast<DWORD>(row.size()),
                                      COORD{0, y}, &read);
        std::string text(row.data(), read);
        text.erase(text.find_last_not_of(' ') + 1);
        std::printf("%s\n", text.c_str());
    }
    std::fflush(stdout);
    return static_cast<int>(status);
}
