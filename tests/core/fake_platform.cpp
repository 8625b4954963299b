/*
 * Stands in for the window toolkit and for Win32 by writing calls to one shared log and answering
 * them from values the test has set. A window's state sits in a shared record that FakeWindow
 * updates and FakePlatform keeps, so it can be read after the window object is gone. Size changes,
 * closing and key presses go straight to the program's form as handler calls, on the caller's
 * stack. Rendering contexts are real EGL contexts, looked up by the number handed out as their
 * handle.
 */
#include "fake_platform.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "headless_gl.h"

namespace vtest {

using platform::DEVMODEA;
using platform::HDC;
using platform::HGLRC;
using platform::HWND;

// ---- FakeWindow

HDC FakeWindow::deviceContext() {
    // The window's number doubles as its device context and its window handle. Once closed, both
    // become empty handles.
    return s_->closed ? HDC{} : HDC{s_->id};
}
HWND FakeWindow::windowHandle() {
    return s_->closed ? HWND{} : HWND{s_->id};
}
float FakeWindow::clientWidth() {
    return s_->width;
}
float FakeWindow::clientHeight() {
    return s_->height;
}

// An unchanged size raises no event. The new size is stored before the handler runs, so a handler
// that asks for the client size gets the new one.
void FakeWindow::resized(float w, float h) {
    if (w == s_->width && h == s_->height) return;
    s_->width = w;
    s_->height = h;
    p_.record("Resize " + std::to_string(s_->id));
    form_.Resize();
}

void FakeWindow::maximize() {
    p_.record("maximize " + std::to_string(s_->id));
    s_->maximized = true;
    // The maximised size is fixed at 640x480 and doesn't follow the current display mode.
    resized(640, 480);
}

void FakeWindow::show() {
    p_.record("show " + std::to_string(s_->id));
    // The earlier state is read before shown is set, and shown is set before the handler runs, so
    // the window already counts as visible inside Resize.
    const bool first = !s_->shown;
    s_->shown = true;
    if (first) {  // the first show always reports the client size
        p_.record("Resize " + std::to_string(s_->id));
        form_.Resize();
    }
}

void FakeWindow::setFocus() {
    p_.record("setFocus " + std::to_string(s_->id));
}

// The window is marked closed only after Unload returns, so the handler can still use its device
// context for teardown. Closing it again later does nothing.
void FakeWindow::close() {
    if (s_->closed) return;
    p_.record("Unload " + std::to_string(s_->id));
    std::int16_t cancel = 0;
    form_.Unload(cancel);
    p_.record("destroy " + std::to_string(s_->id));
    s_->closed = true;
}

// ---- FakePlatform

FakePlatform::FakePlatform() {
    desktop.dmPelsWidth = 1024;
    desktop.dmPelsHeight = 768;
    desktop.dmBitsPerPel = 32;
    desktop.dmDisplayFrequency = 60;
    // The desktop is copied into the list, so its fields must be filled in first. A test that
    // changes desktop later doesn't change this entry.
    modes = {
        desktop,
        {.dmBitsPerPel = 32, .dmPelsWidth = 800, .dmPelsHeight = 600, .dmDisplayFrequency = 60},
        {.dmBitsPerPel = 16, .dmPelsWidth = 640, .dmPelsHeight = 480, .dmDisplayFrequency = 60}};
}

FakePlatform::~FakePlatform() {
    // The current context is released first, because EGL puts off destroying a context while it is
    // current.
    HeadlessGl::instance().release();
    for (auto& [id, ctx] : contexts_) HeadlessGl::instance().destroy(ctx);
}

// A released window keeps its entry in live, where the pointer is then stale. The check for a null
// form, which the FakeWindow destructor sets, keeps that pointer from being returned.
FakeWindow* FakePlatform::newest() {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (!(*it)->closed && (*it)->form != nullptr) return live[(*it)->id];
    }
    return nullptr;
}

