// The window toolkit and the Win32 services on the real Win32 API, for the Windows build: the
// services are a thin pass-through, the toolkit a window class for the program's forms.
//
// What it does beyond passing calls through, and why:
// - Handles are small numbers standing for the real ones (a window's number serves as its
//   device context too), since the program's handles are 32-bit values.
// - Form events run only inside show, maximize, close and event delivery: a WM_SIZE that
//   Windows sends at any other moment (while a window is created, or the display mode changes)
//   is reported as Resize at the next of those calls, and a window being closed raises none.
// - Maximizing a hidden form records the state; the form is shown maximized.
// - The window's client area is 312 x 213 pixels at 96 dpi, scaled by the display's dpi; the
//   manifest (vermicor.manifest) makes the process DPI-aware, so that dpi is the real one.
// - Paths are UTF-16 at the API and UTF-8 in the program (appPath here, openForReading in
//   host.cpp).
// - Another application taking the focus from the fullscreen program (Alt+Tab, a click) gets
//   the desktop's own mode back and the program's window minimised; activated again, the
//   window is fullscreen in the program's mode once more (WM_ACTIVATEAPP). Its own boxes are
//   windows of the same application: they take nothing away.
// - Nobody sees a minimised window's frames: event delivery waits for messages while every
//   window is minimised, instead of returning to draw the next frame.
//
// Windows is said to put back a temporary (CDS_FULLSCREEN) display mode when the process ends;
// that is unverified here (Wine does not), and Microsoft's ChangeDisplaySettings page only
// calls such a mode temporary. The program restores the mode itself on its ways out.
//
// The platform layer's headers come before <windows.h>: its macros (MB_OK, HORZRES, ...) carry
// the layer's names, so below this point only the Win32 names are used.
#include "platform/keys.h"
#include "platform/report.h"
#include "platform/saver.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
#include "platform/window.h"
// clang-format off
#include <windows.h>
// clang-format on
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/windows/saver_win32.h"

namespace platform::windows {
namespace {

class WindowsPlatform;

constexpr const char* kWindowClass = "VermicorForm";

class WindowsWindow final : public WindowBase {
public:
    WindowsWindow(WindowsPlatform& owner, Form& form, const FormDesign& design);
    ~WindowsWindow() override { destroy(); }

    void setFocus() override {
        if (hwnd_ != nullptr && saverTakesFocus()) ::SetFocus(hwnd_);
    }

    ::HWND hwnd() const { return hwnd_; }
    ::HDC hdc() const { return hdc_; }
    bool closeRequested() const { return closeRequested_ && !closed(); }
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

private:
    Size clientSize() const override;
    bool showNative() override;
    void maximizeNative() override;
    void destroyNative() override;

    WindowsPlatform& platform_;
    ::HWND hwnd_ = nullptr;
    ::HDC hdc_ = nullptr;
    bool closeRequested_ = false;
};

// Real handles of one kind by the small numbers the program holds, numbered with the windows.
template <class Real>
class Handles {
public:
    explicit Handles(WindowRegistry& numbering) : numbering_(numbering) {}
    // The number for `real`; 0 when `real` is none (a failed call).
    std::int32_t add(Real real) {
        if (real == nullptr) return 0;
        const std::int32_t id = numbering_.newHandle();
        reals_[id] = real;
        return id;
    }
    Real find(std::int32_t id) const {
        auto it = reals_.find(id);
        return it == reals_.end() ? nullptr : it->second;
    }
    // Frees the real handle with `free` and forgets its number: what `free` answers, or false
    // when `id` names none.
    bool remove(std::int32_t id, BOOL(WINAPI* free)(Real)) {
        auto it = reals_.find(id);
        if (it == reals_.end()) return false;
        const bool ok = free(it->second) != FALSE;
        reals_.erase(it);
        return ok;
    }

private:
    WindowRegistry& numbering_;
    std::map<std::int32_t, Real> reals_;
};

class WindowsPlatform final : public Toolkit, public Win32Services {
public:
    // ---- toolkit
    std::unique_ptr<NativeWindow> createWindow(Form& owner, const FormDesign& design) override {
        return std::make_unique<WindowsWindow>(*this, owner, design);
    }

