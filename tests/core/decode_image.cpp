// decode_image KIND FILE [WIDTH HEIGHT]: runs one of the program's image decoders (bmp, tga,
// raw) on FILE and prints "image W H" followed by the pixels as RGB bytes, top row first, or
// "refused REASON" / "message TEXT". Used by the conformance tests that compare with Pillow.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "texture/image.h"

int main(int argc, char** argv) {
    using namespace mVermicor;
    if (argc < 3) return 2;
    const std::string kind = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    Decoded d;
    if (kind == "bmp") {
        d = decodeBmp(bytes);
    } else if (kind == "tga") {
        d = decodeTga(bytes);
    } else if (kind == "raw" && argc == 5) {
        d = decodeRaw(bytes, std::atoi(argv[3]), std::atoi(argv[4]));
    } else {
        return 2;
    }
    if (d.outcome != Decoded::Outcome::image) {
        std::printf("%s %s\n", d.outcome == Decoded::Outcome::refused ? "refused" : "message",
                    d.why.c_str());
        return 0;
    }
    const Image& img = d.image;
    std::printf("image %d %d\n", img.width, img.height);
    const int bpp = bytesPerPixel(img.layout);
    for (int y = img.height - 1; y >= 0; --y) {
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t* p =
                &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * bpp];
            const bool rgb = img.layout == PixelLayout::rgba;
            const std::uint8_t out[3] = {rgb ? p[0] : p[2], p[1], rgb ? p[2] : p[0]};
            std::fwrite(out, 1, 3, stdout);
        }
    }
    return 0;
}
