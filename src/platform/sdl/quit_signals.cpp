// SIGINT and SIGTERM as the session's close request. See quit_signals.h.
#include "platform/sdl/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform::sdl {
namespace {

std::atomic<bool> quit{false};
int wakeRead = -1, wakeWrite = -1;  // a byte arrives on each close request

void onQuitSignal(int) {
    const int saved = errno;
    quit = true;
    if (wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(wakeWrite, &byte, 1);
    }
    errno = saved;
}

}  // namespace

void catchQuitSignals() {
    int fds[2];
    if (wakeRead < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait in progress sees EINTR
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool quitRequested() {
    return quit;
}

int quitWakeFd() {
    return wakeRead;
}

}  // namespace platform::sdl
