// The image file readers: BMP (every common header, bit depth, bit fields, RLE4/RLE8,
// top-down), TGA (true colour, raw and run-length, any origin) and headerless RAW. Each turns a
// file's bytes into a tightly packed image with its bottom row first. Bytes past the end of the
// file read as zero, so a short file loads with its missing pixels black; sizes the 32-bit
// arithmetic of the formats cannot hold are refused.
#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <optional>

#include "texture/image.h"

namespace mVermicor {

namespace {

// A file's bytes: little-endian reads at any offset; past the end they read zero.
class FileView {
public:
    explicit FileView(std::span<const std::uint8_t> file) : file_(file) {}
    std::size_t size() const { return file_.size(); }
    // The first `n` bytes alone (all of them when the file is shorter).
    FileView prefix(std::uint64_t n) const {
        return FileView(file_.first(static_cast<std::size_t>(std::min<std::uint64_t>(n, size()))));
    }
    std::uint8_t u8(std::uint64_t at) const {
        // Below the size, the offset fits in size_t also where that is 32 bits wide.
        return at < file_.size() ? file_[static_cast<std::size_t>(at)] : 0;
    }
    std::uint16_t u16(std::uint64_t at) const {
        return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8));
    }
    std::uint32_t u32(std::uint64_t at) const {
        return std::uint32_t{u16(at)} | (std::uint32_t{u16(at + 2)} << 16);
    }
    std::int32_t i32(std::uint64_t at) const { return static_cast<std::int32_t>(u32(at)); }
    // Bytes of the `n` from `at` that the file holds.
    std::size_t available(std::uint64_t at, std::uint64_t n) const {
        return at < file_.size() ? static_cast<std::size_t>(std::min(n, file_.size() - at)) : 0;
    }
    // Copies `n` bytes from `at`, zero past the end; returns how many came from the file.
    std::size_t copy(std::uint64_t at, std::uint8_t* out, std::size_t n) const {
        if (n == 0) return 0;  // `out` may be the null data of an empty buffer
        const std::size_t have = available(at, n);
        if (have > 0) std::memcpy(out, file_.data() + at, have);
        std::memset(out + have, 0, n - have);
        return have;
    }

private:
    std::span<const std::uint8_t> file_;
};

Decoded refuse(std::string why) {
    Decoded d;
    d.outcome = Decoded::Outcome::refused;
    d.why = std::move(why);
    return d;
}

Decoded message(std::string text) {
    Decoded d;
    d.outcome = Decoded::Outcome::message;
    d.why = std::move(text);
    return d;
}

Decoded stopped() {
    Decoded d;
    d.outcome = Decoded::Outcome::stopped;
    return d;
}

// Asks the caller's keepGoing after every kStepBytes of work.
class Pacer {
public:
    explicit Pacer(const KeepGoing& keepGoing) : keepGoing_(keepGoing) {}
    // Counts `bytes` of work done; false once the decode is to stop.
    bool did(std::uint64_t bytes) {
        if (!keepGoing_) return true;
        done_ += bytes;
        if (done_ < kStepBytes) return true;
        done_ = 0;
        return keepGoing_();
    }

private:
    const KeepGoing& keepGoing_;
    std::uint64_t done_ = 0;
};

// An image whose pixel data came `have` of `need` bytes from the file (the rest is zero).
Decoded imageOf(Image image, std::uint64_t have = 0, std::uint64_t need = 0) {
    Decoded d;
    d.outcome = Decoded::Outcome::image;
    d.image = std::move(image);
    if (have < need) {
        d.note = "truncated: " + std::to_string(have) + " of " + std::to_string(need) +
                 " bytes of pixel data";
    }
    return d;
}

std::string sizeText(std::int64_t width, std::int64_t height) {
    return "image size " + std::to_string(width) + " x " + std::to_string(height);
}

