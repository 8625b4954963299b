// The window toolkit and the Win32 services on SDL2.
//
// What it does differently from a Windows desktop, and why:
// - The native window is created when the pixel format is set (or at the first show), because
//   on X11 the visual is fixed at window creation and must follow the requested format.
// - A successful display-mode change is made visible when a form is maximized while the display
//   is switched: that form goes exclusive fullscreen at the mode. Asking for the desktop mode
//   leaves fullscreen again. An X server runs one colour depth, so the depth is matched to the
//   closest offered.
// - The cursor display count is kept here; SDL's cursor is only on or off.
// - Every end of the process restores the desktop mode (see display_guard.h).
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/display_guard.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/message_box.h"

namespace platform::sdl {
namespace {

class SdlPlatform;
SdlPlatform* self = nullptr;

// Ends the process when the display server has gone: one line, status 1. Nothing is restored
// (the server that held the mode is gone) and nothing else runs that could wait on it.
pid_t programPid = 0;

// Several threads may see the broken connection at the same moment (the main thread, the
// compositor's watcher, the GL driver's), and so may a process forked from this one: one line
// only, from the program itself, and the thread that writes it is the one that ends the process.
[[noreturn]] void displayLost(const std::string& name) {
    static std::atomic_flag told = ATOMIC_FLAG_INIT;
    if (const pid_t box = openBoxGroup(); box > 0) killpg(box, SIGKILL);
    if (getpid() == programPid) {
        if (told.test_and_set()) {
            for (;;) pause();  // another thread is writing the line and ends the process
        }
        std::fprintf(stderr, "vermicor: display: connection to \"%s\" lost\n", name.c_str());
        std::fflush(stderr);
    }
    std::_Exit(1);
}

// Xlib calls this when the X connection breaks (it would print its own message and exit).
int onXConnectionLost(Display* display) {
    displayLost(DisplayString(display));
}

std::string envOr(const char* name, const char* fallback) {
    const char* value = SDL_getenv(name);
    return value != nullptr && *value != 0 ? value : fallback;
}

constexpr std::int32_t kInfoContext = 0x7FFF0001;  // the one information context handed out

class SdlWindow final : public NativeWindow {
public:
    SdlWindow(SdlPlatform& owner, Form& form, FormDesign design, std::int32_t id)
        : platform_(owner), form_(form), design_(std::move(design)), id_(id) {}
    ~SdlWindow() override { destroy(); }

    HDC deviceContext() override { return closed_ ? HDC{} : HDC{id_}; }
    HWND windowHandle() override { return closed_ ? HWND{} : HWND{id_}; }
    float clientWidth() override { return static_cast<float>(clientSize().first); }
    float clientHeight() override { return static_cast<float>(clientSize().second); }
    void maximize() override;
    void show() override;
    void setFocus() override {
        if (window_ != nullptr) SDL_SetWindowInputFocus(window_);
    }
    bool visible() override { return shown_ && !closed_; }
    void close() override;

    // Creates the SDL window; `gl` asks for a GL-capable one.
    bool create(bool gl);
    bool hasGl() const {
        return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL);
    }
    SDL_Window* sdlWindow() const { return window_; }
    std::uint32_t sdlId() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }
    Form& form() { return form_; }
    bool closed() const { return closed_; }
    bool fullscreen() const {
        return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN);
    }
    // Raises Resize when the client size differs from the one last reported.
    void checkResize();
    // Brings the window's state in line with the display: exclusive fullscreen at the switched
    // mode, or maximized on the desktop.
    void applyMaximized();
    void leaveFullscreen();

private:
    std::pair<int, int> clientSize() const;
    void destroy();

    SdlPlatform& platform_;
    Form& form_;
    FormDesign design_;
    std::int32_t id_;
    SDL_Window* window_ = nullptr;
    bool shown_ = false;
    bool closing_ = false;  // inside Unload: the window raises no further events
    bool closed_ = false;
    bool maximized_ = false;
    int lastWidth_ = -1, lastHeight_ = -1;
};

