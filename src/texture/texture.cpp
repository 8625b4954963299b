// cTexture: the three filtered textures of one image, and the loaders that read a file, decode
// it (readers.cpp) and hand the image on.
#include "texture/texture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>

#include "platform/files.h"
#include "platform/gl.h"
#include "platform/report.h"
#include "platform/toolkit.h"

namespace mVermicor {

namespace {

// A long load delivers the window's events after every kStepBytes (image.h) read or decoded:
// a read of that many bytes from a page-cached file takes a few milliseconds, from a slow disk
// a tenth of a second. Images smaller than that (the demo's own) never deliver events.

LoadHooks hooks;

// Whether a load may go on: asked before each load and after each delivery of events.
bool wanted() {
    return !hooks.wanted || hooks.wanted();
}

// Lets the window's events through in the middle of a long load; false when the load is no
// longer wanted.
bool step() {
    if (hooks.deliver) hooks.deliver();
    return wanted();
}

struct FileBytes {
    std::vector<std::uint8_t> bytes;
    bool read = false;     // false: the file could not be read, and the user has been told
    bool stopped = false;  // the load was given up (the window is closing): nothing to tell
};

// Reads as much of a regular file as its reader can use: `extent` says how much, from the
// file's first kHeadBytes and its size. A file that cannot be opened or read reads as empty,
// and the user learns why on stderr.
template <typename Extent>
FileBytes readFile(const std::string& path, Extent extent) {
    FileBytes file;
    std::vector<std::uint8_t>& bytes = file.bytes;
    const platform::InputFile in = platform::openForReading(path);
    if (in.stream == nullptr) {
        platform::report(path, in.why);
        return file;
    }
    const char* why = nullptr;
    const auto readUpTo = [&](std::uint64_t end) {
        while (bytes.size() < end && why == nullptr && !file.stopped) {
            const std::size_t at = bytes.size();
            const auto n = static_cast<std::size_t>(std::min(end - at, kStepBytes));
            bytes.resize(at + n);
            const std::size_t got = std::fread(bytes.data() + at, 1, n, in.stream);
            bytes.resize(at + got);
            if (got < n) {
                if (std::ferror(in.stream)) why = std::strerror(errno);
                break;  // the end of the file
            }
            if (bytes.size() < end && !step()) file.stopped = true;
        }
    };
    try {
        readUpTo(kHeadBytes);
        const std::uint64_t end = extent(std::span<const std::uint8_t>(bytes), in.size);
        // The reader is handed exactly the bytes its extent names, as the fuzz targets check.
        if (end < bytes.size()) bytes.resize(static_cast<std::size_t>(end));
        if (end > bytes.size()) {
            // Room for what the file holds of it (a short file claiming a large image costs only
            // its own size); a file grown since it was opened is still read no further.
            const std::uint64_t room = std::min(end, in.size);
            if (room > bytes.max_size()) throw std::length_error("file");  // a 32-bit host
            bytes.reserve(static_cast<std::size_t>(room));
            readUpTo(end);
        }
    } catch (const std::bad_alloc&) {
        why = "not enough memory to read the file";
    } catch (const std::length_error&) {
        why = "not enough memory to read the file";
    }
    std::fclose(in.stream);
    file.read = why == nullptr && !file.stopped;
    if (why != nullptr) platform::report(path, why);
    if (!file.read) bytes = {};
    return file;
}

// What the current context can hold: an image with a side beyond GL_MAX_TEXTURE_SIZE could only
// fail to upload, so it is refused before anything is allocated for it.
Limits textureLimits() {
    Limits limits;
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (maxSide > 0) limits.maxSide = maxSide;
    return limits;
}

// The largest side given to the GL. A larger image is uploaded as a copy halved until it fits:
// a 16384 x 16384 one took 2-3 s in each of its plain uploads and 5-8 s in gluBuild2DMipmaps on
// llvmpipe, single calls that nothing can interrupt (Escape and the close button waited on
// them), and its three textures held over 3 GiB. At 4096 each call takes a tenth of a second,
// and no window the scene is drawn in shows more of a surface than that.
constexpr std::int32_t kLargestUploadSide = 4096;

// `image` at half its width and height (an odd side rounds up), each pixel the mean of the 2 x 2
// block it covers (at an odd edge, of the pixels there are). Events are let through after every
// kStepBytes of the image read; an empty result means the load was given up.
Image halved(const Image& image) {
    const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel(image.layout));
    const auto w = static_cast<std::size_t>(image.width);
    const auto h = static_cast<std::size_t>(image.height);
    Image half;
    half.layout = image.layout;
    half.alpha = image.alpha;
    half.width = static_cast<std::int32_t>((w + 1) / 2);
    half.height = static_cast<std::int32_t>((h + 1) / 2);
    const auto halfWidth = static_cast<std::size_t>(half.width);
    half.pixels.resize(halfWidth * static_cast<std::size_t>(half.height) * bpp);
    const bool large = image.pixels.size() >= kStepBytes;
    std::uint64_t sinceStep = 0;
    for (std::size_t y = 0; y < static_cast<std::size_t>(half.height); ++y) {
        const std::uint8_t* row0 = image.pixels.data() + 2 * y * w * bpp;
        const std::uint8_t* row1 = 2 * y + 1 < h ? row0 + w * bpp : row0;
        std::uint8_t* out = half.pixels.data() + y * halfWidth * bpp;
        for (std::size_t x = 0; x < halfWidth; ++x) {
            const std::size_t left = 2 * x * bpp;
            const std::size_t right = 2 * x + 1 < w ? left + bpp : left;
            for (std::size_t c = 0; c < bpp; ++c) {
                const unsigned sum =
                    row0[left + c] + row0[right + c] + row1[left + c] + row1[right + c];
                out[x * bpp + c] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
        sinceStep += 2 * w * bpp;
        if (large && sinceStep >= kStepBytes) {
            sinceStep = 0;
            if (!step()) return {};
        }
    }
    return half;
}

GLenum glFormat(PixelLayout layout) {
    switch (layout) {
        case PixelLayout::bgra: return GL_BGRA;
        case PixelLayout::rgba: return GL_RGBA;
        case PixelLayout::bgr: break;
    }
    return GL_BGR;
}

}  // namespace

cTexture::~cTexture() {
    unloadTexture();
}

void cTexture::useTexture() {
    // Only indices 0..2 name a texture; any other filter binds GL's default texture.
    const GLuint name =
        (filter >= 0 && filter < 3) ? textures[static_cast<std::size_t>(filter)] : 0;
    glBindTexture(GL_TEXTURE_2D, name);
}

void cTexture::loadTexture(const std::string& Filename, std::int32_t FileType, std::int32_t Width,
                           std::int32_t Height) {
    switch (FileType) {
        case kBmp: loadBmpTexture(Filename); break;
        case kTga: loadTgaTexture(Filename); break;
        case kRaw: loadRawTexture(Filename, Width, Height); break;
        default: break;
    }
    setFilter(2);
}

void cTexture::setFilter(std::int32_t Filter) {
    filter = static_cast<std::int16_t>(Filter);
}

std::int32_t cTexture::getFilter() const {
    return filter;
}

void cTexture::unloadTexture() {
    glDeleteTextures(3, textures.data());
}

void cTexture::loadRawTexture(const std::string& Filename, std::int32_t Width,
                              std::int32_t Height) {
    if (!wanted()) return;
    const Limits limits = textureLimits();
    FileBytes file = readFile(Filename, [&](std::span<const std::uint8_t>, std::uint64_t) {
        return rawExtent(Width, Height, limits);
    });
    if (file.stopped) return;
    Decoded decoded = decodeRaw(file.bytes, Width, Height, limits);
    file.bytes = {};  // the file's bytes are not held beside the GL's copies
    accept(Filename, decoded, file.read);
}

void cTexture::loadBmpTexture(const std::string& Filename) {
    if (!wanted()) return;
    const Limits limits = textureLimits();
    FileBytes file =
        readFile(Filename, [&](std::span<const std::uint8_t> head, std::uint64_t size) {
            return bmpExtent(head, size, limits);
        });
    if (file.stopped) return;
    Decoded decoded = decodeBmp(file.bytes, limits, step);
    file.bytes = {};
    accept(Filename, decoded, file.read);
}

void cTexture::loadTgaTexture(const std::string& Filename) {
    if (!wanted()) return;
    const Limits limits = textureLimits();
    FileBytes file = readFile(Filename, [&](std::span<const std::uint8_t> head, std::uint64_t) {
        return tgaExtent(head, limits);
    });
    if (file.stopped) return;
    Decoded decoded = decodeTga(file.bytes, limits, step);
    file.bytes = {};
    accept(Filename, decoded, file.read);
}

void cTexture::accept(const std::string& Filename, const Decoded& decoded, bool fileRead) {
    switch (decoded.outcome) {
        case Decoded::Outcome::image:
            // A file that could not be read at all has been named already.
            if (fileRead && !decoded.note.empty()) {
                platform::report(Filename, decoded.note);
            }
            // A long decode lets the window's events through before the uploads begin.
            if (decoded.image.pixels.size() >= kStepBytes && !step()) break;
            if (createTextures(decoded.image) == Upload::noRoom) {
                platform::report(Filename, "not enough memory for a " +
                                               std::to_string(decoded.image.width) + " x " +
                                               std::to_string(decoded.image.height) + " image");
            }
            break;
        case Decoded::Outcome::message:
            // The box's text names no file: the line beside it does, unless the file could not
            // be read at all and has been named already.
            if (fileRead) platform::report(Filename, decoded.why);
            platform::toolkit().msgBox(decoded.why, platform::MB_OK);
            break;
        case Decoded::Outcome::refused: platform::report(Filename, decoded.why); break;
        case Decoded::Outcome::stopped: break;  // given up while decoding: nothing to tell
    }
}

cTexture::Upload cTexture::createTextures(const Image& original) {
    // Deliberate: the names of an earlier load are overwritten, not deleted; its textures stay
    // allocated in their context (the scene loads each object once). Pinned by
    // Texture.SecondLoadKeepsTheFirstTexturesAndUnloadDeletesOnlyTheLatest.
    glGenTextures(3, textures.data());

    Image smaller;
    const Image* fits = &original;
    try {
        while (!fits->pixels.empty() && std::max(fits->width, fits->height) > kLargestUploadSide) {
            smaller = halved(*fits);
            if (smaller.pixels.empty()) return Upload::stopped;  // nothing uploaded yet
            fits = &smaller;
        }
    } catch (const std::bad_alloc&) {
        return Upload::noRoom;
    }
    const Image& image = *fits;
    const GLint components = image.alpha ? 4 : 3;
    const GLenum format = glFormat(image.layout);
    const void* pixels = image.pixels.empty() ? nullptr : image.pixels.data();

    // The readers hand over tightly packed rows; GL's default unpack alignment of 4 would read
    // past the buffer and misplace rows for widths whose row is not a multiple of 4 bytes.
    GLint savedAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // The GL may have no room for an image the readers could hold: each upload is checked, and
    // the first that fails leaves all three textures of this image empty (not some filled and
    // some not), so the surface is plainly white and the memory is given back.
    while (glGetError() != GL_NO_ERROR) {
    }
    const auto outOfMemory = [] { return glGetError() == GL_OUT_OF_MEMORY; };
    // A large image lets the window's events through between its uploads (each of which takes
    // seconds for the largest on a software GL); a load given up there ends as one out of room
    // does, with the three textures empty, but says nothing.
    const bool large = image.pixels.size() >= kStepBytes;
    bool stopped = false;
    const auto stop = [&] {
        if (large && !step()) stopped = true;
        return stopped;
    };

    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, components, image.width, image.height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    bool full = outOfMemory();

    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (!full && !stop()) {
        glTexImage2D(GL_TEXTURE_2D, 0, components, image.width, image.height, 0, format,
                     GL_UNSIGNED_BYTE, pixels);
        full = outOfMemory();
    }

    glBindTexture(GL_TEXTURE_2D, textures[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    if (!full && !stopped && !stop()) {
        // gluBuild2DMipmaps refuses a 0 x 0 image without reading it.
        const GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, components, image.width, image.height,
                                              format, GL_UNSIGNED_BYTE, pixels);
        full = outOfMemory() || built == GLU_OUT_OF_MEMORY;
    }

    if (full || stopped) {
        for (const GLuint name : textures) {
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, components, 0, 0, 0, format, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
    return full ? Upload::noRoom : stopped ? Upload::stopped : Upload::done;
}

void setLoadHooks(LoadHooks given) {
    hooks = std::move(given);
}

}  // namespace mVermicor
