// Saver mode on Windows (see platform/saver.h), as a .scr behaves: --root (/s) is a topmost
// window over every monitor at the desktop's own mode, with the cursor hidden, that ends on a
// key, a click, a mouse move beyond a few pixels or the loss of activation; --window-id (/p)
// is a child filling the host's client area (a settings dialog's preview) that ends when its
// parent is destroyed. Windows' own conventions; mingw-w64's scrnsave library is an empty stub,
// so they are written here.
#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include <optional>

namespace platform::windows {

// Where a saver's window goes and how it looks: the parent (a preview's host, or none), the
// window's styles and its place in the parent's client coordinates (or the virtual screen's).
struct SaverPlacement {
    ::HWND parent = nullptr;
    DWORD style = 0, exStyle = 0;
    RECT rect{};
};
// Nothing outside saver mode. A preview's host that is no window gives a line on stderr and
// status 1 (checked before the platform starts: checkSaverHost).
std::optional<SaverPlacement> saverPlacement();
bool checkSaverHost();

// Whether a saver's window answers `message` itself (with `result`): the input that ends it (a
// close request posted to the window), the hidden cursor, the screen-saver command Windows
// would run again. Keys never reach the form in saver mode.
bool saverMessage(::HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// Whether the program's window is to be brought to the front and given the keyboard: not a
// preview's, which lives in another program's dialog.
bool saverTakesFocus();

// After each presented frame in saver mode: swap interval 1 (WGL_EXT_swap_control) from the
// first frame on, and at most the display's rate, or 60 a second without it.
void paceSaverFrame(::HDC hdc);

// Before each swap in saver mode: with --fps, the frame rate over the frame's corner.
void drawSaverFrameRate();

}  // namespace platform::windows
