// The platform in a web page, on Emscripten's HTML5 API and WebGL 2: the toolkit and the Win32
// services of the other platforms, with the page side in page.js (through page.h).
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
// - The program starts before its images have come, so that its question comes at once; it
//   waits for them where it asks for its folder (appPath).
// - The page cannot read the screen's refresh rate: it is reported as 60 Hz.
// - The browser may take a canvas's WebGL context away and give it back with none of its
//   objects; the GL adapter then makes the program's textures and state again, and the
//   program draws on as if nothing had happened. Until then no frame is drawn (page.js).
#include <emscripten/html5.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/services.h"
#include "platform/toolkit.h"
#include "platform/web/gl11.h"
#include "platform/web/keymap.h"
#include "platform/web/page.h"
#include "platform/win32.h"
#include "platform/window.h"

namespace platform {

namespace web {
namespace {

constexpr int kModeWidth = 640, kModeHeight = 480;  // the mode the display offers beside its own

// The dots per inch the design size is scaled to: the device pixel ratio's, as twips scale.
int designDpi() {
    return static_cast<int>(emscripten_get_device_pixel_ratio() * 96.0 + 0.5);
}

// The display's modes: the screen's own, then 640 x 480 at the same depth and rate.
int modeCount(const page::Mode& screen) {
    return screen.width == kModeWidth && screen.height == kModeHeight ? 1 : 2;
}

// A form's window: its title bar and canvas in the page, made hidden.
class WebWindow final : public WindowBase {
public:
    WebWindow(WindowRegistry& windows, Form& form, const FormDesign& design)
        : WindowBase(form, windows) {
        const int dpi = designDpi();
        page::createForm(id(), design.caption, scaleToDpi(design.clientWidth, dpi),
                         scaleToDpi(design.clientHeight, dpi));
    }
    ~WebWindow() override { destroy(); }

    void setFocus() override {
        if (!closed()) page::focusForm(id());
    }

    // The pixel format set on the window; a context can be made for it only once it is set.
    bool hasFormat() const { return hasFormat_; }
    void setFormat(const PIXELFORMATDESCRIPTOR& pfd) {
        hasFormat_ = true;
        format_ = pfd;
    }
    const PIXELFORMATDESCRIPTOR& format() const { return format_; }

private:
    Size clientSize() const override {
        Size size;
        page::clientSize(id(), size.width, size.height);
        return size;
    }
    bool showNative() override {
        page::showForm(id());
        return true;
    }
    void maximizeNative() override { page::maximizeForm(id()); }
    void destroyNative() override { page::destroyForm(id()); }

    bool hasFormat_ = false;
    PIXELFORMATDESCRIPTOR format_{};
};

class WebPlatform final : public ServicesBase<WebWindow, EMSCRIPTEN_WEBGL_CONTEXT_HANDLE> {
public:
    // ---- toolkit

    std::unique_ptr<NativeWindow> createWindow(Form& owner, const FormDesign& design) override {
        return std::make_unique<WebWindow>(windows_, owner, design);
    }

    void doEvents() override {
        page::Event event;
        while (page::nextEvent(event)) {
            switch (event.kind) {
                case page::Event::keyDown:
                case page::Event::keyUp: {
                    // Keys go to the newest shown form, the one in front.
                    WebWindow* front = nullptr;
                    for (WebWindow* w : windows_.open()) {
                        if (w->shown() && !w->closing()) front = w;
                    }
                    const std::int16_t vk = virtualKey(event.keyCode, event.code);
                    if (front == nullptr || vk == 0) break;
                    const auto shift = static_cast<std::int16_t>(event.modifiers);
                    if (event.kind == page::Event::keyDown) {
                        front->form().KeyDown(vk, shift);
                    } else {
                        front->form().KeyUp(vk, shift);
                    }
                    break;
                }
                case page::Event::close:
                    if (WebWindow* w = windows_.find(event.form)) w->close();
                    break;
                case page::Event::resize:
                    if (WebWindow* w = windows_.find(event.form)) w->checkResize();
                    break;
                case page::Event::delivered: return;
                default: break;
            }
        }
    }

    std::int32_t msgBox(std::string_view text, std::int32_t style,
                        std::string_view caption) override {
        const bool yesNo = (style & MB_TYPEMASK) == MB_YESNO;
        const std::string title(caption.empty() ? kAppTitle : caption);
        return page::box(title, std::string(text), yesNo, (style & MB_ICONMASK) >> 4);
    }

    [[noreturn]] void endProcess(int status) override {
        // No handler of the program runs: the page takes its forms down and leaves fullscreen.
        page::end(status);
    }

