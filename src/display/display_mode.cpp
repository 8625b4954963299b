// Fullscreen display mode and mouse cursor: records the desktop mode, switches to the requested
// one (falling back to windowed mode or ending the program on the user's word), switches back,
// and hides and restores the cursor through its display count.
#include "display/display_mode.h"

#include "platform/toolkit.h"
#include "platform/win32.h"

namespace mVermicor {

std::int32_t desktopWidth = 0;
std::int32_t desktopHeight = 0;
std::int32_t desktopBits = 0;
std::int32_t desktopRefresh = 0;
std::int16_t savedCursorCount = 0;

void resetDisplayMode() {
    desktopWidth = desktopHeight = desktopBits = desktopRefresh = 0;
    savedCursorCount = 0;
}

namespace {
constexpr std::uint32_t kSizeAndDepth =
    platform::DM_BITSPERPEL | platform::DM_PELSWIDTH | platform::DM_PELSHEIGHT;
constexpr std::uint32_t kSizeDepthAndRate = kSizeAndDepth | platform::DM_DISPLAYFREQUENCY;

// Only the low 16 bits of the depth take part; the upper ones reach the mode change as zero.
void setDepth(platform::DEVMODEA& mode, std::int16_t bits) {
    mode.dmBitsPerPel = static_cast<std::uint16_t>(bits);
}
}  // namespace

void saveDesktopMode() {
    auto& os = platform::win32();
    const platform::HDC ic = os.CreateICA("DISPLAY", "", "", nullptr);
    desktopWidth = os.GetDeviceCaps(ic, platform::HORZRES);
    desktopHeight = os.GetDeviceCaps(ic, platform::VERTRES);
    desktopBits = os.GetDeviceCaps(ic, platform::BITSPIXEL);
    desktopRefresh = os.GetDeviceCaps(ic, platform::VREFRESH);
    os.DeleteDC(ic);
}

// Deliberate: when no mode matches, the record comes back as the last enumeration call left it
// (the last mode listed), and enterFullscreenMode writes the request over it and tries the
// switch all the same; restoreDesktopMode applies it as it stands. The X server's single depth
// makes this the path every 16-bit request takes there. Pinned by FindDisplayMode.* and
// DisplayMode.EnterWithNoMatchWritesTheRequestOverTheLastRecord.
platform::DEVMODEA findDisplayMode(std::int16_t width, std::int16_t height, std::int16_t bits,
                                   std::int32_t refreshRate) {
    auto& os = platform::win32();
    platform::DEVMODEA mode{};
    std::uint32_t modeNum = 0;
    for (;;) {
        const bool more = os.EnumDisplaySettingsA(nullptr, modeNum, mode);
        const bool matches = static_cast<std::int32_t>(mode.dmPelsHeight) == height &&
                             static_cast<std::int32_t>(mode.dmPelsWidth) == width &&
                             static_cast<std::int16_t>(mode.dmBitsPerPel & 0xFFFF) == bits &&
                             (static_cast<std::int32_t>(mode.dmDisplayFrequency) == refreshRate ||
                              refreshRate == -1);
        if (matches) break;
        ++modeNum;
        if (!more) break;
    }
    return mode;
}

// Deliberate: the refresh rate comes by const reference, as every caller passes a variable
// holding -1 (any rate); it is only read. Pinned by
// DisplayMode.EnterWritesTheRequestAndNamesTheRateOnlyWhenGiven, which passes the rates as
// literals, as no plain reference would take them.
void enterFullscreenMode(std::int16_t width, std::int16_t height, std::int16_t bits,
                         bool& fullscreenFlag, const std::int32_t& refreshRate) {
    auto& tk = platform::toolkit();
    saveDesktopMode();
    platform::DEVMODEA mode = findDisplayMode(width, height, bits, refreshRate);
    mode.dmPelsWidth = static_cast<std::uint32_t>(std::int32_t{width});
    mode.dmPelsHeight = static_cast<std::uint32_t>(std::int32_t{height});
    setDepth(mode, bits);
    mode.dmFields = kSizeAndDepth;
    if (refreshRate != -1) {
        mode.dmDisplayFrequency = static_cast<std::uint32_t>(refreshRate);
        mode.dmFields = kSizeDepthAndRate;
    }
    if (platform::win32().ChangeDisplaySettingsA(&mode, platform::CDS_FULLSCREEN) ==
        platform::DISP_CHANGE_SUCCESSFUL) {
        return;
    }
    const std::int32_t answer = tk.msgBox(
        "The Requested Mode Is Not Supported By\rYour Video Card. Use Windowed Mode Instead?",
        platform::MB_YESNO | platform::MB_ICONEXCLAMATION, "Zuvo GL");
    if (answer == platform::IDYES) {
        fullscreenFlag = false;
        return;
    }
    tk.msgBox("Program Will Now Close.", platform::MB_ICONSTOP, "ERROR");
    platform::endProcess(1);
}

// Deliberate: the desktop is looked up among the enumerated modes and the found record is
// applied as it stands (its own size, depth and rate, not the recorded values), and when no
// mode matches, the last one enumerated is applied. Pinned by
// DisplayMode.RestoreAppliesTheFoundRecordAsItStands.
void restoreDesktopMode() {
    platform::DEVMODEA mode = findDisplayMode(
        static_cast<std::int16_t>(desktopWidth), static_cast<std::int16_t>(desktopHeight),
        static_cast<std::int16_t>(desktopBits), desktopRefresh);
    mode.dmFields = desktopRefresh != -1 ? kSizeDepthAndRate : kSizeAndDepth;
    if (platform::win32().ChangeDisplaySettingsA(&mode, platform::CDS_FULLSCREEN) !=
        platform::DISP_CHANGE_SUCCESSFUL) {
        platform::toolkit().msgBox("The Requested Mode Is Not Supported By Your Video Card",
                                   platform::MB_OK, "Zuvo GL");
    }
}

// Deliberate: the loops look redundant, but they walk the platform's display count to exactly
// -1 from wherever it stood, and restoreCursor leaves it one above the count hideCursor found
// (1, not 0, from a start of 0). Pinned by Counts/Cursor.*.
void hideCursor() {
    auto& os = platform::win32();
    savedCursorCount = static_cast<std::int16_t>(os.ShowCursor(false) + 1);
    while (os.ShowCursor(false) >= -1) {
    }
    while (os.ShowCursor(true) <= -1) {
    }
    os.ShowCursor(false);
}

void restoreCursor() {
    auto& os = platform::win32();
    const std::int32_t saved = savedCursorCount;
    while (os.ShowCursor(false) >= saved) {
    }
    while (os.ShowCursor(true) <= saved) {
    }
}

}  // namespace mVermicor
