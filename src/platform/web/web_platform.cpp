// The web layer: the page's forms, events and dialogs as the toolkit, and the tick counter,
// WebGL contexts, display modes and cursor as the Win32 services. See web_platform.h.
#include "platform/web/web_platform.h"

#include <string>

#include "platform/web/gl11.h"
#include "platform/web/keymap.h"
#include "platform/web/page.h"

namespace platform {

namespace web {
namespace {

constexpr std::int32_t kInfoContext = 0x7FFF0001;   // the one information context handed out
constexpr int kModeWidth = 640, kModeHeight = 480;  // the mode the display offers beside its own

// The dots per inch the design size is scaled to: the device pixel ratio's, as twips scale.
int designDpi() {
    return static_cast<int>(emscripten_get_device_pixel_ratio() * 96.0 + 0.5);
}

// The display's modes: the screen's own, then 640 x 480 at the same depth and rate.
int modeCount(const page::Mode& screen) {
    return screen.width == kModeWidth && screen.height == kModeHeight ? 1 : 2;
}

}  // namespace

WebWindow::WebWindow(WebPlatform& owner, Form& form, const FormDesign& design, std::int32_t id)
    : WindowBase(form, id), platform_(owner) {
    const int dpi = designDpi();
    page::createForm(id, design.caption, scaleToDpi(design.clientWidth, dpi),
                     scaleToDpi(design.clientHeight, dpi));
}

void WebWindow::maximize() {
    if (closed()) return;
    page::maximizeForm(id());
    checkResize();
}

void WebWindow::show() {
    if (closed()) return;
    page::showForm(id());
    markShown();
    checkResize();
}

void WebWindow::setFocus() {
    if (!closed()) page::focusForm(id());
}

WindowBase::Size WebWindow::clientSize() const {
    Size size;
    page::clientSize(id(), size.width, size.height);
    return size;
}

void WebWindow::destroyNative() {
    page::destroyForm(id());
    platform_.forget(id());
}

// ---- toolkit

std::unique_ptr<NativeWindow> WebPlatform::createWindow(Form& owner, const FormDesign& design) {
    auto window = std::make_unique<WebWindow>(*this, owner, design, nextHandle_++);
    windows_.add(window.get());
    return window;
}

void WebPlatform::doEvents() {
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

std::int32_t WebPlatform::msgBox(std::string_view text, std::int32_t style,
                                 std::string_view caption) {
    const bool yesNo = (style & MB_TYPEMASK) == MB_YESNO;
    const std::string title(caption.empty() ? kAppTitle : caption);
    return page::box(title, std::string(text), yesNo, (style & MB_ICONMASK) >> 4);
}

void WebPlatform::endProcess(int status) {
    // No handler of the program runs: the page takes its forms down and leaves fullscreen.
    page::end(status);
}

std::string WebPlatform::appPath() {
    return "/vermicor";  // where the build packs Data/
}

// ---- Win32 services

std::uint32_t WebPlatform::GetTickCount() {
    // Milliseconds since the page started; the 32-bit counter wraps as Windows' does.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(page::now()));
}

bool WebPlatform::SwapBuffers(HDC dc) {
    WebWindow* w = windows_.find(dc.value);
    if (w == nullptr || !w->hasFormat()) return false;
    // WebGL presents what was drawn when the page gets control back.
    page::frame();
    return true;
}

std::int32_t WebPlatform::ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR& pfd) {
    if (windows_.find(dc.value) == nullptr) return 0;
    if (!servesOpenGlFormat(pfd)) return 0;
    return 1;  // one format: the request as WebGL's context attributes express it
}

bool WebPlatform::SetPixelFormat(HDC dc, std::int32_t index, const PIXELFORMATDESCRIPTOR& pfd) {
    WebWindow* w = windows_.find(dc.value);
    if (w == nullptr || index != 1 || w->hasFormat()) return false;
    w->setFormat(pfd);
    return true;
}

HGLRC WebPlatform::wglCreateContext(HDC dc) {
    WebWindow* w = windows_.find(dc.value);
    if (w == nullptr || !w->hasFormat()) return {};
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;  // textures whose sides are not powers of two
    attributes.minorVersion = 0;
    attributes.alpha = w->format().cAlphaBits > 0;
    attributes.depth = w->format().cDepthBits > 0;
    attributes.stencil = w->format().cStencilBits > 0;
    attributes.antialias = false;
    const std::string canvas = "#vermicor-canvas-" + std::to_string(w->id());
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle =
        emscripten_webgl_create_context(canvas.c_str(), &attributes);
    if (handle <= 0) return {};
    const std::int32_t id = nextHandle_++;
    contexts_[id] = {handle, w->id()};
    return HGLRC{id};
}

bool WebPlatform::wglMakeCurrent(HDC dc, HGLRC rc) {
    if (!dc && !rc) {
        emscripten_webgl_make_context_current(0);
        glMakeCurrent(0);
        return true;
    }
    WebWindow* w = windows_.find(dc.value);
    auto ctx = contexts_.find(rc.value);
    // A WebGL context draws into its own canvas only.
    if (w == nullptr || ctx == contexts_.end() || ctx->second.window != w->id()) return false;
    if (emscripten_webgl_make_context_current(ctx->second.handle) != EMSCRIPTEN_RESULT_SUCCESS) {
        return false;
    }
    glMakeCurrent(ctx->second.handle);
    return true;
}

bool WebPlatform::wglDeleteContext(HGLRC rc) {
    auto ctx = contexts_.find(rc.value);
    if (ctx == contexts_.end()) return false;
    if (emscripten_webgl_get_current_context() == ctx->second.handle) {
        emscripten_webgl_make_context_current(0);
        glMakeCurrent(0);
    }
    emscripten_webgl_destroy_context(ctx->second.handle);
    glForget(ctx->second.handle);
    contexts_.erase(ctx);
    return true;
}

bool WebPlatform::SetForegroundWindow(HWND wnd) {
    return windows_.find(wnd.value) != nullptr && page::focusForm(wnd.value);
}

HDC WebPlatform::CreateICA(const char*, const char*, const char*, const DEVMODEA*) {
    return HDC{kInfoContext};
}

std::int32_t WebPlatform::GetDeviceCaps(HDC dc, std::int32_t index) {
    if (dc.value != kInfoContext) return 0;
    const page::Mode screen = page::desktop();
    switch (index) {
        case HORZRES: return screen.width;
        case VERTRES: return screen.height;
        case BITSPIXEL: return screen.bits;
        case VREFRESH: return screen.refresh;
        default: return 0;
    }
}

bool WebPlatform::DeleteDC(HDC dc) {
    return dc.value == kInfoContext;
}

bool WebPlatform::EnumDisplaySettingsA(const char*, std::uint32_t modeNum, DEVMODEA& mode) {
    const page::Mode screen = page::desktop();
    if (modeNum >= static_cast<std::uint32_t>(modeCount(screen))) return false;
    mode.dmSize = sizeof(DEVMODEA);
    mode.dmDriverExtra = 0;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode.dmBitsPerPel = static_cast<std::uint32_t>(screen.bits);
    mode.dmPelsWidth = static_cast<std::uint32_t>(modeNum == 0 ? screen.width : kModeWidth);
    mode.dmPelsHeight = static_cast<std::uint32_t>(modeNum == 0 ? screen.height : kModeHeight);
    mode.dmDisplayFrequency = static_cast<std::uint32_t>(screen.refresh);
    return true;
}

std::int32_t WebPlatform::ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags) {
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

std::int32_t WebPlatform::ShowCursor(bool show) {
    bool crossed = false;
    const std::int32_t count = cursor_.step(show, crossed);
    if (crossed) page::setCursor(count >= 0);
    return count;
}

}  // namespace web

bool startPlatform() {
    static web::WebPlatform platform;
    web::page::start();
    installToolkit(&platform);
    installWin32(&platform);
    return true;
}

}  // namespace platform
