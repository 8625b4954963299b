// The tube's rings and their travelling sine waves: pure arithmetic, no GL, so that the
// benchmarks' WebGL 2 yardstick draws the very same corners as the program.
#include <cmath>

#include "scene/geometry.h"
#include "scene/scene.h"

namespace mVermicor {

std::array<float, kRings> ringTexShift{};
std::array<float, kRings> ringRadius{};
std::array<float, kRings> ringShiftX{};

namespace {

constexpr double kPi = 3.14159265358979;  // the demo's own constant, not M_PI

// The angle depends only on the corner index, so its cosine and sine are taken once per index.
struct SegmentAngles {
    double cosA[kSegments + 1];
    double sinA[kSegments + 1];
    SegmentAngles() {
        for (int k = 0; k <= kSegments; ++k) {
            const double a = ((k * kPi) * 2) / kSegments;
            cosA[k] = std::cos(a);
            sinA[k] = std::sin(a);
        }
    }
};
const SegmentAngles segmentAngles;

}  // namespace

void resetWaves() {
    ringTexShift.fill(0);
    ringRadius.fill(0);
    ringShiftX.fill(0);
}

void updateWaves(float tf) {
    const double t = tf;
    for (int i = 0; i < kRings; ++i) {
        ringTexShift[i] = static_cast<float>(0.35 * std::sin(0.78 * t + i / 12.0) +
                                             0.35 * std::sin(-1.23 * t + i / 18.0));
        ringRadius[i] = static_cast<float>((0.3 * std::sin(t + i / 8.0) + 0.8) +
                                           0.15 * std::sin(-0.8 * t + i / 3.0));
        ringShiftX[i] = static_cast<float>(0.25 * std::sin(1.23 * t + i / 5.0) +
                                           0.3 * std::sin(0.9 * t + i / 6.0));
    }
}

Corner tubeCorner(int r, int k) {
    const double radius = double{ringRadius[r]} * 0.7;
    const double s = double{ringTexShift[r]} + static_cast<double>(4 * k) / kSegments;
    // Ring r stands r bands along the tube; 65 rings bound 64 bands.
    const double along = (r * kTubeLength) / (kRings - 1);
    return {static_cast<float>(s), static_cast<float>(along),
            static_cast<float>(double{ringShiftX[r]} + radius * segmentAngles.cosA[k]),
            static_cast<float>(along), static_cast<float>(radius * segmentAngles.sinA[k])};
}

}  // namespace mVermicor
