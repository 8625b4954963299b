// GL 1.1's textures on WebGL 2: the program's formats (3 or 4 components; RGB, RGBA, BGR and
// BGRA rows at any unpack alignment) become tightly packed RGBA before WebGL sees them, and
// GLU's mipmaps are built here, as GLU builds them.
#include "platform/web/gl11/textures.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "platform/web/gl11/context.h"

namespace platform::web {
namespace gl11_detail {

// Nothing here acts without a context in `current`. glTexImage2D and gluBuild2DMipmaps check their
// arguments, convert the client's rows and pass them to upload, which gives them to WebGL and
// keeps a copy in the bound texture's record. Those records, keyed by the program's names, serve
// two readers: complete() judges from the stored sizes and filter whether a draw may sample, and
// restore() replays parameters and pixels into a new WebGL context. After a replay a record's
// WebGL name can differ from the program's, so binding and deleting translate it. What is given
// while name 0 is bound goes to WebGL unrecorded.
GLenum Texture::minFilter() const {
    auto it = parameters.find(GL_TEXTURE_MIN_FILTER);
    return it != parameters.end() ? static_cast<GLenum>(it->second) : GL_NEAREST_MIPMAP_LINEAR;
}

bool Texture::complete() const {
    auto base = levels.find(0);
    // A level 0 that was never given, or was given with a zero side, makes the texture incomplete
    // whatever its filter.
    if (base == levels.end() || base->second.width <= 0 || base->second.height <= 0) return false;
    const GLenum filter = minFilter();
    // These two filters read level 0 alone. The others, including the default that minFilter()
    // returns when none was set, need the whole chain checked below.
    if (filter == GL_NEAREST || filter == GL_LINEAR) return true;
    GLsizei w = base->second.width, h = base->second.height;
    // Each side halves, rounding down and stopping at 1, until both are 1. A base of 8 x 2 needs 4
    // x 1, 2 x 1 and 1 x 1 at levels 1 to 3; a base of 1 x 1 needs no more levels.
    for (GLint level = 1; w > 1 || h > 1; ++level) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
        auto it = levels.find(level);
        if (it == levels.end() || it->second.width != w || it->second.height != h) return false;
    }
    return true;
}

bool TextureState::sampled() const {
    // find, not operator[], so that asking makes no record; a bound name without one counts as not
    // sampled.
    auto it = textures.find(bound);
    return enabled && it != textures.end() && it->second.complete();
}

GLuint TextureState::webglName(GLuint name) const {
    auto it = textures.find(name);
    return it != textures.end() ? it->second.webgl : name;
}

Texture& TextureState::boundTexture() {
    // A new record takes the program's number as its WebGL name, because webglName passes an
    // unknown name on unchanged and so WebGL has that same number bound. The reference stays good
    // until the record is erased, since a map does not move its elements.
    auto [it, made] = textures.try_emplace(bound);
    if (made) it->second.webgl = bound;
    return it->second;
}

void TextureState::restore() {
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The loop variable is a reference, so the new WebGL name lands in the record; the final bind
    // depends on that when it looks up `bound` again.
    for (auto& [name, texture] : textures) {
        ::glGenTextures(1, &texture.webgl);
        ::glBindTexture(GL_TEXTURE_2D, texture.webgl);
        // Parameters and images go to whichever texture is bound, so both loops must follow the
        // bind above.
        for (const auto& [pname, param] : texture.parameters) {
            ::glTexParameteri(GL_TEXTURE_2D, pname, param);
        }
        for (const auto& [n, level] : texture.levels) {
            ::glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, level.width, level.height, 0, GL_RGBA,
                           GL_UNSIGNED_BYTE, level.rgba.empty() ? nullptr : level.rgba.data());
        }
    }
    ::glBindTexture(GL_TEXTURE_2D, webglName(bound));
}

