// The picture: the scene's render state and its two textures, the background cube turning about
// its own centre with the viewer inside it, and the tube of 65 rings whose radius, sideways
// offset and texture offset move in travelling sine waves.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace mVermicor {

// The frame time every drawScene reads once: smoothed milliseconds since start-up, 0 for the
// first frame. A module-level value of the frame loop, which defines and updates it
// (app/main_loop.cpp); declared here, with what the scene takes, so that the scene needs
// nothing above it.
extern std::int32_t elapsedTime;

// The two images initScene loads, and where: the program's folder's Data/images.
inline constexpr const char* kTubeImage = "Tube.bmp";
inline constexpr const char* kBackgroundImage = "background.bmp";
std::string imagePath(const char* name);

// Sets the render state of a new context, loads the two images and resets the rings' radius
// and texture shift.
void initScene();
// Draws one frame into the back buffer, then advances the ring waves for the next one.
void drawScene();

inline constexpr int kRings = 65;
extern std::array<float, kRings> ringTexShift;  // texture offset around each ring
extern std::array<float, kRings> ringRadius;    // radius factor (of 0.7 units)
extern std::array<float, kRings> ringShiftX;    // sideways offset

// The rings as at process start, and no texture objects (tests run many programs in one
// process); the objects' textures are released in whatever context is current.
void resetScene();

}  // namespace mVermicor