class SdlPlatform final : public Toolkit, public Win32 {
public:
    // ---- toolkit
    std::unique_ptr<NativeWindow> createWindow(Form& owner, const FormDesign& design) override {
        auto w = std::make_unique<SdlWindow>(*this, owner, design, nextHandle_++);
        windows_[w->deviceContext().value] = w.get();
        return w;
    }

    void doEvents() override {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) {
            checkConnection();
            dispatch(e);
        }
        checkConnection();
        if (quitRequested()) closeAll();
    }

    std::int32_t msgBox(std::string_view text, std::int32_t style,
                        std::string_view caption) override {
        const std::string title(caption.empty() ? kAppTitle : caption);
        std::string body(text);
        std::replace(body.begin(), body.end(), '\r', '\n');
        const bool yesNo = (style & MB_TYPEMASK) == MB_YESNO;
        const int escapeAnswer = yesNo ? IDNO : IDOK;
        Uint32 icon = 0;
        switch (style & MB_ICONMASK) {
            case MB_ICONSTOP: icon = SDL_MESSAGEBOX_ERROR; break;
            case MB_ICONEXCLAMATION: icon = SDL_MESSAGEBOX_WARNING; break;
            case MB_ICONQUESTION:
            case MB_ICONINFORMATION: icon = SDL_MESSAGEBOX_INFORMATION; break;
            default: break;
        }
        const BoxResult box = showBox(SDL_GetCurrentVideoDriver(), icon, yesNo, title, body);
        switch (box.outcome) {
            case BoxOutcome::answered: return box.answer;
            case BoxOutcome::closed: return escapeAnswer;  // closed by the window manager
            case BoxOutcome::interrupted: endSession();
            case BoxOutcome::noBox: break;
        }
        std::replace(body.begin(), body.end(), '\n', ' ');
        std::fprintf(stderr, "%s: %s\n", title.c_str(), body.c_str());
        return escapeAnswer;
    }

    [[noreturn]] void endProcess(int status) override {
        std::fflush(nullptr);
        restoreDisplay();
        SDL_Quit();
        std::_Exit(status);
    }

    std::string appPath() override {
        char* base = SDL_GetBasePath();
        std::string path = base != nullptr ? base : ".";
        SDL_free(base);
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    }

    // ---- Win32 services
    std::uint32_t GetTickCount() override { return SDL_GetTicks(); }

    bool SwapBuffers(HDC dc) override {
        SdlWindow* w = find(dc.value);
        if (w == nullptr || !w->hasGl()) return false;
        SDL_GL_SwapWindow(w->sdlWindow());
        return true;
    }

    std::int32_t ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR& pfd) override {
        if (find(dc.value) == nullptr) return 0;
        const std::uint32_t needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
        if ((pfd.dwFlags & needed) != needed || pfd.iPixelType != PFD_TYPE_RGBA) return 0;
        return 1;  // one format: the request as SDL's GL attributes express it
    }

    bool SetPixelFormat(HDC dc, std::int32_t index, const PIXELFORMATDESCRIPTOR& pfd) override {
        SdlWindow* w = find(dc.value);
        if (w == nullptr || index != 1 || w->sdlWindow() != nullptr) return false;
        const int bits = pfd.cColorBits;
        const int red = bits >= 24 ? 8 : bits >= 15 ? 5 : bits / 3;
        const int green = bits >= 24 ? 8 : bits >= 16 ? 6 : bits / 3;
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (pfd.dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, red);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, pfd.cAlphaBits);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, pfd.cDepthBits);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, pfd.cStencilBits);
        return w->create(true);
    }

    HGLRC wglCreateContext(HDC dc) override {
        SdlWindow* w = find(dc.value);
        if (w == nullptr || !w->hasGl()) return {};
        SDL_GLContext ctx = SDL_GL_CreateContext(w->sdlWindow());
        if (ctx == nullptr) return {};
        SDL_GL_MakeCurrent(nullptr, nullptr);  // a new context is not current
        const std::int32_t id = nextHandle_++;
        contexts_[id] = ctx;
        return HGLRC{id};
    }

    bool wglMakeCurrent(HDC dc, HGLRC rc) override {
        if (!dc && !rc) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
        SdlWindow* w = find(dc.value);
        auto ctx = contexts_.find(rc.value);
        if (w == nullptr || !w->hasGl() || ctx == contexts_.end()) return false;
        return SDL_GL_MakeCurrent(w->sdlWindow(), ctx->second) == 0;
    }

    bool wglDeleteContext(HGLRC rc) override {
        auto ctx = contexts_.find(rc.value);
        if (ctx == contexts_.end()) return false;
        SDL_GL_DeleteContext(ctx->second);
        contexts_.erase(ctx);
        return true;
    }

    bool SetForegroundWindow(HWND wnd) override {
        SdlWindow* w = find(wnd.value);
        if (w == nullptr || w->sdlWindow() == nullptr) return false;
        SDL_RaiseWindow(w->sdlWindow());
        return true;
    }

    HDC CreateICA(const char*, const char*, const char*, const DEVMODEA*) override {
        return HDC{kInfoContext};
    }

    std::int32_t GetDeviceCaps(HDC dc, std::int32_t index) override {
        SDL_DisplayMode mode{};
        if (dc.value != kInfoContext || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
        switch (index) {
            case HORZRES: return mode.w;
            case VERTRES: return mode.h;
            case BITSPIXEL: return static_cast<std::int32_t>(SDL_BITSPERPIXEL(mode.format));
            case VREFRESH: return mode.refresh_rate;
            default: return 0;
        }
    }

    bool DeleteDC(HDC dc) override { return dc.value == kInfoContext; }

    bool EnumDisplaySettingsA(const char*, std::uint32_t modeNum, DEVMODEA& mode) override {
        SDL_DisplayMode m{};
        if (modeNum >= static_cast<std::uint32_t>(std::max(0, SDL_GetNumDisplayModes(0))) ||
            SDL_GetDisplayMode(0, static_cast<int>(modeNum), &m) != 0) {
            return false;
        }
        mode.dmSize = sizeof(DEVMODEA);
        mode.dmDriverExtra = 0;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
        mode.dmBitsPerPel = SDL_BITSPERPIXEL(m.format);
        mode.dmPelsWidth = static_cast<std::uint32_t>(m.w);
        mode.dmPelsHeight = static_cast<std::uint32_t>(m.h);
        mode.dmDisplayFrequency = static_cast<std::uint32_t>(m.refresh_rate);
        return true;
    }

    std::int32_t ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags) override {
        if (mode == nullptr || (flags & CDS_FULLSCREEN) == 0) return DISP_CHANGE_BADMODE;
        SDL_DisplayMode desktop{};
        SDL_GetDesktopDisplayMode(0, &desktop);
        const bool rate = (mode->dmFields & DM_DISPLAYFREQUENCY) != 0;
        const auto sameAs = [&](const SDL_DisplayMode& m) {
            return m.w == static_cast<int>(mode->dmPelsWidth) &&
                   m.h == static_cast<int>(mode->dmPelsHeight) &&
                   (!rate || m.refresh_rate == static_cast<int>(mode->dmDisplayFrequency));
        };
        if (sameAs(desktop)) {
            restoreDisplay();
            return DISP_CHANGE_SUCCESSFUL;
        }
        // The closest depth among the modes of that size (and rate, when named).
        const int wantBits = static_cast<int>(mode->dmBitsPerPel & 0xFFFF);
        int best = -1, bestGap = 1 << 30;
        for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
            SDL_DisplayMode m{};
            if (SDL_GetDisplayMode(0, i, &m) != 0 || !sameAs(m)) continue;
            const int gap = std::abs(static_cast<int>(SDL_BITSPERPIXEL(m.format)) - wantBits);
            if (gap < bestGap) best = i, bestGap = gap;
        }
        if (best < 0) return DISP_CHANGE_BADMODE;
        SDL_GetDisplayMode(0, best, &target_);
        switched_ = true;
        guardDisplay(desktop.w, desktop.h);
        return DISP_CHANGE_SUCCESSFUL;
    }

    std::int32_t ShowCursor(bool show) override {
        const bool wasVisible = cursorCount_ >= 0;
        cursorCount_ += show ? 1 : -1;
        if ((cursorCount_ >= 0) != wasVisible)
            SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
        return cursorCount_;
    }

    // ---- shared with the windows
    // Destroys a closed form's SDL window. On Wayland with libdecor decorations (SDL 2.26),
    // destroying a window while the compositor still has events in flight for its frame (as
    // when F1 closes it) crashes the next event pump inside libdecor's configure callback; so
    // there the window is hidden and destroyed only when the next one is retired, long after
    // its frame's last event.
    void retire(SDL_Window* window) {
        if (!deferDestroy_) {
            SDL_DestroyWindow(window);
            return;
        }
        SDL_HideWindow(window);
        if (retired_ != nullptr) SDL_DestroyWindow(retired_);
        retired_ = window;
    }
    void deferDestroyingWindows() { deferDestroy_ = true; }
    // SDL reports a compositor that has gone as a close request, and carries on; it is a
    // failure, and nothing more can be drawn.
    void checkConnection() {
        if (wayland_ != nullptr && wl_display_get_error(wayland_) != 0) {
            displayLost(envOr("WAYLAND_DISPLAY", "wayland-0"));
        }
    }
    // The Wayland connection SDL draws through, read from the first window made on it.
    void noteConnection(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (wayland_ == nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
            info.subsystem == SDL_SYSWM_WAYLAND) {
            wayland_ = info.info.wl.display;
        }
    }
    bool displaySwitched() const { return switched_; }
    const SDL_DisplayMode& switchedMode() const { return target_; }
    void forget(std::int32_t id) { windows_.erase(id); }

    // Leaves exclusive fullscreen everywhere, which puts the desktop mode back.
    void restoreDisplay() {
        for (auto& [id, w] : windows_) w->leaveFullscreen();
        switched_ = false;
    }

