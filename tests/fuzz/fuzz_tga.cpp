// libFuzzer target: the TGA decoder on arbitrary bytes.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vfuzz::consume(mVermicor::decodeTga({data, size}, vfuzz::kLimits));
    return 0;
}
