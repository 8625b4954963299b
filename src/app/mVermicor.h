// The main module: its procedures and the module-level values they share. The procedures live
// in app/ (start-up and frame loop), display/ (GL window, display modes, cursor) and scene/;
// each value is defined in the file that owns it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/win32.h"

namespace mVermicor {

class Form1;

// app/main_loop.cpp
[[noreturn]] void Main();
// One frame-time update: (last + (now - start)) / 2 with 32-bit wrap-around of the counter.
std::int32_t smoothElapsedTime(std::int32_t last, std::uint32_t now, std::uint32_t start);
extern std::int32_t startTime;
extern std::int32_t elapsedTime;
extern std::int32_t lastElapsedTime;

// app/form1.cpp
inline constexpr std::int16_t VK_ESCAPE = 27;
inline constexpr std::int16_t VK_W = 87;
inline constexpr std::int16_t VK_T = 84;
inline constexpr std::int16_t VK_F1 = 112;
extern std::array<bool, 256> keys;

// display/gl_window.cpp
bool createGlWindow(Form1& window, std::int16_t width, std::int16_t height, std::int16_t bits,
                    bool& fullscreenFlag);
void destroyGlWindow();
void resizeScene(std::int32_t width, std::int32_t height);
extern bool fullscreen;
extern platform::HGLRC glContext;

// display/display_mode.cpp
void saveDesktopMode();
platform::DEVMODEA findDisplayMode(std::int16_t width, std::int16_t height, std::int16_t bits,
                                   std::int32_t refreshRate);
void enterFullscreenMode(std::int16_t width, std::int16_t height, std::int16_t bits,
                         bool& fullscreenFlag, const std::int32_t& refreshRate);
void restoreDesktopMode();
void hideCursor();
void restoreCursor();
extern std::int32_t desktopWidth;
extern std::int32_t desktopHeight;
extern std::int32_t desktopBits;
extern std::int32_t desktopRefresh;
extern std::int16_t savedCursorCount;

// scene/scene.cpp
void initScene();
void drawScene();
inline constexpr int kRings = 65;
extern std::array<float, kRings> ringTexShift;
extern std::array<float, kRings> ringRadius;
extern std::array<float, kRings> ringShiftX;

}  // namespace mVermicor
