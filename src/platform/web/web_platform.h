// The platform in a web page, on Emscripten's HTML5 API and WebGL 2: the toolkit and the Win32
// services of the other platforms, with the page side in page.js. Only this folder includes it.
//
// What the page does differently from a Windows desktop, and why:
// - A form is a window drawn in the page: a title bar with the caption and a close button over
//   a canvas whose backing store is the client area in device pixels, resizable by its handle.
// - The display offers two modes, the screen's own and 640 x 480. Switching to 640 x 480 puts
//   the page fullscreen (the browser's Fullscreen API, which needs the user's key or click);
//   a form maximized then is the screen, its backing store at the mode's size and scaled to
//   the screen. A refusal is a failed switch. Asking for the screen's mode leaves fullscreen.
// - The program runs as a blocking loop: message boxes, the fullscreen request and each
//   presented frame suspend it until the page answers (Emscripten's ASYNCIFY).
// - The page cannot read the screen's refresh rate: it is reported as 60 Hz.
#pragma once

#include <emscripten/html5.h>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/toolkit.h"
#include "platform/win32.h"
#include "platform/window.h"

namespace platform::web {

class WebPlatform;

class WebWindow final : public WindowBase {
public:
    WebWindow(WebPlatform& owner, Form& form, const FormDesign& design, std::int32_t id);
    ~WebWindow() override { destroy(); }

    void maximize() override;
    void show() override;
    void setFocus() override;

    // The pixel format set on the window; a context can be made for it only once it is set.
    bool hasFormat() const { return hasFormat_; }
    void setFormat(const PIXELFORMATDESCRIPTOR& pfd) {
        hasFormat_ = true;
        format_ = pfd;
    }
    const PIXELFORMATDESCRIPTOR& format() const { return format_; }

private:
    Size clientSize() const override;
    void destroyNative() override;

    WebPlatform& platform_;
    bool hasFormat_ = false;
    PIXELFORMATDESCRIPTOR format_{};
};

class WebPlatform final : public Toolkit, public Win32 {
public:
    // ---- toolkit
    std::unique_ptr<NativeWindow> createWindow(Form& owner, const FormDesign& design) override;
    void doEvents() override;
    std::int32_t msgBox(std::string_view text, std::int32_t style,
                        std::string_view caption) override;
    [[noreturn]] void endProcess(int status) override;
    std::string appPath() override;

    // ---- Win32 services
    std::uint32_t GetTickCount() override;
    bool SwapBuffers(HDC dc) override;
    std::int32_t ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR& pfd) override;
    bool SetPixelFormat(HDC dc, std::int32_t index, const PIXELFORMATDESCRIPTOR& pfd) override;
    HGLRC wglCreateContext(HDC dc) override;
    bool wglMakeCurrent(HDC dc, HGLRC rc) override;
    bool wglDeleteContext(HGLRC rc) override;
    bool SetForegroundWindow(HWND wnd) override;
    HDC CreateICA(const char* driver, const char* device, const char* output,
                  const DEVMODEA* init) override;
    std::int32_t GetDeviceCaps(HDC dc, std::int32_t index) override;
    bool DeleteDC(HDC dc) override;
    bool EnumDisplaySettingsA(const char* device, std::uint32_t modeNum, DEVMODEA& mode) override;
    std::int32_t ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags) override;
    std::int32_t ShowCursor(bool show) override;

    void forget(std::int32_t id) { windows_.forget(id); }

private:
    struct Context {
        EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle = 0;
        std::int32_t window = 0;
    };

    WindowTable<WebWindow> windows_;
    std::map<std::int32_t, Context> contexts_;
    std::int32_t nextHandle_ = 1;
    CursorCount cursor_;
};

}  // namespace platform::web
