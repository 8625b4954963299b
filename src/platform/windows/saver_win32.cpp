// Saver mode on Windows, and the .scr command line. See saver_win32.h.
//
// Windows starts a .scr with: /s (run), /p HWND (preview in that window, HWND in decimal),
// /c or /c:HWND (settings, owned by that window), no argument (settings too), /a HWND (change
// the password, Windows 95's). Either "/" or "-", either case, and the HWND after a colon or a
// space, as hosts write them.
#include "platform/windows/saver_win32.h"

#include <commctrl.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/frame_rate_overlay.h"
#include "platform/report.h"
#include "platform/saver.h"
#include "platform/windows/saver_dialog.h"

namespace platform {

namespace {

// Whether this program is the .scr: Windows names it so (a copy of vermicor.exe).
bool startedAsScr() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return n > 4 && n < MAX_PATH && ::_wcsicmp(path + n - 4, L".scr") == 0;
}

// The saver's settings, the user's own: kept under HKEY_CURRENT_USER, set in the settings box
// (/c), read by /s and /p. A value missing, of another type or out of range is the default.
constexpr const wchar_t* kSettingsKey = L"Software\\Vermicor\\Screen Saver";

struct Settings {
    DWORD delay = 30000;       // microseconds of rest after each frame
    DWORD speedPercent = 100;  // the scene's clock against the real one, in hundredths
    bool showFps = false;
    bool wireframe = false;
};

constexpr DWORD kMaxDialogDelay = 100000;  // the frame-rate slider's "Low" end, as xscreensaver's
constexpr DWORD kMinSpeedPercent = 10, kMaxSpeedPercent = 1000;  // 0.1 to 10

Settings loadSettings() {
    Settings s;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
        return s;
    }
    const auto read = [key](const wchar_t* name, DWORD low, DWORD high, DWORD& into) {
        DWORD type = 0, value = 0, size = sizeof value;
        if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof value && value >= low && value <= high) {
            into = value;
        }
    };
    read(L"Delay", 0, static_cast<DWORD>(kMaxDelay), s.delay);
    read(L"SpeedPercent", kMinSpeedPercent, kMaxSpeedPercent, s.speedPercent);
    DWORD fps = 0, wire = 0;
    read(L"ShowFrameRate", 0, 1, fps);
    read(L"Wireframe", 0, 1, wire);
    s.showFps = fps != 0;
    s.wireframe = wire != 0;
    ::RegCloseKey(key);
    return s;
}

bool saveSettings(const Settings& s) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    bool saved = true;
    const auto write = [&](const wchar_t* name, DWORD value) {
        saved = saved &&
                ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                 sizeof value) == ERROR_SUCCESS;
    };
    write(L"Delay", s.delay);
    write(L"SpeedPercent", s.speedPercent);
    write(L"ShowFrameRate", s.showFps ? 1 : 0);
    write(L"Wireframe", s.wireframe ? 1 : 0);
    ::RegCloseKey(key);
    return saved;
}

// The settings as the program's own options.
std::vector<std::string> settingsArguments(const Settings& s) {
    std::vector<std::string> args = {"--delay", std::to_string(s.delay), "--speed",
                                     std::to_string(s.speedPercent / 100) + "." +
                                         std::to_string(s.speedPercent / 10 % 10) +
                                         std::to_string(s.speedPercent % 10)};
    if (s.showFps) args.push_back("--fps");
    if (s.wireframe) args.push_back("--wireframe");
    return args;
}

// The sliders run from 0 to 100. Frame rate: High (100) is no rest, Low (0) the longest;
// speed: a ratio, 0.1 at Slow, 1 in the middle, 10 at Fast.
int frameRatePosition(DWORD delay) {
    const DWORD d = delay > kMaxDialogDelay ? kMaxDialogDelay : delay;
    return 100 - static_cast<int>((d + 500) / 1000);
}
DWORD delayAt(int position) {
    return static_cast<DWORD>(100 - position) * 1000;
}
int speedPosition(DWORD percent) {
    return static_cast<int>(std::lround(50.0 + 50.0 * std::log10(percent / 100.0)));
}
DWORD speedAt(int position) {
    return static_cast<DWORD>(std::lround(100.0 * std::pow(10.0, (position - 50) / 50.0)));
}

