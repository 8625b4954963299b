// Restoring the desktop mode on every end of the process. See display_guard.h.
#include "platform/sdl/display_guard.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/report.h"
#include "platform/sdl/helper_programs.h"

namespace platform::sdl {
namespace {

void (*restoreFn)() = nullptr;
pid_t guardPid = -1;
int guardSocket = -1;  // this process's end; the guard sees end-of-file when it closes

void restoreAtExit() {
    if (restoreFn != nullptr) restoreFn();
}

}  // namespace

void installRestoreOnExit(void (*restore)()) {
    restoreFn = restore;
    std::atexit(restoreAtExit);
}

pid_t guardDisplay() {
    if (guardPid > 0) return guardPid;
    static bool reported = false;  // one line however often a switch is asked for
    const auto cannotStart = [] {
        if (!reported) report("display guard", "cannot start");
        reported = true;
        return -1;
    };
    const std::string path = besideProgram("vermicor-display-guard");
    // A socket rather than a pipe: a write to a guard that has gone (killed with the process
    // group, say) fails with EPIPE instead of raising SIGPIPE in the program. The pipe tells
    // whether the guard really runs: its write end closes on the exec, or carries the exec's
    // failure.
    int fds[2], started[2];
    if (path.empty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        return cannotStart();
    }
    if (pipe2(started, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        return cannotStart();
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // The guard keeps only its end, as its descriptor 3: it sees end-of-file when this
        // process is gone, however it ended. When its end already is 3, dup2 does nothing and
        // would leave it close-on-exec.
        if (fds[0] == 3) {
            fcntl(3, F_SETFD, 0);
        } else {
            dup2(fds[0], 3);
        }
        execl(path.c_str(), "vermicor-display-guard", "3", static_cast<char*>(nullptr));
        const char failed = 1;
        (void)!write(started[1], &failed, 1);
        _exit(127);
    }
    close(fds[0]);
    close(started[1]);
    char failed = 0;
    ssize_t n;
    while ((n = read(started[0], &failed, 1)) < 0 && errno == EINTR) {
    }
    close(started[0]);
    if (pid < 0 || n != 0) {
        if (pid > 0) waitpid(pid, nullptr, 0);
        close(fds[1]);
        return cannotStart();
    }
    guardPid = pid;
    guardSocket = fds[1];  // stays open until this process ends
    return pid;
}

void guardLayout(const std::string& layout) {
    if (guardSocket < 0) return;
    const std::string line = layout + '\n';
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = send(guardSocket, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the guard has gone; the program itself still sets the layout back
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace platform::sdl
