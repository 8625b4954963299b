// The SDL layer's pieces, as SDL splits one of its video drivers: start-up and the display
// connection (sdl_video.cpp), the window and event delivery (sdl_window.cpp), and the GL,
// display-mode and cursor services (sdl_services.cpp). Only this folder includes it.
//
// What the layer does differently from a Windows desktop, and why:
// - The native window is created when the pixel format is set (or at the first show), because
//   on X11 the visual is fixed at window creation and must follow the requested format.
// - A successful display-mode change is made visible when a form is maximized while the display
//   is switched: that form goes exclusive fullscreen at the mode. Asking for the desktop mode
//   leaves fullscreen again. An X server runs one colour depth, so the depth is matched to the
//   closest offered.
// - With several monitors on X11 the layer switches the form's monitor itself (sdl_monitors.cpp):
//   SDL's own switch sizes the whole screen to the mode, which loses the other monitors.
// - SDL's cursor is only on or off; the display count is kept above it (platform/services.h).
// - Every end of the process restores the desktop mode (see display_guard.h).
// - A fullscreen window that loses the focus to another program gives the desktop mode back
//   and is minimised, as a Windows desktop does with a fullscreen program; brought back, it is
//   fullscreen again. The program's own message boxes are other processes, and their taking
//   the focus does not count.
// - While every window is minimised, event delivery waits for events: nothing is drawn that
//   nobody sees.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/saver.h"
#include "platform/sdl/monitor_layout.h"
#include "platform/services.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
#include "platform/window.h"

namespace platform::sdl {

class SdlPlatform;

// An environment variable's value; empty when it is unset or empty.
std::string environment(const char* name);
// The Wayland display's name: WAYLAND_DISPLAY, or libwayland's default.
std::string waylandDisplay();

// SDL's window-system information of `window` (its X11 display and window, its Wayland
// connection) when the window is one of `subsystem`'s; nullopt otherwise.
std::optional<SDL_SysWMinfo> windowInfo(SDL_Window* window, SDL_SYSWM_TYPE subsystem);

// Ends the process when the display server has gone: one line, status 1. Nothing is restored
// (the server that held the mode is gone) and nothing else runs that could wait on it.
[[noreturn]] void displayLost(const std::string& name);
// Ends the process as displayLost does when SDL failed because the Wayland compositor has gone
// (its sockets close one after another as it dies: SDL may see the end a moment first).
void checkCompositor();

class SdlWindow final : public WindowBase {
public:
    SdlWindow(SdlPlatform& owner, Form& form, FormDesign design);
    ~SdlWindow() override { destroy(); }

    void setFocus() override {
        // A saver's window is its host's, and so is the keyboard.
        if (window_ != nullptr && !saverRequest()) SDL_SetWindowInputFocus(window_);
    }

    // Creates the SDL window; `gl` asks for a GL-capable one. False, with a line on stderr,
    // when SDL cannot make it or cannot take it to the switched display mode.
    bool create(bool gl);
    // The pixel format is set once the window is made GL-capable.
    bool hasFormat() const {
        return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL);
    }
    SDL_Window* sdlWindow() const { return window_; }
    std::uint32_t sdlId() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }
    bool fullscreen() const {
        return window_ != nullptr &&
               (coversMonitor_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN));
    }
    // Brings the window's state in line with the display: exclusive fullscreen at the switched
    // mode, or maximized on the desktop. False when SDL refuses the switch.
    bool applyMaximized();
    void leaveFullscreen();
    // Another program took the focus from the fullscreen window: the desktop mode comes back
    // and the window is minimised until the user brings it back (resume), when it goes
    // fullscreen at the switched mode again. Windowed, nothing happens.
    void suspend();
    void resume();
    // Minimised (iconified): nobody sees its frames.
    bool minimized() const {
        return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED);
    }
    bool onScreen() const {
        const Uint32 flags = window_ != nullptr ? SDL_GetWindowFlags(window_) : 0;
        return (flags & SDL_WINDOW_SHOWN) && !(flags & SDL_WINDOW_MINIMIZED);
    }

private:
    Size clientSize() const override;
    bool showNative() override;
    void maximizeNative() override;
    void destroyNative() override;

    // ---- covering a monitor the layer switches itself (sdl_monitors.cpp)
    // Takes the window to the monitor it is on, at the switched mode's size, fullscreen through
    // the window manager; the monitor itself is switched when the window is shown.
    bool coverMonitor();
    void uncoverMonitor();
    void setFullscreenState(bool on);

    SdlPlatform& platform_;
    FormDesign design_;
    SDL_Window* window_ = nullptr;
    bool suspended_ = false;  // left fullscreen by suspend(), until resume()
    bool coversMonitor_ = false;
    MonitorCrtc monitor_;  // what it covers, and at which mode
    RRMode monitorMode_ = 0;
    SDL_Rect windowed_{};  // its place before
};

