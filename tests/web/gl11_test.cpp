// The page's GL 1.1 adapter against a recording WebGL 2 context (gl11_recorder.js): what the
// program's GL calls become in WebGL, and the errors GL 1.1 reports for the calls it refuses.
#include "platform/web/gl11.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report.h"

extern "C" {
int gl11_recorder_open(const char* options);
void gl11_recorder_use(int handle);
void gl11_recorder_close(int handle);
char* gl11_recorder_take();
}

// The adapter's one-line messages, kept for the tests instead of printed.
namespace {
std::vector<std::string> reported;
}  // namespace

namespace platform {
void report(std::string_view what, std::string_view why) {
    reported.push_back(std::string(what) + ": " + std::string(why));
}
}  // namespace platform

namespace {

using namespace platform::web::gl11;

// WebGL's values that the program's GL does not name.
constexpr GLenum kLines = 0x0001;
constexpr GLenum kRgba8 = 0x8058;

using Vertex = std::array<double, 6>;  // x, y, z, w in clip space, s, t

struct Draw {
    GLenum mode = 0;
    int count = 0;
    std::vector<Vertex> vertices;  // each corner drawn, in clip space as the program puts it
    bool indexed = false;          // drawn through an index buffer
    std::size_t uploaded = 0;      // vertices in the buffer the draw reads
    bool sampled = false;          // by a program whose fragment shader samples a texture
};

struct Call {
    std::string name, args;
    std::vector<double> data;  // after the "|": a buffer's floats or indices, a texture's bytes
    std::optional<Draw> draw;  // a draw call's, as WebGL draws it
};

// The WebGL state the recorded calls set, as far as drawing reads it, over every call taken
// (the objects' labels are unique across contexts): which vertex array and buffers are bound,
// each vertex array's position size and index buffer, the buffers' data, the `transform`, the
// program in use and whether its fragment shader samples.
class WebGlModel {
public:
    void feed(Call& c) {
        constexpr GLenum kArrayBuffer = 0x8892, kElementBuffer = 0x8893;
        std::istringstream a(c.args);
        if (c.name == "bindVertexArray") {
            a >> vertexArray_;
        } else if (c.name == "shaderSource") {
            std::string shader;
            a >> shader;
            samples_[shader] = c.args.find("texture(") != std::string::npos;
        } else if (c.name == "attachShader") {
            std::string program, shader;
            a >> program >> shader;
            sampling_[program] = sampling_[program] || samples_[shader];
        } else if (c.name == "useProgram") {
            a >> program_;
        } else if (c.name == "bindBuffer") {
            GLenum target = 0;
            a >> target >> bound_[target];
            if (target == kElementBuffer) indicesOf_[vertexArray_] = bound_[target];
        } else if (c.name == "vertexAttribPointer") {
            int index = 0, size = 0;
            a >> index >> size;
            if (index == 0) positionSize_[vertexArray_] = size;
        } else if (c.name == "bufferData") {
            GLenum target = 0;
            a >> target;
            buffers_[target == kElementBuffer ? indicesOf_[vertexArray_] : bound_[target]] = c.data;
        } else if (c.name == "uniformMatrix4fv") {
            transform_ = c.data;
        } else if (c.name == "drawArrays" || c.name == "drawElements") {
            c.draw = drawn(c.name == "drawElements", a, buffers_[bound_[kArrayBuffer]],
                           buffers_[indicesOf_[vertexArray_]]);
            c.draw->sampled = sampling_[program_];
        }
    }

private:
    // The vertices read with the position's size (w 1 where it has three), through the index
    // buffer for an indexed draw, and taken through `transform`.
    Draw drawn(bool indexed, std::istringstream& a, const std::vector<double>& data,
               const std::vector<double>& indices) {
        Draw d;
        d.indexed = indexed;
        int first = 0;
        a >> d.mode;
        if (!indexed) a >> first;
        a >> d.count;
        const int size = positionSize_[vertexArray_];
        const std::size_t stride = static_cast<std::size_t>(size) + 2;
        d.uploaded = data.size() / stride;
        for (int k = 0; k < d.count; ++k) {
            const std::size_t corner = indexed ? static_cast<std::size_t>(indices.at(k))
                                               : static_cast<std::size_t>(first + k);
            const double* v = &data.at(corner * stride);
            const double p[4] = {v[0], v[1], v[2], size == 4 ? v[3] : 1.0};
            Vertex out{};
            for (int row = 0; row < 4; ++row) {
                for (int col = 0; col < 4; ++col) out[row] += transform_.at(col * 4 + row) * p[col];
            }
            out[4] = v[size];
            out[5] = v[size + 1];
            d.vertices.push_back(out);
        }
        return d;
    }

    std::string vertexArray_, program_;
    std::map<std::string, bool> samples_, sampling_;  // by shader, by program
    std::map<GLenum, std::string> bound_;
    std::map<std::string, int> positionSize_;
    std::map<std::string, std::string> indicesOf_;
    std::map<std::string, std::vector<double>> buffers_;
    std::vector<double> transform_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

WebGlModel model;

// The calls recorded since the last take, fed to the model in order.
std::vector<Call> take() {
    char* text = gl11_recorder_take();
    std::istringstream lines(text);
    std::free(text);
    std::vector<Call> calls;
    for (std::string line; std::getline(lines, line);) {
        Call call;
        const std::size_t bar = line.find(" |");
        std::istringstream head(line.substr(0, bar));
        head >> call.name;
        std::getline(head >> std::ws, call.args);
        if (bar != std::string::npos) {
            std::istringstream data(line.substr(bar + 2));
            for (double v; data >> v;) call.data.push_back(v);
        }
        model.feed(call);
        calls.push_back(call);
    }
    return calls;
}

std::vector<Call> named(const std::vector<Call>& calls, const std::string& name) {
    std::vector<Call> out;
    for (const Call& c : calls) {
        if (c.name == name) out.push_back(c);
    }
    return out;
}

// The draws among `calls`.
std::vector<Draw> drawsIn(const std::vector<Call>& calls) {
    std::vector<Draw> draws;
    for (const Call& c : calls) {
        if (c.draw) draws.push_back(*c.draw);
    }
    return draws;
}

// Names each parameterised case by its table entry.
constexpr auto kByName = [](const auto& info) { return std::string(info.param.name); };

std::string args(std::initializer_list<long> values) {
    std::string s;
    for (long v : values) s += (s.empty() ? "" : " ") + std::to_string(v);
    return s;
}

// A fresh recording context for each test, current for the adapter.
class Gl11 : public ::testing::Test {
protected:
    void SetUp() override { open("{}"); }
    void TearDown() override { close(); }

