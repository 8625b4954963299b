// Memory or a limit exhausted outside the image readers (which refuse an image and go on): the
// process ends with one line that names the cause, and status 1, instead of an abort
// (std::bad_alloc uncaught), a fault with no line (a library that used a null allocation), or
// Xlib's refusal text alone (libGL that could not load its driver). The line comes after what
// libGL or Xlib wrote, and is the last one.
#pragma once

#include <X11/Xlib.h>

namespace platform::sdl {

// Installs the ends: for an uncaught exception, and for SIGSEGV and SIGBUS while memory is
// short (any other fault goes on to the handler before: a sanitizer's, or the default). Call
// once, before the display is opened.
void endOnExhaustedMemory();

// For the layer's X error handler: ends the process with the memory line when memory is short,
// else with a line naming the refused request. Never returns.
[[noreturn]] void endOnXError(Display* display, XErrorEvent* error);

// Whether a thread can start. Mesa's renderer waits for ever on threads that could not start
// (the limit of processes, ulimit -u, reached): false, with one line, ends the start instead.
bool threadsCanStart();

// Less than 256 MiB of address space is left under its limit (ulimit -v).
bool memoryShort();
// Ends the process with the memory line when memory is short: for a failure of SDL's or the
// GL's, which name no cause or another one ("Out of memory", "Could not create context").
void checkMemory();

}  // namespace platform::sdl
