// libFuzzer target: the RAW reader; the first four bytes choose the width and height.
#include <cstddef>
#include <cstdint>

#include "texture/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const auto width = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const auto height = static_cast<std::int16_t>(data[2] | (data[3] << 8));
    const auto d = mVermicor::decodeRaw({data + 4, size - 4}, width, height, std::size_t{4} << 20);
    if (d.outcome == mVermicor::Decoded::Outcome::image && !d.image.pixels.empty()) {
        volatile std::uint8_t sink = d.image.pixels.back();
        (void)sink;
    }
    return 0;
}