    void doEvents() override {
        ++delivering_;
        for (WindowsWindow* w : windows_.open()) {
            if (w->closeRequested()) {
                w->close();
            } else {
                w->checkResize();  // a size change seen while no event could be raised
            }
        }
        dispatchPending();
        // Minimised, the program would draw frames nobody sees: the thread sleeps until a
        // message comes (the window shown again, closed), and the next frame is drawn at the
        // clock's time then.
        while (allMinimised()) {
            ::WaitMessage();
            dispatchPending();
        }
        --delivering_;
    }

    std::int32_t msgBox(std::string_view text, std::int32_t style,
                        std::string_view caption) override {
        if (boxAsLine(text, caption)) return escapeAnswer(style);
        const std::string body(text), title(caption.empty() ? kAppTitle : caption);
        return ::MessageBoxA(nullptr, body.c_str(), title.c_str(), static_cast<UINT>(style));
    }

    [[noreturn]] void endProcess(int status) override {
        std::fflush(nullptr);
        ::ExitProcess(static_cast<UINT>(status));
    }

    // The module's path through the wide API, whatever the folder's name, and however long
    // (the buffer grows until the path fits); the program gets it as UTF-8.
    std::string appPath() override {
        std::wstring path(MAX_PATH, L'\0');
        DWORD n = 0;
        while ((n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) >=
                   path.size() &&
               path.size() < 32768) {
            path.resize(path.size() * 2);
        }
        path.resize(n);
        const auto cut = path.find_last_of(L"\\/");
        if (n == 0 || cut == std::wstring::npos) return ".";
        path.resize(cut);
        const int bytes =
            ::WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string folder(static_cast<std::size_t>(bytes), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, folder.data(), bytes, nullptr, nullptr);
        folder.resize(folder.size() - 1);  // the terminating zero
        return folder;
    }

    // ---- Win32 services
    std::uint32_t GetTickCount() override { return ::GetTickCount(); }

    bool SwapBuffers(platform::HDC dc) override {
        WindowsWindow* w = find(dc.value);
        if (w != nullptr && saverRequest()) drawSaverFrameRate();
        const bool swapped = w != nullptr && ::SwapBuffers(w->hdc()) != FALSE;
        if (swapped && saverRequest()) paceSaverFrame(w->hdc());
        return swapped;
    }

    std::int32_t ChoosePixelFormat(platform::HDC dc, const PIXELFORMATDESCRIPTOR& pfd) override {
        WindowsWindow* w = find(dc.value);
        if (w == nullptr) return 0;
        const ::PIXELFORMATDESCRIPTOR real = toReal(pfd);
        return ::ChoosePixelFormat(w->hdc(), &real);
    }

    bool SetPixelFormat(platform::HDC dc, std::int32_t index,
                        const PIXELFORMATDESCRIPTOR& pfd) override {
        WindowsWindow* w = find(dc.value);
        if (w == nullptr) return false;
        const ::PIXELFORMATDESCRIPTOR real = toReal(pfd);
        return ::SetPixelFormat(w->hdc(), index, &real) != FALSE;
    }

    platform::HGLRC wglCreateContext(platform::HDC dc) override {
        WindowsWindow* w = find(dc.value);
        return platform::HGLRC{w != nullptr ? contexts_.add(::wglCreateContext(w->hdc())) : 0};
    }

    bool wglMakeCurrent(platform::HDC dc, platform::HGLRC rc) override {
        if (!dc && !rc) return ::wglMakeCurrent(nullptr, nullptr) != FALSE;
        WindowsWindow* w = find(dc.value);
        const ::HGLRC real = contexts_.find(rc.value);
        return w != nullptr && real != nullptr && ::wglMakeCurrent(w->hdc(), real) != FALSE;
    }

    bool wglDeleteContext(platform::HGLRC rc) override {
        return contexts_.remove(rc.value, ::wglDeleteContext);
    }

    bool SetForegroundWindow(platform::HWND wnd) override {
        WindowsWindow* w = find(wnd.value);
        return w != nullptr && saverTakesFocus() && ::SetForegroundWindow(w->hwnd()) != FALSE;
    }

    platform::HDC CreateICA(const char* driver, const char* device, const char* output,
                            const DEVMODEA* init) override {
        if (init != nullptr) return {};  // the program never passes one
        return platform::HDC{infoContexts_.add(
            ::CreateICA(driver, device != nullptr && *device != 0 ? device : nullptr,
                        output != nullptr && *output != 0 ? output : nullptr, nullptr))};
    }

