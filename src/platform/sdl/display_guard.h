// The promise that a temporary display mode never outlives the process, as on Windows: the
// desktop's layout (every monitor's mode and place, the primary, the screen's size) comes back
// on a normal end and on the end-the-process service from inside the process, and after a crash
// or a kill through a small guard process that outlives it.
//
// A crash gets no handler of ours on purpose: the signal may arrive while Xlib holds its display
// lock (inside a buffer swap, say), and a handler that talks to the X server would then wait for
// that lock forever, leaving the process hung and the mode switched. The process dies at once by
// its signal, its socket to the guard closes, and the guard restores the layout. (On Wayland,
// where there is no Xlib lock, a fault after the compositor has gone is told as its loss: see
// sdl_video.cpp.)
#pragma once

#include <sys/types.h>

#include <string>

namespace platform::sdl {

// `restore` puts the desktop mode back from inside this process; it runs on exit().
void installRestoreOnExit(void (*restore)());

// Called when the display is first switched: starts the guard process (once), which waits for
// this process to end and then sets back the layout it was last handed, if it is not so.
// Returns the guard's process id, or -1 (with a line on stderr, the first time) when it could
// not be started: then the display must not be switched, as nothing could set it back after a
// kill.
pid_t guardDisplay();

// Hands the guard the monitors' layout to set back (one line, monitor_layout.h), or nothing
// (empty) once this process has set it back itself.
void guardLayout(const std::string& layout);

}  // namespace platform::sdl
