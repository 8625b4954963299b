// Saver mode on Windows, and the .scr command line. See saver_win32.h.
//
// Windows starts a .scr with: /s (run), /p HWND (preview in that window, HWND in decimal),
// /c or /c:HWND (settings, owned by that window), no argument (settings too), /a HWND (change
// the password, Windows 95's). Either "/" or "-", either case, and the HWND after a colon or a
// space, as hosts write them.
#include "platform/windows/saver_win32.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/report.h"
#include "platform/saver.h"

namespace platform {

namespace {

// Whether this program is the .scr: Windows names it so (a copy of vermicor.exe).
bool startedAsScr() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return n > 4 && n < MAX_PATH && ::_wcsicmp(path + n - 4, L".scr") == 0;
}

int noSettings(const std::string& owner) {
    const auto window = parseWindowId(owner);
    ::MessageBoxA(window ? reinterpret_cast<::HWND>(static_cast<std::uintptr_t>(*window)) : nullptr,
                  "This screen saver has no settings.", "Vermicor", MB_OK | MB_ICONINFORMATION);
    return 0;
}

}  // namespace

std::optional<int> readHostSaverArguments(std::vector<std::string>& args) {
    if (args.size() < 2) {
        if (startedAsScr()) return noSettings("");
        return std::nullopt;
    }
    const std::string& first = args[1];
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-') ||
        (first.size() > 2 && first[2] != ':')) {
        return std::nullopt;  // the program's own options
    }
    std::string window = first.size() > 3 ? first.substr(3) : "";
    if (window.empty() && args.size() > 2) window = args[2];
    switch (first[1]) {
        case 's':
        case 'S': args = {args[0], "--root"}; return std::nullopt;
        case 'p':
        case 'P':
            // The program's own option refuses a missing or malformed window.
            args = {args[0], "--window-id", window};
            if (window.empty()) args.pop_back();
            return std::nullopt;
        case 'c':
        case 'C': return noSettings(window);
        case 'a':
        case 'A': return 0;  // no password of its own
        default: return std::nullopt;
    }
}

const char* const kSaverHelp =
    "Screen-saver options (no question asked; as the .scr does with /s and /p HWND):\n"
    "  --root          draw over every monitor, until a key, a click or a mouse move\n";

}  // namespace platform

namespace platform::windows {

namespace {

constexpr int kMoveSlack = 4;  // pixels the mouse may move before the saver ends

bool preview() {
    return saverRequest() && saverRequest()->target == SaverRequest::Target::window;
}

::HWND host() {
    return reinterpret_cast<::HWND>(static_cast<std::uintptr_t>(saverRequest()->window));
}

struct {
    std::optional<POINT> firstMove;  // where the mouse was at the first move (often spurious)
    bool active = false;             // activated once: a later deactivation ends the saver
} input;

void end(::HWND hwnd) {
    ::PostMessageA(hwnd, WM_CLOSE, 0, 0);
}

}  // namespace

bool checkSaverHost() {
    if (!preview() || ::IsWindow(host())) return true;
    report("--window-id", "no window " + std::to_string(saverRequest()->window));
    return false;
}

std::optional<SaverPlacement> saverPlacement() {
    if (!saverRequest()) return std::nullopt;
    SaverPlacement p;
    if (preview()) {
        p.parent = host();
        p.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        ::GetClientRect(p.parent, &p.rect);
    } else {
        p.style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
        // Above everything, as scrnsave's window is. (A tool window, kept off the task bar,
        // would be one that Wine leaves to no window manager: it never hears of losing the
        // focus there.)
        p.exStyle = WS_EX_TOPMOST;
        p.rect.left = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
        p.rect.top = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
        p.rect.right = p.rect.left + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
        p.rect.bottom = p.rect.top + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
        ::ShowCursor(FALSE);
    }
    return p;
}

bool saverTakesFocus() {
    return !preview();
}

bool saverMessage(::HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (!saverRequest()) return false;
    result = 0;
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            if (!preview()) end(hwnd);
            return true;
        case WM_KEYUP:
        case WM_SYSKEYUP: return true;
        case WM_MOUSEMOVE: {
            if (preview()) return true;
            const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // The first move comes as the window appears under a mouse that has not moved.
            if (!input.firstMove) {
                input.firstMove = at;
            } else if (std::abs(at.x - input.firstMove->x) > kMoveSlack ||
                       std::abs(at.y - input.firstMove->y) > kMoveSlack) {
                end(hwnd);
            }
            return true;
        }
        case WM_ACTIVATEAPP:
            if (preview()) return true;
            if (wParam != FALSE) {
                input.active = true;
            } else if (input.active) {
                end(hwnd);
            }
            return true;
        case WM_SETCURSOR:
            if (preview()) return false;
            ::SetCursor(nullptr);
            result = TRUE;
            return true;
        case WM_SYSCOMMAND:
            // Windows asks the foreground window to start the screen saver: it runs already.
            if ((wParam & 0xFFF0) == SC_SCREENSAVE) return true;
            return false;
        default: return false;
    }
}

void paceSaverFrame(::HDC hdc) {
    static std::optional<FramePacer> pacer;
    if (!pacer) {
        using SwapInterval = BOOL(WINAPI*)(int);
        // Through void(*)() as GetProcAddress's results are: WGL's extensions are loaded so.
        const auto setInterval = reinterpret_cast<SwapInterval>(
            reinterpret_cast<void (*)()>(::wglGetProcAddress("wglSwapIntervalEXT")));
        const bool vsync = setInterval != nullptr && setInterval(1) != FALSE;
        const int refresh = ::GetDeviceCaps(hdc, VREFRESH);  // 0 or 1: the hardware's default
        pacer.emplace(saverFrameRate(vsync, refresh > 1 ? refresh : 0));
    }
    pacer->pace();
}

}  // namespace platform::windows
