// The scripted fake platform: records every call in order, plays scripted answers to message
// boxes and Win32 results, raises window events from a script, and ends the process by throwing
// ProcessEnded, which the test catches. Its GL contexts are real (headless EGL).
//
// The call log, one entry per call or event, in order. Windows and device contexts share one
// number per window (1, 2, ... in creation order); rendering contexts count from 101.
//   createWindow W | show W | maximize W | setFocus W | Resize W | Unload W | destroy W
//   doEvents | GetTickCount | SwapBuffers DC
//   ChoosePixelFormat DC | SetPixelFormat DC INDEX
//   wglCreateContext DC | wglMakeCurrent DC RC (0 0: none current) | wglDeleteContext RC
//   SetForegroundWindow W
//   CreateICA DRIVER|DEVICE|OUTPUT|null-or-record | GetDeviceCaps INDEX | DeleteDC DC
//   EnumDisplaySettingsA N
//   ChangeDisplaySettingsA WxHxBITS@HZ fields=0xMASK flags=FLAGS
//   ShowCursor 0-or-1 -> COUNT
//   msgBox CAPTION|TEXT|STYLE   (CAPTION is the application title when none was given)
//   endProcess STATUS
// find() and count() take a pattern that matches an entry equal to it or beginning with it at
// a word's end: "Resize 1" matches "Resize 1" but not "Resize 12", "msgBox ERROR" matches
// every box captioned ERROR, "ChangeDisplaySettingsA 640x480x16" every switch to that mode.
#pragma once

#include <EGL/egl.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit.h"
#include "platform/win32.h"

namespace vtest {

struct ProcessEnded {
    int status;
};

class FakePlatform;

// What the test can read of a window, also after the program has released it.
struct WindowState {
    std::int32_t id = 0;
    platform::Form* form = nullptr;  // null once the program has released the window
    float width = 312, height = 213;
    bool shown = false, closed = false, maximized = false;
};

class FakeWindow final : public platform::NativeWindow {
public:
    FakeWindow(FakePlatform& p, platform::Form& form, std::shared_ptr<WindowState> s)
        : p_(p), form_(form), s_(std::move(s)) {
        s_->form = &form;
    }
    ~FakeWindow() override { s_->form = nullptr; }
    platform::HDC deviceContext() override;
    platform::HWND windowHandle() override;
    float clientWidth() override;
    float clientHeight() override;
    void maximize() override;
    void show() override;
    void setFocus() override;
    bool visible() override { return s_->shown && !s_->closed; }
    void close() override;

    // A size change as the user would make it.
    void resized(float w, float h);
    platform::Form& form() { return form_; }

private:
    FakePlatform& p_;
    platform::Form& form_;
    std::shared_ptr<WindowState> s_;
};

class FakePlatform final : public platform::Toolkit, public platform::Win32Services {
public:
    FakePlatform();
    ~FakePlatform() override;

    // ---- what the test sets
    std::deque<std::int32_t> answers;          // message-box answers; the escape button's after
    std::deque<std::function<void()>> script;  // one entry per doEvents call
    std::function<void()> onIdle;              // a doEvents call with the script run out
    std::uint32_t ticks = 1000;                // GetTickCount; advanced by tickStep per call
    std::uint32_t tickStep = 16;
    std::int32_t pixelFormat = 1;  // ChoosePixelFormat's result
    bool setPixelFormatOk = true, createContextOk = true, makeCurrentOk = true;
    bool releaseOk = true, deleteOk = true;
    platform::DEVMODEA desktop{};           // GetDeviceCaps reports it: 1024x768x32@60
    std::vector<platform::DEVMODEA> modes;  // EnumDisplaySettingsA: desktop, 800x600, 640x480x16
    // ChangeDisplaySettingsA's result; by default success for a size that `modes` offers.
    std::function<std::int32_t(const platform::DEVMODEA&)> changeDisplay;
    std::int32_t cursorCount = 0;
    std::string folder = "/nonexistent";

    // ---- what the test reads
    std::vector<std::string> log;
    std::vector<platform::DEVMODEA> changes;  // every record given to ChangeDisplaySettingsA
    std::vector<std::shared_ptr<WindowState>> windows;  // every window ever created, in order
    FakeWindow* newest();                               // the newest window not closed, or null
    bool logged(const std::string& entry) const;        // an entry exactly so
    // Index of the first entry matching `pattern` at or after `from`; -1 if none.
    int find(const std::string& pattern, int from = 0) const;
    int count(const std::string& pattern) const;
    static bool matches(const std::string& entry, const std::string& pattern);

    // Key presses as the toolkit delivers them, to the newest open window.
    void keyDown(std::int16_t vk);
    void keyUp(std::int16_t vk);

    // ---- toolkit
    std::unique_ptr<platform::NativeWindow> createWindow(platform::Form& owner,
                                                         const platform::FormDesign& d) override;
    void doEvents() override;
    std::int32_t msgBox(std::string_view text, std::int32_t style,
                        std::string_view caption) override;
    [[noreturn]] void endProcess(int status) override;
    std::string appPath() override { return folder; }

    // ---- Win32
    std::uint32_t GetTickCount() override;
    bool SwapBuffers(platform::HDC dc) override;
    std::int32_t ChoosePixelFormat(platform::HDC dc,
                                   const platform::PIXELFORMATDESCRIPTOR& pfd) override;
    bool SetPixelFormat(platform::HDC dc, std::int32_t index,
                        const platform::PIXELFORMATDESCRIPTOR& pfd) override;
    platform::HGLRC wglCreateContext(platform::HDC dc) override;
    bool wglMakeCurrent(platform::HDC dc, platform::HGLRC rc) override;
    bool wglDeleteContext(platform::HGLRC rc) override;
    bool SetForegroundWindow(platform::HWND wnd) override;
    platform::HDC CreateICA(const char* driver, const char* device, const char* output,
                            const platform::DEVMODEA* init) override;
    std::int32_t GetDeviceCaps(platform::HDC dc, std::int32_t index) override;
    bool DeleteDC(platform::HDC dc) override;
    bool EnumDisplaySettingsA(const char* device, std::uint32_t modeNum,
                              platform::DEVMODEA& mode) override;
    std::int32_t ChangeDisplaySettingsA(const platform::DEVMODEA* mode,
                                        std::uint32_t flags) override;
    std::int32_t ShowCursor(bool show) override;

    void record(std::string entry) { log.push_back(std::move(entry)); }
    platform::PIXELFORMATDESCRIPTOR lastPixelFormat{};

    std::map<std::int32_t, FakeWindow*> live;  // windows the program still holds

private:
    std::map<std::int32_t, EGLContext> contexts_;
    std::int32_t nextId_ = 1;
    std::int32_t nextContext_ = 101;
};

}  // namespace vtest
