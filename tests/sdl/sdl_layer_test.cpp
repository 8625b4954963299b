// Parts of the SDL layer that need no display: the key map, and the start of the display guard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/sdl/display_guard.h"
#include "platform/sdl/keymap.h"

namespace {

using platform::sdl::virtualKey;

struct KeyCase {
    const char* name;
    SDL_Keycode key;
    SDL_Scancode scancode;
    std::int16_t vk;
};

class KeyMap : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMap, GivesTheVirtualKeyCode) {
    EXPECT_EQ(virtualKey(GetParam().key, GetParam().scancode), GetParam().vk);
}

// A key SDL reports by position only has its keycode derived from the scancode.
constexpr SDL_Keycode at(SDL_Scancode s) {
    return SDL_SCANCODE_TO_KEYCODE(s);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMap,
    ::testing::Values(KeyCase{"letterW", SDLK_w, SDL_SCANCODE_W, 87},
                      KeyCase{"letterFollowsTheLayout", SDLK_a, SDL_SCANCODE_Q, 'A'},  // AZERTY
                      KeyCase{"digit", SDLK_7, SDL_SCANCODE_7, '7'},
                      KeyCase{"digitRowOnAzertyByPosition", '&', SDL_SCANCODE_1, '1'},
                      KeyCase{"punctuationFollowsTheLayout", ',', SDL_SCANCODE_M, 188},  // AZERTY
                      KeyCase{"semicolon", SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 186},
                      KeyCase{"quote", SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 222},
                      KeyCase{"backquote", SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 192},
                      KeyCase{"brackets", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 221},
                      KeyCase{"isoKeyBesideLeftShift", SDLK_LESS, SDL_SCANCODE_NONUSBACKSLASH, 226},
                      KeyCase{"umlautByPosition", 0xF6, SDL_SCANCODE_SEMICOLON,
                              186},  // German o-umlaut
                      KeyCase{"escape", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
                      KeyCase{"f1", SDLK_F1, SDL_SCANCODE_F1, 112},
                      KeyCase{"f12", SDLK_F12, SDL_SCANCODE_F12, 123},
                      KeyCase{"f13", SDLK_F13, SDL_SCANCODE_F13, 124},
                      KeyCase{"f24", SDLK_F24, SDL_SCANCODE_F24, 135},
                      KeyCase{"leftShift", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 16},
                      KeyCase{"rightShift", SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 16},
                      KeyCase{"rightCtrl", SDLK_RCTRL, SDL_SCANCODE_RCTRL, 17},
                      KeyCase{"leftAlt", SDLK_LALT, SDL_SCANCODE_LALT, 18},
                      KeyCase{"rightAlt", SDLK_RALT, SDL_SCANCODE_RALT, 18},
                      KeyCase{"windowsKey", SDLK_LGUI, SDL_SCANCODE_LGUI, 91},
                      KeyCase{"keypad0", SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
                      KeyCase{"keypad5", SDLK_KP_5, SDL_SCANCODE_KP_5, 101},
                      KeyCase{"keypad9", SDLK_KP_9, SDL_SCANCODE_KP_9, 105},
                      KeyCase{"keypadEnter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
                      KeyCase{"keypadDecimal", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 110},
                      KeyCase{"numLock", SDLK_NUMLOCKCLEAR, SDL_SCANCODE_NUMLOCKCLEAR, 144},
                      KeyCase{"home", SDLK_HOME, SDL_SCANCODE_HOME, 36},
                      KeyCase{"pageDown", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 34},
                      KeyCase{"delete", SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
                      KeyCase{"insert", SDLK_INSERT, SDL_SCANCODE_INSERT, 45},
                      KeyCase{"leftArrow", SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
                      KeyCase{"downArrow", SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
                      KeyCase{"pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, 19},
                      KeyCase{"printScreen", SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, 44},
                      KeyCase{"capsLock", SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, 20},
                      KeyCase{"space", SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
                      KeyCase{"volumeUp", SDLK_VOLUMEUP, SDL_SCANCODE_VOLUMEUP, 175},
                      KeyCase{"playPause", SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, 179},
                      KeyCase{"japaneseConvert", at(SDL_SCANCODE_INTERNATIONAL4),
                              SDL_SCANCODE_INTERNATIONAL4, 28},
                      KeyCase{"powerHasNoCode", SDLK_POWER, SDL_SCANCODE_POWER, 0},
                      KeyCase{"unknown", SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Process state: 'S' sleeping, 'Z' a zombie that has ended, and so on; 0 when gone.
char stateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return 0;
    const auto close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

bool ended(pid_t pid) {
    const char s = stateOf(pid);
    return s == 0 || s == 'Z' || s == 'X';
}

// The guard holds one end of a socket whose other end only the program holds: with
// descriptor 3 free when the display is first switched, the guard's end itself is 3, and it
// must still have it after exec, wait while the program lives, and end when it dies.
TEST(DisplayGuard, HoldsItsSocketWhenDescriptorThreeWasFree) {
    // Orphans come to this process. qemu-user (the arm64 build's tests) has no subreaper, nor
    // can this machine's kernel start the arm64 guard by itself.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        GTEST_SKIP() << "no child subreaper here (as under qemu-user): the guard cannot be watched";
    }
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // As a program whose lowest free descriptor is 3 at its first switch.
        const int out = fcntl(report[1], F_DUPFD, 20);
        for (int fd = 3; fd < 20; ++fd) close(fd);
        unsetenv("DISPLAY");  // nothing for the guard to restore when it ends
        const pid_t guard = platform::sdl::guardDisplay();
        if (write(out, &guard, sizeof guard) != sizeof guard) _exit(2);
        pause();
        _exit(0);
    }
    close(report[1]);
    pid_t guard = -1;
    ASSERT_EQ(read(report[0], &guard, sizeof guard), static_cast<ssize_t>(sizeof guard));
    close(report[0]);
    ASSERT_GT(guard, 0);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(ended(guard)) << "the guard ended while the program still runs";
    EXPECT_EQ(kill(program, SIGKILL), 0);
    waitpid(program, nullptr, 0);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        waitpid(guard, nullptr, WNOHANG);
        gone = stateOf(guard) == 0;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(gone) << "the guard did not end when the program died";
}

}  // namespace
