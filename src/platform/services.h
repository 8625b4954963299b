// What the layers that serve the Win32 services on an API of their own (SDL, the page, headless)
// share, written once: one GL pixel format, set once on a window; rendering contexts by handle;
// one information context, which reads the desktop mode; the display modes the layer lists; a
// cursor that is only shown or hidden, whose display count is kept here. The Windows layer passes
// the services through to the real API instead, and shares only the window (window.h).
#pragma once

#include <cstdint>
#include <map>

#include "platform/toolkit.h"
#include "platform/win32.h"
#include "platform/window.h"

namespace platform {

// A display mode as such a layer reads it: pixels, bits per pixel and refresh rate in Hz.
struct DisplayMode {
    int width = 0, height = 0, bits = 0, refresh = 0;
};

// Whether a layer with one GL pixel format serves `pfd`: it must ask for drawing to a window
// with OpenGL, in RGBA.
bool servesOpenGlFormat(const PIXELFORMATDESCRIPTOR& pfd);
// GetDeviceCaps of a display in mode `m`: HORZRES, VERTRES, BITSPIXEL, VREFRESH; 0 for others.
std::int32_t deviceCap(const DisplayMode& m, std::int32_t index);
// Fills the fields of `record` that EnumDisplaySettingsA gives for `m`, naming all four.
void describeMode(const DisplayMode& m, DEVMODEA& record);

// `Window` derives from WindowBase and says whether its pixel format is set (hasFormat);
// `Context` is the layer's own handle of a GL context, which converts to false for none.
template <class Window, class Context>
class ServicesBase : public Toolkit, public Win32Services {
public:
    std::int32_t ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR& pfd) final {
        // One format: the request as the layer's GL attributes express it.
        return windows_.find(dc.value) != nullptr && servesOpenGlFormat(pfd) ? 1 : 0;
    }
    bool SetPixelFormat(HDC dc, std::int32_t index, const PIXELFORMATDESCRIPTOR& pfd) final {
        Window* w = windows_.find(dc.value);
        return w != nullptr && index == 1 && !w->hasFormat() && setFormat(*w, pfd);
    }
    bool SwapBuffers(HDC dc) final {
        Window* w = windows_.find(dc.value);
        return w != nullptr && w->hasFormat() && present(*w);
    }
    HGLRC wglCreateContext(HDC dc) final {
        Window* w = windows_.find(dc.value);
        if (w == nullptr || !w->hasFormat()) return {};
        const Context made = createContext(*w);
        if (!made) return {};
        const std::int32_t id = windows_.newHandle();
        contexts_[id] = {made, w->id()};
        return HGLRC{id};
    }
    bool wglMakeCurrent(HDC dc, HGLRC rc) final {
        if (!dc && !rc) return makeCurrent(nullptr, nullptr);
        Window* w = windows_.find(dc.value);
        auto ctx = contexts_.find(rc.value);
        if (w == nullptr || !w->hasFormat() || ctx == contexts_.end()) return false;
        return makeCurrent(w, &ctx->second);
    }
    bool wglDeleteContext(HGLRC rc) final {
        auto ctx = contexts_.find(rc.value);
        if (ctx == contexts_.end()) return false;
        deleteContext(ctx->second.made);
        contexts_.erase(ctx);
        return true;
    }
    bool SetForegroundWindow(HWND wnd) final {
        Window* w = windows_.find(wnd.value);
        return w != nullptr && raise(*w);
    }

    HDC CreateICA(const char*, const char*, const char*, const DEVMODEA*) final {
        return HDC{kInfoContext};
    }
    std::int32_t GetDeviceCaps(HDC dc, std::int32_t index) final {
        DisplayMode desktop;
        return dc.value == kInfoContext && desktopMode(desktop) ? deviceCap(desktop, index) : 0;
    }
    bool DeleteDC(HDC dc) final { return dc.value == kInfoContext; }
    bool EnumDisplaySettingsA(const char*, std::uint32_t modeNum, DEVMODEA& mode) final {
        DisplayMode m;
        if (!displayMode(modeNum, m)) return false;
        describeMode(m, mode);
        return true;
    }

    // The layer's windows, which add themselves here.
    WindowTable<Window>& windows() { return windows_; }

    std::int32_t ShowCursor(bool show) final {
        bool crossed = false;
        const std::int32_t count = cursor_.step(show, crossed);
        if (crossed) showCursor(count >= 0);
        return count;
    }

protected:
    // A rendering context: the layer's own, and the window it was made for.
    struct RenderingContext {
        Context made{};
        std::int32_t window = 0;
    };

    // ---- what the layer does in its own API
    // Gives the window `w`, which has no format yet, the one format as `pfd` asks for it.
    virtual bool setFormat(Window& w, const PIXELFORMATDESCRIPTOR& pfd) = 0;
    // Presents what was drawn in `w`, which has its format.
    virtual bool present(Window& w) = 0;
    // A new context for `w`, which has its format, left not current; none on failure.
    virtual Context createContext(Window& w) = 0;
    // Makes `rc` current on `w`; with neither, makes no context current.
    virtual bool makeCurrent(Window* w, const RenderingContext* rc) = 0;
    // Deletes the context and its textures, making none current first where it was.
    virtual void deleteContext(Context c) = 0;
    virtual bool raise(Window& w) = 0;
    // The desktop mode; false when it cannot be read.
    virtual bool desktopMode(DisplayMode& m) = 0;
    // Display mode `index` (from 0); false past the last.
    virtual bool displayMode(std::uint32_t index, DisplayMode& m) = 0;
    virtual void showCursor(bool visible) = 0;

    WindowTable<Window> windows_;

private:
    static constexpr std::int32_t kInfoContext = 0x7FFF0001;  // the one handed out

    std::map<std::int32_t, RenderingContext> contexts_;
    CursorCount cursor_;
};

}  // namespace platform
