// The window discipline every toolkit implementation shares. See window.h.
#include "platform/window.h"

namespace platform {

int scaleToDpi(int pixelsAt96, int dpi) {
    return (pixelsAt96 * dpi + 48) / 96;
}

bool servesOpenGlFormat(const PIXELFORMATDESCRIPTOR& pfd) {
    const std::uint32_t needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    return (pfd.dwFlags & needed) == needed && pfd.iPixelType == PFD_TYPE_RGBA;
}

void WindowBase::close() {
    if (closed_ || closing_) return;
    std::int16_t cancel = 0;
    closing_ = true;
    form_.Unload(cancel);
    closing_ = false;
    if (cancel != 0) return;
    destroy();
}

void WindowBase::destroy() {
    if (closed_) return;
    closed_ = true;
    destroyNative();
}

void WindowBase::checkResize() {
    if (!visible() || closing_) return;
    const Size size = clientSize();
    if (size.width == lastWidth_ && size.height == lastHeight_) return;
    lastWidth_ = size.width;
    lastHeight_ = size.height;
    form_.Resize();
}

}  // namespace platform