INT_PTR CALLBACK settingsProc(::HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    const auto slider = [dialog](int id) { return ::GetDlgItem(dialog, id); };
    switch (message) {
        case WM_INITDIALOG: {
            const Settings s = loadSettings();
            for (const int id : {IDC_FRAME_RATE, IDC_SPEED}) {
                ::SendMessageW(slider(id), TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
                ::SendMessageW(slider(id), TBM_SETPAGESIZE, 0, 10);
            }
            ::SendMessageW(slider(IDC_FRAME_RATE), TBM_SETPOS, TRUE, frameRatePosition(s.delay));
            ::SendMessageW(slider(IDC_SPEED), TBM_SETPOS, TRUE, speedPosition(s.speedPercent));
            ::CheckDlgButton(dialog, IDC_SHOW_FPS, s.showFps ? BST_CHECKED : BST_UNCHECKED);
            ::CheckDlgButton(dialog, IDC_WIREFRAME, s.wireframe ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;  // the first slider has the keyboard
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                Settings s = loadSettings();
                const auto position = [&](int id) {
                    return static_cast<int>(::SendMessageW(slider(id), TBM_GETPOS, 0, 0));
                };
                // A slider left where the settings put it keeps their value exactly (a delay
                // of 12345 set by hand stays, though its position rounds it).
                if (position(IDC_FRAME_RATE) != frameRatePosition(s.delay)) {
                    s.delay = delayAt(position(IDC_FRAME_RATE));
                }
                if (position(IDC_SPEED) != speedPosition(s.speedPercent)) {
                    s.speedPercent = speedAt(position(IDC_SPEED));
                }
                s.showFps = ::IsDlgButtonChecked(dialog, IDC_SHOW_FPS) == BST_CHECKED;
                s.wireframe = ::IsDlgButtonChecked(dialog, IDC_WIREFRAME) == BST_CHECKED;
                if (!saveSettings(s)) {
                    ::MessageBoxW(dialog, L"The settings could not be saved.", L"Vermicor",
                                  MB_OK | MB_ICONERROR);
                    return TRUE;
                }
                ::EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default: return FALSE;
    }
}

int showSettings(const std::string& owner) {
    const auto window = parseWindowId(owner);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    const INT_PTR result = ::DialogBoxParamW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_SAVER_SETTINGS),
        window ? reinterpret_cast<::HWND>(static_cast<std::uintptr_t>(*window)) : nullptr,
        settingsProc, 0);
    if (result == -1) {
        report("settings", "the settings box cannot be shown");
        return 1;
    }
    return 0;
}

}  // namespace

std::optional<int> readHostSaverArguments(std::vector<std::string>& args) {
    if (args.size() < 2) {
        if (startedAsScr()) return showSettings("");
        return std::nullopt;
    }
    const std::string& first = args[1];
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-') ||
        (first.size() > 2 && first[2] != ':')) {
        return std::nullopt;  // the program's own options
    }
    std::string window = first.size() > 3 ? first.substr(3) : "";
    if (window.empty() && args.size() > 2) window = args[2];
    // The user's settings, as the program's own options, before the window's (whose value,
    // when missing, the program's option refuses).
    std::vector<std::string> saver = {args[0]};
    const auto withSettings = [&] {
        for (std::string& arg : settingsArguments(loadSettings())) saver.push_back(std::move(arg));
    };
    switch (first[1]) {
        case 's':
        case 'S':
            withSettings();
            saver.push_back("--root");
            args = saver;
            return std::nullopt;
        case 'p':
        case 'P':
            withSettings();
            saver.push_back("--window-id");
            if (!window.empty()) saver.push_back(window);
            args = saver;
            return std::nullopt;
        case 'c':
        case 'C': return showSettings(window);
        case 'a':
        case 'A': return 0;  // no password of its own
        default: return std::nullopt;
    }
}

std::uint64_t saverEntropy() {
    std::random_device source;  // rand_s here
    return static_cast<std::uint64_t>(source()) << 32 | source();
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
        pacer.emplace(
            saverFrameRate(vsync, refresh > 1 ? refresh : 0),
            [] { return FramePacer::Clock::now(); }, nullptr, saverRequest()->delay);
    }
    pacer->pace();
}

void drawSaverFrameRate() {
    static FrameRateOverlay overlay;
    if (saverRequest()->showFps) overlay.draw();
}

}  // namespace platform::windows