    std::int32_t GetDeviceCaps(platform::HDC dc, std::int32_t index) override {
        if (const ::HDC ic = infoContexts_.find(dc.value)) return ::GetDeviceCaps(ic, index);
        WindowsWindow* w = find(dc.value);
        return w != nullptr ? ::GetDeviceCaps(w->hdc(), index) : 0;
    }

    bool DeleteDC(platform::HDC dc) override { return infoContexts_.remove(dc.value, ::DeleteDC); }

    bool EnumDisplaySettingsA(const char* device, std::uint32_t modeNum, DEVMODEA& mode) override {
        ::DEVMODEA real{};
        real.dmSize = sizeof real;
        if (::EnumDisplaySettingsA(device, modeNum, &real) == FALSE) return false;
        mode.dmSize = real.dmSize;
        mode.dmDriverExtra = real.dmDriverExtra;
        copyMode(real, mode);
        return true;
    }

    std::int32_t ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags) override {
        if (mode == nullptr) {
            const LONG result = ::ChangeDisplaySettingsA(nullptr, flags);
            if (result == DISP_CHANGE_SUCCESSFUL) {
                fullscreenMode_.reset();
                awayFrom_.reset();
            }
            return result;
        }
        // The fields the program does not keep reach Windows as an enumerated record has them:
        // zero, which the mode change ignores unless dmFields names them.
        ::DEVMODEA real{};
        real.dmSize = sizeof real;
        copyMode(*mode, real);
        const LONG result = ::ChangeDisplaySettingsA(&real, flags);
        if (result == DISP_CHANGE_SUCCESSFUL) {
            awayFrom_.reset();  // the program's own change comes before one given up
            // The program restores the desktop with a mode change too: only a mode other than
            // the desktop's own is fullscreen.
            if (isDesktopMode(real)) {
                fullscreenMode_.reset();
            } else {
                fullscreenMode_ = real;
            }
        }
        return result;
    }

    std::int32_t ShowCursor(bool show) override { return ::ShowCursor(show ? TRUE : FALSE); }

    // ---- shared with the windows
    bool delivering() const { return delivering_ > 0; }
    WindowTable<WindowsWindow>& windows() { return windows_; }

    // The application has lost the focus to another one (active false) or got it back. In
    // fullscreen the desktop's mode comes back and the window is minimised, until the window
    // is activated again: then the program's mode, and the window as it was.
    void activated(WindowsWindow& w, bool active) {
        if (!active) {
            if (!fullscreenMode_ || awayFrom_) return;
            awayFrom_ = fullscreenMode_;
            ::ChangeDisplaySettingsA(nullptr, 0);
            ::ShowWindow(w.hwnd(), SW_MINIMIZE);
        } else if (awayFrom_) {
            ::DEVMODEA mode = *awayFrom_;
            awayFrom_.reset();
            ::ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
            if (::IsIconic(w.hwnd())) ::ShowWindow(w.hwnd(), SW_RESTORE);
        }
    }

private:
    void dispatchPending() {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }

    // Whether there are windows, shown, and all of them minimised.
    bool allMinimised() {
        bool any = false;
        for (WindowsWindow* w : windows_.open()) {
            if (w->hwnd() == nullptr || !::IsWindowVisible(w->hwnd())) continue;
            if (!::IsIconic(w->hwnd())) return false;
            any = true;
        }
        return any;
    }

    // Whether a mode is the desktop's own (the registry's), in size and depth.
    static bool isDesktopMode(const ::DEVMODEA& mode) {
        ::DEVMODEA desktop{};
        desktop.dmSize = sizeof desktop;
        if (::EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &desktop) == FALSE) {
            return false;
        }
        return mode.dmPelsWidth == desktop.dmPelsWidth &&
               mode.dmPelsHeight == desktop.dmPelsHeight &&
               ((mode.dmFields & DM_BITSPERPEL) == 0 || mode.dmBitsPerPel == desktop.dmBitsPerPel);
    }

    // The mode's fields, which the program's record and the real one both have, from one to the
    // other.
    template <class From, class To>
    static void copyMode(const From& from, To& to) {
        to.dmFields = from.dmFields;
        to.dmBitsPerPel = from.dmBitsPerPel;
        to.dmPelsWidth = from.dmPelsWidth;
        to.dmPelsHeight = from.dmPelsHeight;
        to.dmDisplayFlags = from.dmDisplayFlags;
        to.dmDisplayFrequency = from.dmDisplayFrequency;
    }

