// Reading, carrying and setting back the monitors' layout. See monitor_layout.h.
#include "platform/sdl/monitor_layout.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace platform::sdl {
namespace {

// Xlib's error handler is the process's; while the layout is changed, the server's refusals
// are counted here instead of ending the process (the default handler's way).
int errorCount = 0;
// Returning instead of exiting lets the remaining requests of a change still run; Xlib ignores the
// value returned here.
int countError(Display*, XErrorEvent*) {
    ++errorCount;
    return 0;
}

// Counts the server's refusals for as long as it lives. The count is one global that the
// constructor resets, so two of these must not overlap: the inner one would wipe the outer one's
// count.
class CountedErrors {
public:
    explicit CountedErrors(Display* dpy) : dpy_(dpy) {
        // X errors arrive some time after their requests. This round trip delivers those of
        // earlier requests to the old handler, so they are not counted here.
        XSync(dpy_, False);
        errorCount = 0;
        previous_ = XSetErrorHandler(countError);
    }
    ~CountedErrors() {
        // Errors still on their way must reach countError; after the next line they would go to
        // the previous handler, which may end the process.
        XSync(dpy_, False);
        XSetErrorHandler(previous_);
    }
    CountedErrors(const CountedErrors&) = delete;
    CountedErrors& operator=(const CountedErrors&) = delete;
    int count() {
        // Requests without a reply, such as a new screen size, report a refusal only as a later
        // error, so the count is complete only after a round trip.
        XSync(dpy_, False);
        return errorCount;
    }

private:
    Display* dpy_;
    int (*previous_)(Display*, XErrorEvent*) = nullptr;
};

// Tests bits rather than equality, because a rotation can also carry reflection flags.
bool sideways(Rotation r) {
    return (r & (RR_Rotate_90 | RR_Rotate_270)) != 0;
}

// `now` with the screen at another size, its millimetres at the density it has now.
MonitorLayout resized(const MonitorLayout& now, int width, int height) {
    MonitorLayout to = now;
    to.width = width;
    to.height = height;
    // 508 mm at 1920 pixels becomes 1016 mm at 3840. The factor 1.0 keeps the product out of int
    // range limits, and a width of 0 leaves the millimetres as they are.
    if (now.width > 0)
        to.mmWidth = static_cast<int>(std::lround(1.0 * now.mmWidth * width / now.width));
    if (now.height > 0) {
        to.mmHeight = static_cast<int>(std::lround(1.0 * now.mmHeight * height / now.height));
    }
    return to;
}

void setScreenSize(Display* dpy, const MonitorLayout& from, const MonitorLayout& to) {
    if (to.width == from.width && to.height == from.height && to.mmWidth == from.mmWidth &&
        to.mmHeight == from.mmHeight) {
        return;
    }
    XRRSetScreenSize(dpy, DefaultRootWindow(dpy), to.width, to.height, to.mmWidth, to.mmHeight);
}

// Runs `change` on the screen's resources in one server grab, so that other clients (the window
// manager) see only where it ends; true when it says so and the server refused nothing.
template <typename Change>
bool inOneGrab(Display* dpy, Change change) {
    // Declared before the grab, so the old handler comes back only after the ungrab.
    CountedErrors errors(dpy);
    XGrabServer(dpy);
    // Read inside the grab, so no other client can change the configuration between this and the
    // requests that rely on it.
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    const bool ok = res != nullptr && change(res);
    if (res != nullptr) XRRFreeScreenResources(res);
    XUngrabServer(dpy);
    // count() stands first so that its round trip also sends the queued ungrab at once, even when
    // `ok` is false.
    return errors.count() == 0 && ok;
}

bool setCrtc(Display* dpy, XRRScreenResources* res, const MonitorCrtc& c) {
    auto* outputs = const_cast<RROutput*>(c.outputs.data());
    return XRRSetCrtcConfig(dpy, res, c.id, CurrentTime, c.x, c.y, c.mode, c.rotation, outputs,
                            static_cast<int>(c.outputs.size())) == RRSetConfigSuccess;
}

// RandR takes a CRTC as off only with no mode and no outputs together.
bool switchOff(Display* dpy, XRRScreenResources* res, RRCrtc id) {
    return XRRSetCrtcConfig(dpy, res, id, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0) ==
           RRSetConfigSuccess;
}

// The result points into `layout` and is null for an id it does not hold.
const MonitorCrtc* findCrtc(const MonitorLayout& layout, RRCrtc id) {
    for (const MonitorCrtc& c : layout.crtcs) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

}  // namespace

int MonitorLayout::monitors() const {
    return static_cast<int>(
        std::count_if(crtcs.begin(), crtcs.end(), [](const MonitorCrtc& c) { return c.on(); }));
}

const MonitorCrtc* MonitorLayout::monitorAt(int x, int y) const {
    const MonitorCrtc* fallback = nullptr;
    for (const MonitorCrtc& c : crtcs) {
        if (!c.on()) continue;
        // The right and bottom edges are exclusive: with monitors 1920 wide at x 0 and x 1920, the
        // point 1920 belongs to the second.
        if (x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height) return &c;
        const bool showsPrimary =
            std::find(c.outputs.begin(), c.outputs.end(), primary) != c.outputs.end();
        // The first lit CRTC fills the fallback, and only the primary output's can replace it
        // later. With every CRTC off the result stays null.
        if (fallback == nullptr || showsPrimary) fallback = &c;
    }
    return fallback;
}

// The screen's size comes from the connection's set-up, so `dpy` is best opened just before.
std::optional<MonitorLayout> readLayout(Display* dpy) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(dpy, &eventBase, &errorBase) || !XRRQueryVersion(dpy, &major, &minor) ||
        major * 100 + minor < 103) {
        return std::nullopt;  // no CRTCs or no primary output before RandR 1.3
    }
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    MonitorLayout layout;
    layout.width = DisplayWidth(dpy, screen);
    layout.height = DisplayHeight(dpy, screen);
    layout.mmWidth = DisplayWidthMM(dpy, screen);
    layout.mmHeight = DisplayHeightMM(dpy, screen);
    layout.primary = XRRGetOutputPrimary(dpy, root);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (res == nullptr) return std::nullopt;
    bool ok = true;
    // CRTCs that are off are recorded too, with mode 0, so that setLayout can switch them off
    // again. One that cannot be read fails the whole reading: a partial layout is never returned.
    for (int i = 0; i < res->ncrtc && ok; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(dpy, res, res->crtcs[i]);
        ok = info != nullptr;
        if (!ok) break;
        MonitorCrtc c;
        c.id = res->crtcs[i];
        c.mode = info->mode;
        c.x = info->x;
        c.y = info->y;
        c.width = static_cast<int>(info->width);
        c.height = static_cast<int>(info->height);
        c.rotation = info->rotation;
        c.outputs.assign(info->outputs, info->outputs + info->noutput);
        layout.crtcs.push_back(std::move(c));
        XRRFreeCrtcInfo(info);
    }
    XRRFreeScreenResources(res);
    if (!ok) return std::nullopt;
    return layout;
}

