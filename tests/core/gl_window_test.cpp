// The GL window lifecycle: the pixel-format request, the four set-up failures, the teardown and
// its two messages, and the viewport and projection that resizeScene leaves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "app/form1.h"
#include "app/mVermicor.h"
#include "fake_test.h"
#include "headless_gl.h"

namespace {

using namespace mVermicor;

class GlWindow : public vtest::FakeTest {
protected:
};

// The request asks for 640x480, but in windowed mode the window keeps its design size of 312x213,
// and the viewport must follow the real client size.
TEST_F(GlWindow, BuildsTheRequestShowsFocusesAndSetsTheSceneUp) {
    Form1 window;
    bool flag = false;
    ASSERT_TRUE(createGlWindow(window, 640, 480, 16, flag));
    const auto& pfd = fake.lastPixelFormat;
    EXPECT_EQ(pfd.nSize, 40);
    EXPECT_EQ(pfd.nVersion, 1);
    EXPECT_EQ(pfd.dwFlags, 0x25u);
    EXPECT_EQ(pfd.iPixelType, 0);
    EXPECT_EQ(pfd.cColorBits, 16);
    EXPECT_EQ(pfd.cDepthBits, 16);
    EXPECT_EQ(pfd.cAlphaBits + pfd.cAccumBits + pfd.cStencilBits + pfd.cAuxBuffers, 0);
    EXPECT_EQ(pfd.iLayerType, 0);

    // Resize comes after show because the fake reports the client size on the first show, when the
    // context is already current.
    const std::vector<std::string> order = {"ChoosePixelFormat 1",
                                            "SetPixelFormat 1 1",
                                            "wglCreateContext 1",
                                            "wglMakeCurrent 1",
                                            "show 1",
                                            "Resize 1",
                                            "SetForegroundWindow 1",
                                            "setFocus 1"};
    int at = 0;
    for (const auto& step : order) {
        // Each search starts at the previous match, so a step that was logged only earlier isn't
        // found and gives -1, which is below at.
        const int next = fake.find(step, at);
        EXPECT_GE(next, at) << step << " missing or out of order";
        at = next;
    }
    EXPECT_TRUE(glContext);
    EXPECT_FALSE(window.ScaleWidth() != 312.0f || window.ScaleHeight() != 213.0f)
        << "windowed mode keeps the design size";
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 312);
    EXPECT_EQ(viewport[3], 213);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "initScene ran in the new context";
    // Closing runs the form's Unload handler, and the context must be gone once that returns.
    window.close();
    EXPECT_FALSE(glContext);
}

// One failing set-up step: arrange scripts the failure, and text is the message the user must see.
// contextDeleted tells whether a context already existed and so had to be deleted.
struct FailureCase {
    const char* name;
    void (*arrange)(vtest::FakePlatform&);
    const char* text;
    bool contextDeleted;
};

class SetUpFailure : public vtest::FakeTestWithParam<FailureCase> {};

// Each failure must give exactly one message and leave no context behind, and the window must
// never have been shown.
TEST_P(SetUpFailure, TearsDownThenTellsTheUserAndReportsFailure) {
    GetParam().arrange(fake);
    Form1 window;
    bool flag = false;
    EXPECT_FALSE(createGlWindow(window, 640, 480, 16, flag));
    const int box = fake.find(std::string("msgBox ERROR|") + GetParam().text + "|48");
    ASSERT_GE(box, 0) << "expected the message " << GetParam().text;
    EXPECT_EQ(fake.count("msgBox"), 1);
    EXPECT_FALSE(glContext);
    EXPECT_EQ(fake.find("show"), -1);
    if (GetParam().contextDeleted) {
        EXPECT_LT(fake.find("wglDeleteContext"), box) << "teardown runs before the message";
    } else {
        EXPECT_EQ(fake.find("wglDeleteContext"), -1);
    }
}

