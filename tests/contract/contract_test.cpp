// One contract, every implementation: what the program relies on of the platform, run against
// the scripted fake and against each platform layer (SDL under an X server, the Win32 API under
// Wine, the web layer in a browser), so the fake cannot drift from the real thing. Each one
// instantiates the suite in its own folder (contract.h).
#include "contract.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gl.h"
#include "platform/toolkit.h"
#include "platform/win32.h"

namespace contract {

using namespace platform;

void Contract::SetUp() {
    ASSERT_TRUE(GetParam().install())
        << GetParam().name << " did not start: the platform needs a display (an X server)";
}

void Contract::TearDown() {
    GetParam().uninstall();
}

namespace {

class Probe : public Form {
public:
    Probe() : Form(FormDesign{"contract probe", 312, 213, false, false}) {}
    void Resize() override {
        ++resizes;
        if (inUnload) ++resizesInsideUnload;
    }
    void Unload(std::int16_t&) override {
        inUnload = true;
        ++unloads;
        visibleDuringUnload = visible();
        if (modeToRestore != nullptr) win32().ChangeDisplaySettingsA(modeToRestore, CDS_FULLSCREEN);
        inUnload = false;
    }
    void KeyDown(std::int16_t, std::int16_t) override {}
    int resizes = 0, unloads = 0, resizesInsideUnload = 0;
    bool visibleDuringUnload = false, inUnload = false;
    const DEVMODEA* modeToRestore = nullptr;  // what Unload switches the display back to
};

// A form with a pixel format, ready for a context.
void prepare(Probe& form) {
    auto& os = win32();
    const std::int32_t index = os.ChoosePixelFormat(form.hDC(), request());
    ASSERT_NE(index, 0);
    ASSERT_TRUE(os.SetPixelFormat(form.hDC(), index, request()));
}

TEST_P(Contract, NewFormIsHiddenAndShowRaisesResizeBeforeReturning) {
    Probe form;
    EXPECT_FALSE(form.visible());
    EXPECT_TRUE(form.hDC());
    prepare(form);
    form.show();
    EXPECT_TRUE(form.visible());
    EXPECT_GE(form.resizes, 1);
    EXPECT_EQ(form.ScaleWidth(), 312.0f);
    EXPECT_EQ(form.ScaleHeight(), 213.0f);
    form.close();
}

TEST_P(Contract, CloseRunsUnloadToItsEndThenTheFormIsGone) {
    Probe form;
    prepare(form);
    form.show();
    form.close();
    EXPECT_EQ(form.unloads, 1);
    EXPECT_TRUE(form.visibleDuringUnload) << "the window still exists while Unload runs";
    EXPECT_FALSE(form.visible());
    form.close();
    EXPECT_EQ(form.unloads, 1) << "a closed form is not unloaded again";
}

// As the program leaves fullscreen: the form covers a switched display, and its Unload puts the
// desktop mode back. The form being closed raises no Resize inside its Unload (no handler runs
// inside another), and the desktop mode is back afterwards.
TEST_P(Contract, ClosingAFullscreenFormRaisesNoResizeInsideUnload) {
    auto& os = win32();
    const HDC ic = os.CreateICA("DISPLAY", "", "", nullptr);
    const std::int32_t w = os.GetDeviceCaps(ic, HORZRES), h = os.GetDeviceCaps(ic, VERTRES);
    os.DeleteDC(ic);
    DEVMODEA desktop{}, other{}, mode{};
    for (std::uint32_t n = 0; os.EnumDisplaySettingsA(nullptr, n, mode); ++n) {
        const bool isDesktop = static_cast<std::int32_t>(mode.dmPelsWidth) == w &&
                               static_cast<std::int32_t>(mode.dmPelsHeight) == h;
        if (isDesktop && desktop.dmPelsWidth == 0) desktop = mode;
        if (!isDesktop && mode.dmPelsWidth < static_cast<std::uint32_t>(w)) other = mode;
    }
    if (other.dmPelsWidth == 0) GTEST_SKIP() << "the display offers a single size";
    desktop.dmFields = other.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_EQ(os.ChangeDisplaySettingsA(&other, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);

    Probe form;
    form.modeToRestore = &desktop;
    form.maximize();
    prepare(form);
    form.show();
    toolkit().doEvents();
    ASSERT_GE(form.resizes, 1);
    form.close();
    EXPECT_EQ(form.unloads, 1);
    EXPECT_EQ(form.resizesInsideUnload, 0);
    const HDC after = os.CreateICA("DISPLAY", "", "", nullptr);
    EXPECT_EQ(os.GetDeviceCaps(after, HORZRES), w);
    EXPECT_EQ(os.GetDeviceCaps(after, VERTRES), h);
    os.DeleteDC(after);
}

// Windows runs a message box's own loop, which delivers a size change of the program's window
// while the program waits in msgBox: no handler may run then, and the size must still reach
// Resize at the next event delivery.
TEST_P(Contract, ASizeChangeDuringAMessageBoxIsReportedAtTheNextDelivery) {
    const auto& resizeDuringNextBox = GetParam().resizeDuringNextBox;
    if (!resizeDuringNextBox) GTEST_SKIP() << "no window of the program gets events during a box";
    Probe form;
    prepare(form);
    form.show();
    toolkit().doEvents();
    const int before = form.resizes;
    ASSERT_TRUE(resizeDuringNextBox("contract probe", "contract box", 400, 300));
    toolkit().msgBox("A timer resizes the window and answers this box.", MB_OK, "contract box");
    EXPECT_EQ(form.resizes, before) << "no Resize inside the box's loop";
    toolkit().doEvents();
    EXPECT_EQ(form.resizes, before + 1) << "the new size reported at the next delivery";
    EXPECT_NE(form.ScaleWidth(), 312.0f);
    form.close();
}

TEST_P(Contract, ANewContextIsNotCurrentUntilMadeCurrent) {
    auto& os = win32();
    Probe form;
    prepare(form);
    const HGLRC rc = os.wglCreateContext(form.hDC());
    ASSERT_TRUE(rc);
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
    ASSERT_TRUE(os.wglMakeCurrent(form.hDC(), rc));
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EXPECT_TRUE(os.wglMakeCurrent({}, {}));
    EXPECT_EQ(glGetString(GL_VERSION), nullptr);
    EXPECT_TRUE(os.wglDeleteContext(rc));
    EXPECT_FALSE(os.wglDeleteContext(rc));
    EXPECT_FALSE(os.wglMakeCurrent(form.hDC(), rc));
    form.close();
}

TEST_P(Contract, ChoosePixelFormatRefusesARequestWithoutOpenGl) {
    if (GetParam().servesRequestsWithoutOpenGl) {
        GTEST_SKIP() << GetParam().name << " serves such a request with one of its GDI formats";
    }
    Probe form;
    PIXELFORMATDESCRIPTOR pfd = request();
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
    EXPECT_EQ(win32().ChoosePixelFormat(form.hDC(), pfd), 0);
}

TEST_P(Contract, ShowCursorCountsAndReturnsTheNewCount) {
    auto& os = win32();
    const std::int32_t a = os.ShowCursor(false);
    EXPECT_EQ(os.ShowCursor(false), a - 1);
    EXPECT_EQ(os.ShowCursor(true), a);
    EXPECT_EQ(os.ShowCursor(true), a + 1);
}

TEST_P(Contract, TheDesktopModeIsAmongTheEnumeratedModes) {
    auto& os = win32();
    const HDC ic = os.CreateICA("DISPLAY", "", "", nullptr);
    const std::int32_t w = os.GetDeviceCaps(ic, HORZRES), h = os.GetDeviceCaps(ic, VERTRES),
                       bits = os.GetDeviceCaps(ic, BITSPIXEL), hz = os.GetDeviceCaps(ic, VREFRESH);
    os.DeleteDC(ic);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    bool found = false;
    DEVMODEA mode{};
    std::uint32_t n = 0;
    for (; os.EnumDisplaySettingsA(nullptr, n, mode); ++n) {
        // Windows reports a display's default rate as 0 or 1, in either call.
        const auto rate = static_cast<std::int32_t>(mode.dmDisplayFrequency);
        const bool sameRate = rate == hz || (rate <= 1 && hz <= 1);
        found = found || (static_cast<std::int32_t>(mode.dmPelsWidth) == w &&
                          static_cast<std::int32_t>(mode.dmPelsHeight) == h &&
                          static_cast<std::int32_t>(mode.dmBitsPerPel) == bits && sameRate);
    }
    EXPECT_TRUE(found) << "the desktop must be found again when it is restored";
    const DEVMODEA last = mode;
    EXPECT_FALSE(os.EnumDisplaySettingsA(nullptr, n, mode));
    EXPECT_EQ(mode, last) << "a failing call leaves the record untouched";
}

TEST_P(Contract, AModeNoDisplayOffersIsRefused) {
    DEVMODEA mode{};
    mode.dmPelsWidth = 3;
    mode.dmPelsHeight = 5;
    mode.dmBitsPerPel = 16;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    EXPECT_NE(win32().ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
}

TEST_P(Contract, TicksDoNotRunBackwardsAndTheFolderHasNoTrailingSeparator) {
    const std::uint32_t a = win32().GetTickCount();
    const std::uint32_t b = win32().GetTickCount();
    EXPECT_LE(a, b);
    const std::string folder = toolkit().appPath();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), kPathSeparator);
}

}  // namespace
}  // namespace contract
