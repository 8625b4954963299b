// What every toolkit implementation's window shares, written once: the window discipline of
// toolkit.h, its creation and teardown, and the table the Win32 services look windows up in. An
// implementation derives its window from WindowBase and writes only what its API needs: the
// client size it sees, how its native window is shown, maximized and taken down.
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

class WindowBase;

// A layer's windows by handle, and the numbering of every handle the layer hands out (windows,
// rendering contexts, information contexts), so that no two of them are alike. A window adds
// itself when it is made and forgets itself when it is taken down; only open windows are found.
class WindowRegistry {
public:
    std::int32_t newHandle() { return next_++; }
    void add(WindowBase* w);
    void forget(std::int32_t id) { windows_.erase(id); }
    WindowBase* find(std::int32_t id) const;
    // The open windows, oldest first; a copy, so that closing them while walking it is safe.
    std::vector<WindowBase*> open() const;

private:
    std::map<std::int32_t, WindowBase*> windows_;
    std::int32_t next_ = 1;
};

// The registry of a layer whose windows are all of the one type `Window`.
template <class Window>
class WindowTable : public WindowRegistry {
public:
    Window* find(std::int32_t id) const { return static_cast<Window*>(WindowRegistry::find(id)); }
    std::vector<Window*> open() const {
        std::vector<Window*> list;
        for (WindowBase* w : WindowRegistry::open()) list.push_back(static_cast<Window*>(w));
        return list;
    }
};

class WindowBase : public NativeWindow {
public:
    HDC deviceContext() override { return closed_ ? HDC{} : HDC{id_}; }
    HWND windowHandle() override { return closed_ ? HWND{} : HWND{id_}; }
    float clientWidth() override { return static_cast<float>(clientSize().width); }
    float clientHeight() override { return static_cast<float>(clientSize().height); }
    bool visible() override { return shown_ && !closed_; }
    // Records the state, has the layer apply it, and raises Resize when the window is shown and
    // its size changed.
    void maximize() final;
    // Shows the window (the layer centres it the first time), then raises Resize when its size
    // changed. A closed window is not shown again.
    void show() final;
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
    bool maximized() const { return maximized_; }

protected:
    // The window of `form`, added to `windows` under a new handle, which also serves as its
    // device context.
    WindowBase(Form& form, WindowRegistry& windows);

    struct Size {
        int width = 0, height = 0;
    };
    // The client area as the platform has it now, in pixels.
    virtual Size clientSize() const = 0;
    // Shows the native window; false when there is none to show.
    virtual bool showNative() = 0;
    // Brings the native window to the maximized state, or leaves that to its showing.
    virtual void maximizeNative() = 0;
    // Takes the native window down; runs once.
    virtual void destroyNative() = 0;

    // The window is closed without Unload (the program released its form): for the derived
    // class's destructor, since the base's cannot reach destroyNative.
    void destroy();

private:
    Form& form_;
    WindowRegistry& windows_;
    std::int32_t id_;
    bool shown_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool maximized_ = false;
    int lastWidth_ = -1, lastHeight_ = -1;
};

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

}  // namespace platform
