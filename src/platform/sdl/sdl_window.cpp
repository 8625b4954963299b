// The SDL layer's toolkit: a form's SDL window, event delivery, message boxes, the end of the
// process and the program's folder.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/report.h"
#include "platform/saver.h"
#include "platform/sdl/keymap.h"
#include "platform/sdl/memory_exhausted.h"
#include "platform/sdl/message_box.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/saver_x11.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/sdl/x11_identity.h"

namespace platform::sdl {

std::optional<SDL_SysWMinfo> windowInfo(SDL_Window* window, SDL_SYSWM_TYPE subsystem) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != subsystem) {
        return std::nullopt;
    }
    return info;
}

// ---- SdlWindow

SdlWindow::SdlWindow(SdlPlatform& owner, Form& form, FormDesign design)
    : WindowBase(form, owner.windows()), platform_(owner), design_(std::move(design)) {}

WindowBase::Size SdlWindow::clientSize() const {
    if (window_ == nullptr) return {design_.clientWidth, design_.clientHeight};
    int w = 0, h = 0;
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) {
        SDL_GL_GetDrawableSize(window_, &w, &h);
    } else {
        SDL_GetWindowSize(window_, &w, &h);
    }
    return {w, h};
}

bool SdlWindow::create(bool gl) {
    if (window_ != nullptr) return true;
    // The design size is in pixels at 96 dpi; the desktop's scaling setting scales it as twips
    // would. On Wayland the size is in logical units, and the drawable follows the output's
    // scale (a high-dpi drawable), so the client size the program reads is in real pixels.
    const int width = scaleToDpi(design_.clientWidth, platform_.designDpi());
    const int height = scaleToDpi(design_.clientHeight, platform_.designDpi());
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (gl) flags |= SDL_WINDOW_OPENGL;
    window_ = saverRequest() ? adoptSaverWindow()
                             : SDL_CreateWindow(design_.caption.c_str(), SDL_WINDOWPOS_CENTERED,
                                                SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_ == nullptr) {
        checkCompositor();
        checkMemory();
        report("window", SDL_GetError());
        return false;
    }
    platform_.noteConnection(window_);
    if (const auto x11 = windowInfo(window_, SDL_SYSWM_X11); x11 && !saverRequest()) {
        // a saver's window is its host's
        describeWindow(x11->info.x11.display, x11->info.x11.window);  // before it is mapped
    }
    if (maximized() && !applyMaximized()) {
        checkCompositor();
        report("display mode", SDL_GetError());
        return false;
    }
    return true;
}

bool SdlWindow::applyMaximized() {
    if (platform_.displaySwitched()) {
        if (platform_.switchesMonitors()) return coverMonitor();
        return SDL_SetWindowDisplayMode(window_, &platform_.switchedMode()) == 0 &&
               SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0;
    }
    SDL_MaximizeWindow(window_);
    return true;
}

void SdlWindow::leaveFullscreen() {
    if (fullscreen()) {
        if (coversMonitor_) {
            uncoverMonitor();
        } else {
            SDL_SetWindowFullscreen(window_, 0);
        }
        checkResize();
    }
}

void SdlWindow::suspend() {
    if (!fullscreen()) return;
    // SDL gives the desktop mode back only for a switch of its own; the layer's switch of one
    // monitor among several it sets back itself.
    const bool ownSwitch = coversMonitor_;
    leaveFullscreen();
    if (ownSwitch) platform_.showDesktopLayout();
    SDL_MinimizeWindow(window_);
    suspended_ = true;
}

// When the window is on screen again: SDL puts off going fullscreen on a window that is not.
void SdlWindow::resume() {
    if (!suspended_ || !onScreen()) return;
    suspended_ = false;
    if (platform_.displaySwitched()) applyMaximized();
}

void SdlWindow::maximizeNative() {
    if (window_ != nullptr) applyMaximized();  // else applied when the window is created
}

bool SdlWindow::showNative() {
    if (window_ == nullptr && !create(false)) return false;
    if (coversMonitor_ && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) {
        platform_.switchMonitor(monitor_, monitorMode_);  // a refusal leaves it at its mode
    }
    SDL_ShowWindow(window_);
    return true;
}

void SdlWindow::destroyNative() {
    if (window_ != nullptr) platform_.retire(window_);
    window_ = nullptr;
}

// ---- SdlPlatform: the toolkit

std::unique_ptr<NativeWindow> SdlPlatform::createWindow(Form& owner, const FormDesign& design) {
    return std::make_unique<SdlWindow>(*this, owner, design);
}

namespace {
// How long one wait for events lasts while nothing is on screen: SIGINT and SIGTERM do not
// wake SDL's wait, so the close request they make is looked at this often.
constexpr int kIdleWaitMs = 100;
}  // namespace

// While every window is minimised no frame is drawn: the call waits here for the events that
// show a window again (or close it), so that the program's loop draws only what can be seen,
// and its clock goes on meanwhile.
void SdlPlatform::doEvents() {
    SDL_Event e;
    for (;;) {
        while (SDL_PollEvent(&e) != 0) {
            checkConnection();
            dispatch(e);
        }
        checkConnection();
        if (quitRequested()) {  // SIGINT or SIGTERM
            closeAll();
            return;
        }
        if (!nothingOnScreen()) return;
        if (SDL_WaitEventTimeout(&e, kIdleWaitMs) != 0) {
            checkConnection();
            dispatch(e);
        }
    }
}