namespace {

using Pixels = std::vector<GLubyte>;  // tightly packed RGBA rows

bool validFormat(GLenum format) {
    return format == GL_RGB || format == GL_RGBA || format == GL_BGR || format == GL_BGRA;
}

// Accepts GL 1.1's plain component counts as well as the format names. 0 marks anything else,
// which the callers report as an invalid value.
int componentsOf(GLint internalFormat) {
    switch (internalFormat) {
        case 3:
        case GL_RGB: return 3;
        case 4:
        case GL_RGBA: return 4;
        default: return 0;
    }
}

// Client rows (each starting at the unpack alignment) as tightly packed RGBA; alpha is opaque
// for a 3-component texture or a source without alpha.
Pixels toRgba(const GLubyte* src, GLsizei width, GLsizei height, GLenum format, int components,
              GLint alignment) {
    const std::size_t bpp = (format == GL_RGB || format == GL_BGR) ? 3 : 4;
    const std::size_t a = static_cast<std::size_t>(alignment);
    // The row's length rounded up to a multiple of the alignment: 3 RGB pixels at alignment 4 take
    // 9 bytes, and (9 + 3) / 4 * 4 gives a stride of 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * bpp + a - 1) / a * a;
    const bool swap = format == GL_BGR || format == GL_BGRA;
    // Rows of 4-byte pixels are multiples of 4 long, so the packed rows also suit the alignment of
    // 4 that upload sets. A zero side gives an empty vector, and the loops do not run.
    Pixels out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    GLubyte* d = out.data();
    for (GLsizei y = 0; y < height; ++y) {
        const GLubyte* p = src + static_cast<std::size_t>(y) * stride;
        for (GLsizei x = 0; x < width; ++x, p += bpp, d += 4) {
            d[0] = swap ? p[2] : p[0];
            d[1] = p[1];
            d[2] = swap ? p[0] : p[2];
            d[3] = (bpp == 4 && components == 4) ? p[3] : 255;
        }
    }
    return out;
}

// `rgba` empty: a level of that size with no pixels given.
void upload(TextureState& state, GLint level, GLsizei width, GLsizei height, const Pixels& rgba) {
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ::glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   rgba.empty() ? nullptr : rgba.data());
    // The copy replaces any earlier one for this level. complete() reads its size and restore()
    // its pixels, so an image that bypassed this line would be missing from both.
    if (state.bound != 0) state.boundTexture().levels[level] = {width, height, rgba};
}

// GLU's rounding to a power of two: down, unless the next bit below the top one is set too.
GLsizei nearestPower(GLsizei value) {
    // `value` must be at least 1, as gluBuild2DMipmaps checks, for 0 would reach neither exit. 5
    // shifts to 2 and then 1, giving 4; 6 shifts to 3 with power at 2, giving 8.
    GLsizei power = 1;
    for (;;) {
        if (value == 1) return power;
        if (value == 3) return power * 4;
        value >>= 1;
        power *= 2;
    }
}

GLsizei half(GLsizei side) {
    return side > 1 ? side / 2 : 1;
}

// The source scaled to `w` x `h`: each output pixel the average of the source area it covers.
Pixels scaleBox(const Pixels& src, GLsizei sw, GLsizei sh, GLsizei w, GLsizei h) {
    Pixels out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // Source pixels per output pixel on each axis. Going from 5 wide to 4, fx is 1.25, so output
    // pixel 1 spans 1.25 to 2.5: it takes 0.75 of source pixel 1 and 0.5 of pixel 2.
    const double fx = static_cast<double>(sw) / w, fy = static_cast<double>(sh) / h;
    for (GLsizei y = 0; y < h; ++y) {
        const double y0 = y * fy, y1 = (y + 1) * fy;
        for (GLsizei x = 0; x < w; ++x) {
            const double x0 = x * fx, x1 = (x + 1) * fx;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            // Starts at the source row that holds y0. The test against sh keeps the index inside
            // the image even if rounding pushes y1 slightly past the last row; the column loop
            // does the same with sw.
            for (auto sy = static_cast<GLsizei>(y0); sy < sh && sy < y1; ++sy) {
                // The part of this source row that lies between y0 and y1, at most 1; multiplied
                // by the same measure across, it weighs the pixel by its covered area.
                const double hy = std::fmin(y1, sy + 1.0) - std::fmax(y0, sy);
                for (auto sx = static_cast<GLsizei>(x0); sx < sw && sx < x1; ++sx) {
                    const double wgt = (std::fmin(x1, sx + 1.0) - std::fmax(x0, sx)) * hy;
                    const GLubyte* p = &src[(static_cast<std::size_t>(sy) * sw + sx) * 4];
                    for (int k = 0; k < 4; ++k) sum[k] += p[k] * wgt;
                    area += wgt;
                }
            }
            GLubyte* d = &out[(static_cast<std::size_t>(y) * w + x) * 4];
            // Divides by the weights actually summed, so the result stays a true average at the
            // edges; adding 0.5 makes the cast round to nearest instead of down.
            for (int k = 0; k < 4; ++k) d[k] = static_cast<GLubyte>(sum[k] / area + 0.5);
        }
    }
    return out;
}

