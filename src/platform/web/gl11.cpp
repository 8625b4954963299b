// GL 1.1's fixed-function subset on WebGL 2. See gl11.h.
//
// One shader pair draws everything: the bound texture modulated by the current colour (white:
// the program sets no colour), as GL's default texture environment does. Vertices are taken to
// clip space here and clipped against the near plane before WebGL sees them: SwiftShader, the
// software WebGL of headless Chromium, misdraws a triangle with a corner on the eye's plane
// (w = 0), and the cube's front corners lie exactly there. The rest is kept here, per context,
// as GL keeps it.
#include <GLES3/gl3.h>
// clang-format off
#include "platform/web/gl11.h"
// clang-format on

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace platform::web {
namespace {

using Matrix = std::array<GLfloat, 16>;  // column-major, as GL keeps it

constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr std::size_t kModelviewDepth = 32;  // GL 1.1's minimums: 32 and 2
constexpr std::size_t kProjectionDepth = 2;
constexpr int kClipFloats = 6;  // a vertex as drawn: x, y, z, w, s, t

// The product a * b, with the element at (row, col) stored at col * 4 + row. Applied to a vertex,
// b acts first and a second, so the order of the arguments matters: glEnd passes the projection,
// then the modelview matrix.
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r{};
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            GLfloat sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    }
    return r;
}

// What must be known of a texture to judge its completeness; the pixels themselves are only in
// WebGL. `upload` records the level sizes, glTexParameteri the filter, and glEnd asks `complete`
// before it samples.
struct Texture {
    std::map<GLint, std::array<GLsizei, 2>> levels;  // level -> width, height
    // GL's initial filter reads mipmaps, so a texture given only level 0 stays incomplete until
    // glTexParameteri sets GL_NEAREST or GL_LINEAR.
    GLenum minFilter = GL_NEAREST_MIPMAP_LINEAR;

    // GL samples a texture only when it is complete; otherwise texturing is off and the
    // surface shows the current colour. WebGL would sample black instead.
    bool complete() const {
        auto base = levels.find(0);
        if (base == levels.end() || base->second[0] <= 0 || base->second[1] <= 0) return false;
        if (minFilter == GL_NEAREST || minFilter == GL_LINEAR) return true;
        GLsizei w = base->second[0], h = base->second[1];
        // Each level must be half the one before, with sides stopping at 1: a 4 x 2 base needs 2 x
        // 1 at level 1 and 1 x 1 at level 2. One gap or wrong size fails the whole texture; levels
        // after the 1 x 1 are not looked at.
        for (GLint level = 1; w > 1 || h > 1; ++level) {
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
            auto it = levels.find(level);
            if (it == levels.end() || it->second[0] != w || it->second[1] != h) return false;
        }
        return true;
    }
};

// The state of one WebGL context: the objects `prepare` makes in it, then the GL 1.1 state that
// WebGL 2 has no place for. Calls in gl11 change the state, and glEnd turns it into a draw.
struct Context {
    GLuint program = 0, buffer = 0, vertexArray = 0;
    GLint texturedAt = -1;
    std::string version;

    GLenum error = GL_NO_ERROR;
    GLenum matrixMode = GL_MODELVIEW;
    // Neither stack is ever empty: each starts with the identity and glPopMatrix refuses to remove
    // the last matrix, so `back()` is valid everywhere.
    std::vector<Matrix> modelview{kIdentity}, projection{kIdentity};
    bool inBegin = false;
    GLenum primitive = GL_QUADS;
    // Five floats a vertex, collected between glBegin and glEnd in the program's own coordinates;
    // `flatten` turns them into `drawn`, six floats a vertex.
    std::vector<GLfloat> vertices;  // x, y, z, s, t
    std::vector<GLfloat> drawn;     // x, y, z, w in clip space, s, t
    GLfloat s = 0, t = 0;
    GLenum polygonMode = GL_FILL;
    bool texturing = false;
    GLuint bound = 0;
    std::map<GLuint, Texture> textures;
    // The program's alignment for its own pixel rows, used by `toRgba`. WebGL is not told of it,
    // since `upload` hands over repacked rows.
    GLint unpackAlignment = 4;

