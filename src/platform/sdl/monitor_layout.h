// The layout of an X screen's monitors as XRandR has it: the screen's size, every CRTC's mode,
// position, rotation and outputs, and the primary output. Read whole before the display is
// switched, carried to the display guard as one line of text, and set back exactly, by the
// program on every end it sees and by the guard after the others.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sdl {

struct MonitorCrtc {
    RRCrtc id = 0;
    RRMode mode = 0;  // 0: the CRTC is off
    int x = 0, y = 0;
    int width = 0, height = 0;  // on the screen, after rotation
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;

    bool operator==(const MonitorCrtc&) const = default;
    bool on() const { return mode != 0; }
};

struct MonitorLayout {
    int width = 0, height = 0;      // the screen, in pixels
    int mmWidth = 0, mmHeight = 0;  // and in millimetres, as the server reports it
    RROutput primary = 0;
    std::vector<MonitorCrtc> crtcs;

    bool operator==(const MonitorLayout&) const = default;
    int monitors() const;
    // The CRTC that shows the point (x, y) of the screen; the primary output's, or the first on,
    // when none does.
    const MonitorCrtc* monitorAt(int x, int y) const;
};

std::optional<MonitorLayout> readLayout(Display* dpy);

// One line, no newline: what the program hands the guard.
std::string layoutText(const MonitorLayout& layout);
std::optional<MonitorLayout> parseLayout(std::string_view text);

// Sets the display to `wanted` in one server grab, touching only what differs: the screen is
// first made large enough for what is on it now and for what comes, the CRTCs get their modes,
// positions, rotations and outputs, then the screen its size and the primary output. True when
// the server took every request.
bool setLayout(Display* dpy, const MonitorLayout& wanted);

// The mode of `crtc`'s first output that shows `width` x `height` on the screen (at `rate` Hz,
// rounded as SDL rounds it, when it is not 0; the first of that size otherwise); 0 when it has
// none.
RRMode findMode(Display* dpy, const MonitorCrtc& crtc, int width, int height, int rate);

// Changes only `crtc` of `now` to `mode` (its position, rotation and outputs kept): the other
// monitors and the screen's size stay, unless the new mode needs a larger screen.
bool setMonitorMode(Display* dpy, const MonitorLayout& now, const MonitorCrtc& crtc, RRMode mode);

}  // namespace platform::sdl