bool FakePlatform::logged(const std::string& entry) const {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

bool FakePlatform::matches(const std::string& entry, const std::string& pattern) {
    if (entry.rfind(pattern, 0) != 0) return false;
    // Whole words only: "Resize 1" is not "Resize 12".
    return entry.size() == pattern.size() ||
           !std::isalnum(static_cast<unsigned char>(entry[pattern.size()]));
}

// The entry at from can itself match, so a search for a later one must start at the last index
// plus 1. A negative from, such as an earlier result of -1, starts at the beginning.
int FakePlatform::find(const std::string& pattern, int from) const {
    for (int i = std::max(from, 0); i < static_cast<int>(log.size()); ++i) {
        if (matches(log[static_cast<std::size_t>(i)], pattern)) return i;
    }
    return -1;
}

int FakePlatform::count(const std::string& pattern) const {
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [&](const std::string& e) { return matches(e, pattern); }));
}

// With no open window the key press is dropped.
void FakePlatform::keyDown(std::int16_t vk) {
    if (FakeWindow* w = newest()) w->form().KeyDown(vk, 0);
}

void FakePlatform::keyUp(std::int16_t vk) {
    if (FakeWindow* w = newest()) w->form().KeyUp(vk, 0);
}

// The caller owns the window. The platform keeps only a raw pointer in live, and shares the state
// record.
std::unique_ptr<platform::NativeWindow> FakePlatform::createWindow(platform::Form& owner,
                                                                   const platform::FormDesign& d) {
    auto state = std::make_shared<WindowState>();
    state->id = nextId_++;
    state->width = static_cast<float>(d.clientWidth);
    state->height = static_cast<float>(d.clientHeight);
    record("createWindow " + std::to_string(state->id));
    windows.push_back(state);
    auto w = std::make_unique<FakeWindow>(*this, owner, state);
    live[state->id] = w.get();
    return w;
}

void FakePlatform::doEvents() {
    record("doEvents");
    if (!script.empty()) {
        // The step leaves the queue before it runs, so a step that calls doEvents again gets the
        // next one, and a step that throws isn't repeated.
        auto step = std::move(script.front());
        script.pop_front();
        step();
    } else if (onIdle) {
        onIdle();
    }
}

std::int32_t FakePlatform::msgBox(std::string_view text, std::int32_t style,
                                  std::string_view caption) {
    record("msgBox " + std::string(caption.empty() ? platform::kAppTitle : caption) + "|" +
           std::string(text) + "|" + std::to_string(style));
    if (!answers.empty()) {
        const std::int32_t a = answers.front();
        answers.pop_front();
        return a;
    }
    // With no scripted answer left, the reply depends on the box style alone.
    return platform::escapeAnswer(style);
}

// The entry is logged before the throw, so the test can find it after catching the exception.
void FakePlatform::endProcess(int status) {
    record("endProcess " + std::to_string(status));
    throw ProcessEnded{status};
}

std::uint32_t FakePlatform::GetTickCount() {
    record("GetTickCount");
    // Returns the value from before the step: with the defaults, 1000, then 1016, then 1032.
    const std::uint32_t now = ticks;
    ticks += tickStep;
    return now;
}

bool FakePlatform::SwapBuffers(HDC dc) {
    record("SwapBuffers " + std::to_string(dc.value));
    return true;
}

std::int32_t FakePlatform::ChoosePixelFormat(HDC dc, const platform::PIXELFORMATDESCRIPTOR& pfd) {
    record("ChoosePixelFormat " + std::to_string(dc.value));
    lastPixelFormat = pfd;
    // The scripted index is given only if the request asks for OpenGL support. Otherwise the
    // result is 0, which means failure.
    return (pfd.dwFlags & platform::PFD_SUPPORT_OPENGL) != 0 ? pixelFormat : 0;
}

bool FakePlatform::SetPixelFormat(HDC dc, std::int32_t index,
                                  const platform::PIXELFORMATDESCRIPTOR&) {
    record("SetPixelFormat " + std::to_string(dc.value) + " " + std::to_string(index));
    return setPixelFormatOk;
}

HGLRC FakePlatform::wglCreateContext(HDC dc) {
    record("wglCreateContext " + std::to_string(dc.value));
    if (!createContextOk) return {};
    EGLContext ctx = HeadlessGl::instance().createContext();
    if (ctx == EGL_NO_CONTEXT) return {};
    // A number is used up only on success, so failed attempts leave no gap after 101.
    const std::int32_t id = nextContext_++;
    contexts_[id] = ctx;
    return HGLRC{id};
}