    void open(const char* options) {
        close();
        reported.clear();
        handle_ = gl11_recorder_open(options);
        platform::web::glMakeCurrent(handle_);
    }
    void close() {
        if (handle_ == 0) return;
        platform::web::glMakeCurrent(0);
        platform::web::glForget(handle_);
        gl11_recorder_close(handle_);
        handle_ = 0;
    }

    // The draws recorded since the last take().
    static std::vector<Draw> draws() { return drawsIn(take()); }

    // One vertex drawn as a degenerate triangle: where the matrices take (x, y, z).
    static Vertex transformed(GLfloat x, GLfloat y, GLfloat z) {
        take();
        glBegin(GL_TRIANGLES);
        for (int i = 0; i < 3; ++i) glVertex3f(x, y, z);
        glEnd();
        const std::vector<Draw> d = draws();
        if (d.size() != 1 || d[0].vertices.empty()) return {NAN, NAN, NAN, NAN, NAN, NAN};
        return d[0].vertices[0];
    }

    int handle_ = 0;
};

void expectNear(const Vertex& got, std::array<double, 4> want) {
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << "at " << i;
}

// --- the matrices --------------------------------------------------------------------------

struct TransformCase {
    const char* name;
    std::function<void()> apply;
    std::array<GLfloat, 3> vertex;
    std::array<double, 4> clip;
};

class Gl11Transform : public Gl11, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(Gl11Transform, TakesTheVertexWhereGlTakesIt) {
    GetParam().apply();
    const auto& v = GetParam().vertex;
    expectNear(transformed(v[0], v[1], v[2]), GetParam().clip);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, Gl11Transform,
    ::testing::Values(
        TransformCase{"translate", [] { glTranslatef(1, 2, 3); }, {1, 1, -1}, {2, 3, 2, 1}},
        TransformCase{"scale", [] { glScalef(2, 3, 4); }, {1, 1, -0.25f}, {2, 3, -1, 1}},
        TransformCase{"rotateAboutZ", [] { glRotatef(90, 0, 0, 5); }, {1, 0, 0}, {0, 1, 0, 1}},
        TransformCase{"rotateAboutX", [] { glRotatef(90, 1, 0, 0); }, {0, 1, 0}, {0, 0, 1, 1}},
        TransformCase{"rotateAboutNoAxis", [] { glRotatef(90, 0, 0, 0); }, {1, 0, 0}, {1, 0, 0, 1}},
        // Each transform multiplies on the right: the last given acts on the vertex first.
        TransformCase{"translateThenScale",
                      [] {
                          glTranslatef(1, 0, 0);
                          glScalef(2, 2, 2);
                      },
                      {1, 0, 0},
                      {3, 0, 0, 1}},
        // cot(45 deg) = 1: x / aspect, z to (-(f + n) z - 2 f n) / (f - n), w = -z.
        TransformCase{"perspective",
                      [] {
                          glMatrixMode(GL_PROJECTION);
                          gluPerspective(90, 2, 1, 3);
                      },
                      {1, 1, -2},
                      {0.5, 1, 1, 2}},
        // The projection applies after the model view.
        TransformCase{"projectionAfterModelview",
                      [] {
                          glMatrixMode(GL_PROJECTION);
                          glTranslatef(1, 0, 0);
                          glMatrixMode(GL_MODELVIEW);
                          glScalef(2, 2, 2);
                      },
                      {1, 0, 0},
                      {3, 0, 0, 1}},
        TransformCase{"loadIdentityResetsTheSelectedOnly",
                      [] {
                          glTranslatef(1, 0, 0);
                          glMatrixMode(GL_PROJECTION);
                          glTranslatef(0, 1, 0);
                          glLoadIdentity();
                      },
                      {0, 0, 0},
                      {1, 0, 0, 1}},
        TransformCase{"popRestoresTheMatrixBelow",
                      [] {
                          glTranslatef(1, 0, 0);
                          glPushMatrix();
                          glTranslatef(5, 0, 0);
                          glPopMatrix();
                      },
                      {0, 0, 0},
                      {1, 0, 0, 1}}),
    kByName);

struct StackCase {
    const char* name;
    GLenum mode;
    int depth;  // GL 1.1's minimum, the adapter's limit
};

class Gl11Stack : public Gl11, public ::testing::WithParamInterface<StackCase> {};

// Overflow and underflow are reported and change nothing: the matrix on top stays.
TEST_P(Gl11Stack, ReportsOverflowAndUnderflowAndKeepsTheTop) {
    glMatrixMode(GetParam().mode);
    for (int i = 1; i < GetParam().depth; ++i) glPushMatrix();
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    glTranslatef(1, 0, 0);
    glPushMatrix();
    EXPECT_EQ(glGetError(), GL_STACK_OVERFLOW);
    glPopMatrix();  // the overflowing push pushed nothing: this pops the translated top
    expectNear(transformed(0, 0, 0), {0, 0, 0, 1});
    for (int i = 2; i < GetParam().depth; ++i) glPopMatrix();
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    glTranslatef(0, 1, 0);
    glPopMatrix();
    EXPECT_EQ(glGetError(), GL_STACK_UNDERFLOW);
    expectNear(transformed(0, 0, 0), {0, 1, 0, 1});
}

INSTANTIATE_TEST_SUITE_P(Matrices, Gl11Stack,
                         ::testing::Values(StackCase{"modelview", GL_MODELVIEW, 32},
                                           StackCase{"projection", GL_PROJECTION, 2}),
                         kByName);

// --- glBegin/glEnd to draws ----------------------------------------------------------------

struct BatchCase {
    const char* name;
    GLenum primitive;
    int vertices;
    GLenum polygonMode;
    GLenum drawnAs;
    int drawn;  // 0: no draw at all
    // Filled batches on the near plane's inner side go as given, quads through the index
    // buffer; lines are drawn as the adapter's own edges in clip space.
    bool indexed;
    int uploaded;
};

class Gl11Batch : public Gl11, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(Gl11Batch, BecomesOneDraw) {
    const BatchCase& p = GetParam();
    glPolygonMode(GL_FRONT_AND_BACK, p.polygonMode);
    take();
    glBegin(p.primitive);
    for (int i = 0; i < p.vertices; ++i) {
        glNormal3f(0, 0, 1);  // given once per face, as the program does: never a vertex
        glVertex3f(static_cast<GLfloat>(i % 2), static_cast<GLfloat>(i / 2 % 2), 0);
    }
    glEnd();
    const std::vector<Draw> d = draws();
    if (p.drawn == 0) {
        EXPECT_TRUE(d.empty());
        return;
    }
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].mode, p.drawnAs);
    EXPECT_EQ(d[0].count, p.drawn);
    EXPECT_EQ(d[0].vertices.size(), static_cast<std::size_t>(p.drawn));
    EXPECT_EQ(d[0].indexed, p.indexed);
    EXPECT_EQ(d[0].uploaded, static_cast<std::size_t>(p.uploaded));
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, Gl11Batch,
    // The vertices cycle through the unit square's four corners: as given, each goes once.
    ::testing::Values(
        BatchCase{"quadAsTwoTriangles", GL_QUADS, 4, GL_FILL, GL_TRIANGLES, 6, true, 4},
        BatchCase{"quadsInOneDraw", GL_QUADS, 12, GL_FILL, GL_TRIANGLES, 18, true, 4},
        BatchCase{"unfinishedQuadDropped", GL_QUADS, 7, GL_FILL, GL_TRIANGLES, 6, true, 4},
        BatchCase{"triangles", GL_TRIANGLES, 6, GL_FILL, GL_TRIANGLES, 6, true, 4},
        BatchCase{"quadAsItsFourEdges", GL_QUADS, 4, GL_LINE, kLines, 8, false, 8},
        BatchCase{"triangleAsItsThreeEdges", GL_TRIANGLES, 3, GL_LINE, kLines, 6, false, 6},
        BatchCase{"emptyDrawsNothing", GL_QUADS, 0, GL_FILL, 0, 0, false, 0},
        BatchCase{"tooFewDrawNothing", GL_QUADS, 3, GL_FILL, 0, 0, false, 0}),
    kByName);

