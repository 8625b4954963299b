// The scene's geometry and wave state, observed through GL feedback mode on a real context.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/mVermicor.h"
#include "fake_test.h"
#include "headless_gl.h"

namespace {

using namespace mVermicor;

struct Vertex {
    double x, y, z;  // eye coordinates (ortho pass) or window coordinates (perspective pass)
    double s, t;
};
using Polygon = std::vector<Vertex>;

class Scene : public vtest::FakeTest {
protected:
    void SetUp() override {
        fake.folder = VERMICOR_BUILD_DIR;
        resizeScene(640, 480);
        initScene();
    }

    // One drawScene in feedback mode; with `ortho`, under a projection that keeps every vertex
    // and maps window coordinates straight back to eye coordinates.
    std::vector<Polygon> feedback(bool ortho) {
        if (ortho) {
            glViewport(0, 0, 2000, 2000);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(-10, 10, -10, 10, -100, 100);
            glMatrixMode(GL_MODELVIEW);
        }
        std::vector<GLfloat> buffer(80000);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
        glRenderMode(GL_FEEDBACK);
        drawScene();
        const GLint n = glRenderMode(GL_RENDER);
        EXPECT_GT(n, 0) << "feedback buffer overflowed";
        std::vector<Polygon> polygons;
        for (GLint i = 0; i < n;) {
            EXPECT_EQ(buffer[i], GL_POLYGON_TOKEN);
            const int count = static_cast<int>(buffer[i + 1]);
            i += 2;
            Polygon p;
            for (int v = 0; v < count; ++v, i += 11) {
                const GLfloat* f = &buffer[static_cast<std::size_t>(i)];
                Vertex vx{f[0], f[1], f[2], f[7], f[8]};
                if (ortho) vx = {vx.x / 100 - 10, vx.y / 100 - 10, (0.5 - vx.z) * 200, vx.s, vx.t};
                p.push_back(vx);
            }
            polygons.push_back(p);
        }
        if (ortho) polygons = quads(polygons);
        return polygons;
    }

    // Mesa reports a quad (v0, v1, v2, v3) as the triangles (v0, v1, v3) and (v1, v2, v3);
    // put unclipped quads back together.
    static std::vector<Polygon> quads(const std::vector<Polygon>& polygons) {
        std::vector<Polygon> out;
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            const Polygon& a = polygons[i];
            if (a.size() == 3 && i + 1 < polygons.size() && polygons[i + 1].size() == 3) {
                const Polygon& b = polygons[++i];
                out.push_back({a[0], a[1], b[1], a[2]});
            } else {
                out.push_back(a);
            }
        }
        return out;
    }

    vtest::ScopedContext gl;
};

TEST_F(Scene, SetsTheRenderStateAndBindsTheMipmappedTextures) {
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
    GLint v = 0;
    glGetIntegerv(GL_SHADE_MODEL, &v);
    EXPECT_EQ(v, GL_SMOOTH);
    glGetIntegerv(GL_DEPTH_FUNC, &v);
    EXPECT_EQ(v, GL_LESS);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &v);
    EXPECT_EQ(v, GL_NICEST);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

    drawScene();  // leaves the tube's texture bound
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
    ASSERT_NE(v, 0) << "the tube image did not load";
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    EXPECT_EQ(v, GL_LINEAR_MIPMAP_NEAREST);
    GLint w = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 256);
}

TEST_F(Scene, FirstFrameEmitsTheCubeThenAnUprightCylinder) {
    elapsedTime = 0;
    const auto polys = feedback(true);
    ASSERT_EQ(polys.size(), 6u + 1024u);
    // Face 1 (+z) lies in the eye's plane z = 0; face 2 (-z) at z = -10.
    for (const Vertex& v : polys[0]) EXPECT_NEAR(v.z, 0.0, 1e-4);
    for (const Vertex& v : polys[1]) EXPECT_NEAR(v.z, -10.0, 1e-4);
    // Corner 1 of face 1: texture (0, 0), vertex (-1, -1, 1) scaled by 5, moved 5 back.
    EXPECT_NEAR(polys[0][0].x, -5, 1e-4);
    EXPECT_NEAR(polys[0][0].y, -5, 1e-4);
    EXPECT_NEAR(polys[0][1].s, 1, 1e-6);
    EXPECT_NEAR(polys[1][0].s, 1, 1e-6);  // face 2 starts at texture (1, 0)
    EXPECT_NEAR(polys[1][1].t, 1, 1e-6);

    // The tube: radius 0.7 around (0, y, -4.6), y from -2.75 to 2.75, texture shift 0.
    double minY = 1e9, maxY = -1e9;
    for (std::size_t q = 6; q < polys.size(); ++q) {
        for (const Vertex& v : polys[q]) {
            EXPECT_NEAR(std::hypot(v.x, v.z + 4.6), 0.7, 1e-4);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
            EXPECT_NEAR(v.s * 4 - std::round(v.s * 4), 0.0, 1e-5) << "s is k/4 with no shift";
        }
    }
    EXPECT_NEAR(minY, -2.75, 1e-4);
    EXPECT_NEAR(maxY, 2.75, 1e-4);
}

TEST_F(Scene, FirstFrameThroughThePerspectiveLosesTheFrontFaceToTheNearPlane) {
    elapsedTime = 0;
    const auto polys = feedback(false);
    ASSERT_FALSE(polys.empty());
    // The first polygon that survives is face 2, all of it at eye depth 10.
    const double n = 0.1, f = 100.0, zEye = -10.0;
    const double depth = ((f + n) / (f - n) + 2 * f * n / ((f - n) * zEye) + 1) / 2;
    for (const Vertex& v : polys[0]) EXPECT_NEAR(v.z, depth, 1e-5);
}