    static ::PIXELFORMATDESCRIPTOR toReal(const PIXELFORMATDESCRIPTOR& p) {
        ::PIXELFORMATDESCRIPTOR r{};
        r.nSize = sizeof r;
        r.nVersion = p.nVersion;
        r.dwFlags = p.dwFlags;
        r.iPixelType = p.iPixelType;
        r.cColorBits = p.cColorBits;
        r.cRedBits = p.cRedBits;
        r.cRedShift = p.cRedShift;
        r.cGreenBits = p.cGreenBits;
        r.cGreenShift = p.cGreenShift;
        r.cBlueBits = p.cBlueBits;
        r.cBlueShift = p.cBlueShift;
        r.cAlphaBits = p.cAlphaBits;
        r.cAlphaShift = p.cAlphaShift;
        r.cAccumBits = p.cAccumBits;
        r.cAccumRedBits = p.cAccumRedBits;
        r.cAccumGreenBits = p.cAccumGreenBits;
        r.cAccumBlueBits = p.cAccumBlueBits;
        r.cAccumAlphaBits = p.cAccumAlphaBits;
        r.cDepthBits = p.cDepthBits;
        r.cStencilBits = p.cStencilBits;
        r.cAuxBuffers = p.cAuxBuffers;
        r.iLayerType = p.iLayerType;
        r.bReserved = p.bReserved;
        r.dwLayerMask = p.dwLayerMask;
        r.dwVisibleMask = p.dwVisibleMask;
        r.dwDamageMask = p.dwDamageMask;
        return r;
    }

    WindowsWindow* find(std::int32_t id) { return windows_.find(id); }

    WindowTable<WindowsWindow> windows_;
    Handles<::HGLRC> contexts_{windows_};
    Handles<::HDC> infoContexts_{windows_};
    int delivering_ = 0;
    std::optional<::DEVMODEA> fullscreenMode_;  // the program's mode while it is switched to
    std::optional<::DEVMODEA> awayFrom_;  // that mode, given up while another app has the focus
};

LRESULT CALLBACK windowProc(::HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* w = reinterpret_cast<WindowsWindow*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (w == nullptr) return ::DefWindowProcA(hwnd, message, wParam, lParam);
    return w->handle(message, wParam, lParam);
}

std::int16_t modifierState() {
    return platform::modifierState(::GetKeyState(VK_SHIFT) < 0, ::GetKeyState(VK_CONTROL) < 0,
                                   ::GetKeyState(VK_MENU) < 0);
}

// ---- WindowsWindow

WindowsWindow::WindowsWindow(WindowsPlatform& owner, Form& form, const FormDesign& design)
    : WindowBase(form, owner.windows()), platform_(owner) {
    // The design size is in pixels at 96 dpi; other displays scale it as twips do.
    const ::HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    RECT rect{0, 0, scaleToDpi(design.clientWidth, dpi), scaleToDpi(design.clientHeight, dpi)};
    // The toolkit's default sizable frame with a caption and a window menu; the minimize and
    // maximize boxes only where the design asks for them.
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    if (design.minButton) style |= WS_MINIMIZEBOX;
    if (design.maxButton) style |= WS_MAXIMIZEBOX;
    ::AdjustWindowRect(&rect, style, FALSE);
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    DWORD exStyle = 0;
    ::HWND parent = nullptr;
    if (const auto saver = saverPlacement()) {  // a screen saver's window: its place is fixed
        rect = saver->rect;
        style = saver->style;
        exStyle = saver->exStyle;
        parent = saver->parent;
        x = rect.left;
        y = rect.top;
    }
    hwnd_ = ::CreateWindowExA(exStyle, kWindowClass, design.caption.c_str(), style, x, y,
                              rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                              ::GetModuleHandleA(nullptr), nullptr);
    if (hwnd_ == nullptr) {
        report("window", "cannot create it (error " + std::to_string(::GetLastError()) + ")");
        return;
    }
    ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    hdc_ = ::GetDC(hwnd_);  // the class keeps one device context per window
}

WindowBase::Size WindowsWindow::clientSize() const {
    RECT r{};
    if (hwnd_ != nullptr) ::GetClientRect(hwnd_, &r);
    return {r.right - r.left, r.bottom - r.top};
}