// Two quads side by side, as the tube gives them: the shared edge's corners go once each, but
// corners at one place with other texture coordinates (a seam) stay apart. The indices are
// handed over only when they change, as the tube's stay from frame to frame while the waves
// move its corners.
TEST_F(Gl11, HandsOverSharedCornersOnceAndKeepsASeamApart) {
    int indexUploads = 0;
    const auto quads = [&indexUploads](GLfloat secondS, GLfloat z) {
        take();
        glBegin(GL_QUADS);
        const GLfloat corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {1, 0, 1}, {2, 0, 1}, {2, 1, 1}, {1, 1, 1}};
        for (const auto& c : corners) {
            glTexCoord2f(c[2] == 1 && c[0] == 1 ? secondS : c[0], c[1]);
            glVertex3f(c[0], c[1], z);
        }
        glEnd();
        const std::vector<Call> calls = take();
        indexUploads = 0;
        for (const Call& c : named(calls, "bufferData"))
            indexUploads += c.args.rfind("34963 ", 0) == 0;
        const std::vector<Draw> d = drawsIn(calls);
        EXPECT_EQ(d.size(), 1u);
        return d.empty() ? Draw{} : d[0];
    };
    const Draw shared = quads(1, 0);
    EXPECT_EQ(shared.uploaded, 6u);
    EXPECT_EQ(indexUploads, 1);
    ASSERT_EQ(shared.vertices.size(), 12u);
    // Each frame's vertices, moved or not, with the same indices.
    for (const GLfloat z : {0.0f, 0.25f, -0.5f}) {
        SCOPED_TRACE("z " + std::to_string(z));
        const Draw again = quads(1, z);
        EXPECT_EQ(again.uploaded, 6u);
        EXPECT_EQ(indexUploads, 0);
        ASSERT_EQ(again.vertices.size(), 12u);
        for (std::size_t i = 0; i < 12; ++i)
            expectNear(again.vertices[i], {shared.vertices[i][0], shared.vertices[i][1], z, 1});
    }
    const Draw seam = quads(0.5f, 0);
    EXPECT_EQ(seam.uploaded, 8u);
    EXPECT_EQ(indexUploads, 1);
    ASSERT_EQ(seam.vertices.size(), 12u);
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE("corner " + std::to_string(i));
        expectNear(seam.vertices[i], {shared.vertices[i][0], shared.vertices[i][1], 0, 1});
        EXPECT_EQ(seam.vertices[i][4],
                  i >= 6 && seam.vertices[i][0] == 1 ? 0.5 : seam.vertices[i][0]);
    }
}

