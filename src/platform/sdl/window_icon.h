// The program's icon for its windows, generated at build time (tools/make_images.cpp writes
// window_icon.cpp) from the same drawing as the desktop's icon files: every size the desktops
// ask for, 16 to 256 pixels, one after the other in the layout of X11's _NET_WM_ICON (width,
// height, then the pixels as 0xAARRGGBB, row by row), smallest first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::sdl {

extern const std::uint32_t kWindowIcon[];
extern const std::size_t kWindowIconLength;  // in words

}  // namespace platform::sdl
