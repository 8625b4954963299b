// Restoring the desktop mode on every end of the process. See display_guard.h.
#include "platform/sdl/display_guard.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::sdl {
namespace {

void (*restoreFn)() = nullptr;
volatile sig_atomic_t restoring = 0;
bool guardStarted = false;

void restoreOnce() {
    if (restoring != 0 || restoreFn == nullptr) return;
    restoring = 1;
    restoreFn();
}

// Not async-signal-safe, and cannot be: putting the mode back needs the X connection. The
// process is going down anyway; should this hang or crash, the guard process still restores.
void onFatalSignal(int sig) {
    restoreOnce();
    signal(sig, SIG_DFL);
    raise(sig);
}

std::string guardPath() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    std::string path(exe, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "vermicor-display-guard";
}

}  // namespace

void installRestoreOnExit(void (*restore)()) {
    restoreFn = restore;
    std::atexit(restoreOnce);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) signal(sig, onFatalSignal);
}

void guardDisplay(int width, int height) {
    if (guardStarted) return;
    const std::string path = guardPath();
    int fds[2];
    if (path.empty() || pipe2(fds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "vermicor: display guard: cannot start\n");
        return;
    }
    const std::string w = std::to_string(width), h = std::to_string(height);
    const pid_t pid = fork();
    if (pid == 0) {
        // The guard keeps only the read end: it sees end-of-file when this process is gone,
        // however it ended.
        dup2(fds[0], 3);
        execl(path.c_str(), "vermicor-display-guard", "3", w.c_str(), h.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        std::fprintf(stderr, "vermicor: display guard: cannot start\n");
        return;
    }
    guardStarted = true;  // the write end stays open, unused, until this process ends
}

}  // namespace platform::sdl