bool FakePlatform::wglMakeCurrent(HDC dc, HGLRC rc) {
    record("wglMakeCurrent " + std::to_string(dc.value) + " " + std::to_string(rc.value));
    // The release is carried out before releaseOk is looked at, so a scripted failure changes the
    // reported result but the context is still let go.
    if (!dc && !rc) return HeadlessGl::instance().release() && releaseOk;
    auto it = contexts_.find(rc.value);
    if (!makeCurrentOk || it == contexts_.end()) return false;
    return HeadlessGl::instance().makeCurrent(it->second);
}

// A scripted failure through deleteOk still destroys the context and forgets its handle, so a
// second delete fails because the handle is unknown.
bool FakePlatform::wglDeleteContext(HGLRC rc) {
    record("wglDeleteContext " + std::to_string(rc.value));
    auto it = contexts_.find(rc.value);
    if (it == contexts_.end()) return false;
    HeadlessGl::instance().destroy(it->second);
    contexts_.erase(it);
    return deleteOk;
}

bool FakePlatform::SetForegroundWindow(HWND wnd) {
    record("SetForegroundWindow " + std::to_string(wnd.value));
    return true;
}

HDC FakePlatform::CreateICA(const char* driver, const char* device, const char* output,
                            const DEVMODEA* init) {
    record(std::string("CreateICA ") + driver + "|" + device + "|" + output + "|" +
           (init == nullptr ? "null" : "record"));
    return HDC{999};
}

std::int32_t FakePlatform::GetDeviceCaps(HDC, std::int32_t index) {
    record("GetDeviceCaps " + std::to_string(index));
    switch (index) {
        case platform::HORZRES: return static_cast<std::int32_t>(desktop.dmPelsWidth);
        case platform::VERTRES: return static_cast<std::int32_t>(desktop.dmPelsHeight);
        case platform::BITSPIXEL: return static_cast<std::int32_t>(desktop.dmBitsPerPel);
        case platform::VREFRESH: return static_cast<std::int32_t>(desktop.dmDisplayFrequency);
        default: return 0;
    }
}

bool FakePlatform::DeleteDC(HDC dc) {
    record("DeleteDC " + std::to_string(dc.value));
    return true;
}

bool FakePlatform::EnumDisplaySettingsA(const char*, std::uint32_t modeNum, DEVMODEA& mode) {
    record("EnumDisplaySettingsA " + std::to_string(modeNum));
    // Past the end, the caller's record is left untouched. The tests for a search without a match
    // depend on this.
    if (modeNum >= modes.size()) return false;
    mode = modes[modeNum];
    return true;
}

// The mode must not be null. It is recorded before the result is decided, so refused switches
// appear in changes as well.
std::int32_t FakePlatform::ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "ChangeDisplaySettingsA %ux%ux%u@%u fields=%#x flags=%u",
                  mode->dmPelsWidth, mode->dmPelsHeight, mode->dmBitsPerPel,
                  mode->dmDisplayFrequency, mode->dmFields, flags);
    record(buf);
    changes.push_back(*mode);
    if (changeDisplay) return changeDisplay(*mode);
    // Only the size is compared: 640x480 at 32 bits succeeds by default although the list offers
    // it at 16.
    const bool offered = std::any_of(modes.begin(), modes.end(), [&](const DEVMODEA& m) {
        return m.dmPelsWidth == mode->dmPelsWidth && m.dmPelsHeight == mode->dmPelsHeight;
    });
    return offered ? platform::DISP_CHANGE_SUCCESSFUL : platform::DISP_CHANGE_BADMODE;
}

// Returns the count after the change, as Win32 does, so callers can loop until it reaches a value.
std::int32_t FakePlatform::ShowCursor(bool show) {
    cursorCount += show ? 1 : -1;
    record("ShowCursor " + std::to_string(show ? 1 : 0) + " -> " + std::to_string(cursorCount));
    return cursorCount;
}

}  // namespace vtest