// The calls a batch of `count` corners makes, corner i at x = i with texture coordinates
// (i / 4, 1).
std::vector<Call> drawCorners(GLenum primitive, int count) {
    take();
    glBegin(primitive);
    for (int i = 0; i < count; ++i) {
        glTexCoord2f(static_cast<GLfloat>(i) / 4, 1);
        glVertex3f(static_cast<GLfloat>(i), 0, 0);
    }
    glEnd();
    return take();
}

// The calls a quad makes, its corners 0..3 at x = 0..3.
std::vector<Call> drawQuad() {
    return drawCorners(GL_QUADS, 4);
}

std::vector<Draw> quadWithCorners() {
    return drawsIn(drawQuad());
}

std::vector<int> cornersOf(const Draw& d) {
    std::vector<int> corners;
    for (const Vertex& v : d.vertices) {
        corners.push_back(static_cast<int>(std::lround(v[0])));
        EXPECT_DOUBLE_EQ(v[4], v[0] / 4) << "s of corner " << v[0];
        EXPECT_DOUBLE_EQ(v[5], 1);
    }
    return corners;
}

// The same twelve vertices as three quads and then as four triangles: the triangles are drawn
// with indices of their own, not with the quads' that the last batch left.
TEST_F(Gl11, IndexesTheSameVerticesAnewAsAnotherPrimitive) {
    const auto batch = [](GLenum primitive) {
        const std::vector<Draw> d = drawsIn(drawCorners(primitive, 12));
        EXPECT_EQ(d.size(), 1u);
        return d.empty() ? std::vector<int>{} : cornersOf(d[0]);
    };
    EXPECT_EQ(batch(GL_QUADS),
              (std::vector<int>{0, 1, 3, 1, 2, 3, 4, 5, 7, 5, 6, 7, 8, 9, 11, 9, 10, 11}));
    EXPECT_EQ(batch(GL_TRIANGLES), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

// Split on the diagonal from corner 1 to corner 3, as a GL whose provoking vertex is a quad's
// last splits it; the line mode draws its edges in order.
TEST_F(Gl11, SplitsAQuadAsGlDoesAndDrawsItsEdgesInOrder) {
    std::vector<Draw> d = quadWithCorners();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(cornersOf(d[0]), (std::vector<int>{0, 1, 3, 1, 2, 3}));
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    d = quadWithCorners();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(cornersOf(d[0]), (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 0}));
}

// The program gives both faces one mode: the back's alone changes nothing.
TEST_F(Gl11, TakesThePolygonModeOfTheFront) {
    glPolygonMode(GL_BACK, GL_LINE);
    std::vector<Draw> d = quadWithCorners();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].mode, GL_TRIANGLES);
    glPolygonMode(GL_FRONT, GL_LINE);
    d = quadWithCorners();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].mode, kLines);
}

// --- the near plane ------------------------------------------------------------------------

struct ClipCase {
    const char* name;
    GLenum polygonMode;
    std::vector<std::array<GLfloat, 3>> triangle;
    std::vector<std::array<double, 4>> drawn;  // x, y, z, w of each vertex drawn
};

class Gl11Clip : public Gl11, public ::testing::WithParamInterface<ClipCase> {};