struct CornerCase {
    int ring, corner;
    std::int32_t elapsed;  // ms; 300 ms is one unit of animation time
    // Where V(ring, corner) lands in eye space, and its texture coordinate, worked out once
    // from the tube's formulas for the ring state the test sets.
    struct {
        double x, y, z, s, t;
    } expected;
};

class TubeCorner : public Scene, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(TubeCorner, FollowsTheRingState) {
    const auto c = GetParam();
    for (int r = 0; r < kRings; ++r) {
        ringRadius[r] = 0.5f + 0.01f * static_cast<float>(r);
        ringShiftX[r] = 0.3f - 0.007f * static_cast<float>(r);
        ringTexShift[r] = -0.2f + 0.013f * static_cast<float>(r);
    }
    const int r = c.ring, k = c.corner;
    const auto& e = c.expected;
    elapsedTime = c.elapsed;
    const auto polys = feedback(true);
    ASSERT_EQ(polys.size(), 1030u);
    // V(r, k) is corner 0 of quad (r, k), corner 1 of (r-1, k), 2 of (r-1, k-1), 3 of (r, k-1).
    struct Use {
        int band, segment, index;
    };
    for (const Use u : {Use{r, k, 0}, Use{r - 1, k, 1}, Use{r - 1, k - 1, 2}, Use{r, k - 1, 3}}) {
        if (u.band < 0 || u.band > 63 || u.segment < 0 || u.segment > 15) continue;
        const Vertex& v = polys[6 + static_cast<std::size_t>(u.band * 16 + u.segment)]
                               [static_cast<std::size_t>(u.index)];
        EXPECT_NEAR(v.x, e.x, 2e-5) << "band " << u.band << " segment " << u.segment;
        EXPECT_NEAR(v.y, e.y, 2e-5);
        EXPECT_NEAR(v.z, e.z, 1e-4);
        EXPECT_NEAR(v.s, e.s, 2e-6);
        EXPECT_NEAR(v.t, e.t, 2e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corners, TubeCorner,
    ::testing::Values(CornerCase{0, 0, 0, {0.650000, -2.750000, -4.600000, -0.200000, 0}},
                      CornerCase{0, 16, 0, {0.650000, -2.750000, -4.600000, 3.800000, 0}},
                      CornerCase{64, 0, 0, {0.650000, 2.750000, -4.600000, 0.632000, 5.5}},
                      CornerCase{64, 16, 0, {0.650000, 2.750000, -4.600000, 4.632, 5.5}},
                      CornerCase{17, 5, 0, {0.001521, -1.289062, -4.166700, 1.271, 1.460938}},
                      CornerCase{33, 12, 300, {0.062837, 0.090541, -5.181, 3.229, 2.835938}},
                      CornerCase{64, 7, 300, {-1.074930, 2.681549, -4.294619, 2.382, 5.5}},
                      CornerCase{1, 9, 4500, {2.288733, -1.363923, -4.736618, 2.063, 0.085938}}),
    [](const auto& info) {
        return "ring" + std::to_string(info.param.ring) + "corner" +
               std::to_string(info.param.corner) + "at" + std::to_string(info.param.elapsed) + "ms";
    });

TEST_F(Scene, WaveUpdateRunsAfterDrawingAndTheNextFrameShowsIt) {
    elapsedTime = 0;
    drawScene();
    EXPECT_NEAR(ringTexShift[0], 0.0, 5e-4);
    EXPECT_NEAR(ringRadius[0], 0.8, 5e-4);
    EXPECT_NEAR(ringShiftX[0], 0.0, 5e-4);
    EXPECT_NEAR(ringTexShift[64], -0.425, 5e-4);
    EXPECT_NEAR(ringRadius[64], 1.189, 5e-4);
    EXPECT_NEAR(ringShiftX[64], -0.226, 5e-4);

    // The second frame, same t, draws ring 64 with radius factor 1.189 and shift -0.226.
    const auto polys = feedback(true);
    const Vertex& v = polys[6 + 63 * 16][1];  // V(64, 0)
    EXPECT_NEAR(v.x, ringShiftX[64] + 0.7 * ringRadius[64], 1e-4);
    EXPECT_NEAR(v.s, ringTexShift[64], 1e-6);
}

TEST_F(Scene, ASecondSetUpResetsRadiusAndShiftButKeepsTheSidewaysOffsets) {
    elapsedTime = 1234;
    drawScene();
    const auto offsets = ringShiftX;
    initScene();
    for (int i = 0; i < kRings; ++i) {
        EXPECT_EQ(ringRadius[i], 1.0f);
        EXPECT_EQ(ringTexShift[i], 0.0f);
        EXPECT_EQ(ringShiftX[i], offsets[i]);
    }
}

TEST_F(Scene, WaveValuesStayFiniteAtTheLargestFrameTime) {
    elapsedTime = 0x7FFFFFFF;
    drawScene();
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    for (float f : m) EXPECT_TRUE(std::isfinite(f));
    for (int i = 0; i < kRings; ++i) {
        EXPECT_LE(std::fabs(ringTexShift[i]), 0.7f);
        EXPECT_GE(ringRadius[i], 0.35f);
        EXPECT_LE(ringRadius[i], 1.25f);
        EXPECT_LE(std::fabs(ringShiftX[i]), 0.55f);
    }
}

}  // namespace
