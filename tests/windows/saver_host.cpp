// A screen saver's host, as Windows' screen-saver settings are one for their preview: a window
// of the given client size whose handle the saver gets with /p, then destroyed. It prints the
// client size of the child the saver makes in it ("child WxH", or "no child"), and, after the
// host's window is gone, how the saver ended ("ended STATUS", or "still running").
// Usage: saver_host.exe SAVER WIDTH HEIGHT
// clang-format off
#include <windows.h>
// clang-format on

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Pumps messages until `done` or `ms` milliseconds have passed.
template <class F>
bool pumpUntil(F done, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        pump();
        Sleep(20);
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"SaverHost";
    RegisterClassW(&wc);
    RECT rect{0, 0, _wtoi(argv[2]), _wtoi(argv[3])};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    HWND host = CreateWindowW(L"SaverHost", L"saver host", WS_OVERLAPPEDWINDOW, 0, 0,
                              rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                              wc.hInstance, nullptr);
    ShowWindow(host, SW_SHOW);
    pump();

    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\" /p " +
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(host));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        std::printf("cannot start the saver (error %lu)\n", GetLastError());
        return 1;
    }
    HWND child = nullptr;
    if (pumpUntil([&] { return (child = FindWindowExW(host, nullptr, nullptr, nullptr)); },
                  30000)) {
        RECT client{};
        GetClientRect(child, &client);
        std::printf("child %ldx%ld\n", client.right - client.left, client.bottom - client.top);
    } else {
        std::printf("no child\n");
    }
    std::fflush(stdout);
    pumpUntil([] { return false; }, 1000);  // a second of drawing in the preview
    DestroyWindow(host);
    DWORD status = STILL_ACTIVE;
    pumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 10000);
    GetExitCodeProcess(pi.hProcess, &status);
    if (status == STILL_ACTIVE) {
        std::printf("still running\n");
        TerminateProcess(pi.hProcess, 1);
    } else {
        std::printf("ended %lu\n", status);
    }
    return 0;
}
