// libFuzzer target: the RAW reader, and its extent; the first four bytes choose the width and
// height.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mVermicor;
    if (size < 4) return 0;
    const auto width = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const auto height = static_cast<std::int16_t>(data[2] | (data[3] << 8));
    const std::span<const std::uint8_t> in(data + 4, size - 4);
    const Decoded whole = decodeRaw(in, width, height, vfuzz::kLimits);
    vfuzz::consume(whole);
    const std::uint64_t extent = rawExtent(width, height, vfuzz::kLimits);
    vfuzz::checkExtent(whole, decodeRaw(vfuzz::upTo(in, extent), width, height, vfuzz::kLimits));
    return 0;
}