// A zeroed buffer of `bytes` for a width x height image, or false, saying why, when the memory
// cannot be had: a small machine or a limited address space refuses the image, it does not
// abort the program.
bool allocate(std::vector<std::uint8_t>& buffer, std::size_t bytes, std::int64_t width,
              std::int64_t height, std::string& why) {
    try {
        buffer.assign(bytes, 0);
        return true;
    } catch (const std::bad_alloc&) {
        buffer = {};
        why = "not enough memory for a " + std::to_string(width) + " x " + std::to_string(height) +
              " image";
        return false;
    }
}

// Whether a width x height image of `layout` can exist within `limits`, or why not; its pixel
// buffer's size in `bytes`.
bool checkSize(std::int64_t width, std::int64_t height, PixelLayout layout, const Limits& limits,
               std::uint64_t& bytes, std::string& why) {
    if (width < 0 || height < 0) {
        why = sizeText(width, height) + " is negative";
        return false;
    }
    if (width > limits.maxSide || height > limits.maxSide) {
        why = sizeText(width, height) + " exceeds the largest texture side, " +
              std::to_string(limits.maxSide);
        return false;
    }
    bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) *
            static_cast<std::uint64_t>(bytesPerPixel(layout));
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || bytes > limits.maxBytes) {
        why = sizeText(width, height) + " is too large";
        return false;
    }
    return true;
}

// Sizes the pixel buffer of a width x height image, or says why it cannot exist. Nothing is
// allocated for a refused size.
bool sizeImage(Image& image, std::int64_t width, std::int64_t height, PixelLayout layout,
               const Limits& limits, std::string& why) {
    std::uint64_t bytes = 0;
    if (!checkSize(width, height, layout, limits, bytes, why)) return false;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.layout = layout;
    return allocate(image.pixels, static_cast<std::size_t>(bytes), width, height, why);
}

// ---------------------------------------------------------------- BMP

constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3,
                        BI_ALPHABITFIELDS = 6;

struct Mask {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;
    explicit Mask(std::uint32_t m = 0) : mask(m) {
        if (m != 0) {
            shift = std::countr_zero(m);
            max = (std::uint64_t{m} >> shift);
        }
    }
    std::uint8_t operator()(std::uint32_t v, std::uint8_t absent) const {
        if (max == 0) return absent;
        return static_cast<std::uint8_t>(((std::uint64_t{v} & mask) >> shift) * 255 / max);
    }
};

struct BmpHeader {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // signed: negative means top row first
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colorsUsed = 0;
    std::uint32_t imageBytes = 0;  // biSizeImage: the size of the (compressed) pixel data
    std::uint64_t paletteAt = 0;
    int paletteEntry = 4;  // bytes per palette entry: 3 for the OS/2 core header
    Mask red, green, blue, alpha;
};

BmpHeader readBmpHeader(const FileView& in) {
    BmpHeader h;
    h.headerSize = in.u32(14);
    if (h.headerSize == 12) {  // OS/2 core header: 16-bit sizes, 3-byte palette entries
        h.width = in.u16(18);
        h.height = static_cast<std::int16_t>(in.u16(20));
        h.bitCount = in.u16(24);
        h.paletteEntry = 3;
        h.paletteAt = 26;
        return h;
    }
    // Every other header starts with the 40-byte info header's fields; shorter OS/2 2.x
    // headers leave the missing ones zero.
    const auto field32 = [&](std::uint32_t at) -> std::uint32_t {
        return (h.headerSize >= 16 && at + 4 > 14 + h.headerSize) ? 0 : in.u32(at);
    };
    h.width = static_cast<std::int32_t>(field32(18));
    h.height = static_cast<std::int32_t>(field32(22));
    h.bitCount = static_cast<std::int16_t>(in.u16(28));
    h.compression = field32(30);
    h.imageBytes = field32(34);
    h.colorsUsed = field32(46);
    // The palette follows the header as long as the file says it is; an OS/2 2.x header may
    // stop anywhere from 16 bytes on. A header size below 16 cannot be true: the 40-byte
    // layout is assumed.
    h.paletteAt = 14 + std::uint64_t{h.headerSize >= 16 ? h.headerSize : std::uint32_t{40}};
    if (h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS) {
        const bool inHeader = h.headerSize >= 52;
        const int count = (h.compression == BI_ALPHABITFIELDS || h.headerSize >= 56) ? 4 : 3;
        h.red = Mask(in.u32(54));
        h.green = Mask(in.u32(58));
        h.blue = Mask(in.u32(62));
        if (count == 4) h.alpha = Mask(in.u32(66));
        if (!inHeader) h.paletteAt += 4u * static_cast<unsigned>(count);
    } else if (h.bitCount == 16) {
        h.red = Mask(0x7C00);
        h.green = Mask(0x03E0);
        h.blue = Mask(0x001F);
    }
    return h;
}

