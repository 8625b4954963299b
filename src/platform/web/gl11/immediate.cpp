// GL 1.1's immediate mode on WebGL 2's buffers: the vertices between glBegin and glEnd are drawn
// in one call. A filled batch wholly on the near plane's inner side, most of every frame (the
// tube), goes to WebGL as given: each distinct vertex once, an index for every corner, and the
// model view and projection for the program to apply. The rest (the cube, and everything in the
// line polygon mode, drawn as edges) is taken to clip space here and clipped against the near
// plane: SwiftShader, the software WebGL of headless Chromium, misdraws a triangle with a corner
// on the eye's plane (w = 0), and the cube's front corners lie exactly there.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>

#include "platform/web/gl11/context.h"

namespace platform::web {
namespace gl11_detail {
namespace {

// The triangles a filled shape is drawn as, three of its corners each: a quad is split as a GL
// splits a quad whose provoking vertex is its last.
std::span<const int> trianglesOf(std::size_t corners) {
    static constexpr int kTriangle[] = {0, 1, 2};
    static constexpr int kQuad[] = {0, 1, 3, 1, 2, 3};
    if (corners == 3) return kTriangle;
    return kQuad;
}

ClipVertex toClip(const Matrix& m, const GivenVertex& v) {
    ClipVertex c{};
    GLfloat* out = &c.x;
    for (int row = 0; row < 4; ++row) {
        out[row] = m[row] * v.x + m[4 + row] * v.y + m[8 + row] * v.z + m[12 + row];
    }
    c.s = v.s;
    c.t = v.t;
    return c;
}

// How far inside the near plane (z >= -w) a vertex is; negative outside.
GLfloat inside(const ClipVertex& v) {
    return v.z + v.w;
}

ClipVertex between(const ClipVertex& a, const ClipVertex& b) {
    const GLfloat f = inside(a) / (inside(a) - inside(b));
    const auto mix = [f](GLfloat p, GLfloat q) { return p + f * (q - p); };
    return {mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z),
            mix(a.w, b.w), mix(a.s, b.s), mix(a.t, b.t)};
}

// A triangle's part on the near plane's inner side, as a fan of triangles.
void clipTriangle(std::vector<ClipVertex>& out, const ClipVertex& a, const ClipVertex& b,
                  const ClipVertex& c) {
    const ClipVertex in[3] = {a, b, c};
    ClipVertex kept[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const ClipVertex& p = in[i];
        const ClipVertex& q = in[(i + 1) % 3];
        if (inside(p) >= 0) kept[n++] = p;
        if ((inside(p) >= 0) != (inside(q) >= 0)) kept[n++] = between(p, q);
    }
    for (int i = 1; i + 1 < n; ++i) out.insert(out.end(), {kept[0], kept[i], kept[i + 1]});
}

// An edge's part on the near plane's inner side.
void clipEdge(std::vector<ClipVertex>& out, ClipVertex a, ClipVertex b) {
    if (inside(a) < 0 && inside(b) < 0) return;
    if (inside(a) < 0) a = between(a, b);
    if (inside(b) < 0) b = between(b, a);
    out.insert(out.end(), {a, b});
}

// Whether every vertex lies on the near plane's inner side (z + w >= 0, one row of the
// matrix: the sum of its z and w rows), so that nothing of the batch needs clipping.
bool allInside(const std::vector<GivenVertex>& vertices, const Matrix& m) {
    const GLfloat a = m[2] + m[3], b = m[6] + m[7], c = m[10] + m[11], d = m[14] + m[15];
    for (const GivenVertex& v : vertices) {
        if (a * v.x + b * v.y + c * v.z + d < 0) return false;
    }
    return true;
}

// The batch's vertices in clip space as triangles (fill) or as their edges (line), clipped at
// the near plane.
void clipBatch(Batch& batch, const Matrix& mvp) {
    const auto& v = batch.vertices;
    auto& out = batch.clipped;
    out.clear();
    const std::size_t n = v.size();
    const std::size_t corners = batch.primitive == GL_QUADS ? 4 : 3;
    ClipVertex p[4];
    for (std::size_t first = 0; first + corners <= n; first += corners) {
        for (std::size_t i = 0; i < corners; ++i) p[i] = toClip(mvp, v[first + i]);
        if (batch.polygonMode == GL_LINE) {
            for (std::size_t e = 0; e < corners; ++e) clipEdge(out, p[e], p[(e + 1) % corners]);
        } else {
            const std::span<const int> split = trianglesOf(corners);
            for (std::size_t k = 0; k < split.size(); k += 3) {
                clipTriangle(out, p[split[k]], p[split[k + 1]], p[split[k + 2]]);
            }
        }
    }
}

// The program, the stream and the transform for a draw. The program changes only when
// texturing does (in the demo, never): no WebGL call is made that changes nothing.
void use(Programs& p, const Stream& s, const Matrix& transform, bool textured) {
    const Shading& shading = textured ? p.sampling : p.white;
    if (p.inUse != shading.program) {
        ::glUseProgram(shading.program);
        p.inUse = shading.program;
    }
    ::glBindVertexArray(s.vertexArray);
    ::glBindBuffer(GL_ARRAY_BUFFER, s.buffer);
    ::glUniformMatrix4fv(shading.transformAt, 1, GL_FALSE, transform.data());
}

template <typename T>
void upload(GLenum target, const std::vector<T>& data) {
    ::glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(),
                   GL_STREAM_DRAW);
}

// A vertex's five values as bits: two vertices are the same when these are.
using VertexBits = std::array<std::uint32_t, 5>;

VertexBits bitsOf(const GivenVertex& v) {
    VertexBits bits;
    std::memcpy(bits.data(), &v, sizeof v);
    return bits;
}

// The batch's distinct vertices and, for each corner of its triangles, the index of its vertex:
// neighbouring quads share corners (every inner corner of the tube is given four times), and
// SwiftShader runs the vertex stage once for each distinct index it meets. Vertices are the same
// when all five values are, bit for bit: a seam's corners, at one place with two texture
// coordinates, stay two.
void indexDistinct(Batch& batch, std::size_t corners, std::size_t shapes) {
    const std::size_t n = corners * shapes;
    auto& lookup = batch.distinctLookup;  // a hash table of indices into `distinct`, -1 where empty
    std::size_t size = 16;
    while (size < 2 * n) size *= 2;
    lookup.assign(size, -1);
    batch.distinct.clear();
    batch.distinct.reserve(n);
    batch.slots.clear();
    batch.slots.reserve(n);
    batch.slotsPrimitive = batch.primitive;
    batch.indices.clear();
    const std::span<const int> split = trianglesOf(corners);
    batch.indices.reserve(shapes * split.size());
    const auto indexOf = [&](const GivenVertex& v) {
        const VertexBits bits = bitsOf(v);
        std::uint32_t hash = 0;
        for (std::uint32_t b : bits) hash = (hash ^ b) * 0x9E3779B1u;
        hash ^= hash >> 15;
        for (std::size_t slot = hash & (size - 1);; slot = (slot + 1) & (size - 1)) {
            const std::int32_t at = lookup[slot];
            if (at < 0) {
                const auto index = static_cast<GLuint>(batch.distinct.size());
                lookup[slot] = static_cast<std::int32_t>(index);
                batch.distinct.push_back(v);
                return index;
            }
            if (bitsOf(batch.distinct[static_cast<std::size_t>(at)]) == bits)
                return static_cast<GLuint>(at);
        }
    };
    GLuint p[4];
    for (std::size_t first = 0; first < n; first += corners) {
        for (std::size_t i = 0; i < corners; ++i) {
            p[i] = indexOf(batch.vertices[first + i]);
            batch.slots.push_back(p[i]);
        }
        for (int corner : split) batch.indices.push_back(p[corner]);
    }
}

// Whether the batch's vertices share corners as those indexDistinct last looked at did (the
// tube's do in every frame, while the waves move them): every vertex the same as the first
// that had its index then, whose values are taken into `distinct` as they come. The indices
// then stay as they are, and finding the distinct vertices costs no hashing. A vertex that
// differs from its first sends the batch through indexDistinct again; two that have come to be
// the same keep their two indices, which draws the same picture.
bool sharesAsBefore(Batch& batch, std::size_t n) {
    if (batch.slots.size() != n || batch.slotsPrimitive != batch.primitive) return false;
    GLuint next = 0;  // the index a vertex that comes first has
    for (std::size_t i = 0; i < n; ++i) {
        const GLuint at = batch.slots[i];
        const GivenVertex& v = batch.vertices[i];
        GivenVertex& there = batch.distinct[at];
        if (at == next) {
            there = v;
            ++next;
        } else if (bitsOf(v) != bitsOf(there)) {
            return false;
        }
    }
    return true;
}

// The batch as given, as its distinct vertices and their indices; WebGL takes it to clip space.
void drawGiven(Programs& p, Batch& batch, const Matrix& mvp, bool textured) {
    const std::size_t corners = batch.primitive == GL_QUADS ? 4 : 3;
    const std::size_t shapes = batch.vertices.size() / corners;
    if (shapes == 0) return;
    if (!sharesAsBefore(batch, corners * shapes)) indexDistinct(batch, corners, shapes);
    use(p, p.given, mvp, textured);
    upload(GL_ARRAY_BUFFER, batch.distinct);
    // The tube's corners index its vertices alike in every frame: the indices are handed over
    // only when they change, as a static index buffer would be.
    if (batch.indices != p.given.held) {
        upload(GL_ELEMENT_ARRAY_BUFFER, batch.indices);  // into the vertex array's index buffer
        p.given.held = batch.indices;
    }
    ::glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.indices.size()), GL_UNSIGNED_INT,
                     nullptr);
}

