// SIGINT and SIGTERM as the session's close request. See quit_signals.h.
#include "platform/sdl/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/sdl/message_box.h"

namespace platform::sdl {
namespace {

std::atomic<bool> quit{false};
int wakeRead = -1, wakeWrite = -1;  // a byte arrives on each close request

// The close path may never get to run: the main thread can wait inside Xlib on a stopped X
// server, inside Mesa on threads that could not start, or in a load. A timer armed with the
// first request ends the process regardless; a switched display is then set back by the
// display guard, which waits for a stopped server to run again.
constexpr suseconds_t kQuitGraceUs = 500'000;

void onQuitGraceOver(int) {
    if (const pid_t box = openBoxGroup(); box > 0) killpg(box, SIGKILL);
    _exit(0);
}

void onQuitSignal(int) {
    const int saved = errno;
    if (!quit.exchange(true)) {
        // Armed once: further signals must not push the end back.
        itimerval grace{};
        grace.it_value.tv_usec = kQuitGraceUs;
        setitimer(ITIMER_REAL, &grace, nullptr);
    }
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
    struct sigaction grace {};
    grace.sa_handler = onQuitGraceOver;
    sigemptyset(&grace.sa_mask);
    sigaction(SIGALRM, &grace, nullptr);
}

bool quitRequested() {
    return quit;
}

int quitWakeFd() {
    return wakeRead;
}

}  // namespace platform::sdl
