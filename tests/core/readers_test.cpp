// The image decoders on small fixtures written here, byte by byte: every BMP header, depth,
// compression and orientation, TGA types, depths and origins, RAW sizes, the refusals, and
// every truncation of every fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "texture/image.h"

namespace {

using namespace mVermicor;
using Bytes = std::vector<std::uint8_t>;
using Outcome = Decoded::Outcome;

// Appends the low n bytes of v, least significant first, which is the byte order of BMP fields;
// higher bytes are dropped. le(b, 0x0102, 2) adds 02 01. Signed values are cast to an unsigned
// type of the field's width by the callers, so a height of -4 becomes FC FF FF FF and not eight
// bytes of sign.
void le(Bytes& b, std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A BMP file: headers, optional masks and palette, then `pixels` (rows as stored, padding
// included) at `offBits`, or right after the palette when offBits is 0.
struct Bmp {
    // Both the number written into the file and the switch for its layout in build(): 12 gives the
    // core header with 16-bit sizes, 16 to 39 a shortened info header, 40 the usual one, and more
    // than 40 is filled up with zeros. Designated initialisers must follow the order of these
    // fields.
    std::uint32_t headerSize = 40;
    std::int32_t width = 0, height = 0;
    int bits = 24;
    std::uint32_t compression = 0;
    // With a 40-byte header three masks take bytes 54 to 65 and push palette and pixels back by
    // 12. With a 108-byte header they fill the first bytes after the 40 common ones, so the pixels
    // still start at 14 + 108 = 122.
    std::vector<std::uint32_t> masks;  // after a 40-byte header, or inside a larger one
    std::vector<std::array<std::uint8_t, 3>> palette;  // blue, green, red
    std::uint32_t colorsUsed = 0;
    // A non-zero value must not be smaller than headers, masks and palette together: build() fills
    // a gap up to it but does not cut back, so the header would then name a place before the
    // pixels.
    std::uint32_t offBits = 0;
    Bytes pixels;

    Bytes build() const {
        Bytes b;
        b.push_back('B');
        b.push_back('M');
        // The file size field stays zero, so the decoder under test has to go by the number of
        // bytes it is handed and not by what the header says of the whole file.
        le(b, 0, 4);
        le(b, 0, 4);
        le(b, 0, 4);  // bfOffBits, patched below
        le(b, headerSize, 4);
        // The core form ends after 14 + 12 = 26 bytes. It has no fields for compression, image
        // size or colours used, so those members have no effect on such a file.
        if (headerSize == 12) {
            le(b, static_cast<std::uint16_t>(width), 2);
            le(b, static_cast<std::uint16_t>(height), 2);
            le(b, 1, 2);
            le(b, static_cast<std::uint16_t>(bits), 2);
        } else {
            le(b, static_cast<std::uint32_t>(width), 4);
            le(b, static_cast<std::uint32_t>(height), 4);
            le(b, 1, 2);
            le(b, static_cast<std::uint16_t>(bits), 2);
            le(b, compression, 4);
            // The stored size of the pixel block, padding included. The run-length tests depend on
            // it: a decoder can't derive the length of compressed data from width and height, so
            // this is what a cut file is measured against.
            le(b, pixels.size(), 4);
            le(b, 2835, 4);
            le(b, 2835, 4);
            le(b, colorsUsed, 4);
            le(b, 0, 4);
            for (std::uint32_t m : masks) le(b, m, 4);
            while (b.size() < 14 + headerSize) b.push_back(0);
            // All 40 bytes of fields were written above, so this cuts the header back to its
            // stated size. For 16 bytes the file shrinks from 54 to 30, keeping size, width,
            // height, planes and bit count and losing compression and everything after it.
            if (headerSize >= 16 && headerSize < 40) b.resize(14 + headerSize);  // OS/2 2.x
        }
        // Palette entries are three bytes after a core header and four after the others, the
        // fourth being zero. A decoder that used the wrong stride would be right for entry 0 and
        // wrong from entry 1 on.
        for (const auto& c : palette) {
            b.insert(b.end(), c.begin(), c.end());
            if (headerSize != 12) b.push_back(0);
        }
        // Fixed before the gap and the pixels are added, because b.size() is still the end of the
        // palette here. With a 40-byte header, no palette and offBits 90, at is 90 and 36 filler
        // bytes go in.
        const std::size_t at = offBits != 0 ? offBits : b.size();
        while (b.size() < at) b.push_back(0xEE);  // a gap that must not be read as pixels
        b.insert(b.end(), pixels.begin(), pixels.end());
        // Bytes 10 to 13 hold the pixel offset, least significant byte first. They can be filled
        // in just now because the offset depends on the masks and palette written since.
        for (int i = 0; i < 4; ++i)
            b[10 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(at >> (8 * i));
        return b;
    }
};

// Rows of 24-bit pixels, each padded to 4 bytes; pixel (x, y) is (x, y, x + 16 * y + 1) as
// blue, green, red.
Bytes rows24(int width, int height, bool padded = true) {
    // Padding can be judged by the size of the whole buffer since each finished row ends on a
    // multiple of 4. For width 3 a row is 9 pixel bytes and 3 of 0xAB; that filler would show up
    // in a comparison if a decoder kept it. The third byte of pixel (0, 0) is 1, so it differs
    // from a zeroed one.
    Bytes b;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            b.push_back(static_cast<std::uint8_t>(x));
            b.push_back(static_cast<std::uint8_t>(y));
            b.push_back(static_cast<std::uint8_t>(x + 16 * y + 1));
        }
        while (padded && b.size() % 4 != 0) b.push_back(0xAB);
    }
    return b;
}

// Decoded images are bottom row first in blue, green, red order, the same order as a file with a
// positive height stores them. The expected result is therefore the stored rows without their
// padding, with no flip or swap.
Bytes expected24(int width, int height) {
    return rows24(width, height, false);
}

// Checks the outcome and hands the image on, so that a test can compare pixels in one expression.
// A failure prints the decoder's reason and does not end the test, because EXPECT is used and not
// ASSERT.
Image decodedImage(const Decoded& d) {
    EXPECT_EQ(d.outcome, Outcome::image) << d.why;
    return d.image;
}

// ---------------------------------------------------------------- BMP

TEST(Bmp, UsualHeadersAndAWidthDivisibleByFourLoadTheBlockFromOffset54) {
    // Eight pixels are 24 bytes, already a multiple of 4, so no padding is stored and the decoded
    // pixels must equal the file from byte 54 to its end, 48 bytes in all.
    Bmp bmp{.width = 8, .height = 2, .pixels = rows24(8, 2)};
    const Bytes file = bmp.build();
    const Image img = decodedImage(decodeBmp(file));
    EXPECT_EQ(img.width, 8);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.layout, PixelLayout::bgr);
    EXPECT_FALSE(img.alpha);
    EXPECT_EQ(img.pixels, Bytes(file.begin() + 54, file.end()));
}

// Widths 1 to 5 give rows of 3, 6, 9, 12 and 15 bytes, padded by 1, 2, 3, 0 and 1, which covers
// each possible padding length. Three rows are needed because one left-over padding byte shifts
// the rows after it.
TEST(Bmp, RowsOfEveryWidthLoseTheirPadding) {
    for (int width = 1; width <= 5; ++width) {
        Bmp bmp{.width = width, .height = 3, .pixels = rows24(width, 3)};
        EXPECT_EQ(decodedImage(decodeBmp(bmp.build())).pixels, expected24(width, 3))
            << "width " << width;
    }
}

// One placement of the pixel block. The offset 0xFFFFFFFF is a marker that the test handles
// itself, and withPalette adds two colours that a 24-bit image does not use for its pixels but
// that still take up room.
struct OffsetCase {
    const char* name;
    std::uint32_t headerSize;
    std::uint32_t offBits;  // 0: right after the headers
    bool withPalette;
};

class BmpOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(BmpOffset, PixelsAreReadWhereTheFileSaysOrRightAfterTheHeaders) {
    const auto c = GetParam();
    // build() would fill the file up to the offset, about 4 GiB here, so this case is built with
    // an ordinary offset and the header field is overwritten afterwards.
    const bool pastTheEnd = c.offBits == 0xFFFFFFFF;
    Bmp bmp{.headerSize = c.headerSize,
            .width = 3,
            .height = 2,
            .offBits = pastTheEnd ? 0 : c.offBits,
            .pixels = rows24(3, 2)};
    // Two four-byte entries move the pixels from 54 to 62 after a 40-byte header. A decoder that
    // assumed 54 would return the palette bytes 1, 2, 3, 0 as its first pixels.
    if (c.withPalette) {
        bmp.palette = {{1, 2, 3}, {4, 5, 6}};
        bmp.colorsUsed = 2;
    }
    Bytes file = bmp.build();
    if (pastTheEnd) {  // an offset past the end of the file: ignored
        for (int i = 0; i < 4; ++i) file[10 + static_cast<std::size_t>(i)] = 0xFF;
    }
    EXPECT_EQ(decodedImage(decodeBmp(file)).pixels, expected24(3, 2));
}

// The block starts at 54 in the plain case, at 62 behind the palette, at 122 and 138 behind the
// two larger headers. With the 124-byte header and palette the headers end at 146 and the offset
// 200 leaves 54 filler bytes between them and the pixels.
INSTANTIATE_TEST_SUITE_P(Cases, BmpOffset,
                         ::testing::Values(OffsetCase{"at54", 40, 0, false},
                                           OffsetCase{"afterAnUnusedPalette", 40, 0, true},
                                           OffsetCase{"afterAGap", 40, 90, false},
                                           OffsetCase{"v4Header108", 108, 0, false},
                                           OffsetCase{"v5Header124", 124, 0, false},
                                           OffsetCase{"v5HeaderWithGap", 124, 200, true},
                                           OffsetCase{"offsetPastTheEnd", 40, 0xFFFFFFFF, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bmp, OffsetInsideTheHeadersIsIgnored) {
    Bmp bmp{.width = 2, .height = 1, .pixels = rows24(2, 1)};
    Bytes file = bmp.build();
    // The stored offset is 54 with its three upper bytes zero, so changing this byte alone makes
    // it 20. The decoder has to fall back to the end of the headers, as it does for an offset past
    // the end of the file.
    file[10] = 20;  // inside the info header
    EXPECT_EQ(decodedImage(decodeBmp(file)).pixels, expected24(2, 1));
}

TEST(Bmp, TopDownRowsComeOutBottomFirst) {
    // A negative height means that the first stored row is the top one. The image must report the
    // height as positive 4 and have its rows reversed, since the callers get bottom row first
    // whatever the file's order.
    Bmp bmp{.width = 3, .height = -4, .pixels = rows24(3, 4)};
    const Image img = decodedImage(decodeBmp(bmp.build()));
    EXPECT_EQ(img.height, 4);
    const Bytes stored = expected24(3, 4);
    // A row of three pixels is 9 bytes without padding, so output row y is compared with stored
    // row 3 - y: output bytes 0 to 8 with stored bytes 27 to 35, and so on.
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Bytes(img.pixels.begin() + y * 9, img.pixels.begin() + y * 9 + 9),
                  Bytes(stored.begin() + (3 - y) * 9, stored.begin() + (3 - y) * 9 + 9));
    }
}

// Colours are in blue, green, red order, as in the file and in the decoded pixels. Entry 0 has to
// stay black: the run-length cases use it for pixels that the data does not reach. The entries
// differ from one another, so a wrong index changes the result.
const std::vector<std::array<std::uint8_t, 3>> kPalette16 = {
    {0, 0, 0}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90},  {1, 1, 1}, {2, 2, 2},
    {3, 3, 3}, {4, 4, 4},    {5, 5, 5},    {6, 6, 6},     {7, 7, 7}, {8, 8, 8},
    {9, 9, 9}, {11, 11, 11}, {12, 12, 12}, {200, 100, 50}};