void WindowsWindow::maximizeNative() {
    if (shown() && hwnd_ != nullptr) ::ShowWindow(hwnd_, SW_MAXIMIZE);  // else shown maximized
}

bool WindowsWindow::showNative() {
    if (hwnd_ == nullptr) return false;
    if (!shown() && !maximized() && !saverRequest()) {
        // Centred on the screen the first time.
        RECT r{};
        ::GetWindowRect(hwnd_, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        ::SetWindowPos(hwnd_, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                       (::GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::ShowWindow(hwnd_, maximized() ? SW_SHOWMAXIMIZED : SW_SHOW);
    ::UpdateWindow(hwnd_);
    return true;
}

void WindowsWindow::destroyNative() {
    if (hwnd_ != nullptr) {
        ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
        ::ReleaseDC(hwnd_, hdc_);
        ::DestroyWindow(hwnd_);
    }
    hwnd_ = nullptr;
    hdc_ = nullptr;
}

LRESULT WindowsWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (LRESULT result = 0; saverMessage(hwnd_, message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            const auto vk = static_cast<std::int16_t>(wParam & 0xFF);
            // Keys reach the form only during event delivery (a message box's own loop
            // dispatches the key-up of the key that answered it, too).
            if (!closing() && platform_.delivering()) {
                if (down) {
                    form().KeyDown(vk, modifierState());
                } else {
                    form().KeyUp(vk, modifierState());
                }
            }
            // Alt+F4 and the window menu still work; F10 and Alt alone do not open the
            // window menu's keyboard mode, which would swallow the next keys.
            const bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
            if (system && wParam != VK_F10 && wParam != VK_MENU) {
                return ::DefWindowProcA(hwnd_, message, wParam, lParam);
            }
            return 0;
        }
        case WM_SIZE:
            // Reported now inside event delivery; at other moments by the next show or
            // maximize.
            if (platform_.delivering()) checkResize();
            return 0;
        case WM_CLOSE:
            // The user's close command: the close button, the window menu, Alt+F4. Outside
            // event delivery (inside a message box's loop) it waits for the next delivery.
            if (platform_.delivering()) {
                close();
            } else {
                closeRequested_ = true;
            }
            return 0;
        case WM_ACTIVATEAPP:
            if (!closing()) platform_.activated(*this, wParam != FALSE);
            return 0;
        case WM_ERASEBKGND: return 1;  // GL draws every pixel
        case WM_DESTROY:
            // Destroyed from outside (the program's own destroy unhooks the window first): a
            // saver preview's parent went, taking its children. The window is gone, and the
            // form closes as on the close command.
            ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
            hwnd_ = nullptr;
            hdc_ = nullptr;
            if (platform_.delivering()) {
                close();
            } else {
                closeRequested_ = true;
            }
            return 0;
        default: return ::DefWindowProcA(hwnd_, message, wParam, lParam);
    }
}

}  // namespace

// A failure before the program has a window: its line, and a box, since nobody may be
// watching a console.
bool failToStart(const char* what) {
    const std::string why = std::string(what) + " (error " + std::to_string(::GetLastError()) + ")";
    report("window", why);
    ::MessageBoxA(nullptr, reportLine("window", why).c_str(), "Vermicor", MB_OK | MB_ICONERROR);
    return false;
}

bool start() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    // The program's own icon (resource 1, vermicor.rc), large and small.
    const ::HINSTANCE module = ::GetModuleHandleA(nullptr);
    wc.hIcon = static_cast<::HICON>(::LoadImageA(module, MAKEINTRESOURCEA(1), IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXICON),
                                                 ::GetSystemMetrics(SM_CYICON), 0));
    wc.hIconSm = static_cast<::HICON>(::LoadImageA(module, MAKEINTRESOURCEA(1), IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON),
                                                   ::GetSystemMetrics(SM_CYSMICON), 0));
    if (wc.hIcon == nullptr)
        wc.hIcon = ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = kWindowClass;
    if (::RegisterClassExA(&wc) == 0) return failToStart("cannot register its window class");
    if (!checkSaverHost()) return false;
    static WindowsPlatform instance;
    installToolkit(&instance);
    installWin32(&instance);
    return true;
}

}  // namespace platform::windows

bool platform::startPlatform() {
    return windows::start();
}