using Colour = std::array<std::uint8_t, 3>;  // blue, green, red
using Palette = std::vector<Colour>;

Palette readPalette(const FileView& in, const BmpHeader& h, std::uint64_t entries) {
    Palette palette(std::size_t{1} << (h.bitCount <= 8 ? h.bitCount : 0), {0, 0, 0});
    const std::uint64_t n = std::min<std::uint64_t>(entries, palette.size());
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t at = h.paletteAt + i * static_cast<std::uint64_t>(h.paletteEntry);
        palette[static_cast<std::size_t>(i)] = {in.u8(at), in.u8(at + 1), in.u8(at + 2)};
    }
    return palette;
}

const Colour& colourOf(const Palette& palette, unsigned index) {
    static constexpr Colour black{};
    return index < palette.size() ? palette[index] : black;
}

// Index `i` of a run of 4-bit indices packed two to a byte, high nibble first.
unsigned nibble(unsigned byte, unsigned i) {
    return i % 2 == 0 ? byte >> 4 : byte & 15;
}

void putIndex(Image& image, const Palette& palette, std::int64_t x, std::int64_t y,
              unsigned index) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    const Colour& c = colourOf(palette, index);
    std::memcpy(&image.pixels[static_cast<std::size_t>((y * image.width + x) * 3)], c.data(), 3);
}

// RLE4/RLE8: runs and absolute blocks, with end-of-line, end-of-bitmap and delta escapes.
// Pixels the data never reaches keep palette entry 0. The data is read no further than
// `limit`. Returns false when the data ran out before the image was complete.
bool decodeRle(const FileView& file, std::uint64_t at, std::uint64_t limit, const BmpHeader& h,
               const Palette& palette, Image& image, Pacer& pace, bool& stop) {
    const FileView in = file.prefix(limit);
    const bool four = h.compression == BI_RLE4;
    for (std::int64_t y = 0; y < image.height; ++y) {
        for (std::int64_t x = 0; x < image.width; ++x) putIndex(image, palette, x, y, 0);
    }
    std::int64_t x = 0, y = 0;
    const std::uint64_t end = in.size();
    while (y < image.height) {
        if (at + 1 >= end) return false;
        const unsigned count = in.u8(at), value = in.u8(at + 1);
        at += 2;
        if (!pace.did(2 + 3 * std::uint64_t{count})) {
            stop = true;
            return false;
        }
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i, ++x) {
                putIndex(image, palette, x, y, four ? nibble(value, i) : value);
            }
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += in.u8(at);
            y += in.u8(at + 1);
            at += 2;
        } else {
            const unsigned n = value;
            const std::uint64_t bytes = four ? (n + 1) / 2 : n;
            for (unsigned i = 0; i < n; ++i, ++x) {
                const unsigned b = in.u8(at + (four ? i / 2 : i));
                putIndex(image, palette, x, y, four ? nibble(b, i) : b);
            }
            at += (bytes + 1) & ~std::uint64_t{1};  // absolute blocks end on a 16-bit boundary
        }
    }
    return true;
}

// The smallest BMP headers: the file header and the old OS/2 core header.
constexpr std::uint64_t kBmpFileHeader = 14, kSmallestBmpHeaders = 14 + 12;
// The end of the last header field any BMP reading looks at: the fourth bit-field mask.
constexpr std::uint64_t kBmpFieldsEnd = 70;