    std::string appPath() override {
        // Where the page puts Data/ (the self-contained page: where the build packs it). The
        // program asks when it is about to open its images, which the page fetched meanwhile.
        page::dataReady();
        return "/vermicor";
    }

    // ---- Win32 services, beside those of ServicesBase

    std::uint32_t GetTickCount() override {
        // Milliseconds since the page started; the 32-bit counter wraps as Windows' does.
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(page::now()));
    }

    std::int32_t ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags) override {
        if (mode == nullptr || (flags & CDS_FULLSCREEN) == 0) return DISP_CHANGE_BADMODE;
        const page::Mode screen = page::desktop();
        const bool rate = (mode->dmFields & DM_DISPLAYFREQUENCY) != 0;
        if (rate && static_cast<int>(mode->dmDisplayFrequency) != screen.refresh) {
            return DISP_CHANGE_BADMODE;
        }
        const auto width = static_cast<int>(mode->dmPelsWidth);
        const auto height = static_cast<int>(mode->dmPelsHeight);
        // Any depth is served: the page draws at the screen's.
        if (width == screen.width && height == screen.height) {
            page::leaveFullscreen();
            return DISP_CHANGE_SUCCESSFUL;
        }
        if (width != kModeWidth || height != kModeHeight) return DISP_CHANGE_BADMODE;
        return page::enterFullscreen(width, height) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
    }

private:
    // ---- ServicesBase in the page

    bool setFormat(WebWindow& w, const PIXELFORMATDESCRIPTOR& pfd) override {
        w.setFormat(pfd);
        return true;
    }

    bool present(WebWindow& w) override {
        // WebGL presents what was drawn when the page gets control back.
        page::frame();
        if (page::contextRestored(w.id())) restoreContexts(w);
        return true;
    }

    // Every context of `w`'s canvas made again by the adapter; the current one stays current.
    void restoreContexts(const WebWindow& w) {
        const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE wasCurrent = emscripten_webgl_get_current_context();
        for (const auto& [made, window] : canvases_) {
            if (window != w.id()) continue;
            emscripten_webgl_make_context_current(made);
            glRestore(made);
        }
        emscripten_webgl_make_context_current(wasCurrent);
        glMakeCurrent(wasCurrent);
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE createContext(WebWindow& w) override {
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.majorVersion = 2;  // textures whose sides are not powers of two
        attributes.minorVersion = 0;
        attributes.alpha = w.format().cAlphaBits > 0;
        attributes.depth = w.format().cDepthBits > 0;
        attributes.stencil = w.format().cStencilBits > 0;
        attributes.antialias = false;
        const std::string canvas = "#vermicor-canvas-" + std::to_string(w.id());
        const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE made =
            emscripten_webgl_create_context(canvas.c_str(), &attributes);
        if (made <= 0) return 0;
        canvases_[made] = w.id();
        return made;
    }

    bool makeCurrent(WebWindow* w, const RenderingContext* rc) override {
        if (w == nullptr || rc == nullptr) {
            emscripten_webgl_make_context_current(0);
            glMakeCurrent(0);
            return true;
        }
        // A WebGL context draws into its own canvas only.
        if (rc->window != w->id() ||
            emscripten_webgl_make_context_current(rc->made) != EMSCRIPTEN_RESULT_SUCCESS) {
            return false;
        }
        glMakeCurrent(rc->made);
        return true;
    }

    void deleteContext(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE c) override {
        if (emscripten_webgl_get_current_context() == c) {
            emscripten_webgl_make_context_current(0);
            glMakeCurrent(0);
        }
        emscripten_webgl_destroy_context(c);
        glForget(c);
        canvases_.erase(c);
    }

    bool raise(WebWindow& w) override { return page::focusForm(w.id()); }

    bool desktopMode(DisplayMode& m) override { return displayMode(0, m); }

    bool displayMode(std::uint32_t index, DisplayMode& m) override {
        const page::Mode screen = page::desktop();
        if (index >= static_cast<std::uint32_t>(modeCount(screen))) return false;
        m = {index == 0 ? screen.width : kModeWidth, index == 0 ? screen.height : kModeHeight,
             screen.bits, screen.refresh};
        return true;
    }

    void showCursor(bool visible) override { page::setCursor(visible); }

    std::map<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE, std::int32_t> canvases_;  // context -> its window
};

}  // namespace
}  // namespace web

bool startPlatform() {
    static web::WebPlatform platform;
    web::page::start();
    installToolkit(&platform);
    installWin32(&platform);
    return true;
}

}  // namespace platform