// Looks palette indices up and strings the colours together, so that colours({1, 3}) is 10, 20,
// 30, 70, 80, 90. An index must lie in 0 to 15, as nothing checks it here.
Bytes colours(std::initializer_list<int> indices) {
    Bytes out;
    for (int i : indices) {
        const auto& c = kPalette16[static_cast<std::size_t>(i)];
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// A file and the exact bytes it must decode to. The layout is compared as well, because the same
// bytes mean three bytes per pixel for bgr and four for bgra.
struct DepthCase {
    const char* name;
    Bmp bmp;
    Bytes expected;  // bottom row first
    PixelLayout layout;
};

class BmpDepth : public ::testing::TestWithParam<DepthCase> {};

// The expected bytes are spelled out by hand in the cases and not computed from the masks, so the
// test does not repeat the decoder's own arithmetic.
TEST_P(BmpDepth, DecodesThroughThePaletteOrTheBitFields) {
    const Image img = decodedImage(decodeBmp(GetParam().bmp.build()));
    EXPECT_EQ(img.layout, GetParam().layout);
    EXPECT_EQ(img.pixels, GetParam().expected);
}

// In bits1 the byte 0b10100000 holds pixels from its top bit down: 1, 0, 1, the second, first and
// second palette colours. The V4 case reads 40, 30, 20, 10 as 0x0A141E28; its masks pick red 30,
// green 20, blue 10 and alpha 40, giving 10, 20, 30, 40. Without an alpha mask the fourth byte
// comes out as 255. Five-bit channels are stretched, so 31 becomes 255. Index 9 in a palette of
// two gives black and not a refusal.
INSTANTIATE_TEST_SUITE_P(
    Depths, BmpDepth,
    ::testing::Values(
        DepthCase{
            "bits1",
            {.width = 3,
             .height = 2,
             .bits = 1,
             .palette = {kPalette16[2], kPalette16[15]},
             .pixels = {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0}},
            Bytes{200, 100, 50, 40, 50, 60, 200, 100, 50, 40, 50, 60, 200, 100, 50, 40, 50, 60},
            PixelLayout::bgr},
        DepthCase{"bits4WithColorsUsed",
                  {.width = 3,
                   .height = 1,
                   .bits = 4,
                   .palette = kPalette16,
                   .colorsUsed = 16,
                   .pixels = {0x1F, 0x30, 0, 0}},
                  colours({1, 15, 3}),
                  PixelLayout::bgr},
        DepthCase{"bits8PaletteOfTwoOutOfRangeIsBlack",
                  {.width = 3,
                   .height = 1,
                   .bits = 8,
                   .palette = {kPalette16[1], kPalette16[2]},
                   .colorsUsed = 2,
                   .pixels = {1, 0, 9, 0}},
                  Bytes{40, 50, 60, 10, 20, 30, 0, 0, 0},
                  PixelLayout::bgr},
        DepthCase{"bits16Is555",
                  {.width = 2, .height = 1, .bits = 16, .pixels = {0x1F, 0x00, 0x00, 0x7C}},
                  Bytes{255, 0, 0, 0, 0, 255},
                  PixelLayout::bgr},
        DepthCase{"bits16BitFields565",
                  {.width = 2,
                   .height = 1,
                   .bits = 16,
                   .compression = 3,
                   .masks = {0xF800, 0x07E0, 0x001F},
                   .pixels = {0xE0, 0x07, 0x00, 0xF8}},
                  Bytes{0, 255, 0, 0, 0, 255},
                  PixelLayout::bgr},
        DepthCase{"bits32KeepsTheFourthByte",
                  {.width = 1, .height = 2, .bits = 32, .pixels = {1, 2, 3, 4, 5, 6, 7, 8}},
                  Bytes{1, 2, 3, 4, 5, 6, 7, 8},
                  PixelLayout::bgra},
        DepthCase{"bits32BitFieldsSwapped",
                  {.width = 1,
                   .height = 1,
                   .bits = 32,
                   .compression = 3,
                   .masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
                   .pixels = {10, 20, 30, 40}},
                  Bytes{30, 20, 10, 255},
                  PixelLayout::bgra},
        DepthCase{"bits32MasksInsideAV4Header",
                  {.headerSize = 108,
                   .width = 1,
                   .height = 1,
                   .bits = 32,
                   .compression = 3,
                   .masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
                   .pixels = {40, 30, 20, 10}},
                  Bytes{10, 20, 30, 40},
                  PixelLayout::bgra},
        DepthCase{"os2CoreHeaderThreeBytePalette",
                  {.headerSize = 12,
                   .width = 2,
                   .height = 1,
                   .bits = 8,
                   .palette = {kPalette16[0], kPalette16[1], kPalette16[2], kPalette16[3]},
                   .offBits = 26 + 256 * 3,
                   .pixels = {3, 1, 0, 0}},
                  colours({3, 1}),
                  PixelLayout::bgr},
        DepthCase{"os2V2HeaderOf16BytesPaletteRightAfterIt",
                  {.headerSize = 16,
                   .width = 2,
                   .height = 1,
                   .bits = 8,
                   .palette = {kPalette16[0], kPalette16[1], kPalette16[2], kPalette16[3]},
                   .pixels = {3, 1, 0, 0}},
                  colours({3, 1}),
                  PixelLayout::bgr},
        DepthCase{"os2CoreHeaderPaletteShortenedByTheOffset",
                  {.headerSize = 12,
                   .width = 2,
                   .height = 1,
                   .bits = 8,
                   .palette = {kPalette16[0], kPalette16[1], kPalette16[2], kPalette16[3]},
                   .pixels = {2, 3, 0, 0}},
                  colours({2, 3}),
                  PixelLayout::bgr}),
    [](const auto& info) { return std::string(info.param.name); });

// Run-length data and the picture it must give. The bit count also picks the compression in the
// test, 1 for eight bits and 2 for four, and data is written as the pixel block with nothing
// added.
struct RleCase {
    const char* name;
    int bits, width, height;
    Bytes data;
    std::vector<int> indices;  // bottom row first; unreached pixels are palette entry 0
};

class BmpRle : public ::testing::TestWithParam<RleCase> {};

TEST_P(BmpRle, DecodesRunsAbsoluteBlocksAndEscapes) {
    const auto& c = GetParam();
    Bmp bmp{.width = c.width,
            .height = c.height,
            .bits = c.bits,
            .compression = c.bits == 8 ? 1u : 2u,
            .palette = kPalette16,
            .colorsUsed = 16,
            .pixels = c.data};
    // The expected bytes are formed from the same 16 colours that go into the file, so a case can
    // be written as a list of indices, width times height of them.
    Bytes expected;
    for (int i : c.indices) {
        const auto& col = kPalette16[static_cast<std::size_t>(i)];
        expected.insert(expected.end(), col.begin(), col.end());
    }
    EXPECT_EQ(decodedImage(decodeBmp(bmp.build())).pixels, expected);
}

// A first byte above zero is a run length; zero starts an escape. In the first case 0, 3, 7, 8, 1,
// 0 is three literal pixels and a byte that keeps the block even, 0, 0 ends the row and 0, 1 the
// bitmap. In the delta case 1, 9 leaves the position at x = 1, then 0, 2, 2, 1 moves it 2 right
// and 1 up, so the 3 lands at x = 3 of the second row. For four bits, 5, 0x12 alternates the two
// nibbles: 1, 2, 1, 2, 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpRle,
    ::testing::Values(
        RleCase{"rle8RunAndAbsolute",
                8,
                4,
                2,
                {1, 5, 0, 3, 7, 8, 1, 0, 0, 0, 2, 2, 1, 3, 0, 1},
                {5, 7, 8, 1, 2, 2, 3, 0}},
        RleCase{"rle8DeltaSkipsPixels",
                8,
                4,
                2,
                {1, 9, 0, 2, 2, 1, 1, 3, 0, 1},
                {9, 0, 0, 0, 0, 0, 0, 3}},
        RleCase{"rle8EarlyEndLeavesTheRest", 8, 3, 2, {3, 4, 0, 1}, {4, 4, 4, 0, 0, 0}},
        RleCase{"rle8DataCutShort", 8, 3, 2, {3, 4, 0}, {4, 4, 4, 0, 0, 0}},
        RleCase{"rle8RunPastTheRowIsClipped", 8, 2, 1, {5, 6, 0, 1}, {6, 6}},
        RleCase{"rle4Nibbles", 4, 5, 1, {5, 0x12, 0, 1}, {1, 2, 1, 2, 1}},
        RleCase{
            "rle4AbsoluteOddCount", 4, 4, 1, {0, 3, 0xAB, 0xC0, 1, 0xF0, 0, 1}, {10, 11, 12, 15}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    Bmp bmp;
};

class BmpRefused : public ::testing::TestWithParam<RefusalCase> {};

// A refusal has to carry a reason and leave the pixels empty, so that a caller who prints the one
// and uploads the other has something to print and nothing to upload.
TEST_P(BmpRefused, GivesAReasonAndNoImage) {
    const Decoded d = decodeBmp(GetParam().bmp.build());
    EXPECT_EQ(d.outcome, Outcome::refused);
    EXPECT_FALSE(d.why.empty());
    EXPECT_TRUE(d.image.pixels.empty());
}

// INT_MIN has no positive counterpart in 32 bits, so it can't be turned round like other top-down
// heights. 50000 x 50000 x 3 is 7,500,000,000 bytes, above the 4,294,967,295 that 32 bits hold.
// The last case has a bit count that suits its compression, so what is left to refuse is the
// negative height.
INSTANTIATE_TEST_SUITE_P(
    Cases, BmpRefused,
    ::testing::Values(
        RefusalCase{"negativeWidth", {.width = -3, .height = 2}},
        RefusalCase{"smallestHeight", {.width = 1, .height = INT_MIN}},
        RefusalCase{"moreBytesThan32BitsHold", {.width = 50000, .height = 50000}},
        RefusalCase{"unknownBitCount", {.width = 1, .height = 1, .bits = 7}},
        RefusalCase{"jpegCompression", {.width = 1, .height = 1, .compression = 4}},
        RefusalCase{"rleOnTwentyFourBits", {.width = 1, .height = 1, .compression = 1}},
        RefusalCase{"topDownRle", {.width = 2, .height = -2, .bits = 8, .compression = 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty input counts as an image of 0 x 0 and not as a refusal. Callers therefore can't tell a
// missing file by the outcome; the note, tested further down, is what reports it.
TEST(Bmp, AbsentFileIsAnEmptyImageAsBefore) {
    const Image img = decodedImage(decodeBmp({}));
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.height, 0);
    EXPECT_TRUE(img.pixels.empty());
}

TEST(Bmp, ShortFileReadsItsMissingBytesAsZero) {
    // Width 4 gives rows of 12 bytes with no padding, so the last five bytes of the file are also
    // the last five of the decoded image. With another width some of the cut bytes could be
    // padding and the expected zeros would fall elsewhere.
    Bmp bmp{.width = 4, .height = 2, .pixels = rows24(4, 2)};
    Bytes file = bmp.build();
    file.resize(file.size() - 5);
    Bytes expected = expected24(4, 2);
    std::fill(expected.end() - 5, expected.end(), 0);
    EXPECT_EQ(decodedImage(decodeBmp(file)).pixels, expected);
}

// ---------------------------------------------------------------- TGA

// A 3 x 2 image as GL wants it: bottom row first, left to right.
Bytes canonical(int bpp) {
    // Byte k of pixel i is 10 * i + k + 1: for three bytes per pixel 1, 2, 3, then 11, 12, 13, up
    // to 51, 52, 53. The values are all different and none is zero, so swapped pixels, swapped
    // channels and zero filling each show.
    Bytes b;
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < bpp; ++k) b.push_back(static_cast<std::uint8_t>(10 * i + k + 1));
    }
    return b;
}

// Writes an 18-byte TGA header and the body behind it. The defaults describe an uncompressed 3 x 2
// image of 24 bits, the size that canonical() fills, so a case names just what it changes.
struct Tga {
    std::uint8_t idLength = 0, mapType = 0, type = 2;
    std::uint16_t mapLength = 0;
    std::uint8_t mapBits = 0;
    // Sizes are given as separate low and high bytes, the value being low + 256 * high. Setting
    // heightLo to 0x01 and heightHi to 0x40 gives 16385.
    std::uint8_t widthLo = 3, widthHi = 0, heightLo = 2, heightHi = 0, depth = 24, descriptor = 0;
    // The header fields are not derived from this: idLength, mapLength and mapBits must be set to
    // match the bytes placed here, or the decoder looks for the pixels in the wrong place.
    Bytes body;  // ID field, colour map and pixels as stored

    Bytes build() const {
        Bytes b = {idLength,
                   mapType,
                   type,
                   0,
                   0,
                   static_cast<std::uint8_t>(mapLength),
                   static_cast<std::uint8_t>(mapLength >> 8),
                   mapBits,
                   0,
                   0,
                   0,
                   0,
                   widthLo,
                   widthHi,
                   heightLo,
                   heightHi,
                   depth,
                   descriptor};
        b.insert(b.end(), body.begin(), body.end());
        return b;
    }
};

// The canonical image stored in the order a descriptor's origin bits say.
Bytes stored(int bpp, bool topFirst, bool rightToLeft) {
    const Bytes c = canonical(bpp);
    Bytes out;
    // Walks the file's order and looks up which canonical pixel belongs at each place. With both
    // flips on, the first one stored is y = 1, x = 2, canonical pixel 5, and the last is pixel 0.
    for (int row = 0; row < 2; ++row) {
        const int y = topFirst ? 1 - row : row;
        for (int col = 0; col < 3; ++col) {
            const int x = rightToLeft ? 2 - col : col;
            const auto at = c.begin() + (y * 3 + x) * bpp;
            out.insert(out.end(), at, at + bpp);
        }
    }
    return out;
}

// Run-length packets: a run of the first two pixels when they are equal would never happen
// here, so encode pixel 0 as a run of one, pixels 1..2 raw, and the rest raw.
Bytes rle(const Bytes& pixels, int bpp) {
    // The top bit of a packet's first byte marks a run, and the low seven bits are the pixel count
    // less one. Six pixels of three bytes become 1 + 3, 1 + 6 and 1 + 9 bytes, 21 in all. The
    // input must be in stored order already, and no packet crosses from the first row into the
    // second.
    Bytes out;
    out.push_back(0x80);  // run of 1
    out.insert(out.end(), pixels.begin(), pixels.begin() + bpp);
    out.push_back(1);  // raw of 2
    out.insert(out.end(), pixels.begin() + bpp, pixels.begin() + 3 * bpp);
    out.push_back(2);  // raw of 3
    out.insert(out.end(), pixels.begin() + 3 * bpp, pixels.end());
    return out;
}

struct TgaCase {
    int type, depth, descriptor;
};

class TgaOrigins : public ::testing::TestWithParam<TgaCase> {};

TEST_P(TgaOrigins, ComeOutBottomFirstLeftToRight) {
    const auto c = GetParam();
    const int bpp = c.depth / 8;
    // Bit 0x20 of the descriptor says the top row comes first, bit 0x10 that rows run from right
    // to left. The pixels are laid out to match, so the decoder must undo exactly what the
    // descriptor announces.
    const Bytes pixels = stored(bpp, c.descriptor & 0x20, c.descriptor & 0x10);
    // For 32 bits the low part of the descriptor is set to 8, the number of alpha bits. The origin
    // bits lie above it, so 0x30 becomes 0x38 and still means both flips.
    Tga tga{.type = static_cast<std::uint8_t>(c.type),
            .depth = static_cast<std::uint8_t>(c.depth),
            .descriptor = static_cast<std::uint8_t>(c.descriptor | (c.depth == 32 ? 8 : 0)),
            .body = c.type == 10 ? rle(pixels, bpp) : pixels};
    // Whatever the origin, depth or packing, the same canonical picture must come out. A flip left
    // out or done twice therefore fails in the cases with that bit and not in the others.
    const Image img = decodedImage(decodeTga(tga.build()));
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.alpha, c.depth == 32);
    EXPECT_EQ(img.layout, c.depth == 32 ? PixelLayout::bgra : PixelLayout::bgr);
    EXPECT_EQ(img.pixels, canonical(bpp));
}

// Two types, two depths and four origins give 16 cases, so that each flip is tried on raw and on
// run-length data and for both pixel sizes.
std::vector<TgaCase> allTgaCases() {
    std::vector<TgaCase> cases;
    for (int type : {2, 10}) {
        for (int depth : {24, 32}) {
            for (int descriptor : {0x00, 0x10, 0x20, 0x30})
                cases.push_back({type, depth, descriptor});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(TypesDepthsOrigins, TgaOrigins, ::testing::ValuesIn(allTgaCases()),
                         [](const auto& info) {
                             // Test names must be unique and may hold just letters, digits and
                             // underscores here, so the numbers are joined without separators. The
                             // descriptor appears in decimal: 0x30 is descriptor48.
                             return "type" + std::to_string(info.param.type) + "depth" +
                                    std::to_string(info.param.depth) + "descriptor" +
                                    std::to_string(info.param.descriptor);
                         });

TEST(Tga, SkipsTheIdFieldAndAColourMapOnATrueColourImage) {
    Bytes body(10, 0x77);           // ID field
    // resize() keeps the ten ID bytes and fills the added twelve with 0x66. The decoder has to
    // skip 22 bytes after the 18-byte header, so the pixels start at byte 40, although a
    // true-colour image makes no use of the map.
    body.resize(10 + 4 * 3, 0x66);  // colour map: 4 entries of 24 bits
    const Bytes pixels = canonical(3);
    body.insert(body.end(), pixels.begin(), pixels.end());
    Tga tga{.idLength = 10, .mapType = 1, .mapLength = 4, .mapBits = 24, .body = body};
    EXPECT_EQ(decodedImage(decodeTga(tga.build())).pixels, pixels);
}

TEST(Tga, ReadsExactlyTheImageAndNoTrailingBytes) {
    Bytes body = canonical(3);
    body.insert(body.end(), {9, 9, 9, 9});
    Tga tga{.body = body};
    EXPECT_EQ(decodedImage(decodeTga(tga.build())).pixels, canonical(3));
}

// One header and the answer it must get. A null why leaves the text unchecked, and a negative
// width leaves the width unchecked; the width can't use 0 for that because 0 is itself an expected
// result.
struct TgaMessageCase {
    const char* name;
    Tga tga;
    Outcome outcome;
    const char* why;
    std::int32_t width = -1;  // the image's width, when it matters
};

class TgaHeader : public ::testing::TestWithParam<TgaMessageCase> {};

TEST_P(TgaHeader, TypeDepthAndSizeTestsDecide) {
    const auto& c = GetParam();
    // Outcome::message and Outcome::refused are separate answers: an unusable type or depth gives
    // a fixed message that is compared word for word, while an impossible size is a refusal whose
    // wording is left open.
    const Decoded d = decodeTga(c.tga.build());
    EXPECT_EQ(d.outcome, c.outcome) << d.why;
    if (c.why != nullptr) {
        EXPECT_EQ(d.why, c.why);
    }
    if (c.width >= 0) {
        EXPECT_EQ(d.image.width, c.width);
    }
}

// The size limit is that of a signed 16-bit number: bytes 0xFF and 0x7F make 32767, which is read,
// and 0x00 and 0x80 make 32768, which is refused. The type 2 case states a map but leaves its
// length at 0, so its 18 body bytes are all pixels. The largest width has no body and still gives
// an image.
INSTANTIATE_TEST_SUITE_P(
    Cases, TgaHeader,
    ::testing::Values(
        TgaMessageCase{
            "colourMappedType1", {.mapType = 1, .type = 1}, Outcome::message, "Bad TGA Image Type"},
        TgaMessageCase{"rleWithAColourMap",
                       {.mapType = 1, .type = 10},
                       Outcome::message,
                       "Bad TGA Image Type"},
        TgaMessageCase{"type2WithAColourMapPasses",
                       {.mapType = 1, .type = 2, .body = Bytes(18)},
                       Outcome::image,
                       nullptr},
        TgaMessageCase{"depth16", {.depth = 16}, Outcome::message, "Unsupported bitdepth"},
        TgaMessageCase{"widthZero", {.widthLo = 0}, Outcome::image, nullptr, 0},
        TgaMessageCase{"largestWidth",
                       {.widthLo = 0xFF, .widthHi = 0x7F, .heightLo = 1},
                       Outcome::image,
                       nullptr,
                       32767},
        TgaMessageCase{"widthBeyond16Bits",
                       {.widthLo = 0, .widthHi = 0x80, .heightLo = 1},
                       Outcome::refused,
                       nullptr},
        TgaMessageCase{
            "heightBeyond16Bits", {.heightLo = 0xFF, .heightHi = 0xFF}, Outcome::refused, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// An absent file reads as empty: every header byte zero, so the type test passes (no colour
// map) and the depth test refuses it.
TEST(Tga, AnEmptyFileGetsTheDepthMessage) {
    EXPECT_EQ(decodeTga({}).outcome, Outcome::message);
    EXPECT_EQ(decodeTga({}).why, "Unsupported bitdepth");
}

// ---------------------------------------------------------------- RAW

TEST(Raw, ReadsWidthTimesHeightRgbaPixelsFromTheStart) {
    // Ten bytes more than 64 x 64 x 4 = 16384, so that a decoder taking the whole file would give
    // a wrong size. Multiplying by 7 runs through all 256 byte values before repeating, so a start
    // at a wrong byte would change the pixels.
    Bytes file(64 * 64 * 4 + 10);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7);
    const Image img = decodedImage(decodeRaw(file, 64, 64));
    EXPECT_EQ(img.pixels.size(), 16384u);
    EXPECT_EQ(img.pixels, Bytes(file.begin(), file.begin() + 16384));
    EXPECT_TRUE(img.alpha);
    EXPECT_EQ(img.layout, PixelLayout::rgba);
}

TEST(Raw, ShortOrAbsentFileIsZeroFilledAndImpossibleSizesAreRefused) {
    // RAW has no header, so the size comes from the caller and a missing file still gives an
    // image: 2 x 2 x 4 = 16 zero bytes. The sizes further down are refused for a negative side or
    // because 40000 x 40000 x 4 is 6,400,000,000 bytes, too many for 32 bits.
    EXPECT_EQ(decodedImage(decodeRaw({}, 2, 2)).pixels, Bytes(16, 0));
    EXPECT_EQ(decodeRaw({}, -1, 4).outcome, Outcome::refused);
    EXPECT_EQ(decodeRaw({}, 4, -1).outcome, Outcome::refused);
    EXPECT_EQ(decodeRaw({}, 40000, 40000).outcome, Outcome::refused);
}

// ---------------------------------------------------------------- limits and short files

struct LimitCase {
    const char* name;
    char kind;  // b, t, r
    Bytes file;
    std::int32_t width = 0, height = 0;  // RAW only
};

class SideLimit : public ::testing::TestWithParam<LimitCase> {};

// Picks the decoder by the case's letter, with RAW for anything but 'b' and 't'. Width and height
// reach RAW alone, since the other two formats state their size in the file.
Decoded decodeAs(const LimitCase& c, const Limits& limits = {}) {
    switch (c.kind) {
        case 'b': return decodeBmp(c.file, limits);
        case 't': return decodeTga(c.file, limits);
        default: return decodeRaw(c.file, c.width, c.height, limits);
    }
}

// A header alone that claims a size beyond the largest texture side: refused with the size and
// the limit named, before any pixel buffer exists.
TEST_P(SideLimit, ASideBeyondTheLargestTextureIsRefusedBeforeAnyAllocation) {
    // The limit is passed in by the caller and not fixed in the decoders. Both numbers are looked
    // for in the reason, so the message can be reworded as long as it names the size and the
    // limit.
    const Decoded d = decodeAs(GetParam(), Limits{.maxSide = 16384});
    EXPECT_EQ(d.outcome, Outcome::refused);
    EXPECT_NE(d.why.find("16385"), std::string::npos) << d.why;
    EXPECT_NE(d.why.find("16384"), std::string::npos) << d.why;
    EXPECT_TRUE(d.image.pixels.empty());
}

// Each file claims 16385, one more than the limit. The top-down case has -16385, so the test must
// be made on the size without its sign, and the TGA height bytes 0x01 and 0x40 make 0x4001.
INSTANTIATE_TEST_SUITE_P(
    Cases, SideLimit,
    ::testing::Values(LimitCase{"bmpWidth", 'b', Bmp{.width = 16385, .height = 2}.build()},
                      LimitCase{"bmpTopDownHeight", 'b', Bmp{.width = 2, .height = -16385}.build()},
                      LimitCase{"tgaHeight", 't', Tga{.heightLo = 0x01, .heightHi = 0x40}.build()},
                      LimitCase{"raw", 'r', {}, 16385, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit itself is allowed: 16 passes and 17 does not. The empty file plays no part in the
// decision, since missing RAW bytes are read as zero.
TEST(Limits, ASideAtTheLimitIsRead) {
    EXPECT_EQ(decodeRaw({}, 16, 1, Limits{.maxSide = 16}).outcome, Outcome::image);
    EXPECT_EQ(decodeRaw({}, 17, 1, Limits{.maxSide = 16}).outcome, Outcome::refused);
}

// Unlike LimitCase, width and height have no defaults because note follows them, so file-based
// cases write 0, 0. The note is compared as a whole, numbers included.
struct ShortCase {
    const char* name;
    char kind;
    Bytes file;
    std::int32_t width, height;  // RAW only
    const char* note;            // "" for a complete file
};

class ShortFiles : public ::testing::TestWithParam<ShortCase> {};

// A file that ends before its pixel data still loads, missing bytes zero, and says how much was
// missing; a complete file says nothing.
TEST_P(ShortFiles, SayHowMuchPixelDataWasMissing) {
    const auto& c = GetParam();
    // The outcome stays an image although bytes are missing; just the note tells a short file from
    // a complete one.
    const Decoded d = decodeAs(LimitCase{c.name, c.kind, c.file, c.width, c.height});
    EXPECT_EQ(d.outcome, Outcome::image) << d.why;
    EXPECT_EQ(d.note, c.note);
}

// Takes its own copy and drops the last n bytes. n must not exceed the size, because the
// subtraction is unsigned and would wrap to a huge length.
Bytes cut(Bytes b, std::size_t n) {
    b.resize(b.size() - n);
    return b;
}

// In bmpShort 19 of 24 stored bytes are left: a full row of 12 and 7 of the next row's 9 pixel
// bytes, hence 9 + 7 = 16 of 18. The count leaves padding out. For tgaRleShort the packet 0x81 is
// a run of two pixels, so 6 decoded bytes are counted and not the 4 stored ones. A file of 54 + 24
// bytes cut by 48 has 30 left and ends inside its header, which gets the other wording.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShortFiles,
    ::testing::Values(
        ShortCase{"bmpComplete", 'b', Bmp{.width = 3, .height = 2, .pixels = rows24(3, 2)}.build(),
                  0, 0, ""},
        // Two rows of 9 pixel bytes, each padded to 12: the last row's padding is not needed.
        ShortCase{"bmpWithoutTheLastPadding", 'b',
                  cut(Bmp{.width = 3, .height = 2, .pixels = rows24(3, 2)}.build(), 3), 0, 0, ""},
        ShortCase{"bmpShort", 'b',
                  cut(Bmp{.width = 3, .height = 2, .pixels = rows24(3, 2)}.build(), 5), 0, 0,
                  "truncated: 16 of 18 bytes of pixel data"},
        ShortCase{"bmpHeaderOnly", 'b', Bmp{.width = 100, .height = 100}.build(), 0, 0,
                  "truncated: 0 of 30000 bytes of pixel data"},
        // Files that end inside their headers once said nothing: most read as 0 x 0 images,
        // which have no pixel data to be short of.
        ShortCase{"bmpEmpty", 'b', {}, 0, 0, "too short for a BMP header (0 of 54 bytes)"},
        ShortCase{"bmpOneByte", 'b', {'B'}, 0, 0, "too short for a BMP header (1 of 54 bytes)"},
        ShortCase{"bmpSignatureOnly",
                  'b',
                  {'B', 'M'},
                  0,
                  0,
                  "too short for a BMP header (2 of 54 bytes)"},
        ShortCase{"bmpInsideTheInfoHeader", 'b',
                  cut(Bmp{.width = 3, .height = 2, .pixels = rows24(3, 2)}.build(), 24 + 24), 0, 0,
                  "too short for a BMP header (30 of 54 bytes)"},
        ShortCase{
            "bmpInsideTheCoreHeader", 'b',
            cut(Bmp{.headerSize = 12, .width = 3, .height = 2, .pixels = rows24(3, 2)}.build(),
                24 + 1),
            0, 0, "too short for a BMP header (25 of 26 bytes)"},
        ShortCase{"tgaShort", 't', Tga{.body = Bytes(10, 1)}.build(), 0, 0,
                  "truncated: 10 of 18 bytes of pixel data"},
        ShortCase{"tgaTopDownShort", 't', Tga{.descriptor = 0x20, .body = Bytes(10, 1)}.build(), 0,
                  0, "truncated: 10 of 18 bytes of pixel data"},
        ShortCase{"tgaRleShort", 't', Tga{.type = 10, .body = {0x81, 1, 2, 3}}.build(), 0, 0,
                  "truncated: 6 of 18 bytes of pixel data"},
        ShortCase{"tgaRleComplete", 't', Tga{.type = 10, .body = rle(canonical(3), 3)}.build(), 0,
                  0, ""},
        ShortCase{"rawShort", 'r', Bytes(5, 1), 2, 1, "truncated: 5 of 8 bytes of pixel data"},
        ShortCase{"rawComplete", 'r', Bytes(8, 1), 2, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShortFiles, AnRleBitmapCutBeforeItsEndSaysSoAndOneWithItsEndMarkerDoesNot) {
    Bmp bmp{.width = 4,
            .height = 2,
            .bits = 8,
            .compression = 1,
            .palette = kPalette16,
            .colorsUsed = 16,
            .pixels = {4, 3, 0, 0, 4, 5, 0, 1}};
    // The data draws four pixels, ends the row, draws four more and ends the bitmap with 0, 1. For
    // a run-length bitmap the note counts stored bytes, unlike for a run-length TGA, where it
    // counts decoded ones.
    EXPECT_EQ(decodeBmp(bmp.build()).note, "");
    // The header's biSizeImage says 8 bytes; the file ends after 4.
    EXPECT_EQ(decodeBmp(cut(bmp.build(), 4)).note, "truncated: 4 of 8 bytes of pixel data");
}

// ---------------------------------------------------------------- truncation

TEST(Truncation, EveryPrefixReadsAsTheWholeFileWithItsMissingBytesZero) {
    // The fixtures cover the paths where a cut can fall in different places: plain rows, masks in
    // a large header, both run-length bitmap forms, a core header with a palette, TGA packets, and
    // a TGA with ID field and map.
    std::vector<std::pair<char, Bytes>> fixtures;
    fixtures.emplace_back('b', Bmp{.width = 5, .height = 3, .pixels = rows24(5, 3)}.build());
    fixtures.emplace_back('b', Bmp{.headerSize = 124,
                                   .width = 2,
                                   .height = -2,
                                   .bits = 32,
                                   .compression = 3,
                                   .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                   .pixels = Bytes(16, 3)}
                                   .build());
    fixtures.emplace_back('b', Bmp{.width = 4,
                                   .height = 2,
                                   .bits = 8,
                                   .compression = 1,
                                   .palette = kPalette16,
                                   .colorsUsed = 16,
                                   .pixels = {0, 3, 1, 2, 3, 0, 0, 0, 0, 1}}
                                   .build());
    fixtures.emplace_back('b', Bmp{.width = 5,
                                   .height = 1,
                                   .bits = 4,
                                   .compression = 2,
                                   .palette = kPalette16,
                                   .colorsUsed = 16,
                                   .pixels = {5, 0x12, 0, 1}}
                                   .build());
    fixtures.emplace_back('b', Bmp{.headerSize = 12,
                                   .width = 3,
                                   .height = 2,
                                   .bits = 1,
                                   .palette = {kPalette16[0], kPalette16[1]},
                                   .pixels = Bytes(8, 0xA0)}
                                   .build());
    fixtures.emplace_back('t', Tga{.type = 10, .depth = 32, .body = rle(canonical(4), 4)}.build());
    // Map entries of 15 bits take two bytes each, so the ID field and the map are 2 + 2 * 2 = 6
    // bytes, followed by 18 for the pixels. The descriptor asks for both flips.
    fixtures.emplace_back('t', Tga{.idLength = 2,
                                   .mapType = 1,
                                   .mapLength = 2,
                                   .mapBits = 15,
                                   .descriptor = 0x30,
                                   .body = Bytes(6 + 18, 1)}
                                   .build());
    const auto decode = [](char kind, std::span<const std::uint8_t> bytes) {
        return kind == 'b' ? decodeBmp(bytes) : decodeTga(bytes);
    };
    for (const auto& [kind, file] : fixtures) {
        // Runs from the empty file up to and including the full length, where both inputs are the
        // whole file. The first fixture has 54 + 3 * 16 = 102 bytes and so gives 103 pairs.
        for (std::size_t n = 0; n <= file.size(); ++n) {
            // The file cut after n bytes, and the same file with its bytes from n on zeroed:
            // a reader must take the two alike, since bytes past the end read as zero.
            const std::span<const std::uint8_t> prefix(file.data(), n);
            Bytes zeroed = file;
            std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(n), zeroed.end(), 0);
            const Decoded cut = decode(kind, prefix), full = decode(kind, zeroed);
            // Ends the test at the first difference in outcome, as comparing the images would then
            // say nothing. The notes are not compared: they report how much of a file is there,
            // and here one input is short while the other has its full length.
            ASSERT_EQ(cut.outcome, full.outcome) << kind << " cut at " << n << ": " << cut.why;
            EXPECT_EQ(cut.why, full.why) << kind << " cut at " << n;
            // Cuts inside a header can leave a file that is refused or answered with a message.
            // Equal outcomes and reasons are enough there, because there is no image to compare.
            if (cut.outcome != Outcome::image) continue;
            EXPECT_EQ(cut.image.width, full.image.width) << kind << " cut at " << n;
            EXPECT_EQ(cut.image.height, full.image.height);
            EXPECT_EQ(cut.image.layout, full.image.layout);
            EXPECT_EQ(cut.image.pixels, full.image.pixels) << kind << " cut at " << n;
        }
    }
}

// ---------------------------------------------------------------- extent

Decoded decodeKind(char kind, std::span<const std::uint8_t> bytes, std::int32_t width = 0,
                   std::int32_t height = 0) {
    return decodeAs(LimitCase{"", kind, Bytes(bytes.begin(), bytes.end()), width, height});
}

std::uint64_t extentOf(char kind, std::span<const std::uint8_t> file, std::int32_t width = 0,
                       std::int32_t height = 0, const Limits& limits = {}) {
    // Passes on just the first kHeadBytes bytes, or the whole file when it is shorter, since
    // first() must not be asked for more than there is. The extent has to be found from this part;
    // for a BMP the file's full size is given as well, and for RAW the two sides are enough.
    const auto head = file.first(std::min(file.size(), kHeadBytes));
    switch (kind) {
        case 'b': return bmpExtent(head, file.size(), limits);
        case 't': return tgaExtent(head, limits);
        default: return rawExtent(width, height, limits);
    }
}

// The program reads a file only as far as the reader's extent: a decode of those bytes must be
// the decode of the whole file, however much more the file holds (a 8 GiB file behind a small
// header was once read whole), and the bytes past it are never needed.
TEST(Extent, TheBytesItNamesDecodeAsTheWholeFileWhateverFollows) {
    // The note is that of the file before anything is added. It must stay the same for the bounded
    // and the lengthened input, as trailing bytes don't make a file any more complete.
    struct Case {
        const char* name;
        char kind;
        Bytes file;
        std::int32_t width = 0, height = 0;  // RAW only
        const char* note = "";               // a file longer than its image says nothing
    };
    // The two-pixel bitmap whose data is 64 bytes of 7 has no end marker: its first run fills the
    // row and the others are clipped. Reading stops after 8 bytes, and since the header states 64,
    // the note speaks of 8 of 64.
    const Case cases[] = {
        {"bmp24", 'b', Bmp{.width = 5, .height = 3, .pixels = rows24(5, 3)}.build()},
        {"bmpOffsetPastAGap", 'b',
         Bmp{.width = 3, .height = 2, .offBits = 80, .pixels = rows24(3, 2)}.build()},
        {"bmpTopDown32", 'b',
         Bmp{.width = 2, .height = -2, .bits = 32, .pixels = Bytes(16, 3)}.build()},
        {"bmpRle8", 'b',
         Bmp{.width = 4,
             .height = 2,
             .bits = 8,
             .compression = 1,
             .palette = kPalette16,
             .colorsUsed = 16,
             .pixels = {4, 3, 0, 0, 4, 5, 0, 1}}
             .build()},
        // Runs past the right edge draw nothing and never end the data: read no further than
        // the longest encoding of a 2 x 1 image.
        {"bmpRleThatNeverEnds", 'b',
         Bmp{.width = 2, .height = 1, .bits = 8, .compression = 1, .pixels = Bytes(64, 7)}.build(),
         0, 0, "truncated: 8 of 64 bytes of pixel data"},
        {"bmpCore1Bit", 'b',
         Bmp{.headerSize = 12,
             .width = 3,
             .height = 2,
             .bits = 1,
             .palette = {kPalette16[0], kPalette16[1]},
             .pixels = Bytes(8, 0xA0)}
             .build()},
        {"tga24", 't', Tga{.body = canonical(3)}.build()},
        {"tgaIdAndMap", 't',
         Tga{.idLength = 2, .mapType = 1, .mapLength = 2, .mapBits = 15, .body = Bytes(6 + 18, 1)}
             .build()},
        {"tgaRle", 't', Tga{.type = 10, .depth = 32, .body = rle(canonical(4), 4)}.build()},
        {"raw", 'r', Bytes(8, 1), 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes longer = c.file;
        // The tail gives the extent something to leave out. Its bytes are not zero, so a decoder
        // that took them for pixels would not get by on looking like a short file filled with
        // zeros.
        longer.insert(longer.end(), 4096, 0x5A);
        const std::uint64_t extent = extentOf(c.kind, longer, c.width, c.height);
        // This must hold before first() below, whose count may not exceed the size of the span. It
        // also shows that the extent is derived from the header and not simply the length of the
        // file.
        ASSERT_LT(extent, longer.size()) << "the bytes after the image are not read";
        const auto bounded =
            std::span<const std::uint8_t>(longer).first(static_cast<std::size_t>(extent));
        // Decoding both the lengthened file and its bounded part separates two errors: an extent
        // that is too small changes read, while a decoder that runs on into the tail changes
        // whole.
        const Decoded whole = decodeKind(c.kind, longer, c.width, c.height);
        const Decoded read = decodeKind(c.kind, bounded, c.width, c.height);
        ASSERT_EQ(read.outcome, Outcome::image) << read.why;
        EXPECT_EQ(read.note, c.note);
        EXPECT_EQ(whole.note, c.note);
        EXPECT_EQ(read.image.width, whole.image.width);
        EXPECT_EQ(read.image.height, whole.image.height);
        EXPECT_EQ(read.image.pixels, whole.image.pixels);
    }
}

// A header the reader refuses, or one claiming more than the file holds, costs no more than
// the header: the extent of a refused image is within the first bytes, and the program sizes
// its buffer by what the file holds, not by the extent.
TEST(Extent, ARefusedImageIsReadNoFurtherThanItsHeader) {
    // Without a limit 26000 x 26000 x 3 is about 2 GB and fits in 32 bits, so it is this limit
    // that turns the first image below into a refused one whose pixels must not be counted.
    const Limits limits{.maxSide = 16384};
    EXPECT_LE(extentOf('b', Bmp{.width = 26000, .height = 26000}.build(), 0, 0, limits),
              kHeadBytes);
    EXPECT_LE(extentOf('b', Bmp{.width = 1, .height = 1, .bits = 7}.build(), 0, 0, limits),
              kHeadBytes);
    EXPECT_LE(extentOf('t', Tga{.depth = 16}.build(), 0, 0, limits), kHeadBytes);
    EXPECT_LE(extentOf('t', Tga{.mapType = 1, .type = 1}.build(), 0, 0, limits), kHeadBytes);
    // RAW has no header to fetch, so a refused size needs no bytes at all and the extent is
    // exactly 0, where the file formats may still ask for their first bytes.
    EXPECT_EQ(extentOf('r', {}, 16385, 1, limits), 0u);
    // The largest image that is read: its extent is what its header says the pixels need,
    // and no more than the headers when its pixel block begins past the end of the file.
    EXPECT_EQ(
        extentOf('b', Bmp{.width = 16384, .height = 16384, .pixels = {1}}.build(), 0, 0, limits),
        54 + std::uint64_t{16384} * 16384 * 3);
    // Same size as above but without the one pixel byte, so the block would start at 54, just
    // where the file ends. That single byte is what decides between an extent of 805,306,422 and
    // one within the header.
    EXPECT_LE(extentOf('b', Bmp{.width = 16384, .height = 16384}.build(), 0, 0, limits),
              kHeadBytes);
    // Four bytes for each of 4,294,967,295 colours would be about 17 GB and doesn't fit in 32
    // bits. An absurd colour count must neither wrap round nor enlarge the extent.
    EXPECT_LE(extentOf('b', Bmp{.width = 16, .height = 16, .colorsUsed = 0xFFFFFFFF}.build(), 0, 0,
                       limits),
              kHeadBytes);
}

// ---------------------------------------------------------------- keep going

// A long decode (16-bit and run-length images of 16384 x 16384 take seconds) asks whether to go
// on after every few megabytes, so that the window's events are not held off meanwhile; told to
// stop, it gives nothing back. Smaller images are never asked.
TEST(KeepGoing, ALongDecodeAsksAsItGoesAndStopsWhenTold) {
    // Large enough for the decoders to ask at least once, and chosen to suit the fixtures: 2048 is
    // a multiple of 128 for the TGA runs and of 256 for the TGA size bytes, where 2048 / 256 = 8
    // goes in the high byte.
    const int side = 2048;  // 12 MiB of output
    const Bytes rows16(std::size_t{side} * side * 2, 0x11);
    Bytes runs;  // RLE8: one run of 255 and a rest per row, then an end of line
    // A run holds at most 255 pixels, so a row takes eight runs of 255, one of 8 and the two bytes
    // that end the line: 20 bytes in the file for 6144 decoded ones. Progress therefore has to be
    // measured by output and not by input.
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; x += 255) {
            runs.push_back(static_cast<std::uint8_t>(std::min(255, side - x)));
            runs.push_back(1);
        }
        runs.push_back(0);
        runs.push_back(0);
    }
    Bytes tgaRuns;  // 128-pixel runs
    // 0xFF is the run bit with a count of 127 + 1, so one packet of four bytes draws 128 pixels.
    // Sixteen of them fill a row exactly, and 32768 fill the image.
    for (int i = 0; i < side * side / 128; ++i) tgaRuns.insert(tgaRuns.end(), {0xFF, 1, 2, 3});
    struct Case {
        const char* name;
        char kind;
        Bytes file;
    };
    const Case cases[] = {
        {"bmp16", 'b', Bmp{.width = side, .height = side, .bits = 16, .pixels = rows16}.build()},
        {"bmpRle8", 'b',
         Bmp{.width = side,
             .height = side,
             .bits = 8,
             .compression = 1,
             .palette = kPalette16,
             .colorsUsed = 16,
             .pixels = runs}
             .build()},
        {"tgaRle", 't',
         Tga{.type = 10,
             .widthLo = 0,
             .widthHi = side / 256,
             .heightLo = 0,
             .heightHi = side / 256,
             .body = tgaRuns}
             .build()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decode = [&](const KeepGoing& keepGoing) {
            return c.kind == 'b' ? decodeBmp(c.file, {}, keepGoing)
                                 : decodeTga(c.file, {}, keepGoing);
        };
        int asked = 0;
        // The callback counts its calls and answers true each time, as the count is above zero
        // after the increment. The decode must run to its end and give the same pixels as the one
        // below, which is handed an empty callback.
        const Decoded whole = decode([&] { return ++asked > 0; });
        EXPECT_GE(asked, 1);
        const Decoded plain = decode({});
        ASSERT_EQ(whole.outcome, Outcome::image) << whole.why;
        EXPECT_EQ(whole.image.pixels, plain.image.pixels) << "asking changes nothing";
        // A refusal to go on at the first question must give the separate outcome stopped, so that
        // a caller can tell an interrupted decode from a bad file.
        EXPECT_EQ(decode([] { return false; }).outcome, Outcome::stopped);
    }
    // 64 x 64 pixels are 12,288 bytes of output, far below the few megabytes between two
    // questions, so the counter must still be zero afterwards. The decoded image itself is not
    // needed.
    int asked = 0;
    decodeBmp(Bmp{.width = 64, .height = 64, .pixels = rows24(64, 64)}.build(), {}, [&] {
        ++asked;
        return true;
    });
    EXPECT_EQ(asked, 0) << "a small image is never asked";
}

}  // namespace
