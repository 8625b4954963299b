// The timing, display-mode, pixel-format, GL-context and cursor services the program relies on,
// under the names and with the record fields it uses. Written for this program from what it needs;
// this is not the Windows API, only the part of its contract the program depends on.
// Implementations: sdl/sdl_services.cpp (Linux), web/web_platform.cpp (the page) and
// headless/headless_platform.cpp (no window system), on what services.h writes once for them;
// windows/win32_platform.cpp (a pass-through to the real API); tests/core/fake_platform.* for
// tests.
#pragma once

#include <cstdint>

namespace platform {

// A small typed handle; 0 means none. The tag keeps a device context from passing for a window.
template <class Tag>
struct Handle {
    std::int32_t value = 0;
    constexpr bool operator==(const Handle&) const = default;
    constexpr explicit operator bool() const { return value != 0; }
};
using HDC = Handle<struct DeviceContextTag>;
using HWND = Handle<struct WindowTag>;
using HGLRC = Handle<struct RenderingContextTag>;

// Pixel-format request (40 bytes on Windows; only the fields matter here).
struct PIXELFORMATDESCRIPTOR {
    std::uint16_t nSize = 0;
    std::uint16_t nVersion = 0;
    std::uint32_t dwFlags = 0;
    std::uint8_t iPixelType = 0;
    std::uint8_t cColorBits = 0;
    std::uint8_t cRedBits = 0, cRedShift = 0, cGreenBits = 0, cGreenShift = 0;
    std::uint8_t cBlueBits = 0, cBlueShift = 0, cAlphaBits = 0, cAlphaShift = 0;
    std::uint8_t cAccumBits = 0, cAccumRedBits = 0, cAccumGreenBits = 0, cAccumBlueBits = 0,
                 cAccumAlphaBits = 0;
    std::uint8_t cDepthBits = 0;
    std::uint8_t cStencilBits = 0;
    std::uint8_t cAuxBuffers = 0;
    std::uint8_t iLayerType = 0;
    std::uint8_t bReserved = 0;
    std::uint32_t dwLayerMask = 0, dwVisibleMask = 0, dwDamageMask = 0;
};

inline constexpr std::uint32_t PFD_DOUBLEBUFFER = 0x01;
inline constexpr std::uint32_t PFD_DRAW_TO_WINDOW = 0x04;
inline constexpr std::uint32_t PFD_SUPPORT_OPENGL = 0x20;
inline constexpr std::uint8_t PFD_TYPE_RGBA = 0;
inline constexpr std::uint8_t PFD_MAIN_PLANE = 0;

// Display-mode record: the fields the program reads and writes. dmSize/dmDriverExtra are kept
// for the record's shape; nothing here depends on them.
struct DEVMODEA {
    std::uint16_t dmSize = 0;
    std::uint16_t dmDriverExtra = 0;
    std::uint32_t dmFields = 0;
    std::uint32_t dmBitsPerPel = 0;
    std::uint32_t dmPelsWidth = 0;
    std::uint32_t dmPelsHeight = 0;
    std::uint32_t dmDisplayFlags = 0;
    std::uint32_t dmDisplayFrequency = 0;
    constexpr bool operator==(const DEVMODEA&) const = default;
};

inline constexpr std::uint32_t DM_BITSPERPEL = 0x40000;
inline constexpr std::uint32_t DM_PELSWIDTH = 0x80000;
inline constexpr std::uint32_t DM_PELSHEIGHT = 0x100000;
inline constexpr std::uint32_t DM_DISPLAYFREQUENCY = 0x400000;
inline constexpr std::uint32_t CDS_FULLSCREEN = 0x04;
inline constexpr std::int32_t DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr std::int32_t DISP_CHANGE_FAILED = -1;
inline constexpr std::int32_t DISP_CHANGE_BADMODE = -2;  // the display offers no such mode

// GetDeviceCaps indices.
inline constexpr std::int32_t HORZRES = 8;
inline constexpr std::int32_t VERTRES = 10;
inline constexpr std::int32_t BITSPIXEL = 12;
inline constexpr std::int32_t VREFRESH = 116;

// The Win32 calls the program makes, whichever layer serves them: named for the API whose names
// and records they carry, so that the program reads as the Windows program it is written as and
// the Windows layer passes them straight through; served on SDL and in the page as well.
class Win32Services {
public:
    virtual ~Win32Services() = default;

    // Milliseconds since the counter started, 32 bits, wrapping to 0 after 2^32 - 1.
    virtual std::uint32_t GetTickCount() = 0;
    // Presents the back buffer of the window behind `dc`. False when `dc` names no GL window.
    virtual bool SwapBuffers(HDC dc) = 0;
    // Index (>= 1) of a supported pixel format close to `pfd`; 0 when none can serve it.
    virtual std::int32_t ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR& pfd) = 0;
    // Gives `dc` the format `index`; false on failure (no such index, a format already set).
    virtual bool SetPixelFormat(HDC dc, std::int32_t index, const PIXELFORMATDESCRIPTOR& pfd) = 0;
    // A new rendering context for `dc`, left not current; 0 on failure.
    virtual HGLRC wglCreateContext(HDC dc) = 0;
    // Makes `rc` current on `dc`; with both 0, makes no context current. False on failure.
    virtual bool wglMakeCurrent(HDC dc, HGLRC rc) = 0;
    // Deletes `rc` and its textures; false when `rc` names no context.
    virtual bool wglDeleteContext(HGLRC rc) = 0;
    // Brings the window to the front; the result says whether it was done.
    virtual bool SetForegroundWindow(HWND wnd) = 0;

    // An information context for the display; 0 on failure.
    virtual HDC CreateICA(const char* driver, const char* device, const char* output,
                          const DEVMODEA* init) = 0;
    // HORZRES, VERTRES (pixels), BITSPIXEL (bits per pixel), VREFRESH (Hz) of the desktop mode.
    virtual std::int32_t GetDeviceCaps(HDC dc, std::int32_t index) = 0;
    virtual bool DeleteDC(HDC dc) = 0;
    // Fills `mode` with display mode `modeNum` (from 0) of the current display; false past the
    // last mode, leaving `mode` untouched.
    virtual bool EnumDisplaySettingsA(const char* device, std::uint32_t modeNum,
                                      DEVMODEA& mode) = 0;
    // Switches the display temporarily (CDS_FULLSCREEN) to `mode`, honouring its dmFields;
    // DISP_CHANGE_SUCCESSFUL (0) on success, any other value on failure.
    virtual std::int32_t ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags) = 0;
    // Lowers (false) or raises (true) the cursor display count and returns the new count; the
    // cursor shows while the count is 0 or more.
    virtual std::int32_t ShowCursor(bool show) = 0;
};

// The implementation in use for this process; installed by main() or by a test.
Win32Services& win32();
void installWin32(Win32Services* services);

}  // namespace platform
