// The window discipline every toolkit implementation shares. See window.h.
#include "platform/window.h"

namespace platform {

int scaleToDpi(int pixelsAt96, int dpi) {
    // Adding 48, half of 96, rounds a non-negative size to the nearest pixel: 3 at 144 dpi gives
    // (432 + 48) / 96 = 5.
    return (pixelsAt96 * dpi + 48) / 96;
}

void WindowRegistry::add(WindowBase* w) {
    windows_[w->id()] = w;
}

WindowBase* WindowRegistry::find(std::int32_t id) const {
    auto it = windows_.find(id);
    // A closed window counts as absent even before it is forgotten, as while destroyNative runs.
    return it == windows_.end() || it->second->closed() ? nullptr : it->second;
}

std::vector<WindowBase*> WindowRegistry::open() const {
    std::vector<WindowBase*> list;
    for (const auto& [id, w] : windows_) {
        if (!w->closed()) list.push_back(w);
    }
    return list;
}

WindowBase::WindowBase(Form& form, WindowRegistry& windows)
    : form_(form), windows_(windows), id_(windows.newHandle()) {
    windows_.add(this);
}

void WindowBase::maximize() {
    maximized_ = true;
    if (closed_) return;
    maximizeNative();
    checkResize();
}

void WindowBase::show() {
    if (closed_ || !showNative()) return;
    shown_ = true;
    checkResize();
}

void WindowBase::close() {
    if (closed_ || closing_) return;
    std::int16_t cancel = 0;
    // While Unload runs, a nested close() returns at once and checkResize stays silent. A nonzero
    // `cancel` keeps the window open, and a later close() asks again.
    closing_ = true;
    form_.Unload(cancel);
    closing_ = false;
    if (cancel != 0) return;
    destroy();
}

void WindowBase::destroy() {
    if (closed_) return;
    // Set first, so that a repeated call, such as the one from a derived destructor, does nothing.
    closed_ = true;
    destroyNative();
    windows_.forget(id_);
}

void WindowBase::checkResize() {
    if (!visible() || closing_) return;
    const Size size = clientSize();
    if (size.width == lastWidth_ && size.height == lastHeight_) return;
    // Stored before Resize runs, so a nested check at the same size does not call the handler
    // again.
    lastWidth_ = size.width;
    lastHeight_ = size.height;
    form_.Resize();
}

}  // namespace platform
