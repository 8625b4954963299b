// Fullscreen display mode and mouse cursor: records the desktop mode, switches to the requested
// one (falling back to windowed mode or ending the program on the user's word), switches back,
// and hides and restores the cursor through its display count.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace mVermicor {

// Records the desktop's width, height, depth and refresh rate.
void saveDesktopMode();
// The first enumerated mode that matches (any rate when `refreshRate` is -1); when none does,
// the record as the last enumeration call left it.
platform::DEVMODEA findDisplayMode(std::int16_t width, std::int16_t height, std::int16_t bits,
                                   std::int32_t refreshRate);
// Records the desktop and switches the display; when the switch is refused, asks whether to run
// windowed (clearing `fullscreenFlag`) or ends the process.
void enterFullscreenMode(std::int16_t width, std::int16_t height, std::int16_t bits,
                         bool& fullscreenFlag, const std::int32_t& refreshRate);
// Switches back to the desktop: the enumerated mode that matches the desktop mode the last
// enterFullscreenMode recorded, applied as it stands (the last one enumerated when none
// matches: "Deliberate" in the .cpp).
void restoreDesktopMode();
// Leaves the cursor's display count at -1 (hidden), remembering the count before.
void hideCursor();
// Brings the count back to one above what hideCursor found.
void restoreCursor();

extern std::int32_t desktopWidth;
extern std::int32_t desktopHeight;
extern std::int32_t desktopBits;
extern std::int32_t desktopRefresh;
extern std::int16_t savedCursorCount;

// The values above as at process start (tests run many programs in one process).
void resetDisplayMode();

}  // namespace mVermicor
