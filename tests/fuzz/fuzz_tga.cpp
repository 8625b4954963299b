// libFuzzer target: the TGA decoder on arbitrary bytes, and its extent.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mVermicor;
    const std::span<const std::uint8_t> in(data, size);
    const Decoded whole = decodeTga(in, vfuzz::kLimits);
    vfuzz::consume(whole);
    const std::uint64_t extent = tgaExtent(vfuzz::head(in), vfuzz::kLimits);
    vfuzz::checkExtent(whole, decodeTga(vfuzz::upTo(in, extent), vfuzz::kLimits));
    return 0;
}
