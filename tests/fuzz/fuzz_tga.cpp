// libFuzzer target: the TGA decoder on arbitrary bytes. Images are capped at 4 MiB so that a
// header claiming a huge (but valid) size does not turn the run into an allocation test.
#include <cstddef>
#include <cstdint>

#include "texture/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto d = mVermicor::decodeTga({data, size}, std::size_t{4} << 20);
    if (d.outcome == mVermicor::Decoded::Outcome::image && !d.image.pixels.empty()) {
        volatile std::uint8_t sink = d.image.pixels.back();
        (void)sink;
    }
    return 0;
}
