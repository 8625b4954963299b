// The Win32 services alike on the layers that serve them on an API of their own. See
// services.h.
#include "platform/services.h"

namespace platform {

bool servesOpenGlFormat(const PIXELFORMATDESCRIPTOR& pfd) {
    // Both bits must be set: a request with PFD_DRAW_TO_WINDOW alone is refused. Further flags,
    // such as double buffering, are not looked at here.
    const std::uint32_t needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    return (pfd.dwFlags & needed) == needed && pfd.iPixelType == PFD_TYPE_RGBA;
}

std::int32_t deviceCap(const DisplayMode& m, std::int32_t index) {
    switch (index) {
        case HORZRES: return m.width;
        case VERTRES: return m.height;
        case BITSPIXEL: return m.bits;
        case VREFRESH: return m.refresh;
        // GetDeviceCaps in ServicesBase also gives 0 for an unreadable desktop mode, so callers
        // cannot tell the two cases apart.
        default: return 0;
    }
}

void describeMode(const DisplayMode& m, DEVMODEA& record) {
    record.dmSize = sizeof(DEVMODEA);
    record.dmDriverExtra = 0;
    // Names the members that hold values; others in the caller's record keep their contents.
    record.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    record.dmBitsPerPel = static_cast<std::uint32_t>(m.bits);
    record.dmPelsWidth = static_cast<std::uint32_t>(m.width);
    record.dmPelsHeight = static_cast<std::uint32_t>(m.height);
    record.dmDisplayFrequency = static_cast<std::uint32_t>(m.refresh);
}

}  // namespace platform