    // Anything but GL_MODELVIEW means the projection stack, which holds because glMatrixMode lets
    // no third mode through.
    std::vector<Matrix>& stack() { return matrixMode == GL_MODELVIEW ? modelview : projection; }
    void fail(GLenum e) {
        // The first error stays until glGetError reads it; later ones are dropped meanwhile, as GL
        // does with its error flag.
        if (error == GL_NO_ERROR) error = e;
    }
};

// Keyed by the handle given to glMakeCurrent. The contexts are held by pointer, so `current` stays
// valid while other entries come and go.
std::map<std::intptr_t, std::unique_ptr<Context>> contexts;
// Null when no context is current; the gl11 functions then do nothing, or return a value that says
// so.
Context* current = nullptr;

// The position is already in clip space, so no matrix is applied here. The #version line must be
// the very first of the source, which is why the text starts right after the opening parenthesis.
const char* const kVertexShader = R"(#version 300 es
in vec4 position;
in vec2 texCoord;
out vec2 uv;
void main() {
    gl_Position = position;
    uv = texCoord;
})";

const char* const kFragmentShader = R"(#version 300 es
precision highp float;
in vec2 uv;
uniform sampler2D image;
uniform bool textured;
out vec4 colour;
void main() {
    colour = textured ? texture(image, uv) : vec4(1.0);
})";

GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = ::glCreateShader(kind);
    ::glShaderSource(shader, 1, &source, nullptr);
    ::glCompileShader(shader);
    return shader;
}

// Builds the program, vertex array and buffer with which glEnd draws. The calls go to whichever
// WebGL context is current, so that must already be the one `c` stands for. Attribute locations
// are bound before linking because they take effect only at the link.
void prepare(Context& c) {
    c.program = ::glCreateProgram();
    // The shaders can be deleted right after linking: GL keeps an attached shader until its
    // program lets go of it.
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    ::glAttachShader(c.program, vs);
    ::glAttachShader(c.program, fs);
    ::glBindAttribLocation(c.program, 0, "position");
    ::glBindAttribLocation(c.program, 1, "texCoord");
    ::glLinkProgram(c.program);
    ::glDeleteShader(vs);
    ::glDeleteShader(fs);
    // Looked up once, after the link that assigns uniform locations, and then set by glEnd for
    // each draw.
    c.texturedAt = ::glGetUniformLocation(c.program, "textured");
    ::glGenVertexArrays(1, &c.vertexArray);
    ::glBindVertexArray(c.vertexArray);
    ::glGenBuffers(1, &c.buffer);
    ::glBindBuffer(GL_ARRAY_BUFFER, c.buffer);
    ::glEnableVertexAttribArray(0);
    ::glEnableVertexAttribArray(1);
    // 24 bytes a vertex: four floats of position at offset 0, two of texture coordinates at offset
    // 16. This must match the order of ClipVertex's members.
    const GLsizei stride = kClipFloats * sizeof(GLfloat);
    ::glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    ::glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(4 * sizeof(GLfloat)));
    ::glUseProgram(c.program);
    ::glUniform1i(::glGetUniformLocation(c.program, "image"), 0);
    const char* webgl = reinterpret_cast<const char*>(::glGetString(GL_VERSION));
    // The text starts with "1.1" so that a caller reading the version number sees the GL served
    // here, with WebGL's own text after it.
    c.version = std::string("1.1 (") + (webgl != nullptr ? webgl : "WebGL") + ")";
}

// Multiplies on the right, as GL does, so the transformation given last reaches the vertices
// first: glTranslatef followed by glRotatef turns an object about its own origin and then moves
// it.
void multiplyCurrent(const Matrix& m) {
    Matrix& top = current->stack().back();
    top = multiply(top, m);
}

// A vertex in clip space with its texture coordinates.
struct ClipVertex {
    GLfloat x, y, z, w, s, t;
};
// `toClip` writes the first four members through one pointer and `put` copies all six as a run of
// floats; both need the members to lie without padding.
static_assert(sizeof(ClipVertex) == kClipFloats * sizeof(GLfloat));