// With the identity matrices the near plane is z = -1 (z = -w): what lies beyond is cut off
// before WebGL sees it, the cut's new corners on the plane.
TEST_P(Gl11Clip, CutsAtTheNearPlane) {
    glPolygonMode(GL_FRONT_AND_BACK, GetParam().polygonMode);
    take();
    glBegin(GL_TRIANGLES);
    for (const auto& v : GetParam().triangle) glVertex3f(v[0], v[1], v[2]);
    glEnd();
    const std::vector<Draw> d = draws();
    if (GetParam().drawn.empty()) {
        EXPECT_TRUE(d.empty());
        return;
    }
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].vertices.size(), GetParam().drawn.size());
    for (std::size_t i = 0; i < GetParam().drawn.size(); ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        expectNear(d[0].vertices[i], GetParam().drawn[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NearPlane, Gl11Clip,
    ::testing::Values(ClipCase{"inside",
                               GL_FILL,
                               {{0, 0, 0}, {1, 0, 0}, {0, 1, -1}},
                               {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, -1, 1}}},
                      // One corner beyond: the rest is a quad, drawn as a fan of two triangles.
                      ClipCase{"oneCornerBeyond",
                               GL_FILL,
                               {{0, 0, 0}, {3, 0, -3}, {0, 3, 0}},
                               {{0, 0, 0, 1},
                                {1, 0, -1, 1},
                                {1, 2, -1, 1},
                                {0, 0, 0, 1},
                                {1, 2, -1, 1},
                                {0, 3, 0, 1}}},
                      ClipCase{"twoCornersBeyond",
                               GL_FILL,
                               {{0, 0, 1}, {4, 0, -3}, {0, 4, -3}},
                               {{0, 0, 1, 1}, {2, 0, -1, 1}, {0, 2, -1, 1}}},
                      ClipCase{"allBeyond", GL_FILL, {{0, 0, -2}, {1, 0, -2}, {0, 1, -2}}, {}},
                      ClipCase{"cornerOnThePlaneKept",
                               GL_FILL,
                               {{0, 0, 0}, {1, 0, -1}, {0, 1, 0}},
                               {{0, 0, 0, 1}, {1, 0, -1, 1}, {0, 1, 0, 1}}},
                      ClipCase{"edgesCut",
                               GL_LINE,
                               {{0, 0, 0}, {3, 0, -3}, {0, 3, 0}},
                               {{0, 0, 0, 1},
                                {1, 0, -1, 1},
                                {1, 2, -1, 1},
                                {0, 3, 0, 1},
                                {0, 3, 0, 1},
                                {0, 0, 0, 1}}}),
    kByName);

// --- textures ------------------------------------------------------------------------------

struct UploadCase {
    const char* name;
    GLint components;
    GLenum format;
    GLint alignment;
    GLsizei width, height;
    std::vector<GLubyte> rows;  // as the program hands them over
    std::vector<double> rgba;   // as WebGL receives them
};

class Gl11Upload : public Gl11, public ::testing::WithParamInterface<UploadCase> {};

// Every row becomes tightly packed RGBA8 (WebGL has no BGR), read at the program's unpack
// alignment while WebGL's stays at 4 for the packed rows.
TEST_P(Gl11Upload, HandsWebGlPackedRgba) {
    const UploadCase& p = GetParam();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, p.alignment);
    take();
    glTexImage2D(GL_TEXTURE_2D, 0, p.components, p.width, p.height, 0, p.format, GL_UNSIGNED_BYTE,
                 p.rows.data());
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    const std::vector<Call> calls = take();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "pixelStorei");
    EXPECT_EQ(calls[0].args, args({GL_UNPACK_ALIGNMENT, 4}));
    EXPECT_EQ(calls[1].name, "texImage2D");
    EXPECT_EQ(calls[1].args,
              args({GL_TEXTURE_2D, 0, kRgba8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(calls[1].data, p.rgba);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, p.alignment);
}

INSTANTIATE_TEST_SUITE_P(
    Textures, Gl11Upload,
    ::testing::Values(
        UploadCase{"bgrRowsPaddedToFour",
                   3,
                   GL_BGR,
                   4,
                   1,
                   2,
                   {1, 2, 3, 0, 4, 5, 6, 0},
                   {3, 2, 1, 255, 6, 5, 4, 255}},
        UploadCase{"bgrRowsUnpadded",
                   3,
                   GL_BGR,
                   1,
                   1,
                   2,
                   {1, 2, 3, 4, 5, 6},
                   {3, 2, 1, 255, 6, 5, 4, 255}},
        UploadCase{"rgbRowsPaddedToEight",
                   GL_RGB,
                   GL_RGB,
                   8,
                   2,
                   2,
                   {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0},
                   {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}},
        UploadCase{"rgbRowsPaddedToTwo",
                   3,
                   GL_RGB,
                   2,
                   1,
                   2,
                   {1, 2, 3, 0, 4, 5, 6, 0},
                   {1, 2, 3, 255, 4, 5, 6, 255}},
        UploadCase{"bgra", 4, GL_BGRA, 4, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        UploadCase{
            "bgraIntoThreeComponentsIsOpaque", 3, GL_BGRA, 4, 1, 1, {1, 2, 3, 4}, {3, 2, 1, 255}},
        UploadCase{"rgba", GL_RGBA, GL_RGBA, 4, 1, 1, {1, 2, 3, 4}, {1, 2, 3, 4}}),
    kByName);

struct MipmapCase {
    const char* name;
    GLsizei width, height;
    int maxTextureSize;
    std::vector<std::array<GLsizei, 2>> levels;
};

class Gl11Mipmaps : public Gl11, public ::testing::WithParamInterface<MipmapCase> {};

// GLU rounds each side to the nearest power of two (3 up to 4, 5 down to 4, 6 up to 8), halves
// it until it fits GL_MAX_TEXTURE_SIZE, and uploads every level down to 1 x 1.
TEST_P(Gl11Mipmaps, UploadsEveryLevel) {
    const MipmapCase& p = GetParam();
    open(("{\"maxTextureSize\": " + std::to_string(p.maxTextureSize) + "}").c_str());
    const std::vector<GLubyte> pixels(static_cast<std::size_t>(p.width * p.height) * 4, 200);
    take();
    EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE,
                                pixels.data()),
              0);
    const std::vector<Call> uploads = named(take(), "texImage2D");
    ASSERT_EQ(uploads.size(), p.levels.size());
    for (std::size_t n = 0; n < uploads.size(); ++n) {
        const auto [w, h] = p.levels[n];
        EXPECT_EQ(uploads[n].args, args({GL_TEXTURE_2D, static_cast<long>(n), kRgba8, w, h, 0,
                                         GL_RGBA, GL_UNSIGNED_BYTE}));
        // A uniform image stays uniform through the scaling and every halving.
        EXPECT_EQ(uploads[n].data, std::vector<double>(static_cast<std::size_t>(w * h) * 4, 200))
            << "level " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Textures, Gl11Mipmaps,
    ::testing::Values(MipmapCase{"powersOfTwo", 4, 2, 8192, {{4, 2}, {2, 1}, {1, 1}}},
                      MipmapCase{"threeRoundsUp", 3, 1, 8192, {{4, 1}, {2, 1}, {1, 1}}},
                      MipmapCase{"fiveRoundsDown", 1, 5, 8192, {{1, 4}, {1, 2}, {1, 1}}},
                      MipmapCase{"sixRoundsUp", 6, 1, 8192, {{8, 1}, {4, 1}, {2, 1}, {1, 1}}},
                      MipmapCase{"halvedToFit", 8, 4, 4, {{4, 2}, {2, 1}, {1, 1}}}),
    kByName);

// Each level is the rounded average of the 2 x 2 (along a side of 1, the 2) pixels above it,
// and the source is read in its own format (BGR here).
TEST_F(Gl11, BuildsMipmapsByAveraging) {
    // 4 x 2 BGR: blue 10, 20, 30, 40 over 50, 60, 70, 83; green and red 0.
    const std::vector<GLubyte> rows = {10, 0, 0, 20, 0, 0, 30, 0, 0, 40, 0, 0,
                                       50, 0, 0, 60, 0, 0, 70, 0, 0, 83, 0, 0};
    take();
    ASSERT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 4, 2, GL_BGR, GL_UNSIGNED_BYTE, rows.data()), 0);
    const std::vector<Call> uploads = named(take(), "texImage2D");
    ASSERT_EQ(uploads.size(), 3u);
    const auto blue = [](const Call& c) {
        std::vector<double> b;
        for (std::size_t i = 2; i < c.data.size(); i += 4) b.push_back(c.data[i]);
        return b;
    };
    EXPECT_EQ(blue(uploads[0]), (std::vector<double>{10, 20, 30, 40, 50, 60, 70, 83}));
    EXPECT_EQ(blue(uploads[1]), (std::vector<double>{35, 56}));  // 223 / 4 = 55.75
    EXPECT_EQ(blue(uploads[2]), (std::vector<double>{46}));      // 91 / 2 = 45.5
    EXPECT_EQ(uploads[2].data[3], 255);
}

