// The SDL layer's own message boxes and the focus, under Xorg with the dummy driver and
// openbox: a box of the program (drawn by another process, vermicor-message-box) takes the
// focus from a fullscreen form, and that is no loss of the focus to another program: the form
// stays fullscreen at the switched mode, not minimised with the desktop mode back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "contract.h"
#include "platform/toolkit.h"
#include "platform/win32.h"

namespace {

using namespace platform;

class Fullscreen : public Form {
public:
    Fullscreen() : Form(FormDesign{"own box focus", 312, 213, false, false}) {}
    void Resize() override {}
    void Unload(std::int16_t&) override {}
    void KeyDown(std::int16_t, std::int16_t) override {}
};

// Delivers events for a while, as the program's loop does between frames. (A layer that took
// a focus change of its own making for a loss would minimise the form, and then wait here for
// it to be brought back: the run's time limit ends it.)
void deliverFor(Uint32 ms) {
    const Uint32 end = SDL_GetTicks() + ms;
    while (!SDL_TICKS_PASSED(SDL_GetTicks(), end)) {
        toolkit().doEvents();
        SDL_Delay(10);
    }
}

TEST(OwnBoxFocus, AFullscreenFormStaysFullscreenAcrossTheProgramsOwnBox) {
    ASSERT_TRUE(startPlatform());
    auto& os = win32();
    DEVMODEA mode{};
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    mode.dmBitsPerPel = 16;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_EQ(os.ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    Fullscreen form;
    form.maximize();
    const PIXELFORMATDESCRIPTOR pfd = contract::request();
    ASSERT_TRUE(os.SetPixelFormat(form.hDC(), os.ChoosePixelFormat(form.hDC(), pfd), pfd));
    form.show();
    form.setFocus();
    deliverFor(1500);  // the mode switched, the window mapped and focused
    ASSERT_EQ(form.ScaleWidth(), 640.0f);

    // A person answers the box: Return, pressed again while the box is still there.
    std::thread person([] {
        // Its status is not the verdict: the box's answer below is.
        [[maybe_unused]] const int status = std::system(
            "seen=0; for i in $(seq 100); do w=; "
            "for c in $(xdotool search --classname vermicor); do "
            "[ \"$(xdotool getwindowname \"$c\")\" = 'own box' ] && w=$c; done; "
            "if [ -n \"$w\" ]; then seen=1; xdotool windowactivate --sync \"$w\" key --delay 150 "
            "Return; elif [ $seen = 1 ]; then break; fi; sleep 0.3; done");
    });
    EXPECT_EQ(toolkit().msgBox("The program's own box.", MB_OK, "own box"), IDOK);
    person.join();
    deliverFor(1500);

    EXPECT_EQ(form.ScaleWidth(), 640.0f) << "the form left fullscreen";
    EXPECT_EQ(form.ScaleHeight(), 480.0f);
    SDL_DisplayMode current{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &current), 0);
    EXPECT_EQ(current.w, 640) << "the desktop mode came back";
    form.close();
}

}  // namespace
