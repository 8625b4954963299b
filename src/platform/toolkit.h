// The window toolkit the program draws through: a form with four events and a few operations,
// event delivery, modal message boxes, the end of the process and the program's folder.
// Every event handler runs on the program's one thread, and only inside a call the program makes
// (doEvents, show, maximize, close). Implementations: sdl/ (SDL2, Linux), windows/ (the Win32
// API), web/ (a web page), headless/ (no window system: EGL pbuffers, a scripted input) and the
// scripted fake in tests/core/fake_platform.*; window.h holds what the layers share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace platform {

// Message-box styles and answers (the button pressed). A style is a button set (the bits of
// MB_TYPEMASK) combined with an icon (the bits of MB_ICONMASK).
inline constexpr std::int32_t MB_TYPEMASK = 0x0F;
inline constexpr std::int32_t MB_ICONMASK = 0xF0;
inline constexpr std::int32_t MB_OK = 0x00;
inline constexpr std::int32_t MB_YESNO = 0x04;
inline constexpr std::int32_t MB_ICONSTOP = 0x10;
inline constexpr std::int32_t MB_ICONQUESTION = 0x20;
inline constexpr std::int32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr std::int32_t MB_ICONINFORMATION = 0x40;
inline constexpr std::int32_t IDOK = 1;
inline constexpr std::int32_t IDYES = 6;
inline constexpr std::int32_t IDNO = 7;

// The answer of a box's escape button, what a box closed without an answer gives: No on a
// Yes/No box, OK on any other.
inline constexpr std::int32_t escapeAnswer(std::int32_t style) {
    return (style & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

// What a form looks like before it is first shown. Sizes in pixels at 96 dpi.
struct FormDesign {
    std::string caption;
    int clientWidth = 0;
    int clientHeight = 0;
    bool minButton = false;
    bool maxButton = false;
};

class Form;

// The toolkit's side of one form: its native window (created lazily where the platform needs
// the pixel format first).
class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual HDC deviceContext() = 0;
    virtual HWND windowHandle() = 0;
    // Client size in pixels.
    virtual float clientWidth() = 0;
    virtual float clientHeight() = 0;
    // Window state maximized; raises Resize before returning when the size changed now.
    virtual void maximize() = 0;
    // Shown, not modal, centred the first time; raises Resize before returning when the size
    // changed.
    virtual void show() = 0;
    virtual void setFocus() = 0;
    virtual bool visible() = 0;
    // Runs the form's Unload to its end, then destroys the window.
    virtual void close() = 0;
};

// Base of the program's windows. A derived class overrides the events it handles.
class Form {
public:
    explicit Form(const FormDesign& design);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Events. Key codes are virtual-key codes; shift is the modifier state.
    virtual void KeyDown(std::int16_t keyCode, std::int16_t shift);
    virtual void KeyUp(std::int16_t keyCode, std::int16_t shift);
    virtual void Resize();
    virtual void Unload(std::int16_t& cancel);

    // Operations, forwarded to the native window.
    HDC hDC() { return native_->deviceContext(); }
    HWND hWnd() { return native_->windowHandle(); }
    float ScaleWidth() { return native_->clientWidth(); }
    float ScaleHeight() { return native_->clientHeight(); }
    void maximize() { native_->maximize(); }
    void show() { native_->show(); }
    void setFocus() { native_->setFocus(); }
    bool visible() { return native_->visible(); }
    void close() { native_->close(); }

private:
    std::unique_ptr<NativeWindow> native_;
};

class Toolkit {
public:
    virtual ~Toolkit() = default;
    // A hidden native window for `owner`, which outlives it.
    virtual std::unique_ptr<NativeWindow> createWindow(Form& owner, const FormDesign& design) = 0;
    // Dispatches every queued event to its handler before returning; the user's close request
    // closes the form (Unload, then the window is destroyed).
    virtual void doEvents() = 0;
    // Modal; returns the button pressed (IDOK, IDYES, IDNO). An empty caption shows the
    // application title. When no box can be shown: the line "vermicor: caption: text" on
    // stderr (report.h) and the answer of the escape button (IDNO for MB_YESNO, IDOK otherwise).
    virtual std::int32_t msgBox(std::string_view text, std::int32_t style,
                                std::string_view caption = {}) = 0;
    // Ends the process at once; no handler, teardown or destructor of the program runs.
    // Status 0 after a normal end, 1 after a failure.
    [[noreturn]] virtual void endProcess(int status) = 0;
    // Folder of the program's executable, without a trailing separator.
    virtual std::string appPath() = 0;
};

inline constexpr std::string_view kAppTitle = "Vermicor";

Toolkit& toolkit();
void installToolkit(Toolkit* tk);

// Starts the platform this program is built with (SDL2 on Linux, the Win32 API on Windows, the
// page in a browser, EGL with no window system in the headless build) and installs it for the
// process. False, with one line on stderr, when it cannot.
bool startPlatform();

// The separator of the program folder's paths: the program composes its image paths with it.
// Defined by the host file the layer builds with ('/' in posix/host.cpp, '\\' in
// windows/host.cpp).
extern const char kPathSeparator;

// toolkit().endProcess(status), for callers that the compiler must know never return (it does
// not take [[noreturn]] on a virtual call).
[[noreturn]] void endProcess(int status);

}  // namespace platform
