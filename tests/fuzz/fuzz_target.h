// What the fuzz targets share: the limits every decoded image is held to, and a use of the
// result the optimiser cannot drop. The cap is small on purpose: the decoders' size logic is the
// same at any cap, and a mutated header claiming megabytes would otherwise spend each run
// zero-filling a buffer instead of exploring the decoder.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "texture/image.h"

namespace vfuzz {

inline constexpr mVermicor::Limits kLimits{.maxSide = 1024, .maxBytes = 4096};

// The program reads a file no further than the reader's extent: a decode of only those bytes
// must be the decode of the whole input, or the program would show another picture than the
// file holds.
inline void checkExtent(const mVermicor::Decoded& whole, const mVermicor::Decoded& bounded) {
    const bool same =
        whole.outcome == bounded.outcome && whole.why == bounded.why &&
        whole.note == bounded.note && whole.image.width == bounded.image.width &&
        whole.image.height == bounded.image.height && whole.image.layout == bounded.image.layout &&
        whole.image.alpha == bounded.image.alpha && whole.image.pixels == bounded.image.pixels;
    if (!same) __builtin_trap();
}

// The first `extent` bytes of an input (all of it when shorter).
inline std::span<const std::uint8_t> upTo(std::span<const std::uint8_t> in, std::uint64_t extent) {
    return in.first(static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), extent)));
}

// The input's first bytes, as the program hands them to an extent.
inline std::span<const std::uint8_t> head(std::span<const std::uint8_t> in) {
    return upTo(in, mVermicor::kHeadBytes);
}

inline void consume(const mVermicor::Decoded& d) {
    if (d.outcome == mVermicor::Decoded::Outcome::image && !d.image.pixels.empty()) {
        volatile std::uint8_t sink = d.image.pixels.back();
        (void)sink;
    }
}

}  // namespace vfuzz