// The next mipmap level: each pixel the rounded average of the 2 x 2 (or, along a side of 1,
// the 2) pixels above it, as GLU halves an image.
Pixels halve(const Pixels& src, GLsizei w, GLsizei h) {
    // The image must not be 1 x 1 already, since the last branch below would then read a second
    // row; the caller stops before that. Sides above 1 must be even for every source pixel to
    // count, which powers of two ensure.
    const GLsizei nw = half(w), nh = half(h);
    Pixels out(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * 4);
    const auto at = [&](GLsizei x, GLsizei y, int k) {
        return static_cast<int>(src[(static_cast<std::size_t>(y) * w + x) * 4 + k]);
    };
    for (GLsizei y = 0; y < nh; ++y) {
        for (GLsizei x = 0; x < nw; ++x) {
            for (int k = 0; k < 4; ++k) {
                int v;
                if (w > 1 && h > 1) {
                    // Adding 2 before dividing by 4 rounds to nearest with halves up: 1, 1, 2 and
                    // 2 sum to 6, and 8 / 4 gives 2 where plain division would give 1.
                    v = (at(2 * x, 2 * y, k) + at(2 * x + 1, 2 * y, k) + at(2 * x, 2 * y + 1, k) +
                         at(2 * x + 1, 2 * y + 1, k) + 2) /
                        4;
                } else if (w > 1) {
                    v = (at(2 * x, 0, k) + at(2 * x + 1, 0, k) + 1) / 2;
                } else {
                    v = (at(0, 2 * y, k) + at(0, 2 * y + 1, k) + 1) / 2;
                }
                out[(static_cast<std::size_t>(y) * nw + x) * 4 + k] = static_cast<GLubyte>(v);
            }
        }
    }
    return out;
}

}  // namespace
}  // namespace gl11_detail

