// The SDL layer's Win32 services: the tick counter, pixel formats and GL contexts, the desktop
// and display modes, and the cursor.
#include <algorithm>
#include <cstdlib>

#include "platform/sdl/display_guard.h"
#include "platform/sdl/memory_exhausted.h"
#include "platform/sdl/saver_x11.h"
#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {

std::uint32_t SdlPlatform::GetTickCount() {
    // Milliseconds since SDL was initialised, not since the system started; the 32-bit count wraps
    // to 0 after about 49 days.
    return SDL_GetTicks();
}

bool SdlPlatform::present(SdlWindow& w) {
    if (saverRequest()) drawSaverFrameRate();
    SDL_GL_SwapWindow(w.sdlWindow());
    if (saverRequest()) paceSaverFrame(w.sdlWindow());
    return true;
}

// The window's visual follows the format, so an SDL window made already (shown before its
// format was set) cannot take one.
bool SdlPlatform::setFormat(SdlWindow& w, const PIXELFORMATDESCRIPTOR& pfd) {
    if (w.sdlWindow() != nullptr) return false;
    const int bits = pfd.cColorBits;
    // Blue takes red's size: 16 bits ask for 5-6-5, 15 for 5-5-5, 32 for 8-8-8, and 8 for 2-2-2.
    const int red = bits >= 24 ? 8 : bits >= 15 ? 5 : bits / 3;
    const int green = bits >= 24 ? 8 : bits >= 16 ? 6 : bits / 3;
    // SDL reads these attributes when it creates a window, so they are cleared of earlier settings
    // and filled in before create().
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, (pfd.dwFlags & PFD_DOUBLEBUFFER) ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, red);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, pfd.cAlphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, pfd.cDepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, pfd.cStencilBits);
    return w.create(true);
}

SDL_GLContext SdlPlatform::createContext(SdlWindow& w) {
    SDL_GLContext made = SDL_GL_CreateContext(w.sdlWindow());
    if (made != nullptr) {
        SDL_GL_MakeCurrent(nullptr, nullptr);  // a new context is not current
    } else {
        checkCompositor();  // a compositor gone is the cause to tell, not the context
        checkMemory();
    }
    return made;
}

bool SdlPlatform::makeCurrent(SdlWindow* w, const RenderingContext* rc) {
    // Either one missing releases whatever context is current on the calling thread.
    if (w == nullptr || rc == nullptr) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    return SDL_GL_MakeCurrent(w->sdlWindow(), rc->made) == 0;
}

void SdlPlatform::deleteContext(SDL_GLContext c) {
    SDL_GL_DeleteContext(c);
}

bool SdlPlatform::raise(SdlWindow& w) {
    if (w.sdlWindow() == nullptr || saverRequest()) return false;  // the host stacks its window
    SDL_RaiseWindow(w.sdlWindow());
    return true;
}

namespace {
DisplayMode fromSdl(const SDL_DisplayMode& m) {
    return {m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
}
}  // namespace

bool SdlPlatform::desktopMode(DisplayMode& m) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) return false;
    m = fromSdl(desktop);
    return true;
}

bool SdlPlatform::displayMode(std::uint32_t index, DisplayMode& m) {
    SDL_DisplayMode mode{};
    // SDL reports failure as a negative count; max makes it 0, since the unsigned cast would
    // otherwise turn it into a huge limit that lets every index through.
    if (index >= static_cast<std::uint32_t>(std::max(0, SDL_GetNumDisplayModes(0))) ||
        SDL_GetDisplayMode(0, static_cast<int>(index), &mode) != 0) {
        return false;
    }
    m = fromSdl(mode);
    return true;
}

std::int32_t SdlPlatform::ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags) {
    if (mode == nullptr || (flags & CDS_FULLSCREEN) == 0) return DISP_CHANGE_BADMODE;
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    const bool rate = (mode->dmFields & DM_DISPLAYFREQUENCY) != 0;
    const auto sameAs = [&](const SDL_DisplayMode& m) {
        return m.w == static_cast<int>(mode->dmPelsWidth) &&
               m.h == static_cast<int>(mode->dmPelsHeight) &&
               (!rate || m.refresh_rate == static_cast<int>(mode->dmDisplayFrequency));
    };
    if (sameAs(desktop)) {
        restoreDisplay();
        return DISP_CHANGE_SUCCESSFUL;
    }
    // The closest depth among the modes of that size (and rate, when named).
    const int wantBits = static_cast<int>(mode->dmBitsPerPel & 0xFFFF);
    int best = -1, bestGap = 1 << 30;
    for (int i = 0; i < SDL_GetNumDisplayModes(0); ++i) {
        SDL_DisplayMode m{};
        if (SDL_GetDisplayMode(0, i, &m) != 0 || !sameAs(m)) continue;
        const int gap = std::abs(static_cast<int>(SDL_BITSPERPIXEL(m.format)) - wantBits);
        if (gap < bestGap) best = i, bestGap = gap;
    }
    if (best < 0) return DISP_CHANGE_BADMODE;
    // A switch that a kill could leave behind is refused: the program then offers windowed
    // mode as for a mode the display does not have.
    if (guardDisplay() < 0) return DISP_CHANGE_FAILED;
    SDL_GetDisplayMode(0, best, &target_);
    recordLayout();
    switched_ = true;
    return DISP_CHANGE_SUCCESSFUL;
}

void SdlPlatform::showCursor(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlPlatform::restoreDisplay() {
    // Windows leave fullscreen before the layout is restored. Those not fullscreen are left alone,
    // so this may run again at exit.
    for (SdlWindow* w : windows_.open()) w->leaveFullscreen();
    restoreLayout();
    switched_ = false;
}

}  // namespace platform::sdl