class SdlPlatform final : public ServicesBase<SdlWindow, SDL_GLContext> {
public:
    // ---- toolkit (sdl_window.cpp)
    std::unique_ptr<NativeWindow> createWindow(Form& owner, const FormDesign& design) override;
    void doEvents() override;
    std::int32_t msgBox(std::string_view text, std::int32_t style,
                        std::string_view caption) override;
    [[noreturn]] void endProcess(int status) override;
    std::string appPath() override;

    // ---- Win32 services (sdl_services.cpp), beside those of ServicesBase
    std::uint32_t GetTickCount() override;
    std::int32_t ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags) override;

    // ---- shared with the windows (sdl_window.cpp)
    // Destroys a closed form's SDL window (on Wayland later: see sdl_window.cpp).
    void retire(SDL_Window* window);
    void deferDestroyingWindows() { deferDestroy_ = true; }
    // SDL reports a compositor that has gone as a close request, and carries on; it is a
    // failure, and nothing more can be drawn.
    void checkConnection();
    // The Wayland connection SDL draws through, read from the first window made on it.
    void noteConnection(SDL_Window* window);
    // The dots per inch the design size is scaled to: the desktop's scaling setting on X11
    // (Xft.dpi), 96 on Wayland, where the compositor scales logical units itself.
    int designDpi() const { return designDpi_; }
    void setDesignDpi(int dpi) { designDpi_ = dpi; }

    // ---- display modes (sdl_services.cpp)
    bool displaySwitched() const { return switched_; }
    const SDL_DisplayMode& switchedMode() const { return target_; }
    // Leaves exclusive fullscreen everywhere, which puts the desktop mode back, and then the
    // monitors' whole layout as it was before the switch.
    void restoreDisplay();

    // ---- several monitors (sdl_monitors.cpp)
    // The layout read before the display was switched, while it is switched (X11 only).
    const MonitorLayout* desktopLayout() const { return desktop_ ? &*desktop_ : nullptr; }
    // True when the switch is the layer's own: more than one monitor is on.
    bool switchesMonitors() const { return desktop_ && desktop_->monitors() > 1; }
    // Sets one monitor to a mode, the others left as they are; false, with a line on stderr,
    // when the server refuses it.
    bool switchMonitor(const MonitorCrtc& crtc, RRMode mode);
    // The mode of that monitor the switch asked for; 0 when its output has none.
    RRMode monitorMode(const MonitorCrtc& crtc);
    // Sets the monitors back as they were before the switch while the switch stays recorded (a
    // fullscreen window gave the focus away): the guard and every way out still know the layout,
    // and the window switches its monitor again when it is back. False, with a line on stderr,
    // when the server refuses it (or nothing was switched).
    bool showDesktopLayout();

private:
    // ---- ServicesBase in SDL (sdl_services.cpp)
    bool setFormat(SdlWindow& w, const PIXELFORMATDESCRIPTOR& pfd) override;
    bool present(SdlWindow& w) override;
    SDL_GLContext createContext(SdlWindow& w) override;
    bool makeCurrent(SdlWindow* w, const RenderingContext* rc) override;
    void deleteContext(SDL_GLContext c) override;
    bool raise(SdlWindow& w) override;
    bool desktopMode(DisplayMode& m) override;
    bool displayMode(std::uint32_t index, DisplayMode& m) override;
    void showCursor(bool visible) override;

    void recordLayout();
    void restoreLayout();

    SdlWindow* findSdl(std::uint32_t sdlId);
    SdlWindow* keyTarget(std::uint32_t sdlId);
    void dispatch(const SDL_Event& e);
    void closeAll();
    [[noreturn]] void endSession();
    // True when the windows are there but none can be seen: all of them minimised.
    bool nothingOnScreen();
    // A focus loss that is real: not one caused by a box of ours, nor one over already.
    bool lostToAnother(const SDL_WindowEvent& e, SdlWindow& w) const;

    bool switched_ = false;
    SDL_DisplayMode target_{};
    std::optional<MonitorLayout> desktop_;
    bool deferDestroy_ = false;
    SDL_Window* retired_ = nullptr;
    wl_display* wayland_ = nullptr;
    int designDpi_ = 96;
    // SDL's clock when the last of our message boxes had gone: the focus losses SDL reports
    // up to then were the box taking the focus (it is another process), not another program.
    Uint32 boxGoneAt_ = 0;
};

}  // namespace platform::sdl
