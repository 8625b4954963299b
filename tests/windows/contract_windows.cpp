// The platform contract against the Win32 API, under Wine: Windows answers a pixel format
// request without OpenGL with a GDI format, and runs a message box's own loop, which the
// timer of resize_during_box.cpp reaches.
#include "contract.h"

bool resizeDuringNextBox(const char* formCaption, const char* boxCaption, int width, int height);

namespace {

contract::Layer win32Layer() {
    contract::Layer layer = contract::buildPlatform("Win32");
    layer.servesRequestsWithoutOpenGl = true;
    layer.resizeDuringNextBox = resizeDuringNextBox;
    return layer;
}

}  // namespace

using contract::Contract;
INSTANTIATE_TEST_SUITE_P(Implementations, Contract, ::testing::Values(win32Layer()),
                         contract::layerName);
