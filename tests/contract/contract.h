// The platform contract: what the program relies on of a platform, one suite that every
// implementation passes. Each implementation instantiates it once, in its own test folder, with
// a Layer that says how to put it in place and what it does differently:
//
//     using contract::Contract;
//     INSTANTIATE_TEST_SUITE_P(Implementations, Contract,
//                              ::testing::Values(contract::buildPlatform("Sdl")),
//                              contract::layerName);
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>

#include "platform/toolkit.h"
#include "platform/win32.h"

namespace contract {

struct Layer {
    std::string name;  // the instantiation's name in the tests' names
    // Puts the implementation in place as the platform for one test; false when it cannot
    // start. `uninstall` takes it away again.
    std::function<bool()> install;
    std::function<void()> uninstall = [] {};
    // Windows serves a pixel format request without OpenGL with one of its GDI formats.
    bool servesRequestsWithoutOpenGl = false;
    // Where a message box runs a message loop of its own (Windows): arranges that, inside the
    // next box's loop, the form of that caption is resized and then the box of that caption
    // answered; false when it cannot. Empty where no event reaches a window during a box.
    std::function<bool(const char* formCaption, const char* boxCaption, int width, int height)>
        resizeDuringNextBox;
};

// The platform of the build (SDL2, the Win32 API, the web layer): started once, for the first
// test that needs it, and installed for each test.
inline Layer buildPlatform(std::string name) {
    Layer layer;
    layer.name = std::move(name);
    layer.install = [] {
        static const bool started = platform::startPlatform();
        if (!started) return false;
        static platform::Toolkit* const realToolkit = &platform::toolkit();
        static platform::Win32Services* const realWin32 = &platform::win32();
        platform::installToolkit(realToolkit);
        platform::installWin32(realWin32);
        return true;
    };
    return layer;
}

// The pixel format the program asks for: a double-buffered OpenGL window, 16-bit colour and
// depth.
inline platform::PIXELFORMATDESCRIPTOR request() {
    platform::PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = 40;
    pfd.nVersion = 1;
    pfd.dwFlags =
        platform::PFD_DRAW_TO_WINDOW | platform::PFD_SUPPORT_OPENGL | platform::PFD_DOUBLEBUFFER;
    pfd.cColorBits = 16;
    pfd.cDepthBits = 16;
    return pfd;
}

// gtest prints a parameter when it lists or fails a test.
inline void PrintTo(const Layer& layer, std::ostream* os) {
    *os << layer.name;
}

inline std::string layerName(const ::testing::TestParamInfo<Layer>& info) {
    return info.param.name;
}

class Contract : public ::testing::TestWithParam<Layer> {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace contract
