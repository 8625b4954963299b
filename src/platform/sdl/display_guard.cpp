// Restoring the desktop mode on every end of the process. See display_guard.h.
#include "platform/sdl/display_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/report.h"

namespace platform::sdl {
namespace {

void (*restoreFn)() = nullptr;
pid_t guardPid = -1;

void restoreAtExit() {
    if (restoreFn != nullptr) restoreFn();
}

}  // namespace

std::string besideProgram(const char* name) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    std::string path(exe, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

void installRestoreOnExit(void (*restore)()) {
    restoreFn = restore;
    std::atexit(restoreAtExit);
}

pid_t guardDisplay(int width, int height) {
    if (guardPid > 0) return guardPid;
    const std::string path = besideProgram("vermicor-display-guard");
    int fds[2];
    if (path.empty() || pipe2(fds, O_CLOEXEC) != 0) {
        report("display guard", "cannot start");
        return -1;
    }
    const std::string w = std::to_string(width), h = std::to_string(height);
    const pid_t pid = fork();
    if (pid == 0) {
        // The guard keeps only the read end, as its descriptor 3: it sees end-of-file when this
        // process is gone, however it ended. When the read end already is 3, dup2 does nothing
        // and would leave it close-on-exec.
        if (fds[0] == 3) {
            fcntl(3, F_SETFD, 0);
        } else {
            dup2(fds[0], 3);
        }
        execl(path.c_str(), "vermicor-display-guard", "3", w.c_str(), h.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        report("display guard", "cannot start");
        return -1;
    }
    guardPid = pid;  // the write end stays open, unused, until this process ends
    return pid;
}

}  // namespace platform::sdl