// The longest run-length encoding an image of width x height can need: two bytes a pixel (runs
// of one; absolute blocks cost less), an end of line for each row and the end of the bitmap.
// The encoded data is read no further, whatever the file holds beyond: escapes that draw
// nothing (zero deltas, runs past the right edge) could otherwise run to the end of the file.
std::uint64_t longestRle(std::int64_t width, std::int64_t height) {
    return 2 * static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) +
           2 * static_cast<std::uint64_t>(height) + 2;
}

// Where a BMP's pieces lie, from its headers and the size of the file (the pixel offset is
// trusted only when it lies inside the file). `outcome` is set when the file is decoded without
// reading any pixel: refused, or an image with no pixels.
struct BmpPlan {
    std::optional<Decoded> outcome;
    BmpHeader h;
    std::int64_t height = 0;
    bool topDown = false, paletted = false, rle = false, fields = false;
    PixelLayout layout = PixelLayout::bgr;
    std::uint64_t paletteEntries = 0;
    std::uint64_t pixelsAt = 0;
    std::uint64_t rowBytes = 0, stride = 0;
    // How far into the file the pixel data can reach.
    std::uint64_t end() const {
        if (rle) return pixelsAt + longestRle(h.width, height);
        return pixelsAt + static_cast<std::uint64_t>(height - 1) * stride + rowBytes;
    }
};

BmpPlan planBmp(const FileView& in, std::uint64_t fileSize, const Limits& limits) {
    BmpPlan p;
    BmpHeader& h = p.h;
    h = readBmpHeader(in);
    p.topDown = h.height < 0;
    p.height = p.topDown ? -h.height : h.height;
    const std::int64_t height = p.height;
    const int bits = h.bitCount;

    // 32-bit pixels keep their fourth byte; everything else becomes blue, green, red.
    p.layout = bits == 32 ? PixelLayout::bgra : PixelLayout::bgr;
    if (h.width < 0) {
        p.outcome = refuse("negative width " + std::to_string(h.width));
        return p;
    }
    if (h.width == 0 || height == 0) {  // nothing to read; the size still reaches GL
        Image image;
        image.width = static_cast<std::int32_t>(h.width);
        image.height = static_cast<std::int32_t>(std::min<std::int64_t>(height, 0x7FFFFFFF));
        p.outcome = imageOf(std::move(image));
        return p;
    }

    p.paletted = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    if (!p.paletted && bits != 16 && bits != 24 && bits != 32) {
        p.outcome = refuse("unsupported bit count " + std::to_string(bits));
        return p;
    }
    p.rle = h.compression == BI_RLE8 || h.compression == BI_RLE4;
    p.fields = h.compression == BI_BITFIELDS || h.compression == BI_ALPHABITFIELDS;
    const bool valid = h.compression == BI_RGB || (h.compression == BI_RLE8 && bits == 8) ||
                       (h.compression == BI_RLE4 && bits == 4) ||
                       (p.fields && (bits == 16 || bits == 32));
    if (!valid) {
        p.outcome = refuse("compression " + std::to_string(h.compression) + " with " +
                           std::to_string(bits) + " bits per pixel is not supported");
        return p;
    }
    if (p.rle && p.topDown) {
        p.outcome = refuse("a run-length encoded image cannot be top-down");
        return p;
    }
    std::uint64_t bytes = 0;
    std::string why;
    if (!checkSize(h.width, height, p.layout, limits, bytes, why)) {
        p.outcome = refuse(why);
        return p;
    }

    // The palette has biClrUsed entries (all 2^bits when 0), but never reaches past a pixel
    // offset that lies after the headers: writers of the old OS/2 header shorten it so.
    const std::uint32_t offBits = in.u32(10);
    p.paletteEntries =
        h.colorsUsed != 0 ? h.colorsUsed : (p.paletted ? (std::uint64_t{1} << bits) : 0);
    if (offBits >= h.paletteAt && offBits < fileSize) {
        p.paletteEntries = std::min<std::uint64_t>(
            p.paletteEntries, (offBits - h.paletteAt) / static_cast<std::uint64_t>(h.paletteEntry));
    }
    const std::uint64_t afterHeaders =
        h.paletteAt + p.paletteEntries * static_cast<std::uint64_t>(h.paletteEntry);
    p.pixelsAt = (offBits >= afterHeaders && offBits < fileSize) ? offBits : afterHeaders;
    p.rowBytes = (static_cast<std::uint64_t>(h.width) * bits + 7) / 8;
    p.stride = (p.rowBytes + 3) & ~std::uint64_t{3};
    return p;
}

