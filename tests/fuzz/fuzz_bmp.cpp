// libFuzzer target: the BMP decoder on arbitrary bytes.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vfuzz::consume(mVermicor::decodeBmp({data, size}, vfuzz::kLimits));
    return 0;
}
