// Start-up, the frame loop and shutdown, and the smoothed frame time that drives the animation.
#pragma once

#include <cstdint>

#include "scene/scene.h"  // elapsedTime, the frame time this loop defines and updates

namespace mVermicor {

// Asks the start-up question, runs the frame loop and ends the process; never returns.
[[noreturn]] void Main();

// One frame-time update: (last + (now - start)) / 2 with 32-bit wrap-around of the counter.
std::int32_t smoothElapsedTime(std::int32_t last, std::uint32_t now, std::uint32_t start);

extern std::int32_t startTime;        // the tick counter right after the start-up question
extern std::int32_t lastElapsedTime;  // elapsedTime before its latest update

// startTime, elapsedTime and lastElapsedTime as at process start (tests run many programs in
// one process).
void resetMainLoop();

}  // namespace mVermicor