// Only the activation case expects a deletion, since the three earlier steps fail before a context
// has been created.
INSTANTIATE_TEST_SUITE_P(
    Steps, SetUpFailure,
    ::testing::Values(FailureCase{"choose", [](vtest::FakePlatform& f) { f.pixelFormat = 0; },
                                  "Can't Find A Suitable PixelFormat.", false},
                      FailureCase{"set", [](vtest::FakePlatform& f) { f.setPixelFormatOk = false; },
                                  "Can't Set The PixelFormat.", false},
                      FailureCase{"create",
                                  [](vtest::FakePlatform& f) { f.createContextOk = false; },
                                  "Can't Create A GL Rendering Context.", false},
                      FailureCase{"activate",
                                  [](vtest::FakePlatform& f) { f.makeCurrentOk = false; },
                                  "Can't Activate The GL Rendering Context.", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The pixel format is refused after the display has been switched, so teardown must bring back
// 1024x768x32 before the box appears.
TEST_F(GlWindow, FailureInFullscreenRestoresTheDesktopBeforeTheMessage) {
    fake.pixelFormat = 0;
    Form1 window;
    bool flag = true;
    EXPECT_FALSE(createGlWindow(window, 640, 480, 16, flag));
    EXPECT_TRUE(fullscreen) << "the flag keeps its value after a failure";
    const int box = fake.find("msgBox ERROR");
    EXPECT_LT(fake.find("ChangeDisplaySettingsA 1024x768x32"), box);
    // The count starts at 0, hiding takes it to -1, and restoring ends one above the saved 0.
    EXPECT_EQ(fake.cursorCount, 1);
}

// The scope has just reset the module state, so there is no context and no fullscreen mode to
// undo.
TEST_F(GlWindow, DestroyWithNothingToUndoMakesNoCall) {
    destroyGlWindow();
    EXPECT_TRUE(fake.log.empty());
}

TEST_F(GlWindow, DestroyReportsEachReleaseFailureAndCarriesOn) {
    Form1 window;
    bool flag = false;
    ASSERT_TRUE(createGlWindow(window, 640, 480, 16, flag));
    // The failures are switched on only now, so that the set-up above succeeds and they affect the
    // teardown alone.
    fake.releaseOk = false;
    fake.deleteOk = false;
    const auto before = fake.log.size();
    destroyGlWindow();
    // Only the entries written by the teardown are kept. Four of them in this order show that the
    // deletion is still tried after the release has failed, and that each failure gets its own
    // message.
    const std::vector<std::string> tail(fake.log.begin() + static_cast<long>(before),
                                        fake.log.end());
    ASSERT_EQ(tail.size(), 4u);
    EXPECT_EQ(tail[0], "wglMakeCurrent 0 0");
    EXPECT_EQ(tail[1], "msgBox SHUTDOWN ERROR|Release Of DC And RC Failed.|64");
    EXPECT_EQ(tail[2].rfind("wglDeleteContext", 0), 0u);
    EXPECT_EQ(tail[3], "msgBox SHUTDOWN ERROR|Release Rendering Context Failed.|64");
    EXPECT_FALSE(glContext);
}

// The first call clears the context, so the second has none to delete. The fullscreen flag stays
// set, so the desktop mode is restored again, which gives two switches and one deletion.
TEST_F(GlWindow, DestroyTwiceInFullscreenRestoresBothTimesAndReleasesOnce) {
    fake.modes = {fake.desktop, {.dmBitsPerPel = 16, .dmPelsWidth = 640, .dmPelsHeight = 480}};
    Form1 window;
    bool flag = true;
    ASSERT_TRUE(createGlWindow(window, 640, 480, 16, flag));
    EXPECT_TRUE(fake.windows[0]->maximized);
    destroyGlWindow();
    destroyGlWindow();
    EXPECT_EQ(fake.count("ChangeDisplaySettingsA 1024x768x32"), 2);
    EXPECT_EQ(fake.count("wglDeleteContext"), 1);
    EXPECT_TRUE(fullscreen) << "destroyGlWindow never writes the flag";
}

// ---- resizeScene on a real GL

struct ResizeCase {
    std::int32_t width, height;
    // Differs from height only when that is 0: the viewport is then 1 high.
    std::int32_t viewportHeight;
    double aspect;
};

class ResizeScene : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeScene, SetsViewportAndPerspectiveAndLeavesIdentityModelView) {
    vtest::ScopedContext gl;
    glMatrixMode(GL_MODELVIEW);
    // Makes the model-view matrix differ from the identity, so the check at the end shows that
    // resizeScene resets it.
    glTranslatef(1, 2, 3);
    const auto c = GetParam();
    resizeScene(c.width, c.height);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], c.width);
    EXPECT_EQ(viewport[3], c.viewportHeight);

    // gluPerspective(45, aspect, 0.1, 100) as a column-major matrix. GLU leaves the matrix
    // alone for an aspect ratio of 0, so a zero width keeps the identity.
    const double f = 1.0 / std::tan(45.0 * 3.141592653589793 / 360.0);
    const double n = 0.1, far = 100.0;
    double expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // For 640x480 the aspect is 1.3333, so entry 0 is 2.41421 / 1.3333, about 1.81066. Entry 10 is
    // 100.1 / -99.9, about -1.002, and entry 14 is 20 / -99.9, about -0.2002, whatever the size.
    if (c.aspect != 0.0) {
        expected[0] = f / c.aspect;
        expected[5] = f;
        expected[10] = (far + n) / (n - far);
        expected[11] = -1;
        expected[14] = 2 * far * n / (n - far);
        expected[15] = 0;
    }
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (int i = 0; i < 16; ++i) {
        // The tolerance is 1e-5 for values up to 1 and grows with larger ones, because GL returns
        // floats while the expected values are doubles.
        EXPECT_NEAR(projection[i], expected[i], 1e-5 * std::max(1.0, std::fabs(expected[i]))) << i;
    }
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    // In a 4x4 matrix stored as 16 values the diagonal is at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    GLint matrixMode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    // Later drawing code depends on the model-view matrix being the selected one.
    EXPECT_EQ(matrixMode, GL_MODELVIEW);
}

// For 640x0 the height counts as 1, so the aspect is 640 and no division by zero occurs. For 0x200
// the aspect is 0, and the projection must stay the identity.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeScene,
                         ::testing::Values(ResizeCase{312, 213, 213, 312.0 / 213.0},
                                           ResizeCase{640, 480, 480, 640.0 / 480.0},
                                           ResizeCase{640, 0, 1, 640.0},
                                           ResizeCase{0, 200, 200, 0.0}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