struct SampledCase {
    const char* name;
    std::function<void(GLuint)> prepare;  // given the bound texture
    bool sampled;
};

class Gl11Sampled : public Gl11, public ::testing::WithParamInterface<SampledCase> {};

const std::vector<GLubyte> kTwoByTwo(16, 128);

// GL samples only a complete texture; the draw tells the shader whether to.
TEST_P(Gl11Sampled, SamplesOnlyACompleteTexture) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    GetParam().prepare(texture);
    const std::vector<Draw> d = quadWithCorners();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].sampled, GetParam().sampled);
}

INSTANTIATE_TEST_SUITE_P(
    Textures, Gl11Sampled,
    ::testing::Values(SampledCase{"mipmapped",
                                  [](GLuint) {
                                      gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 2, 2, GL_RGBA,
                                                        GL_UNSIGNED_BYTE, kTwoByTwo.data());
                                  },
                                  true},
                      SampledCase{"oneLevelWithTheMipmapFilter",
                                  [](GLuint) {
                                      glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA,
                                                   GL_UNSIGNED_BYTE, kTwoByTwo.data());
                                  },
                                  false},
                      SampledCase{"oneLevelWithALinearFilter",
                                  [](GLuint) {
                                      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                                      GL_LINEAR);
                                      glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA,
                                                   GL_UNSIGNED_BYTE, kTwoByTwo.data());
                                  },
                                  true},
                      SampledCase{"levelOfTheWrongSize",
                                  [](GLuint) {
                                      glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA,
                                                   GL_UNSIGNED_BYTE, kTwoByTwo.data());
                                      glTexImage2D(GL_TEXTURE_2D, 1, 4, 2, 1, 0, GL_RGBA,
                                                   GL_UNSIGNED_BYTE, kTwoByTwo.data());
                                  },
                                  false},
                      SampledCase{"texturingDisabled",
                                  [](GLuint) {
                                      gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 2, 2, GL_RGBA,
                                                        GL_UNSIGNED_BYTE, kTwoByTwo.data());
                                      glDisable(GL_TEXTURE_2D);
                                  },
                                  false},
                      SampledCase{"deleted",
                                  [](GLuint texture) {
                                      gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 2, 2, GL_RGBA,
                                                        GL_UNSIGNED_BYTE, kTwoByTwo.data());
                                      glDeleteTextures(1, &texture);
                                  },
                                  false}),
    kByName);

// The program that samples draws while a texture is sampled, the white one otherwise; WebGL is
// told to change programs only when that changes.
TEST_F(Gl11, ChangesProgramsOnlyWhenSamplingChanges) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, kTwoByTwo.data());
    // Whether the quad was sampled, and how many times the program was changed for it.
    const auto drawn = []() {
        const std::vector<Call> calls = drawQuad();
        const std::vector<Draw> d = drawsIn(calls);
        EXPECT_EQ(d.size(), 1u);
        return std::pair(!d.empty() && d[0].sampled, named(calls, "useProgram").size());
    };
    glEnable(GL_TEXTURE_2D);
    EXPECT_EQ(drawn(), std::pair(true, std::size_t{0}));  // in use since it was built
    EXPECT_EQ(drawn(), std::pair(true, std::size_t{0}));
    glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(drawn(), std::pair(false, std::size_t{1}));
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);  // the other stream: the same program
    EXPECT_EQ(drawn(), std::pair(false, std::size_t{0}));
    glEnable(GL_TEXTURE_2D);
    EXPECT_EQ(drawn(), std::pair(true, std::size_t{1}));
}

// --- the errors GL 1.1 reports -------------------------------------------------------------

struct ErrorCase {
    const char* name;
    std::function<void()> call;
    GLenum error;
};

class Gl11Error : public Gl11, public ::testing::WithParamInterface<ErrorCase> {};

// The first error is kept until glGetError reads it, and the refused call draws nothing.
TEST_P(Gl11Error, IsReportedOnceAndTheCallRefused) {
    take();
    GetParam().call();
    glMatrixMode(0);  // a second error: the first stays
    EXPECT_EQ(glGetError(), GetParam().error);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    const std::vector<Call> calls = take();
    EXPECT_TRUE(named(calls, "drawArrays").empty());
    EXPECT_TRUE(named(calls, "texImage2D").empty());
}

const GLubyte kPixel[4] = {1, 2, 3, 4};

