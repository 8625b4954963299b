// cTexture: the three filtered textures of one image, and the loaders that read a file, decode
// it (readers.cpp) and hand the image on.
#include "texture/texture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files.h"
#include "platform/gl.h"
#include "platform/report.h"
#include "platform/toolkit.h"

namespace mVermicor {

namespace {

struct FileBytes {
    std::vector<std::uint8_t> bytes;
    bool read = false;  // false: the file could not be read, and the user has been told
};

// Reads a whole file. A file that cannot be opened or read reads as empty, and the user learns
// why on stderr.
FileBytes readFile(const std::string& path) {
    FileBytes file;
    std::vector<std::uint8_t>& bytes = file.bytes;
    std::FILE* f = platform::openForReading(path);
    if (f == nullptr) {
        platform::report(path, std::strerror(errno));
        return file;
    }
    std::uint8_t chunk[1 << 16];
    std::size_t n = 0;
    const char* why = nullptr;
    try {
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        if (std::ferror(f)) why = std::strerror(errno);
    } catch (const std::bad_alloc&) {
        why = "not enough memory to read the file";
    }
    file.read = why == nullptr;
    if (!file.read) {
        platform::report(path, why);
        bytes = {};
    }
    std::fclose(f);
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
    const FileBytes file = readFile(Filename);
    accept(Filename, decodeRaw(file.bytes, Width, Height, textureLimits()), file.read);
}

void cTexture::loadBmpTexture(const std::string& Filename) {
    const FileBytes file = readFile(Filename);
    accept(Filename, decodeBmp(file.bytes, textureLimits()), file.read);
}

void cTexture::loadTgaTexture(const std::string& Filename) {
    const FileBytes file = readFile(Filename);
    accept(Filename, decodeTga(file.bytes, textureLimits()), file.read);
}

void cTexture::accept(const std::string& Filename, const Decoded& decoded, bool fileRead) {
    switch (decoded.outcome) {
        case Decoded::Outcome::image:
            // A file that could not be read at all has been named already.
            if (fileRead && !decoded.note.empty()) {
                platform::report(Filename, decoded.note);
            }
            if (!createTextures(decoded.image)) {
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
    }
}

bool cTexture::createTextures(const Image& image) {
    // Deliberate: the names of an earlier load are overwritten, not deleted; its textures stay
    // allocated in their context (the scene loads each object once). Pinned by
    // Texture.SecondLoadKeepsTheFirstTexturesAndUnloadDeletesOnlyTheLatest.
    glGenTextures(3, textures.data());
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

    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, components, image.width, image.height, 0, format,
                 GL_UNSIGNED_BYTE, pixels);
    bool full = outOfMemory();

    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (!full) {
        glTexImage2D(GL_TEXTURE_2D, 0, components, image.width, image.height, 0, format,
                     GL_UNSIGNED_BYTE, pixels);
        full = outOfMemory();
    }

    glBindTexture(GL_TEXTURE_2D, textures[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    if (!full) {
        // gluBuild2DMipmaps refuses a 0 x 0 image without reading it.
        const GLint built = gluBuild2DMipmaps(GL_TEXTURE_2D, components, image.width, image.height,
                                              format, GL_UNSIGNED_BYTE, pixels);
        full = outOfMemory() || built == GLU_OUT_OF_MEMORY;
    }

    if (full) {
        for (const GLuint name : textures) {
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, components, 0, 0, 0, format, GL_UNSIGNED_BYTE, nullptr);
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
    return !full;
}

}  // namespace mVermicor