// Takes five floats, x, y, z, s, t, as glVertex3f stores them. The vertex's own w counts as 1, so
// the matrix's last column is added unscaled.
ClipVertex toClip(const Matrix& m, const GLfloat* v) {
    ClipVertex c{};
    GLfloat* out = &c.x;
    for (int row = 0; row < 4; ++row) {
        out[row] = m[row] * v[0] + m[4 + row] * v[1] + m[8 + row] * v[2] + m[12 + row];
    }
    c.s = v[3];
    c.t = v[4];
    return c;
}

// How far inside the near plane (z >= -w) a vertex is; negative outside.
GLfloat inside(const ClipVertex& v) {
    // Zero, a vertex exactly on the plane, counts as inside for the callers. The sum needs no
    // division by w, so it also works where w is 0 or negative.
    return v.z + v.w;
}

// The point where the edge from a to b crosses the near plane. The ends must lie on different
// sides, or the division could be by zero. With a at -1 and b at 3, f is -1 / (-1 - 3) = 0.25, a
// quarter of the way from a. Mixing before the division by w keeps the texture coordinates right
// in perspective.
ClipVertex between(const ClipVertex& a, const ClipVertex& b) {
    const GLfloat f = inside(a) / (inside(a) - inside(b));
    const auto mix = [f](GLfloat p, GLfloat q) { return p + f * (q - p); };
    return {mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z),
            mix(a.w, b.w), mix(a.s, b.s), mix(a.t, b.t)};
}

void put(std::vector<GLfloat>& out, const ClipVertex& v) {
    out.insert(out.end(), &v.x, &v.x + kClipFloats);
}

// A triangle's part on the near plane's inner side, as a fan of triangles.
void triangle(std::vector<GLfloat>& out, const ClipVertex& a, const ClipVertex& b,
              const ClipVertex& c) {
    const ClipVertex in[3] = {a, b, c};
    // Cutting a triangle with one plane leaves at most four corners: one corner outside gives a
    // quadrilateral, two outside give a triangle, three outside give nothing.
    ClipVertex kept[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const ClipVertex& p = in[i];
        const ClipVertex& q = in[(i + 1) % 3];
        if (inside(p) >= 0) kept[n++] = p;
        // The crossing is added after p and before the next corner, so the kept corners stay in
        // order round the outline and the fan below keeps the triangle's winding.
        if ((inside(p) >= 0) != (inside(q) >= 0)) kept[n++] = between(p, q);
    }
    // With n = 4 this emits (0, 1, 2) and (0, 2, 3); with n = 0 the loop does not run and nothing
    // is drawn.
    for (int i = 1; i + 1 < n; ++i) put(out, kept[0]), put(out, kept[i]), put(out, kept[i + 1]);
}

// An edge's part on the near plane's inner side.
void edge(std::vector<GLfloat>& out, ClipVertex a, ClipVertex b) {
    if (inside(a) < 0 && inside(b) < 0) return;
    // After the test above at most one end is outside, so only one of these two lines moves an
    // end, and always towards an end that is inside.
    if (inside(a) < 0) a = between(a, b);
    if (inside(b) < 0) b = between(b, a);
    put(out, a);
    put(out, b);
}

// The vertices of `c.vertices` in clip space as triangles (fill) or as their edges (line).
void flatten(Context& c, const Matrix& mvp, bool lines) {
    const auto& v = c.vertices;
    auto& out = c.drawn;
    out.clear();
    const std::size_t n = v.size() / 5;
    const std::size_t corners = c.primitive == GL_QUADS ? 4 : 3;
    ClipVertex p[4];
    // Only whole primitives are taken: of 7 vertices given as GL_QUADS the first 4 are drawn and
    // the last 3 dropped, as GL does with an incomplete primitive.
    for (std::size_t first = 0; first + corners <= n; first += corners) {
        for (std::size_t i = 0; i < corners; ++i) p[i] = toClip(mvp, &v[(first + i) * 5]);
        if (lines) {
            // Edges are made from the corners rather than from the split triangles, so a quad in
            // line mode shows its four sides and no diagonal.
            for (std::size_t e = 0; e < corners; ++e) edge(out, p[e], p[(e + 1) % corners]);
        } else if (corners == 3) {
            triangle(out, p[0], p[1], p[2]);
        } else {
            // Split as a GL splits a quad whose provoking vertex is its last.
            triangle(out, p[0], p[1], p[3]);
            // Both halves have corners 1 and 3, the shared diagonal, and run the same way round,
            // so face culling treats them alike.
            triangle(out, p[1], p[2], p[3]);
        }
    }
}

