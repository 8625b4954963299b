// The promise that a temporary display mode never outlives the process, as on Windows: the
// desktop mode comes back on a normal end, on the end-the-process service, on fatal signals,
// and, through a small guard process, after a kill that no handler sees.
#pragma once

namespace platform::sdl {

// `restore` puts the desktop mode back from inside this process; it runs on exit and before a
// fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) ends the process with that signal.
void installRestoreOnExit(void (*restore)());

// Called when the display is first switched: starts the guard process (once), which waits for
// this process to end and then sets the display back to `width` x `height` if it is not.
void guardDisplay(int width, int height);

}  // namespace platform::sdl