private:
    SdlWindow* find(std::int32_t id) {
        auto it = windows_.find(id);
        return it == windows_.end() || it->second->closed() ? nullptr : it->second;
    }

    SdlWindow* findSdl(std::uint32_t sdlId) {
        for (auto& [id, w] : windows_) {
            if (!w->closed() && sdlId != 0 && w->sdlId() == sdlId) return w;
        }
        return nullptr;
    }

    // Key events without a window of ours (SDL's keyboard reset after a message box) go to
    // the newest open window.
    SdlWindow* keyTarget(std::uint32_t sdlId) {
        if (SdlWindow* w = findSdl(sdlId)) return w;
        SdlWindow* newest = nullptr;
        for (auto& [id, w] : windows_) {
            if (!w->closed() && w->visible()) newest = w;
        }
        return newest;
    }

    // The session's close request: every open form is closed (Unload, then its window goes).
    void closeAll() {
        std::vector<SdlWindow*> open;
        for (auto& [id, w] : windows_) {
            if (!w->closed()) open.push_back(w);
        }
        for (SdlWindow* w : open) w->close();
    }

    // A close request while a message box was open: the box is gone, and the program ends as
    // after a close request at any other moment, its forms closed and with status 0.
    [[noreturn]] void endSession() {
        closeAll();
        endProcess(0);
    }

    void dispatch(const SDL_Event& e) {
        switch (e.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                SdlWindow* w = keyTarget(e.key.windowID);
                const std::int16_t vk = virtualKey(e.key.keysym.sym, e.key.keysym.scancode);
                if (w == nullptr || vk == 0) break;
                const std::int16_t shift = modifierState(e.key.keysym.mod);
                if (e.type == SDL_KEYDOWN) {
                    w->form().KeyDown(vk, shift);
                } else {
                    w->form().KeyUp(vk, shift);
                }
                break;
            }
            case SDL_WINDOWEVENT: {
                SdlWindow* w = findSdl(e.window.windowID);
                if (w == nullptr) break;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    w->checkResize();
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    w->close();
                }
                break;
            }
            case SDL_QUIT: closeAll(); break;  // the session's close request
            default: break;
        }
    }

    std::map<std::int32_t, SdlWindow*> windows_;
    std::map<std::int32_t, SDL_GLContext> contexts_;
    std::int32_t nextHandle_ = 1;
    std::int32_t cursorCount_ = 0;
    bool switched_ = false;
    SDL_DisplayMode target_{};
    bool deferDestroy_ = false;
    SDL_Window* retired_ = nullptr;
    wl_display* wayland_ = nullptr;
};