bool validFormat(GLenum format) {
    return format == GL_RGB || format == GL_RGBA || format == GL_BGR || format == GL_BGRA;
}
// Accepts GL 1.1's plain component counts 3 and 4 as well as the named formats. The 0 for anything
// else is how glTexImage2D and gluBuild2DMipmaps recognise a format they refuse.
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
std::vector<GLubyte> toRgba(const GLubyte* src, GLsizei width, GLsizei height, GLenum format,
                            int components, GLint alignment) {
    const std::size_t bpp = (format == GL_RGB || format == GL_BGR) ? 3 : 4;
    const std::size_t a = static_cast<std::size_t>(alignment);
    // Rounds the row length up to a multiple of the alignment: 3 RGB pixels take 9 bytes, and with
    // alignment 4 the next row starts at 12. The alignment must not be 0, which glPixelStorei
    // ensures.
    const std::size_t stride = (static_cast<std::size_t>(width) * bpp + a - 1) / a * a;
    const bool swap = format == GL_BGR || format == GL_BGRA;
    std::vector<GLubyte> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                             4);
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

// Both ways of specifying an image end here. The data is tightly packed RGBA, whose rows are
// multiples of 4 bytes at any width, so alignment 4 always fits. Null data reserves the level
// without filling it.
void upload(GLint level, GLsizei width, GLsizei height, const GLubyte* rgba) {
    ::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    ::glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   rgba);
    // Without this record `complete` would not know the level and glEnd would draw white. Texture
    // 0 is not recorded, so drawing with nothing bound stays untextured.
    if (current->bound != 0) current->textures[current->bound].levels[level] = {width, height};
}

// GLU's rounding to a power of two: down, unless the next bit below the top one is set too.
GLsizei nearestPower(GLsizei value) {
    GLsizei power = 1;
    for (;;) {
        if (value == 1) return power;
        if (value == 3) return power * 4;
        value >>= 1;
        power *= 2;
    }
}

// The source scaled to `w` x `h`: each output pixel the average of the source area it covers.
std::vector<GLubyte> scaleBox(const std::vector<GLubyte>& src, GLsizei sw, GLsizei sh, GLsizei w,
                              GLsizei h) {
    std::vector<GLubyte> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    const double fx = static_cast<double>(sw) / w, fy = static_cast<double>(sh) / h;
    for (GLsizei y = 0; y < h; ++y) {
        const double y0 = y * fy, y1 = (y + 1) * fy;
        for (GLsizei x = 0; x < w; ++x) {
            const double x0 = x * fx, x1 = (x + 1) * fx;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            // The limit at `sh` guards the last row: rounding can put y1 slightly above the source
            // height, and the loop would then read a row past the end. The limit at `sw` does the
            // same for columns.
            for (auto sy = static_cast<GLsizei>(y0); sy < sh && sy < y1; ++sy) {
                const double hy = std::fmin(y1, sy + 1.0) - std::fmax(y0, sy);
                for (auto sx = static_cast<GLsizei>(x0); sx < sw && sx < x1; ++sx) {
                    const double wgt = (std::fmin(x1, sx + 1.0) - std::fmax(x0, sx)) * hy;
                    const GLubyte* p = &src[(static_cast<std::size_t>(sy) * sw + sx) * 4];
                    for (int k = 0; k < 4; ++k) sum[k] += p[k] * wgt;
                    area += wgt;
                }
            }
            GLubyte* d = &out[(static_cast<std::size_t>(y) * w + x) * 4];
            // Dividing by the summed weights, not by fx * fy, keeps a plain colour unchanged
            // despite rounding in the weights; 0.5 makes the cast round to nearest.
            for (int k = 0; k < 4; ++k) d[k] = static_cast<GLubyte>(sum[k] / area + 0.5);
        }
    }
    return out;
}