namespace gl11 {

using gl11_detail::current;

void glGenTextures(GLsizei n, GLuint* textures) {
    if (current == nullptr) return;
    ::glGenTextures(n, textures);
    // The record exists from here on, before any image is given, and starts with the same number
    // on both sides.
    for (GLsizei i = 0; i < n; ++i) current->textures.textures[textures[i]].webgl = textures[i];
}

// Only the current context's own textures reach WebGL: GL ignores a name that is no texture of
// the context, while Emscripten's names are one table for every context and WebGL warns of an
// object deleted through another context than its own (the program's textures of its earlier
// window, unloaded when the window after it loads them again: F1).
void glDeleteTextures(GLsizei n, const GLuint* textures) {
    if (current == nullptr || n < 0) return;
    auto& state = current->textures;
    std::vector<GLuint> names;
    for (GLsizei i = 0; i < n; ++i) {
        // A name listed twice is found only the first time, because its record is erased below, so
        // WebGL is asked to delete it once.
        const auto it = state.textures.find(textures[i]);
        if (it == state.textures.end()) continue;
        // The WebGL name has to be read before the erase, which destroys the record holding it.
        names.push_back(it->second.webgl);
        state.textures.erase(it);
        // Deleting the bound texture puts the binding back to 0, as GL does; later images and
        // parameters are then no longer recorded.
        if (state.bound == textures[i]) state.bound = 0;
    }
    if (!names.empty()) ::glDeleteTextures(static_cast<GLsizei>(names.size()), names.data());
}

void glBindTexture(GLenum target, GLuint texture) {
    if (current == nullptr) return;
    auto& state = current->textures;
    ::glBindTexture(target, target == GL_TEXTURE_2D ? state.webglName(texture) : texture);
    // Keeps the program's name, not WebGL's, because the records are keyed by it. Other targets
    // are passed through and not tracked.
    if (target == GL_TEXTURE_2D) state.bound = texture;
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
    if (current == nullptr) return;
    ::glTexParameteri(target, pname, param);
    auto& state = current->textures;
    // The last value set for each parameter is kept; the minifying filter among them decides
    // whether complete() asks for mipmaps.
    if (target == GL_TEXTURE_2D && state.bound != 0) state.boundTexture().parameters[pname] = param;
}

void glPixelStorei(GLenum pname, GLint param) {
    if (current == nullptr) return;
    if (pname != GL_UNPACK_ALIGNMENT) {
        ::glPixelStorei(pname, param);
        // Remembered with the other settings passed straight to WebGL, in the context's own record
        // of them.
        current->passed.pixelStore[pname] = param;
        return;
    }
    if (param != 1 && param != 2 && param != 4 && param != 8) {
        return current->fail(GL_INVALID_VALUE);
    }
    // Only stored: toRgba uses it to step through the client's rows, while WebGL is fed the
    // repacked ones. Passing it on would describe rows WebGL never sees.
    current->textures.unpackAlignment = param;
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    if (current == nullptr) return;
    gl11_detail::Context& c = *current;
    const int components = gl11_detail::componentsOf(internalFormat);
    if (target != GL_TEXTURE_2D || !gl11_detail::validFormat(format) || type != GL_UNSIGNED_BYTE) {
        return c.fail(GL_INVALID_ENUM);
    }
    // Zero sides pass this test and make a level without pixels, which complete() rejects at level
    // 0.
    if (components == 0 || level < 0 || width < 0 || height < 0 || border != 0) {
        return c.fail(GL_INVALID_VALUE);
    }
    try {
        // No pixels still sets the level's size; the empty vector makes upload hand WebGL a null
        // pointer.
        if (pixels == nullptr) return gl11_detail::upload(c.textures, level, width, height, {});
        const gl11_detail::Pixels rgba =
            gl11_detail::toRgba(static_cast<const GLubyte*>(pixels), width, height, format,
                                components, c.textures.unpackAlignment);
        gl11_detail::upload(c.textures, level, width, height, rgba);
    } catch (const std::bad_alloc&) {
        // Running out of memory while converting or recording becomes a GL error, so the exception
        // does not reach the program.
        c.fail(GL_OUT_OF_MEMORY);
    }
}

GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format,
                        GLenum type, const void* data) {
    // Failures here come back as GLU return codes and are not put into the context's GL error.
    if (current == nullptr) return GLU_INVALID_OPERATION;
    const int wanted = gl11_detail::componentsOf(components);
    if (target != GL_TEXTURE_2D || !gl11_detail::validFormat(format) || type != GL_UNSIGNED_BYTE) {
        return GLU_INVALID_ENUM;
    }
    if (wanted == 0 || width < 1 || height < 1) return GLU_INVALID_VALUE;
    // Stays 0 if the query writes nothing, and the size limit below is then not applied.
    GLint maxSide = 0;
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    using gl11_detail::half;
    // 300 x 100 becomes 256 x 128. If either side is still over WebGL's limit, both are halved
    // together, which keeps the proportions until one side reaches 1.
    GLsizei w = gl11_detail::nearestPower(width), h = gl11_detail::nearestPower(height);
    while (maxSide > 0 && (w > maxSide || h > maxSide)) w = half(w), h = half(h);
    auto& state = current->textures;
    try {
        gl11_detail::Pixels level =
            gl11_detail::toRgba(static_cast<const GLubyte*>(data), width, height, format, wanted,
                                state.unpackAlignment);
        // Only level 0 is ever resampled from the source, and only when rounding or the limit
        // changed its size.
        if (w != width || h != height) level = gl11_detail::scaleBox(level, width, height, w, h);
        for (GLint n = 0;; ++n) {
            gl11_detail::upload(state, n, w, h, level);
            // Tested after the upload so that the 1 x 1 level is sent too: 4 x 2 gives levels 4 x
            // 2, 2 x 1 and 1 x 1.
            if (w == 1 && h == 1) break;
            // halve needs the size `level` has now, so w and h may change only after it.
            level = gl11_detail::halve(level, w, h);
            w = half(w), h = half(h);
        }
    } catch (const std::bad_alloc&) {
        return GLU_OUT_OF_MEMORY;
    }
    return 0;
}

}  // namespace gl11
}  // namespace platform::web
