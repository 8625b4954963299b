// Message boxes in a process of their own. See message_box.h.
#include "platform/sdl/message_box.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/sdl/helper_programs.h"
#include "platform/sdl/quit_signals.h"
#include "platform/toolkit.h"

namespace platform::sdl {
namespace {

std::atomic<pid_t> boxGroup{0};

// The exit status of the helper, or -1 once the session's close request has taken it down.
int waitForBox(pid_t pid) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    while (pidfd >= 0 && !quitRequested()) {
        pollfd fds[2] = {{pidfd, POLLIN, 0}, {quitWakeFd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) break;
    }
    // Without pidfds (kernels before 5.3) a close request interrupts the wait itself.
    while (pidfd < 0 && !quitRequested() && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pidfd >= 0) close(pidfd);
    const bool interrupted = quitRequested();
    if (interrupted) killpg(pid, SIGKILL);
    if (pidfd >= 0 || interrupted) waitpid(pid, &status, 0);
    boxGroup = 0;
    if (interrupted) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : kNoBox;
}

// The box drawn inside this process, for a copy of the program without its helper: it cannot
// be interrupted.
BoxResult showHere(Uint32 icon, bool yesNo, const std::string& caption, const std::string& text) {
    const int answer = drawBox(icon, yesNo, caption.c_str(), text.c_str());
    if (answer == kNoBox) return {BoxOutcome::noBox};
    if (answer == 0) return {BoxOutcome::closed};
    return {BoxOutcome::answered, answer};
}

}  // namespace

int drawBox(Uint32 icon, bool yesNo, const char* caption, const char* text) {
    static constexpr SDL_MessageBoxButtonData kYesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}};
    static constexpr SDL_MessageBoxButtonData kOk[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK,
         "OK"}};
    const SDL_MessageBoxData data{
        icon, nullptr, caption, text, yesNo ? 2 : 1, yesNo ? kYesNo : kOk, nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return kNoBox;
    return pressed < 0 ? 0 : pressed;
}

pid_t openBoxGroup() {
    return boxGroup;
}

BoxResult showBox(const char* driver, Uint32 icon, bool yesNo, const std::string& caption,
                  const std::string& text) {
    if (quitRequested()) return {BoxOutcome::interrupted};
    const std::string helper = besideProgram("vermicor-message-box");
    if (helper.empty() || access(helper.c_str(), X_OK) != 0) {
        return showHere(icon, yesNo, caption, text);
    }
    // As SDL does around its own boxes: the cursor shows while the box is up, the keys held
    // now are let go (their key-ups go to the box), and the window that had the keyboard gets
    // it back afterwards.
    const int cursor = SDL_ShowCursor(SDL_QUERY);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_Window* focus = SDL_GetKeyboardFocus();
    SDL_ResetKeyboard();

    const std::string iconArg = std::to_string(icon);
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own process group, so that taking the box down takes down whatever SDL starts
        // for it (its X11 box process, zenity); and it goes when the program goes.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execl(helper.c_str(), "vermicor-message-box", driver, iconArg.c_str(), yesNo ? "1" : "0",
              caption.c_str(), text.c_str(), static_cast<char*>(nullptr));
        _exit(kNoBox);
    }
    BoxResult result{BoxOutcome::noBox};
    if (pid > 0) {
        setpgid(pid, pid);  // also here: the group must exist before anyone signals it
        boxGroup = pid;
        const int status = waitForBox(pid);
        if (status < 0) {
            result = {BoxOutcome::interrupted};
        } else if (status == 0) {
            result = {BoxOutcome::closed};
        } else if (status != kNoBox) {
            result = {BoxOutcome::answered, status};
        }
    }
    SDL_ShowCursor(cursor);
    if (focus != nullptr && result.outcome != BoxOutcome::interrupted) SDL_RaiseWindow(focus);
    return result;
}

}  // namespace platform::sdl