Decoded decodeBmpFields(const FileView& in, const Limits& limits, const KeepGoing& keepGoing) {
    const BmpPlan plan = planBmp(in, in.size(), limits);
    if (plan.outcome) return *plan.outcome;
    const BmpHeader& h = plan.h;
    const std::int64_t height = plan.height;
    const bool topDown = plan.topDown, paletted = plan.paletted, rle = plan.rle,
               fields = plan.fields;
    const int bits = h.bitCount;
    const PixelLayout layout = plan.layout;
    const std::uint64_t paletteEntries = plan.paletteEntries, pixelsAt = plan.pixelsAt;

    Image image;
    std::string why;
    if (!sizeImage(image, h.width, height, layout, limits, why)) return refuse(why);

    const Palette palette = paletted ? readPalette(in, h, paletteEntries) : Palette{};
    Pacer pace(keepGoing);
    if (rle) {
        // Only the header knows how long the encoded data should be.
        const std::uint64_t longest = longestRle(h.width, height);
        bool stop = false;
        const bool complete =
            decodeRle(in, pixelsAt, pixelsAt + longest, h, palette, image, pace, stop);
        if (stop) return stopped();
        const std::size_t have =
            in.available(pixelsAt, std::min<std::uint64_t>(h.imageBytes, longest));
        const std::uint64_t need = complete ? 0 : h.imageBytes;
        return imageOf(std::move(image), have, need);
    }

    const std::uint64_t rowBytes = plan.rowBytes, stride = plan.stride;
    const std::size_t outRow = static_cast<std::size_t>(h.width) * bytesPerPixel(layout);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    std::uint64_t have = 0;
    for (std::int64_t r = 0; r < height; ++r) {
        if (!pace.did(outRow)) return stopped();
        have += in.copy(pixelsAt + static_cast<std::uint64_t>(r) * stride, row.data(), row.size());
        const std::int64_t y = topDown ? height - 1 - r : r;
        std::uint8_t* out = &image.pixels[static_cast<std::size_t>(y) * outRow];
        if (bits == 24 || (bits == 32 && !fields)) {
            std::memcpy(out, row.data(), outRow);
        } else if (paletted) {
            for (std::int64_t x = 0; x < h.width; ++x) {
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * bits;
                const unsigned byte = row[static_cast<std::size_t>(bit / 8)];
                const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                std::memcpy(out + x * 3, colourOf(palette, index).data(), 3);
            }
        } else {
            const int bytesIn = bits / 8;
            for (std::int64_t x = 0; x < h.width; ++x) {
                const std::uint8_t* p = row.data() + x * bytesIn;
                const std::uint32_t v =
                    bits == 16 ? std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8)
                               : std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) |
                                     (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
                std::uint8_t* o = out + x * bytesPerPixel(layout);
                o[0] = h.blue(v, 0);
                o[1] = h.green(v, 0);
                o[2] = h.red(v, 0);
                if (layout == PixelLayout::bgra) o[3] = h.alpha(v, 255);
            }
        }
    }
    // Row padding is not pixel data: a file may end right after the last pixel.
    return imageOf(std::move(image), have, static_cast<std::uint64_t>(height) * rowBytes);
}

// The part of a BMP's headers that the reader takes its fields from: the file header and the
// info header's fields up to the colours used (the larger headers' colour spaces are unused).
std::uint64_t bmpHeadersUsed(const FileView& in) {
    const std::uint32_t headerSize = in.u32(14);
    if (headerSize == 12) return kSmallestBmpHeaders;
    return kBmpFileHeader + (headerSize >= 16 ? std::min<std::uint32_t>(headerSize, 40) : 40);
}

}  // namespace

