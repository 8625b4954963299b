// libFuzzer target: the BMP decoder on arbitrary bytes, and its extent.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mVermicor;
    const std::span<const std::uint8_t> in(data, size);
    const Decoded whole = decodeBmp(in, vfuzz::kLimits);
    vfuzz::consume(whole);
    const std::uint64_t extent = bmpExtent(vfuzz::head(in), size, vfuzz::kLimits);
    vfuzz::checkExtent(whole, decodeBmp(vfuzz::upTo(in, extent), vfuzz::kLimits));
    return 0;
}