// The next mipmap level: each pixel the rounded average of the 2 x 2 (or, along a side of 1,
// the 2) pixels above it, as GLU halves an image.
std::vector<GLubyte> halve(const std::vector<GLubyte>& src, GLsizei w, GLsizei h) {
    // Both sides must be powers of two, so that no odd last row or column is left out, and at
    // least one must exceed 1: for a 1 x 1 image the last branch below would read a second row
    // that does not exist.
    const GLsizei nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
    std::vector<GLubyte> out(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh) * 4);
    const auto at = [&](GLsizei x, GLsizei y, int k) {
        return static_cast<int>(src[(static_cast<std::size_t>(y) * w + x) * 4 + k]);
    };
    for (GLsizei y = 0; y < nh; ++y) {
        for (GLsizei x = 0; x < nw; ++x) {
            for (int k = 0; k < 4; ++k) {
                int v;
                if (w > 1 && h > 1) {
                    // Adding 2 before dividing by 4 rounds halves up: 0, 0, 1, 1 sums to 2 and
                    // gives 1. Without it, each further level would come out a little darker.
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

// Chooses the state that the gl11 functions work on; 0 chooses none. The WebGL context must be
// made current before this call, because the first call for a handle creates its GL objects in
// `prepare`. Later calls find the state as it was left.
void glMakeCurrent(std::intptr_t context) {
    if (context == 0) {
        current = nullptr;
        return;
    }
    auto& slot = contexts[context];
    const bool fresh = slot == nullptr;
    if (fresh) slot = std::make_unique<Context>();
    current = slot.get();
    if (fresh) prepare(*current);
}

// Drops the state kept for a context and makes no GL call, so it does not matter which WebGL
// context is current. An unknown handle is ignored. Text returned by glGetString for GL_VERSION is
// no longer valid afterwards.
void glForget(std::intptr_t context) {
    auto it = contexts.find(context);
    if (it == contexts.end()) return;
    // Cleared before the erase, which destroys the Context that `current` would otherwise still
    // point to.
    if (current == it->second.get()) current = nullptr;
    contexts.erase(it);
}

namespace gl11 {

void glBegin(GLenum mode) {
    if (current == nullptr) return;
    // A nested glBegin is refused before anything changes, so the vertices collected so far are
    // kept.
    if (current->inBegin) return current->fail(GL_INVALID_OPERATION);
    if (mode != GL_QUADS && mode != GL_TRIANGLES) return current->fail(GL_INVALID_ENUM);
    current->inBegin = true;
    current->primitive = mode;
    current->vertices.clear();
}

// Draws everything collected since glBegin. Vertices are transformed only here, with the matrices
// as they stand at this call.
void glEnd() {
    if (current == nullptr) return;
    Context& c = *current;
    if (!c.inBegin) return c.fail(GL_INVALID_OPERATION);
    c.inBegin = false;
    const bool lines = c.polygonMode == GL_LINE;
    flatten(c, multiply(c.projection.back(), c.modelview.back()), lines);
    // Nothing is left when no primitive was whole or all lay outside the near plane; WebGL is then
    // not called at all.
    if (c.drawn.empty()) return;
    auto it = c.textures.find(c.bound);
    // Texturing needs three things: GL_TEXTURE_2D enabled, a bound texture with a recorded image
    // or filter, and a complete set of levels. Otherwise the shader gives white.
    const bool textured = c.texturing && it != c.textures.end() && it->second.complete();
    ::glUseProgram(c.program);
    ::glBindVertexArray(c.vertexArray);
    ::glBindBuffer(GL_ARRAY_BUFFER, c.buffer);
    ::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.drawn.size() * sizeof(GLfloat)),
                   c.drawn.data(), GL_STREAM_DRAW);
    ::glUniform1i(c.texturedAt, textured ? 1 : 0);
    ::glDrawArrays(lines ? GL_LINES : GL_TRIANGLES, 0,
                   static_cast<GLsizei>(c.drawn.size() / kClipFloats));
}

// Stores the current texture coordinates along with the position, so glTexCoord2f must come before
// the vertex it is meant for; one set serves all vertices until the next. Outside glBegin and
// glEnd the vertex is ignored.
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (current == nullptr || !current->inBegin) return;
    current->vertices.insert(current->vertices.end(), {x, y, z, current->s, current->t});
}

void glTexCoord2f(GLfloat s, GLfloat t) {
    if (current == nullptr) return;
    current->s = s;
    current->t = t;
}

// Lighting is never enabled, so a normal changes nothing that is drawn.
void glNormal3f(GLfloat, GLfloat, GLfloat) {}

void glMatrixMode(GLenum mode) {
    if (current == nullptr) return;
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) return current->fail(GL_INVALID_ENUM);
    current->matrixMode = mode;
}

void glLoadIdentity() {
    if (current != nullptr) current->stack().back() = kIdentity;
}

void glPushMatrix() {
    if (current == nullptr) return;
    auto& stack = current->stack();
    const std::size_t depth =
        current->matrixMode == GL_MODELVIEW ? kModelviewDepth : kProjectionDepth;
    // The size includes the top matrix itself, so a depth of 32 allows 31 pushes and the
    // projection's 2 allows one. On overflow the stack is left as it was.
    if (stack.size() >= depth) return current->fail(GL_STACK_OVERFLOW);
    // The new top starts as a copy, so changes build on the current transformation and glPopMatrix
    // brings the earlier one back.
    stack.push_back(stack.back());
}

void glPopMatrix() {
    if (current == nullptr) return;
    auto& stack = current->stack();
    if (stack.size() <= 1) return current->fail(GL_STACK_UNDERFLOW);
    stack.pop_back();
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    if (current == nullptr) return;
    Matrix m = kIdentity;
    // Elements 12 to 14 are the first three rows of the last column, which `toClip` adds to every
    // vertex.
    m[12] = x, m[13] = y, m[14] = z;
    multiplyCurrent(m);
}

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    if (current == nullptr) return;
    const GLfloat length = std::sqrt(x * x + y * y + z * z);
    // An axis of zero length has no direction and would divide by zero below, so the matrix stays
    // unchanged.
    if (length == 0.0f) return;
    x /= length, y /= length, z /= length;
    const GLfloat radians = angle * static_cast<GLfloat>(3.14159265358979323846 / 180.0);
    // Each row of the initialiser below is a column of the matrix. For 90 degrees about z, s is 1
    // and c is 0, so the first column is (0, 1, 0) and the x axis turns to the y axis,
    // counterclockwise.
    const GLfloat s = std::sin(radians), c = std::cos(radians), k = 1.0f - c;
    // clang-format off
    const Matrix m = {x * x * k + c,     y * x * k + z * s, x * z * k - y * s, 0,
                      x * y * k - z * s, y * y * k + c,     y * z * k + x * s, 0,
                      x * z * k + y * s, y * z * k - x * s, z * z * k + c,     0,
                      0,                 0,                 0,                 1};
    // clang-format on
    multiplyCurrent(m);
}