// One lit monitor gives for example "screen 1920 1080 508 285 66 crtc 63 70 0 0 1920 1080 1 1 66".
// The last CRTC number before the outputs is their count. parseLayout reads the fields in this
// same order, so both must change together.
std::string layoutText(const MonitorLayout& layout) {
    std::ostringstream out;
    out << "screen " << layout.width << ' ' << layout.height << ' ' << layout.mmWidth << ' '
        << layout.mmHeight << ' ' << layout.primary;
    for (const MonitorCrtc& c : layout.crtcs) {
        out << " crtc " << c.id << ' ' << c.mode << ' ' << c.x << ' ' << c.y << ' ' << c.width
            << ' ' << c.height << ' ' << c.rotation << ' ' << c.outputs.size();
        for (RROutput o : c.outputs) out << ' ' << o;
    }
    return out.str();
}

std::optional<MonitorLayout> parseLayout(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string word;
    MonitorLayout layout;
    if (!(in >> word) || word != "screen" ||
        !(in >> layout.width >> layout.height >> layout.mmWidth >> layout.mmHeight >>
          layout.primary)) {
        return std::nullopt;
    }
    while (in >> word) {
        MonitorCrtc c;
        std::size_t outputs = 0;
        // The limit is checked before the resize below, so a garbled count cannot ask for a huge
        // allocation.
        if (word != "crtc" ||
            !(in >> c.id >> c.mode >> c.x >> c.y >> c.width >> c.height >> c.rotation >> outputs) ||
            outputs > 64) {
            return std::nullopt;
        }
        c.outputs.resize(outputs);
        for (RROutput& o : c.outputs) {
            if (!(in >> o)) return std::nullopt;
        }
        layout.crtcs.push_back(std::move(c));
    }
    return layout;
}

