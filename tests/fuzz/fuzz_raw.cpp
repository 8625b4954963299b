// libFuzzer target: the RAW reader; the first four bytes choose the width and height.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const auto width = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const auto height = static_cast<std::int16_t>(data[2] | (data[3] << 8));
    vfuzz::consume(mVermicor::decodeRaw({data + 4, size - 4}, width, height, vfuzz::kLimits));
    return 0;
}