void glScalef(GLfloat x, GLfloat y, GLfloat z) {
    if (current == nullptr) return;
    Matrix m = kIdentity;
    m[0] = x, m[5] = y, m[10] = z;
    multiplyCurrent(m);
}

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    if (current == nullptr) return;
    const double radians = fovy / 2 * 3.14159265358979323846 / 180;
    const double deltaZ = zFar - zNear, sine = std::sin(radians);
    // Each of these would divide by zero below; the current matrix is then left alone and no error
    // is recorded.
    if (deltaZ == 0 || sine == 0 || aspect == 0) return;
    // The angle is halved because it spans the view from bottom to top. At 90 degrees the
    // cotangent is 1, and with an aspect of 2 the x scale becomes 0.5.
    const double cotangent = std::cos(radians) / sine;
    Matrix m = kIdentity;
    m[0] = static_cast<GLfloat>(cotangent / aspect);
    m[5] = static_cast<GLfloat>(cotangent);
    m[10] = static_cast<GLfloat>(-(zFar + zNear) / deltaZ);
    // Makes clip w the distance in front of the eye, -z. With zNear 1 and zFar 3, m[10] is -2 and
    // m[14] is -3: z = -1 gives -1 / 1, the near plane, and z = -3 gives 3 / 3, the far one.
    m[11] = -1;
    m[14] = static_cast<GLfloat>(-2 * zNear * zFar / deltaZ);
    m[15] = 0;
    multiplyCurrent(m);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    // The leading :: matters in all these forwarding functions: without it the name would mean the
    // function itself, which would call itself without end.
    if (current != nullptr) ::glViewport(x, y, width, height);
}
void glClear(GLbitfield mask) {
    if (current != nullptr) ::glClear(mask);
}
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    if (current != nullptr) ::glClearColor(red, green, blue, alpha);
}
void glClearDepth(GLclampd depth) {
    // WebGL, like OpenGL ES, takes the depth only as a float, hence the other name and the cast.
    if (current != nullptr) ::glClearDepthf(static_cast<GLfloat>(depth));
}
void glDepthFunc(GLenum func) {
    if (current != nullptr) ::glDepthFunc(func);
}