// ---- SdlWindow

std::pair<int, int> SdlWindow::clientSize() const {
    int w = 0, h = 0;
    if (window_ == nullptr) {
        return {design_.clientWidth, design_.clientHeight};
    }
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) {
        SDL_GL_GetDrawableSize(window_, &w, &h);
    } else {
        SDL_GetWindowSize(window_, &w, &h);
    }
    return {w, h};
}

bool SdlWindow::create(bool gl) {
    if (window_ != nullptr) return true;
    // The design size is in pixels at 96 dpi; other displays scale it as twips would.
    float dpi = 96.0f;
    int width = design_.clientWidth, height = design_.clientHeight;
    if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) == 0 && dpi >= 120.0f && dpi <= 480.0f) {
        width = static_cast<int>(std::lround(width * double{dpi} / 96.0));
        height = static_cast<int>(std::lround(height * double{dpi} / 96.0));
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (gl) flags |= SDL_WINDOW_OPENGL;
    window_ = SDL_CreateWindow(design_.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_ == nullptr) {
        std::fprintf(stderr, "vermicor: window: %s\n", SDL_GetError());
        return false;
    }
    platform_.noteConnection(window_);
    if (maximized_) applyMaximized();
    return true;
}

void SdlWindow::applyMaximized() {
    if (platform_.displaySwitched()) {
        SDL_SetWindowDisplayMode(window_, &platform_.switchedMode());
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
    } else {
        SDL_MaximizeWindow(window_);
    }
}