bool setLayout(Display* dpy, const MonitorLayout& wanted) {
    const std::optional<MonitorLayout> now = readLayout(dpy);
    if (!now) return false;
    if (*now == wanted) return true;
    return inOneGrab(dpy, [&](XRRScreenResources* res) {
        // Room for what is on the screen now and for what comes.
        const MonitorLayout room =
            resized(*now, std::max(now->width, wanted.width), std::max(now->height, wanted.height));
        // From 2560x800 to 1920x1080 the room is 2560x1080. The server refuses a screen that does
        // not contain every lit CRTC, so growing has to come first.
        setScreenSize(dpy, *now, room);
        // An output is on one CRTC at a time: a CRTC that gives up or changes its outputs is
        // switched off before the others take theirs.
        bool ok = true;
        for (const MonitorCrtc& c : wanted.crtcs) {
            const MonitorCrtc* current = findCrtc(*now, c.id);
            if (current == nullptr) {
                // A CRTC the server no longer has makes the result false, but the others are still
                // set.
                ok = false;
            } else if (current->on() && (!c.on() || current->outputs != c.outputs)) {
                // The call stands before `&& ok`, so an earlier failure does not skip it.
                ok = switchOff(dpy, res, c.id) && ok;
            }
        }
        for (const MonitorCrtc& c : wanted.crtcs) {
            const MonitorCrtc* current = findCrtc(*now, c.id);
            // `current` is the state before the loop above, so a CRTC switched off there for its
            // outputs still differs and is set here. One that only moves or changes mode is set
            // directly.
            if (current != nullptr && c.on() && *current != c) ok = setCrtc(dpy, res, c) && ok;
        }
        // Shrinking waits until the CRTCs have left the area that goes away.
        setScreenSize(dpy, room, wanted);
        if (now->primary != wanted.primary) {
            XRRSetOutputPrimary(dpy, DefaultRootWindow(dpy), wanted.primary);
        }
        return ok;
    });
}

// An output lists its modes by id only, so each is looked up in the screen's resources. The
// output's order decides which match wins.
RRMode findMode(Display* dpy, const MonitorCrtc& crtc, int width, int height, int rate) {
    if (crtc.outputs.empty()) return 0;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, DefaultRootWindow(dpy));
    if (res == nullptr) return 0;
    XRROutputInfo* out = XRRGetOutputInfo(dpy, res, crtc.outputs.front());
    RRMode found = 0;
    for (int m = 0; out != nullptr && m < out->nmode && found == 0; ++m) {
        for (int k = 0; k < res->nmode; ++k) {
            const XRRModeInfo& info = res->modes[k];
            if (info.id != out->modes[m]) continue;
            // A mode's size is given unrotated: 1920x1080 turned by 90 degrees shows 1080x1920.
            const int w = static_cast<int>(sideways(crtc.rotation) ? info.height : info.width);
            const int h = static_cast<int>(sideways(crtc.rotation) ? info.width : info.height);
            const double frame = 1.0 * info.hTotal * info.vTotal;
            // A 148.5 MHz clock over 2200 x 1125 gives 60. A true 59.94 also rounds to 60 and
            // matches that rate.
            const int hz =
                frame > 0
                    ? static_cast<int>(std::lround(static_cast<double>(info.dotClock) / frame))
                    : 0;
            if (w == width && h == height && (rate == 0 || hz == rate)) found = info.id;
            break;
        }
    }
    if (out != nullptr) XRRFreeOutputInfo(out);
    XRRFreeScreenResources(res);
    return found;
}

bool setMonitorMode(Display* dpy, const MonitorLayout& now, const MonitorCrtc& crtc, RRMode mode) {
    return inOneGrab(dpy, [&](XRRScreenResources* res) {
        // A mode the server does not list leaves these at 0, and the CRTC is then not touched and
        // the result is false.
        int w = 0, h = 0;
        for (int k = 0; k < res->nmode; ++k) {
            if (res->modes[k].id != mode) continue;
            w = static_cast<int>(res->modes[k].width);
            h = static_cast<int>(res->modes[k].height);
        }
        if (sideways(crtc.rotation)) std::swap(w, h);
        // A larger mode may not fit the screen as it is; a smaller one always does.
        setScreenSize(
            dpy, now,
            resized(now, std::max(now.width, crtc.x + w), std::max(now.height, crtc.y + h)));
        // The copy keeps the old width and height, which does no harm: setCrtc sends only the
        // mode, and the server derives the size from it.
        MonitorCrtc changed = crtc;
        changed.mode = mode;
        return w > 0 && setCrtc(dpy, res, changed);
    });
}

}  // namespace platform::sdl
