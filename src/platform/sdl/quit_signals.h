// SIGINT and SIGTERM as the session's close request. They are the layer's own, not SDL's
// (SDL_HINT_NO_SIGNAL_HANDLERS), so that they also end a message box that is waiting for its
// answer: SDL's handlers only queue an SDL_QUIT, which nobody reads while a box is up.
#pragma once

namespace platform::sdl {

// SIGINT and SIGTERM from now on set the close request, and interrupt a wait in progress
// (EINTR; the handler is installed without SA_RESTART). The first one also arms a timer
// (SIGALRM, the layer's own): a process that has not ended 0.5 s later ends then, status 0.
void catchQuitSignals();
// Whether a close request has come.
bool quitRequested();
// A descriptor that becomes readable when a close request comes, for a poll() that waits on
// something else as well (the box's process); -1 when it could not be made.
int quitWakeFd();

}  // namespace platform::sdl
