// The scene's vertices as the frame sends them: the background cube's faces and the tube's
// corners. The benchmark's vertex-array reference draws from here too, so the two pictures
// cannot drift apart.
#pragma once

namespace mVermicor {

// A texture coordinate (s, t) and a position (x, y, z).
struct Corner {
    float s, t, x, y, z;
};
struct Face {
    float nx, ny, nz;
    Corner corners[4];
};

// The background cube's faces and corners in emission order; a unit cube the frame scales.
inline constexpr Face kCube[6] = {
    {0, 0, 1, {{0, 0, -1, -1, 1}, {1, 0, 1, -1, 1}, {1, 1, 1, 1, 1}, {0, 1, -1, 1, 1}}},
    {0, 0, -1, {{1, 0, -1, -1, -1}, {1, 1, -1, 1, -1}, {0, 1, 1, 1, -1}, {0, 0, 1, -1, -1}}},
    {0, 1, 0, {{0, 1, -1, 1, -1}, {0, 0, -1, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, 1, -1}}},
    {0, -1, 0, {{1, 1, -1, -1, -1}, {0, 1, 1, -1, -1}, {0, 0, 1, -1, 1}, {1, 0, -1, -1, 1}}},
    {1, 0, 0, {{1, 0, 1, -1, -1}, {1, 1, 1, 1, -1}, {0, 1, 1, 1, 1}, {0, 0, 1, -1, 1}}},
    {-1, 0, 0, {{0, 0, -1, -1, -1}, {1, 0, -1, -1, 1}, {1, 1, -1, 1, 1}, {0, 1, -1, 1, -1}}},
};

// The tube: 64 bands between its 65 rings, 16 segments around, 5.5 units long.
inline constexpr int kSegments = 16;
inline constexpr double kTubeLength = 5.5;

// Corner k (0..16) of ring r (0..64) in the tube's own frame, from the current ring state. The
// frame sends quads of the corners (r, k), (r + 1, k), (r + 1, k + 1), (r, k + 1).
Corner tubeCorner(int r, int k);

// Advances the rings' waves to the scene's time `t` (drawScene's milliseconds / 300).
void updateWaves(float t);
// The rings as at process start, all zero (resetScene).
void resetWaves();

}  // namespace mVermicor