void glEnable(GLenum cap) {
    if (current == nullptr) return;
    // WebGL has no such capability and would report an error. The flag is kept here, and glEnd
    // passes its effect to the shader.
    if (cap == GL_TEXTURE_2D) {
        current->texturing = true;
    } else {
        ::glEnable(cap);
    }
}

void glDisable(GLenum cap) {
    if (current == nullptr) return;
    if (cap == GL_TEXTURE_2D) {
        current->texturing = false;
    } else {
        ::glDisable(cap);
    }
}

void glHint(GLenum target, GLenum mode) {
    if (current == nullptr) return;
    // WebGL interpolates with perspective always: the hint's best is all there is.
    if (target != GL_PERSPECTIVE_CORRECTION_HINT) ::glHint(target, mode);
}

// One colour per draw: smooth and flat shading look the same.
void glShadeModel(GLenum mode) {
    if (current != nullptr && mode != GL_SMOOTH && mode != GL_FLAT) {
        current->fail(GL_INVALID_ENUM);
    }
}

// The program gives both faces the same mode; the front's serves both.
void glPolygonMode(GLenum face, GLenum mode) {
    if (current == nullptr) return;
    if ((face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) ||
        (mode != GL_LINE && mode != GL_FILL)) {
        return current->fail(GL_INVALID_ENUM);
    }
    // A call for GL_BACK alone is checked but changes nothing.
    if (face != GL_BACK) current->polygonMode = mode;
}

void glGenTextures(GLsizei n, GLuint* textures) {
    if (current != nullptr) ::glGenTextures(n, textures);
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
    if (current == nullptr) return;
    ::glDeleteTextures(n, textures);
    for (GLsizei i = 0; i < n; ++i) {
        // Names can be handed out again by glGenTextures, and a new texture must not inherit the
        // old one's levels and filter.
        current->textures.erase(textures[i]);
        // GL binds texture 0 in place of a deleted one; the copy kept here has to follow, or later
        // uploads would be recorded under a name that is gone.
        if (current->bound == textures[i]) current->bound = 0;
    }
}

void glBindTexture(GLenum target, GLuint texture) {
    if (current == nullptr) return;
    ::glBindTexture(target, texture);
    if (target == GL_TEXTURE_2D) current->bound = texture;
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
    if (current == nullptr) return;
    ::glTexParameteri(target, pname, param);
    // Only the minifying filter decides which levels are needed, so only it is recorded for
    // `complete`; every parameter still goes to WebGL.
    if (target == GL_TEXTURE_2D && pname == GL_TEXTURE_MIN_FILTER && current->bound != 0) {
        current->textures[current->bound].minFilter = static_cast<GLenum>(param);
    }
}