Decoded decodeBmp(std::span<const std::uint8_t> file, const Limits& limits,
                  const KeepGoing& keepGoing) {
    // No signature test: the fields decide. A refusal of a file that is not a BMP at all (a PNG
    // renamed, say) says so, since its "bit count" would mean nothing to the user.
    const FileView in(file);
    Decoded d = decodeBmpFields(in, limits, keepGoing);
    if (d.outcome == Decoded::Outcome::refused && (in.u8(0) != 'B' || in.u8(1) != 'M')) {
        d.why = "not a BMP file (" + d.why + ")";
    }
    // A file that ends inside its headers (an empty file, "BM") reads its missing fields as
    // zero, and so mostly as a 0 x 0 image, which has no pixel data to be short of: the user
    // learns why the surface is white.
    const std::uint64_t headers = bmpHeadersUsed(in);
    if (d.outcome == Decoded::Outcome::image && in.size() < headers) {
        d.note = "too short for a BMP header (" + std::to_string(in.size()) + " of " +
                 std::to_string(headers) + " bytes)";
    }
    return d;
}

std::uint64_t bmpExtent(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                        const Limits& limits) {
    const FileView in(head);
    const BmpPlan p = planBmp(in, fileSize, limits);
    if (p.outcome) return kBmpFieldsEnd;
    // Pixel data that begins past the end of the file (a palette said to have 2^32 entries
    // puts it there) reads as zero: then the headers and the palette are all that is read.
    if (p.pixelsAt >= fileSize) {
        const std::uint64_t entries = std::min<std::uint64_t>(
            p.paletteEntries, p.paletted ? std::uint64_t{1} << p.h.bitCount : 0);
        return std::max(kBmpFieldsEnd,
                        p.h.paletteAt + entries * static_cast<std::uint64_t>(p.h.paletteEntry));
    }
    return std::max(kBmpFieldsEnd, p.end());
}

// ---------------------------------------------------------------- TGA

Decoded decodeTga(std::span<const std::uint8_t> file, const Limits& limits,
                  const KeepGoing& keepGoing) {
    const FileView in(file);
    const unsigned idLength = in.u8(0), colorMapType = in.u8(1), imageType = in.u8(2);
    const unsigned mapLength = in.u16(5), mapEntryBits = in.u8(7);
    const unsigned widthLo = in.u8(12), widthHi = in.u8(13), heightLo = in.u8(14),
                   heightHi = in.u8(15), depth = in.u8(16), descriptor = in.u8(17);

    if (imageType != 2 && colorMapType != 0) return message("Bad TGA Image Type");
    // Sizes are 16-bit signed: a high byte of 128 or more has no width.
    const std::int64_t width = widthLo + 256 * std::int64_t{widthHi};
    const std::int64_t height = heightLo + 256 * std::int64_t{heightHi};
    if (width > 0x7FFF || height > 0x7FFF) return refuse(sizeText(width, height) + " is too large");
    if (depth != 32 && depth != 24) return message("Unsupported bitdepth");

    Image image;
    std::string why;
    const PixelLayout layout = depth == 32 ? PixelLayout::bgra : PixelLayout::bgr;
    if (!sizeImage(image, width, height, layout, limits, why)) return refuse(why);
    image.alpha = depth == 32;

    // The pixels follow the ID field and, when there is one, the colour map.
    std::uint64_t at = 18 + std::uint64_t{idLength};
    if (colorMapType != 0) at += std::uint64_t{mapLength} * ((mapEntryBits + 7) / 8);

    const std::size_t bpp = depth / 8;
    const std::size_t count = static_cast<std::size_t>(width * height);
    const std::size_t need = count * bpp;
    // Descriptor bit 5: top row first; bit 4: right to left. The image goes out bottom row
    // first, left to right; pixels already in that order are read straight into it.
    const bool topFirst = (descriptor & 0x20) != 0, rightToLeft = (descriptor & 0x10) != 0;
    const bool inOrder = !topFirst && !rightToLeft;
    if (imageType != 10 && inOrder) {
        const std::size_t have = in.copy(at, image.pixels.data(), need);
        return imageOf(std::move(image), have, need);
    }

    std::vector<std::uint8_t> decoded;  // pixels in the file's order
    if (!inOrder && !allocate(decoded, need, width, height, why)) return refuse(why);
    std::vector<std::uint8_t>& stored = inOrder ? image.pixels : decoded;
    Pacer pace(keepGoing);
    std::size_t have = 0;  // bytes of decoded pixels the file gave
    if (imageType == 10) {
        std::size_t done = 0;
        while (done < count && at < in.size()) {
            const unsigned packet = in.u8(at++);
            const std::size_t n = std::min<std::size_t>((packet & 0x7F) + 1, count - done);
            if (!pace.did(n * bpp)) return stopped();
            if (packet & 0x80) {
                std::uint8_t pixel[4];
                const std::size_t got = in.copy(at, pixel, bpp);
                at += bpp;
                for (std::size_t i = 0; i < n; ++i)
                    std::memcpy(&stored[(done + i) * bpp], pixel, bpp);
                have += got == bpp ? n * bpp : got;
            } else {
                have += in.copy(at, &stored[done * bpp], n * bpp);
                at += ((packet & 0x7F) + 1) * std::uint64_t{bpp};
            }
            done += n;
        }
    } else {
        have = in.copy(at, stored.data(), stored.size());
    }

    if (!inOrder) {
        const auto w = static_cast<std::size_t>(width), rows = static_cast<std::size_t>(height);
        for (std::size_t y = 0; y < rows; ++y) {
            if (!pace.did(w * bpp)) return stopped();
            const std::size_t srcRow = topFirst ? rows - 1 - y : y;
            for (std::size_t x = 0; x < w; ++x) {
                const std::size_t srcX = rightToLeft ? w - 1 - x : x;
                std::memcpy(&image.pixels[(y * w + x) * bpp], &stored[(srcRow * w + srcX) * bpp],
                            bpp);
            }
        }
    }
    return imageOf(std::move(image), have, need);
}