// The batch clipped here, already in clip space.
void drawClipped(Programs& p, Batch& batch, const Matrix& mvp, bool textured) {
    clipBatch(batch, mvp);
    if (batch.clipped.empty()) return;
    use(p, p.clipped, kIdentity, textured);
    upload(GL_ARRAY_BUFFER, batch.clipped);
    ::glDrawArrays(batch.polygonMode == GL_LINE ? GL_LINES : GL_TRIANGLES, 0,
                   static_cast<GLsizei>(batch.clipped.size()));
}

}  // namespace
}  // namespace gl11_detail

namespace gl11 {

using gl11_detail::current;

void glBegin(GLenum mode) {
    if (current == nullptr) return;
    auto& batch = current->batch;
    if (batch.open) return current->fail(GL_INVALID_OPERATION);
    if (mode != GL_QUADS && mode != GL_TRIANGLES) return current->fail(GL_INVALID_ENUM);
    batch.open = true;
    batch.primitive = mode;
    batch.vertices.clear();
}

void glEnd() {
    if (current == nullptr) return;
    gl11_detail::Context& c = *current;
    if (!c.batch.open) return c.fail(GL_INVALID_OPERATION);
    c.batch.open = false;
    // A program that did not build draws nothing: the line that said why is all there is.
    if (!c.programs.built()) return;
    const gl11_detail::Matrix mvp = c.matrices.modelviewProjection();
    const bool textured = c.textures.sampled();
    if (c.batch.polygonMode == GL_FILL && gl11_detail::allInside(c.batch.vertices, mvp)) {
        gl11_detail::drawGiven(c.programs, c.batch, mvp, textured);
    } else {
        gl11_detail::drawClipped(c.programs, c.batch, mvp, textured);
    }
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (current == nullptr || !current->batch.open) return;
    auto& batch = current->batch;
    batch.vertices.push_back({x, y, z, batch.s, batch.t});
}

void glTexCoord2f(GLfloat s, GLfloat t) {
    if (current == nullptr) return;
    current->batch.s = s;
    current->batch.t = t;
}

// The program gives both faces the same mode; the front's serves both.
void glPolygonMode(GLenum face, GLenum mode) {
    if (current == nullptr) return;
    if ((face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) ||
        (mode != GL_LINE && mode != GL_FILL)) {
        return current->fail(GL_INVALID_ENUM);
    }
    if (face != GL_BACK) current->batch.polygonMode = mode;
}

}  // namespace gl11
}  // namespace platform::web
