// The SDL layer's message boxes. A box is shown by a small process of its own
// (vermicor-message-box, beside the program), so that a SIGTERM or SIGINT that arrives while it
// is open (quit_signals.h) can close it and end the program: SDL's own box waits for its answer
// in a call that no signal interrupts.
#pragma once

#include <SDL.h>
#include <sys/types.h>

#include <string>

namespace platform::sdl {

// What drawBox gives, and the helper's exit status, when no box could be shown (no display, no
// fonts).
inline constexpr int kNoBox = 100;

// Draws a box through SDL in this process and waits for the answer: the button pressed (Yes on
// Return and No on Escape, or OK on both keys; their ids are the answers the program reads,
// IDYES 6, IDNO 7, IDOK 1), 0 when it was closed without a button, or kNoBox. The helper draws
// the program's boxes with it, and so does the program itself when the helper is not there.
int drawBox(Uint32 icon, bool yesNo, const char* caption, const char* text);

enum class BoxOutcome { answered, closed, noBox, interrupted };
struct BoxResult {
    BoxOutcome outcome;
    int answer = 0;  // with `answered`: the button's id
};

// Shows a box drawn as the video driver `driver` draws it, and waits for the answer, or for a
// close request of the session (interrupted: the box has been taken down).
BoxResult showBox(const char* driver, Uint32 icon, bool yesNo, const std::string& caption,
                  const std::string& text);

// The process group of the box on screen, or 0: whoever ends the process takes it down too.
pid_t openBoxGroup();

}  // namespace platform::sdl
