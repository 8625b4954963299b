// What the fuzz targets share: the limits every decoded image is held to, and a use of the
// result the optimiser cannot drop. The cap is small on purpose: the decoders' size logic is the
// same at any cap, and a mutated header claiming megabytes would otherwise spend each run
// zero-filling a buffer instead of exploring the decoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "texture/image.h"

namespace vfuzz {

inline constexpr mVermicor::Limits kLimits{.maxSide = 1024, .maxBytes = 4096};

inline void consume(const mVermicor::Decoded& d) {
    if (d.outcome == mVermicor::Decoded::Outcome::image && !d.image.pixels.empty()) {
        volatile std::uint8_t sink = d.image.pixels.back();
        (void)sink;
    }
}

}  // namespace vfuzz