void SdlWindow::leaveFullscreen() {
    if (fullscreen()) {
        SDL_SetWindowFullscreen(window_, 0);
        checkResize();
    }
}

void SdlWindow::maximize() {
    maximized_ = true;
    if (window_ == nullptr) return;  // applied when the window is created
    applyMaximized();
    if (shown_) checkResize();
}

void SdlWindow::show() {
    if (closed_ || (window_ == nullptr && !create(false))) return;
    SDL_ShowWindow(window_);
    shown_ = true;
    checkResize();
}

void SdlWindow::checkResize() {
    // A window being closed raises no Resize: leaving fullscreen from Unload resizes it, and a
    // handler never runs inside another.
    if (!visible() || closing_) return;
    const auto [w, h] = clientSize();
    if (w == lastWidth_ && h == lastHeight_) return;
    lastWidth_ = w;
    lastHeight_ = h;
    form_.Resize();
}

void SdlWindow::close() {
    if (closed_ || closing_) return;
    std::int16_t cancel = 0;
    closing_ = true;
    form_.Unload(cancel);
    closing_ = false;
    if (cancel != 0) return;
    destroy();
}

void SdlWindow::destroy() {
    if (!closed_) {
        closed_ = true;
        if (window_ != nullptr) platform_.retire(window_);
        window_ = nullptr;
        platform_.forget(id_);
    }
}

bool named(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value != nullptr && *value != 0;
}

enum class Compositor { unreachable, seatless, usable };

// SDL 2.26's Wayland start crashes on a compositor that offers no seat (no keyboard, no
// pointer: headless or kiosk compositors; SDL issue 8898), so the compositor's globals are
// looked at first, over a connection of our own. A usable compositor's connection is kept for
// watching it (watchCompositor).
struct Probe {
    Compositor compositor = Compositor::unreachable;
    wl_display* connection = nullptr;
};

Probe probeWayland(const std::string& name) {
    wl_display* display = wl_display_connect(name.c_str());
    if (display == nullptr) return {};
    bool seat = false;
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::string_view(interface) == wl_seat_interface.name) {
                *static_cast<bool*>(data) = true;
            }
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    if (!answered || !seat) {
        wl_display_disconnect(display);
        return {answered ? Compositor::seatless : Compositor::unreachable};
    }
    return {Compositor::usable, display};
}