bool SdlPlatform::nothingOnScreen() {
    bool minimized = false;
    for (SdlWindow* w : windows_.open()) {
        if (w->onScreen()) return false;
        minimized = minimized || w->minimized();
    }
    return minimized;
}

bool SdlPlatform::lostToAnother(const SDL_WindowEvent& e, SdlWindow& w) const {
    if (boxGoneAt_ != 0 && !SDL_TICKS_PASSED(e.timestamp, boxGoneAt_ + 1)) return false;
    return SDL_GetKeyboardFocus() != w.sdlWindow();
}

std::int32_t SdlPlatform::msgBox(std::string_view text, std::int32_t style,
                                 std::string_view caption) {
    if (boxAsLine(text, caption)) return escapeAnswer(style);
    const std::string title(caption.empty() ? kAppTitle : caption);
    std::string body(text);
    std::replace(body.begin(), body.end(), '\r', '\n');
    Uint32 icon = 0;
    switch (style & MB_ICONMASK) {
        case MB_ICONSTOP: icon = SDL_MESSAGEBOX_ERROR; break;
        case MB_ICONEXCLAMATION: icon = SDL_MESSAGEBOX_WARNING; break;
        case MB_ICONQUESTION:
        case MB_ICONINFORMATION: icon = SDL_MESSAGEBOX_INFORMATION; break;
        default: break;
    }
    const bool yesNo = (style & MB_TYPEMASK) == MB_YESNO;
    const BoxResult box = showBox(SDL_GetCurrentVideoDriver(), icon, yesNo, title, body);
    // The focus changes the box made are waiting in the connection: taken in now, and marked
    // as the box's own (see lostToAnother).
    SDL_PumpEvents();
    boxGoneAt_ = SDL_GetTicks();
    switch (box.outcome) {
        case BoxOutcome::answered: return box.answer;
        case BoxOutcome::closed: return escapeAnswer(style);  // closed by the window manager
        case BoxOutcome::interrupted: endSession();
        case BoxOutcome::noBox: break;
    }
    std::replace(body.begin(), body.end(), '\n', ' ');
    report(title, body);
    return escapeAnswer(style);
}

void SdlPlatform::endProcess(int status) {
    std::fflush(nullptr);
    restoreDisplay();
    SDL_Quit();
    std::_Exit(status);
}

std::string SdlPlatform::appPath() {
    char* base = SDL_GetBasePath();
    std::string path = base != nullptr ? base : ".";
    SDL_free(base);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// On Wayland with libdecor decorations (SDL 2.26), destroying a window while the compositor
// still has events in flight for its frame (as when F1 closes it) crashes the next event pump
// inside libdecor's configure callback; so there the window is hidden and destroyed only when
// the next one is retired, long after its frame's last event.
void SdlPlatform::retire(SDL_Window* window) {
    if (!deferDestroy_) {
        SDL_DestroyWindow(window);
        return;
    }
    SDL_HideWindow(window);
    if (retired_ != nullptr) SDL_DestroyWindow(retired_);
    retired_ = window;
}

void SdlPlatform::checkConnection() {
    if (wayland_ != nullptr && wl_display_get_error(wayland_) != 0) displayLost(waylandDisplay());
}

void SdlPlatform::noteConnection(SDL_Window* window) {
    if (wayland_ != nullptr) return;
    if (const auto wayland = windowInfo(window, SDL_SYSWM_WAYLAND)) {
        wayland_ = wayland->info.wl.display;
    }
}

SdlWindow* SdlPlatform::findSdl(std::uint32_t sdlId) {
    for (SdlWindow* w : windows_.open()) {
        if (sdlId != 0 && w->sdlId() == sdlId) return w;
    }
    return nullptr;
}

// Key events without a window of ours (SDL's keyboard reset after a message box) go to the
// newest open window.
SdlWindow* SdlPlatform::keyTarget(std::uint32_t sdlId) {
    if (SdlWindow* w = findSdl(sdlId)) return w;
    SdlWindow* newest = nullptr;
    for (SdlWindow* w : windows_.open()) {
        if (w->visible()) newest = w;
    }
    return newest;
}

// The session's close request: every open form is closed (Unload, then its window goes).
void SdlPlatform::closeAll() {
    for (SdlWindow* w : windows_.open()) w->close();
}

// A close request while a message box was open: the box is gone, and the program ends as after
// a close request at any other moment, its forms closed, with status 0.
void SdlPlatform::endSession() {
    closeAll();
    endProcess(0);
}

void SdlPlatform::dispatch(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SdlWindow* w = keyTarget(e.key.windowID);
            const std::int16_t vk = virtualKey(e.key.keysym.sym, e.key.keysym.scancode);
            if (w == nullptr || vk == 0 || saverRequest()) break;  // a saver's keys are its host's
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
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                if (lostToAnother(e.window, *w)) w->suspend();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                       e.window.event == SDL_WINDOWEVENT_RESTORED ||
                       e.window.event == SDL_WINDOWEVENT_SHOWN) {
                w->resume();
            }
            break;
        }
        case SDL_QUIT: closeAll(); break;  // the session's close request
        case SDL_SYSWMEVENT:
            if (saverWindowDestroyed(e)) closeAll();  // a saver's end, as a close request
            break;
        default: break;
    }
}

}  // namespace platform::sdl
