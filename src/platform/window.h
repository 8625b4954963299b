// What every toolkit implementation's window shares, written once: the window discipline of
// toolkit.h and the handle table the Win32 services look windows up in. An implementation
// derives its window from WindowBase and writes only what its API needs: the client size it
// sees and how its native window is taken down. Beside it, two rules of the services that
// the layers drawing through one GL format with an on/off cursor (SDL, the page) share.
//
// The discipline: a form's window goes hidden -> shown -> closing (its Unload running) ->
// closed. Events reach the form only from show, maximize, close and event delivery, and no
// handler runs inside another: a window being closed raises nothing more, and Resize is raised
// only when the client size differs from the one last reported.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/toolkit.h"
#include "platform/win32.h"

namespace platform {

// The design size (pixels at 96 dpi, as the program's twips give it) at `dpi` dots per inch,
// rounded to the nearest pixel.
int scaleToDpi(int pixelsAt96, int dpi);

class WindowBase : public NativeWindow {
public:
    // `id` is the window's handle, which also serves as its device context.
    WindowBase(Form& form, std::int32_t id) : form_(form), id_(id) {}

    HDC deviceContext() override { return closed_ ? HDC{} : HDC{id_}; }
    HWND windowHandle() override { return closed_ ? HWND{} : HWND{id_}; }
    float clientWidth() override { return static_cast<float>(clientSize().width); }
    float clientHeight() override { return static_cast<float>(clientSize().height); }
    bool visible() override { return shown_ && !closed_; }
    // Runs Unload to its end (the window raising nothing meanwhile), then takes the native
    // window down, unless Unload cancelled the close. A closed window is not unloaded again.
    void close() final;

    // Raises Resize when the window is shown, not being closed, and its client size differs
    // from the one last reported.
    void checkResize();

    Form& form() { return form_; }
    std::int32_t id() const { return id_; }
    bool shown() const { return shown_; }
    bool closing() const { return closing_; }
    bool closed() const { return closed_; }

protected:
    struct Size {
        int width = 0, height = 0;
    };
    // The client area as the platform has it now, in pixels.
    virtual Size clientSize() const = 0;
    // Takes the native window down and forgets its handle; runs once.
    virtual void destroyNative() = 0;

    void markShown() { shown_ = true; }
    // The window is closed without Unload (the program released its form): for the derived
    // class's destructor, since the base's cannot reach destroyNative.
    void destroy();

private:
    Form& form_;
    std::int32_t id_;
    bool shown_ = false;
    bool closing_ = false;
    bool closed_ = false;
    int lastWidth_ = -1, lastHeight_ = -1;
};

// Whether a layer with one GL pixel format serves `pfd`: it must ask for drawing to a window
// with OpenGL, in RGBA.
bool servesOpenGlFormat(const PIXELFORMATDESCRIPTOR& pfd);

// The cursor's display count, kept by a layer whose cursor is only shown or hidden: it starts
// at 0, and the cursor shows while it is 0 or more.
class CursorCount {
public:
    // One ShowCursor: the new count. `crossed` is set when the cursor is to show or hide now.
    std::int32_t step(bool show, bool& crossed) {
        const bool wasVisible = count_ >= 0;
        count_ += show ? 1 : -1;
        crossed = (count_ >= 0) != wasVisible;
        return count_;
    }

private:
    std::int32_t count_ = 0;
};

// A platform's windows by handle. Only open windows are found; a window forgets itself when
// it is taken down.
template <class Window>
class WindowTable {
public:
    void add(Window* w) { windows_[w->id()] = w; }
    void forget(std::int32_t id) { windows_.erase(id); }
    Window* find(std::int32_t id) const {
        auto it = windows_.find(id);
        return it == windows_.end() || it->second->closed() ? nullptr : it->second;
    }
    // The open windows, oldest first; a copy, so that closing them while walking it is safe.
    std::vector<Window*> open() const {
        std::vector<Window*> list;
        for (const auto& [id, w] : windows_) {
            if (!w->closed()) list.push_back(w);
        }
        return list;
    }

private:
    std::map<std::int32_t, Window*> windows_;
};

}  // namespace platform
