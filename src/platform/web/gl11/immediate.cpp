// GL 1.1's immediate mode on WebGL 2's buffers: the vertices between glBegin and glEnd are taken
// to clip space here, as triangles (or their edges, in the line polygon mode), clipped against
// the near plane, and drawn in one call. SwiftShader, the software WebGL of headless Chromium,
// misdraws a triangle with a corner on the eye's plane (w = 0), and the cube's front corners lie
// exactly there.
#include <cstddef>
#include <initializer_list>

#include "platform/web/gl11/context.h"

namespace platform::web {
namespace gl11_detail {
namespace {

constexpr std::size_t kGiven = 5;  // a vertex as given: x, y, z, s, t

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
    return v.z + v.w;
}

ClipVertex between(const ClipVertex& a, const ClipVertex& b) {
    const GLfloat f = inside(a) / (inside(a) - inside(b));
    const auto mix = [f](GLfloat p, GLfloat q) { return p + f * (q - p); };
    return {mix(a.x, b.x), mix(a.y, b.y), mix(a.z, b.z),
            mix(a.w, b.w), mix(a.s, b.s), mix(a.t, b.t)};
}

// A triangle's part on the near plane's inner side, as a fan of triangles.
void triangle(std::vector<ClipVertex>& out, const ClipVertex& a, const ClipVertex& b,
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
void edge(std::vector<ClipVertex>& out, ClipVertex a, ClipVertex b) {
    if (inside(a) < 0 && inside(b) < 0) return;
    if (inside(a) < 0) a = between(a, b);
    if (inside(b) < 0) b = between(b, a);
    out.insert(out.end(), {a, b});
}

// The batch's vertices in clip space as triangles (fill) or as their edges (line).
void flatten(Batch& batch, const Matrix& mvp) {
    const auto& v = batch.vertices;
    auto& out = batch.drawn;
    out.clear();
    const std::size_t n = v.size() / kGiven;
    const std::size_t corners = batch.primitive == GL_QUADS ? 4 : 3;
    ClipVertex p[4];
    for (std::size_t first = 0; first + corners <= n; first += corners) {
        for (std::size_t i = 0; i < corners; ++i) p[i] = toClip(mvp, &v[(first + i) * kGiven]);
        if (batch.polygonMode == GL_LINE) {
            for (std::size_t e = 0; e < corners; ++e) edge(out, p[e], p[(e + 1) % corners]);
        } else if (corners == 3) {
            triangle(out, p[0], p[1], p[2]);
        } else {
            // Split as a GL splits a quad whose provoking vertex is its last.
            triangle(out, p[0], p[1], p[3]);
            triangle(out, p[1], p[2], p[3]);
        }
    }
}

void draw(const Program& p, const std::vector<ClipVertex>& vertices, GLenum mode, bool textured) {
    ::glUseProgram(p.program);
    ::glBindVertexArray(p.vertexArray);
    ::glBindBuffer(GL_ARRAY_BUFFER, p.buffer);
    ::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ClipVertex)),
                   vertices.data(), GL_STREAM_DRAW);
    ::glUniform1i(p.texturedAt, textured ? 1 : 0);
    ::glDrawArrays(mode, 0, static_cast<GLsizei>(vertices.size()));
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
    gl11_detail::flatten(c.batch, c.matrices.modelviewProjection());
    // A program that did not build draws nothing: the line that said why is all there is.
    if (c.batch.drawn.empty() || c.program.program == 0) return;
    gl11_detail::draw(c.program, c.batch.drawn,
                      c.batch.polygonMode == GL_LINE ? GL_LINES : GL_TRIANGLES,
                      c.textures.sampled());
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
    if (current == nullptr || !current->batch.open) return;
    auto& batch = current->batch;
    batch.vertices.insert(batch.vertices.end(), {x, y, z, batch.s, batch.t});
}

void glTexCoord2f(GLfloat s, GLfloat t) {
    if (current == nullptr) return;
    current->batch.s = s;
    current->batch.t = t;
}

#ifdef VERMICOR_GL11_NORMAL_AS_VERTEX
// The broken adapter the picture test must tell apart: the normal given once per face taken
// as one more vertex, as Emscripten's own GL emulation takes it.
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    glVertex3f(x, y, z);
}
#else
// Lighting is never enabled, so a normal changes nothing that is drawn.
void glNormal3f(GLfloat, GLfloat, GLfloat) {}
#endif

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