void glPixelStorei(GLenum pname, GLint param) {
    if (current == nullptr) return;
    // Other pixel-store settings go to WebGL, but the unpack alignment is kept here, because it
    // describes the program's rows and not the ones `upload` sends.
    if (pname != GL_UNPACK_ALIGNMENT) return ::glPixelStorei(pname, param);
    if (param != 1 && param != 2 && param != 4 && param != 8) {
        return current->fail(GL_INVALID_VALUE);
    }
    current->unpackAlignment = param;
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                  GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    if (current == nullptr) return;
    Context& c = *current;
    const int components = componentsOf(internalFormat);
    if (target != GL_TEXTURE_2D || !validFormat(format) || type != GL_UNSIGNED_BYTE) {
        return c.fail(GL_INVALID_ENUM);
    }
    if (components == 0 || level < 0 || width < 0 || height < 0 || border != 0) {
        return c.fail(GL_INVALID_VALUE);
    }
    // Only the repacked copy and the level's record allocate memory here; running out becomes a GL
    // error instead of an exception leaving the call.
    try {
        if (pixels == nullptr) {
            upload(level, width, height, nullptr);
            return;
        }
        const std::vector<GLubyte> rgba = toRgba(static_cast<const GLubyte*>(pixels), width, height,
                                                 format, components, c.unpackAlignment);
        upload(level, width, height, rgba.data());
    } catch (const std::bad_alloc&) {
        c.fail(GL_OUT_OF_MEMORY);
    }
}

// Scales the image to powers of two and uploads every level down to 1 x 1, so the texture is
// complete for any filter. Failures come back as GLU codes and are not recorded for glGetError.
GLint gluBuild2DMipmaps(GLenum target, GLint components, GLint width, GLint height, GLenum format,
                        GLenum type, const void* data) {
    if (current == nullptr) return GLU_INVALID_OPERATION;
    const int wanted = componentsOf(components);
    if (target != GL_TEXTURE_2D || !validFormat(format) || type != GL_UNSIGNED_BYTE) {
        return GLU_INVALID_ENUM;
    }
    if (wanted == 0 || width < 1 || height < 1) return GLU_INVALID_VALUE;
    GLint maxSide = 0;
    ::glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    GLsizei w = nearestPower(width), h = nearestPower(height);
    // Both sides are halved together, which keeps their ratio until one reaches 1: with a limit of
    // 2048, 4096 x 1024 becomes 2048 x 512. They stay powers of two, as `halve` needs.
    while (maxSide > 0 && (w > maxSide || h > maxSide)) {
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    try {
        std::vector<GLubyte> level = toRgba(static_cast<const GLubyte*>(data), width, height,
                                            format, wanted, current->unpackAlignment);
        if (w != width || h != height) level = scaleBox(level, width, height, w, h);
        for (GLint n = 0;; ++n) {
            upload(n, w, h, level.data());
            // Leaves after the 1 x 1 upload and before `halve`, which cannot take an image of that
            // size.
            if (w == 1 && h == 1) break;
            level = halve(level, w, h);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    } catch (const std::bad_alloc&) {
        // Levels uploaded before memory ran out stay in the texture.
        return GLU_OUT_OF_MEMORY;
    }
    return 0;
}

GLenum glGetError() {
    if (current == nullptr) return GL_NO_ERROR;
    const GLenum own = current->error;
    current->error = GL_NO_ERROR;
    // An error kept here is reported first and WebGL's own is left for the next call, so a caller
    // that reads until GL_NO_ERROR gets both.
    return own != GL_NO_ERROR ? own : ::glGetError();
}

void glGetIntegerv(GLenum pname, GLint* params) {
    if (current == nullptr) return;
    // Answered from the copy kept here, since WebGL's own value is whatever `upload` last set.
    if (pname == GL_UNPACK_ALIGNMENT) {
        *params = current->unpackAlignment;
    } else {
        ::glGetIntegerv(pname, params);
    }
}

const GLubyte* glGetString(GLenum name) {
    if (current == nullptr) return nullptr;
    // The text belongs to the current context's state, so the pointer is good until glForget drops
    // that context.
    if (name == GL_VERSION) return reinterpret_cast<const GLubyte*>(current->version.c_str());
    return ::glGetString(name);
}

}  // namespace gl11
}  // namespace platform::web
