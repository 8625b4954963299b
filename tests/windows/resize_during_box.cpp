// For the platform contract on Windows: a timer that fires inside the next message box's own
// loop, resizes a form and then answers the box, as a user might drag a window's edge while a
// box is open.
#include <windows.h>

namespace {
HWND form = nullptr;
const char* boxCaption = nullptr;
int newWidth = 0, newHeight = 0;

void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ::SetWindowPos(form, nullptr, 0, 0, newWidth, newHeight, SWP_NOMOVE | SWP_NOZORDER);
    if (const HWND box = ::FindWindowA(nullptr, boxCaption)) {
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
}
}  // namespace

// The form is found by its caption; false when there is none.
bool resizeDuringNextBox(const char* formCaption, const char* caption, int width, int height) {
    form = ::FindWindowA(nullptr, formCaption);
    boxCaption = caption;
    newWidth = width;
    newHeight = height;
    return form != nullptr && ::SetTimer(nullptr, 0, 300, fire) != 0;
}