// The compositor's hang-up ends the process, noticed on the probe's connection by a thread that
// does nothing else: SDL's event pump can loop for ever on a dead connection (libdecor's cairo
// plugin dispatches without looking at the connection's error), and then no check after an
// event ever runs; nor could one run while the program waits in a message box.
wl_display* watched = nullptr;  // the connection watchCompositor watches
std::string watchedName;

void watchCompositor(wl_display* own, const std::string& name) {
    watched = own;
    watchedName = name;
    std::thread([own, name] {
        sigset_t quitSignals;
        sigemptyset(&quitSignals);
        sigaddset(&quitSignals, SIGINT);
        sigaddset(&quitSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);  // they are the main thread's
        pollfd hangUp{wl_display_get_fd(own), 0, 0};
        while (poll(&hangUp, 1, -1) < 0 && errno == EINTR) {
        }
        displayLost(name);
    }).detach();
}

// SDL's libdecor error handler ends the process with exit(1) and a message it does not print
// (its log priority); when that is the compositor's going, the line is still owed.
void reportLostCompositorAtExit() {
    pollfd hangUp{watched != nullptr ? wl_display_get_fd(watched) : -1, 0, 0};
    if (watched != nullptr && poll(&hangUp, 1, 0) > 0) displayLost(watchedName);
}

std::string seatless(const std::string& name) {
    return "the Wayland compositor \"" + name + "\" has no seat (no keyboard or pointer)";
}

bool initDriver(const char* driver) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    return SDL_Init(SDL_INIT_VIDEO) == 0;
}

// Opens a display, X11 first, then Wayland. SDL falls back to its offscreen driver when no
// display can be opened, and its Wayland probe writes to stderr; with no driver named by the
// user, only real displays that the environment names are tried. False, with one line on
// stderr naming what was tried and why it failed.
bool initVideo() {
    const std::string x11 = envOr("DISPLAY", ""), wayland = envOr("WAYLAND_DISPLAY", "wayland-0");
    const std::string forced = envOr("SDL_VIDEODRIVER", "");
    std::string why;
    if (!forced.empty()) {
        const Probe probe = forced == "wayland" ? probeWayland(wayland) : Probe{};
        if (probe.compositor == Compositor::seatless) {
            why = seatless(wayland);
        } else if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            if (probe.connection != nullptr) watchCompositor(probe.connection, wayland);
            return true;
        } else {
            why = SDL_GetError();
        }
    } else if (!named("DISPLAY") && !named("WAYLAND_DISPLAY")) {
        why = "no display to open (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    } else {
        std::string tried;
        if (named("DISPLAY")) {
            if (initDriver("x11")) return true;
            tried = "\"" + x11 + "\" (DISPLAY)";
        }
        if (named("WAYLAND_DISPLAY")) {
            const Probe probe = probeWayland(wayland);
            if (probe.compositor == Compositor::usable) {
                watchCompositor(probe.connection, wayland);
                if (initDriver("wayland")) return true;
            }
            if (probe.compositor == Compositor::seatless) {
                why = seatless(wayland) + (tried.empty() ? "" : ", and cannot open " + tried);
            }
            if (!tried.empty()) tried += " nor ";
            tried += "\"" + wayland + "\" (WAYLAND_DISPLAY)";
        }
        if (why.empty()) why = "cannot open display " + tried;
    }
    std::fprintf(stderr, "vermicor: display: %s\n", why.c_str());
    return false;
}

}  // namespace

bool start() {
    // Exclusive fullscreen is left only by the program; losing focus to one of its own message
    // boxes must not minimize the window and drop the mode behind the program's back.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SIGINT and SIGTERM are the layer's own, so that they also end a message box.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    catchQuitSignals();
    programPid = getpid();
    if (!initVideo()) return false;
    static SdlPlatform instance;
    self = &instance;
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (driver == "x11") XSetIOErrorHandler(onXConnectionLost);
    if (driver == "wayland") instance.deferDestroyingWindows();
    installToolkit(&instance);
    installWin32(&instance);
    installRestoreOnExit([] {
        reportLostCompositorAtExit();
        if (self != nullptr) self->restoreDisplay();
    });
    return true;
}

}  // namespace platform::sdl

bool platform::startPlatform() {
    return sdl::start();
}
