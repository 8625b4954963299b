// Turns a Form1 into a GL drawing surface (pixel format, rendering context, viewport and
// projection) and takes it apart again.
#pragma once

#include <cstdint>

#include "platform/toolkit.h"
#include "platform/win32.h"

namespace mVermicor {

// Switches the display when fullscreen is asked for (which may clear `fullscreenFlag` or end
// the process), gives the window a GL context, shows it and sets up the scene. False, after a
// message box and with everything it built released, when a step fails.
bool createGlWindow(platform::Form& window, std::int16_t width, std::int16_t height,
                    std::int16_t bits, bool& fullscreenFlag);
// Restores the desktop mode and the cursor when fullscreen, and releases the GL context.
void destroyGlWindow();
// Fits viewport and perspective projection to a client area of width x height pixels.
void resizeScene(std::int32_t width, std::int32_t height);
// Rounds a client size to whole pixels, a half to the even neighbour.
std::int32_t toPixels(float size);

extern bool fullscreen;            // the mode in use, or about to be used
extern platform::HGLRC glContext;  // the one rendering context; 0 when there is none

// The values above as at process start (tests run many programs in one process).
void resetGlWindow();

}  // namespace mVermicor