INSTANTIATE_TEST_SUITE_P(
    Errors, Gl11Error,
    ::testing::Values(
        ErrorCase{"beginOfAnUnknownPrimitive", [] { glBegin(kLines); }, GL_INVALID_ENUM},
        ErrorCase{"beginInsideBegin",
                  [] {
                      glBegin(GL_TRIANGLES);
                      glBegin(GL_QUADS);
                  },
                  GL_INVALID_OPERATION},
        ErrorCase{"endWithoutBegin", [] { glEnd(); }, GL_INVALID_OPERATION},
        ErrorCase{"matrixModeUnknown", [] { glMatrixMode(GL_TEXTURE_2D); }, GL_INVALID_ENUM},
        ErrorCase{"polygonModeOfNoFace", [] { glPolygonMode(GL_LINE, GL_LINE); }, GL_INVALID_ENUM},
        ErrorCase{"polygonModeUnknown", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FRONT); },
                  GL_INVALID_ENUM},
        ErrorCase{"shadeModelUnknown", [] { glShadeModel(GL_LINE); }, GL_INVALID_ENUM},
        ErrorCase{"unpackAlignmentOfThree", [] { glPixelStorei(GL_UNPACK_ALIGNMENT, 3); },
                  GL_INVALID_VALUE},
        ErrorCase{"textureOfAnotherTarget",
                  [] { glTexImage2D(GL_FRONT, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixel); },
                  GL_INVALID_ENUM},
        ErrorCase{
            "textureOfAnUnknownFormat",
            [] { glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, 0x1909, GL_UNSIGNED_BYTE, kPixel); },
            GL_INVALID_ENUM},
        ErrorCase{"textureOfAnUnknownType",
                  [] { glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, 0x1406, kPixel); },
                  GL_INVALID_ENUM},
        ErrorCase{
            "textureOfTwoComponents",
            [] { glTexImage2D(GL_TEXTURE_2D, 0, 2, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixel); },
            GL_INVALID_VALUE},
        ErrorCase{
            "textureLevelBelowZero",
            [] { glTexImage2D(GL_TEXTURE_2D, -1, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixel); },
            GL_INVALID_VALUE},
        ErrorCase{
            "textureOfNegativeWidth",
            [] { glTexImage2D(GL_TEXTURE_2D, 0, 4, -1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kPixel); },
            GL_INVALID_VALUE},
        ErrorCase{
            "textureWithABorder",
            [] { glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, kPixel); },
            GL_INVALID_VALUE}),
    kByName);

// A refused alignment leaves the one before.
TEST_F(Gl11, KeepsTheUnpackAlignmentARefusedValueWouldReplace) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 3);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 2);
}

// With no error of its own the adapter gives WebGL's.
TEST_F(Gl11, PassesWebGlsErrorOn) {
    open(R"({"error": 1285})");
    EXPECT_EQ(glGetError(), GL_OUT_OF_MEMORY);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

struct GluCase {
    const char* name;
    GLenum target;
    GLint components;
    GLint width;
    GLenum format;
    GLint result;
};

class Gl11GluError : public Gl11, public ::testing::WithParamInterface<GluCase> {};

TEST_P(Gl11GluError, IsReturnedAndNothingUploaded) {
    const GluCase& p = GetParam();
    take();
    EXPECT_EQ(
        gluBuild2DMipmaps(p.target, p.components, p.width, 1, p.format, GL_UNSIGNED_BYTE, kPixel),
        p.result);
    EXPECT_TRUE(named(take(), "texImage2D").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Errors, Gl11GluError,
    ::testing::Values(GluCase{"otherTarget", GL_FRONT, 4, 1, GL_RGBA, GLU_INVALID_ENUM},
                      GluCase{"unknownFormat", GL_TEXTURE_2D, 4, 1, 0x1909, GLU_INVALID_ENUM},
                      GluCase{"twoComponents", GL_TEXTURE_2D, 2, 1, GL_RGBA, GLU_INVALID_VALUE},
                      GluCase{"noWidth", GL_TEXTURE_2D, 4, 0, GL_RGBA, GLU_INVALID_VALUE}),
    kByName);

// --- contexts ------------------------------------------------------------------------------

// With no context current every call does nothing, as a GL without a context does.
TEST_F(Gl11, DoesNothingWithoutAContext) {
    platform::web::glMakeCurrent(0);
    EXPECT_TRUE(drawQuad().empty());
    glMatrixMode(0);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
    EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, kPixel),
              GLU_INVALID_OPERATION);
    EXPECT_TRUE(take().empty());
}

// Each context keeps its own state, and its programs are built once, when it is first current.
TEST_F(Gl11, KeepsTheStateOfEachContext) {
    EXPECT_STREQ(reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                 "1.1 (OpenGL ES 3.0 (WebGL 2.0 (recording)))");
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glTranslatef(1, 0, 0);
    take();
    const int second = gl11_recorder_open("{}");
    platform::web::glMakeCurrent(second);
    EXPECT_EQ(named(take(), "createProgram").size(), 2u);
    expectNear(transformed(0, 0, 0), {0, 0, 0, 1});
    EXPECT_EQ(quadWithCorners().at(0).mode, GL_TRIANGLES);

    gl11_recorder_use(handle_);
    platform::web::glMakeCurrent(handle_);
    EXPECT_TRUE(named(take(), "createProgram").empty());
    expectNear(transformed(0, 0, 0), {1, 0, 0, 1});
    EXPECT_EQ(quadWithCorners().at(0).mode, kLines);
    platform::web::glForget(second);
    gl11_recorder_close(second);
}

// A texture deleted in a context that did not make it is no texture there: nothing reaches
// WebGL, which would warn of an object of another context (the textures of the window before
// F1's, unloaded when the next window loads them again). The context's own still go.
TEST_F(Gl11, DeletesOnlyTheCurrentContextsOwnTextures) {
    GLuint earlier = 0;
    glGenTextures(1, &earlier);
    const int second = gl11_recorder_open("{}");
    platform::web::glMakeCurrent(second);
    GLuint own = 0;
    glGenTextures(1, &own);
    take();
    const GLuint both[] = {earlier, own};
    glDeleteTextures(2, both);
    const std::vector<Call> deleted = named(take(), "deleteTexture");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    glDeleteTextures(1, &own);  // deleted already: nothing more
    EXPECT_TRUE(named(take(), "deleteTexture").empty());

    gl11_recorder_use(handle_);
    platform::web::glMakeCurrent(handle_);
    glDeleteTextures(1, &earlier);
    EXPECT_EQ(named(take(), "deleteTexture").size(), 1u);
    platform::web::glForget(second);
    gl11_recorder_close(second);
}

