// Saver mode on X11 (see platform/saver.h): the window xscreensaver hands a hack, adopted as a
// foreign SDL window, and what a hack owes the daemon.
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Finds and checks the saver's window before anything is drawn: --window-id's, else the one
// XSCREENSAVER_WINDOW names, else the root window. Takes over Xlib's error handler: once the
// daemon destroys the window (it does so right after its SIGTERM), the errors that drawing into
// it raises end the process quietly with status 0 instead of Xlib's message and status 1.
// False, with one line on stderr, when there is no such window or no X11 display.
bool prepareSaverWindow();

// The saver's window as an SDL window that takes a GL context (the window's own visual), with
// its size changes and exposures delivered; null, with SDL's error, when SDL cannot adopt it.
SDL_Window* adoptSaverWindow();

// Whether `e` tells that the host has destroyed the saver's window (its DestroyNotify, which
// SDL hands on only as a window-manager event): the saver is over.
bool saverWindowDestroyed(const SDL_Event& e);

// After each presented frame: the swap waits for the display from the first frame on (swap
// interval 1), and the frames are held to the display's rate, or to 60 a second where the
// driver gives no such wait; each is followed by the saver's --delay.
void paceSaverFrame(SDL_Window* window);

// Before each swap: with --fps, the frame rate over the frame's bottom-left corner.
void drawSaverFrameRate();

}  // namespace platform::sdl