std::uint64_t tgaExtent(std::span<const std::uint8_t> head, const Limits& limits) {
    const FileView in(head);
    const unsigned idLength = in.u8(0), colorMapType = in.u8(1), imageType = in.u8(2);
    const unsigned mapLength = in.u16(5), mapEntryBits = in.u8(7);
    const std::int64_t width = in.u16(12), height = in.u16(14);
    const unsigned depth = in.u8(16);
    constexpr std::uint64_t header = 18;
    // The same tests, in the same order, as the decoder's: a refused file is read no further.
    if (imageType != 2 && colorMapType != 0) return header;
    if (width > 0x7FFF || height > 0x7FFF || (depth != 32 && depth != 24)) return header;
    std::uint64_t bytes = 0;
    std::string why;
    const PixelLayout layout = depth == 32 ? PixelLayout::bgra : PixelLayout::bgr;
    if (!checkSize(width, height, layout, limits, bytes, why)) return header;
    std::uint64_t at = header + idLength;
    if (colorMapType != 0) at += std::uint64_t{mapLength} * ((mapEntryBits + 7) / 8);
    // Run-length data yields at least one pixel for each packet byte and pixel it reads.
    const std::uint64_t count = static_cast<std::uint64_t>(width * height), bpp = depth / 8;
    return at + (imageType == 10 ? count * (1 + bpp) : count * bpp);
}

// ---------------------------------------------------------------- RAW

Decoded decodeRaw(std::span<const std::uint8_t> file, std::int32_t width, std::int32_t height,
                  const Limits& limits) {
    const FileView in(file);
    Image image;
    std::string why;
    if (!sizeImage(image, width, height, PixelLayout::rgba, limits, why)) return refuse(why);
    image.alpha = true;
    const std::size_t need = image.pixels.size();
    const std::size_t have = in.copy(0, image.pixels.data(), need);
    return imageOf(std::move(image), have, need);
}

std::uint64_t rawExtent(std::int32_t width, std::int32_t height, const Limits& limits) {
    std::uint64_t bytes = 0;
    std::string why;
    return checkSize(width, height, PixelLayout::rgba, limits, bytes, why) ? bytes : 0;
}

}  // namespace mVermicor