// The state and textures a scene sets up, as the program's set-up does: values off WebGL's
// defaults, three textures of one BGR image (nearest, linear, mipmapped) at an unpack alignment
// of 1, and the line mode.
void setUpScene(std::array<GLuint, 3>& names) {
    glClearColor(0.25f, 0.5f, 0.75f, 1);
    glClearDepth(0.5);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(0x8192 /* GL_GENERATE_MIPMAP_HINT */, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    glViewport(0, 0, 312, 213);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    const std::vector<GLubyte> rows = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    glGenTextures(3, names.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLint filters[3][2] = {
        {GL_NEAREST, GL_NEAREST}, {GL_LINEAR, GL_LINEAR}, {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST}};
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, names[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filters[i][0]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filters[i][1]);
        if (i < 2) {
            glTexImage2D(GL_TEXTURE_2D, 0, 3, 2, 2, 0, GL_BGR, GL_UNSIGNED_BYTE, rows.data());
        } else {
            gluBuild2DMipmaps(GL_TEXTURE_2D, 3, 2, 2, GL_BGR, GL_UNSIGNED_BYTE, rows.data());
        }
    }
    glBindTexture(GL_TEXTURE_2D, names[1]);
}

// What a set-up gives WebGL, for comparing two: the calls that set state, make objects and hand
// over textures, with the objects by kind only (their labels count on), sorted.
std::vector<std::string> stateOf(const std::vector<Call>& calls) {
    static const std::vector<std::string> kept = {
        "createProgram",   "createTexture",      "enable",     "disable",
        "clearColor",      "clearDepth",         "depthFunc",  "hint",
        "viewport",        "texParameteri",      "texImage2D", "uniform1i",
        "bindVertexArray", "vertexAttribPointer"};
    std::vector<std::string> out;
    for (const Call& c : calls) {
        if (std::find(kept.begin(), kept.end(), c.name) == kept.end()) continue;
        static const std::regex label("([a-zA-Z])[0-9]+");  // texture5 -> texture
        std::string line = c.name + " " + std::regex_replace(c.args, label, "$1") + " |";
        for (double v : c.data) line += " " + std::to_string(v);
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A context WebGL lost and gave back has no objects and WebGL's default state: restored, it is
// given what a fresh context given the same set-up has, and the program's names, bound texture
// and polygon mode hold on. The loss's own error is not the program's.
TEST_F(Gl11, RestoresALostContextAsAFreshSetUpMakesIt) {
    take();
    open(R"({"error": 37442})");       // CONTEXT_LOST_WEBGL, as a lost context reports once
    std::vector<Call> first = take();  // the program, made when the context was first current
    std::array<GLuint, 3> names{};
    setUpScene(names);
    const std::vector<Call> setUp = take();
    first.insert(first.end(), setUp.begin(), setUp.end());

    platform::web::glRestore(handle_);
    const std::vector<Call> restored = take();
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    EXPECT_EQ(stateOf(restored), stateOf(first));

    // Drawing binds nothing new, and samples the texture the program had bound, in the line mode.
    const std::vector<Call> drawn = drawQuad();
    ASSERT_EQ(named(drawn, "drawArrays").size(), 1u);
    EXPECT_EQ(drawsIn(drawn).at(0).mode, kLines);
    EXPECT_TRUE(drawsIn(drawn).at(0).sampled);
    // The program's names reach the textures made again: the second of the restore's three.
    const std::vector<Call> made = named(restored, "createTexture");
    ASSERT_EQ(made.size(), 3u);
    glBindTexture(GL_TEXTURE_2D, names[2]);
    EXPECT_EQ(named(take(), "bindTexture").at(0).args, "3553 " + made[2].args);
    glDeleteTextures(3, names.data());
    const std::vector<Call> deleted = named(take(), "deleteTexture");
    ASSERT_EQ(deleted.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(deleted[i].args, made[i].args);
}

// --- the program's shaders -----------------------------------------------------------------

struct ShaderCase {
    const char* name;
    const char* options;
    const char* line;
};

class Gl11Shader : public Gl11, public ::testing::WithParamInterface<ShaderCase> {};

// A shader that does not compile or a program that does not link is said in one line, with
// WebGL's log, and nothing is drawn with it afterwards.
TEST_P(Gl11Shader, IsReportedInOneLineAndRefusesToDraw) {
    open(GetParam().options);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], GetParam().line);
    const std::vector<Call> calls = drawQuad();
    EXPECT_TRUE(drawsIn(calls).empty());
    EXPECT_TRUE(named(calls, "useProgram").empty());
    glClear(GL_COLOR_BUFFER_BIT);  // the rest of GL goes on
    EXPECT_EQ(named(take(), "clear").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Shaders, Gl11Shader,
    ::testing::Values(
        ShaderCase{"vertexDoesNotCompile",
                   R"({"failCompile": "vertex",
                       "log": "ERROR: 0:3: 'x' : undeclared identifier\nERROR: 1 error\n"})",
                   "WebGL: the vertex shader does not compile: ERROR: 0:3: 'x' : undeclared "
                   "identifier; ERROR: 1 error"},
        ShaderCase{"fragmentDoesNotCompile",
                   R"({"failCompile": "fragment", "log": "ERROR: 0:7: syntax error\n"})",
                   "WebGL: the fragment shader does not compile: ERROR: 0:7: syntax error"},
        ShaderCase{"fragmentDoesNotCompileWithoutALog", R"({"failCompile": "fragment", "log": ""})",
                   "WebGL: the fragment shader does not compile: no log"},
        ShaderCase{"programDoesNotLink", R"({"failLink": true, "log": "Varyings do not match\n"})",
                   "WebGL: the shaders do not link: Varyings do not match"}),
    kByName);

TEST_F(Gl11, BuildsItsProgramWithoutAWord) {
    EXPECT_TRUE(reported.empty());
    const std::vector<Draw> d = quadWithCorners();
    EXPECT_EQ(d.size(), 1u);
}

}  // namespace
