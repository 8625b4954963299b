// A decoded image, as the readers hand it to the texture object, and the readers themselves:
// pure functions from a file's bytes to an image, a message for the user, or a refusal.
// They need no GL, so tests and fuzzers call them directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace mVermicor {

enum class PixelLayout : std::uint8_t { bgr, bgra, rgba };

inline constexpr int bytesPerPixel(PixelLayout layout) {
    return layout == PixelLayout::bgr ? 3 : 4;
}

struct Image {
    std::vector<std::uint8_t> pixels;  // rows bottom first, tightly packed
    std::int32_t width = 0;
    std::int32_t height = 0;
    PixelLayout layout = PixelLayout::bgr;
    bool alpha = false;  // four components in GL
};

struct Decoded {
    // stopped: the caller's keepGoing said to stop; nothing else is set.
    enum class Outcome : std::uint8_t { image, message, refused, stopped };
    Outcome outcome = Outcome::refused;
    Image image;
    std::string why;  // message text or refusal reason
    // With an image: what the user should know about it (a file shorter than its pixel data),
    // or empty.
    std::string note;
};

// The largest pixel buffer the 32-bit arithmetic of the file formats can describe.
inline constexpr std::size_t kMaxImageBytes = 0x7FFFFFFF;

// What an image may be before anything is allocated for it: its width and height at most
// `maxSide` (the GL's largest texture), its pixel buffer at most `maxBytes`.
struct Limits {
    std::int64_t maxSide = 0x7FFFFFFF;
    std::size_t maxBytes = kMaxImageBytes;
};

// How much work a long decode or load does between two questions whether to go on: a few
// milliseconds' worth, so that a window's events are not held off.
inline constexpr std::uint64_t kStepBytes = std::uint64_t{8} << 20;

// Asked by a decoder after every kStepBytes of pixels it works through (never for a smaller
// image); false stops the decode, whose outcome is then `stopped`. Empty: never asked.
using KeepGoing = std::function<bool()>;

// Bytes past the end of `file` read as zero (and the image gets a note saying how many were
// missing). An image beyond `limits` is refused.
Decoded decodeBmp(std::span<const std::uint8_t> file, const Limits& limits = {},
                  const KeepGoing& keepGoing = {});
Decoded decodeTga(std::span<const std::uint8_t> file, const Limits& limits = {},
                  const KeepGoing& keepGoing = {});
Decoded decodeRaw(std::span<const std::uint8_t> file, std::int32_t width, std::int32_t height,
                  const Limits& limits = {});

// How far into a file a reader looks, at most: what its header says the image needs (for
// run-length data, the longest encoding of that image). A decode of only that many bytes from
// the file's start gives what a decode of the whole file gives, so no more is ever read. `head`
// is the file's first kHeadBytes (all of it when shorter); the BMP reader also needs the file's
// size, since it trusts a pixel offset only inside the file.
inline constexpr std::size_t kHeadBytes = 256;
std::uint64_t bmpExtent(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                        const Limits& limits = {});
std::uint64_t tgaExtent(std::span<const std::uint8_t> head, const Limits& limits = {});
std::uint64_t rawExtent(std::int32_t width, std::int32_t height, const Limits& limits = {});

}  // namespace mVermicor
