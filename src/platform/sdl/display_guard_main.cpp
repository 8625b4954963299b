// vermicor-display-guard: waits until the demo has ended, however it ended, and then sets the
// X display back to the desktop size it was given if the demo left it switched.
// Usage (by the demo only): vermicor-display-guard FD WIDTH HEIGHT
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

int xErrors = 0;
int onXError(Display*, XErrorEvent*) {
    ++xErrors;
    return 0;
}

bool restore(Display* dpy, int width, int height) {
    const Window root = DefaultRootWindow(dpy);
    // The demo's switch shrank the screen with the mode; the desktop mode only fits once the
    // screen has its size back.
    const int screen = DefaultScreen(dpy);
    if (DisplayWidth(dpy, screen) != width || DisplayHeight(dpy, screen) != height) {
        XRRSetScreenSize(dpy, root, width, height, width * 254 / 960, height * 254 / 960);
        XSync(dpy, False);
    }
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
    if (res == nullptr) return false;
    bool ok = true;
    for (int o = 0; o < res->noutput; ++o) {
        XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[o]);
        if (out == nullptr) continue;
        XRRCrtcInfo* crtc = out->crtc != 0 ? XRRGetCrtcInfo(dpy, res, out->crtc) : nullptr;
        if (crtc != nullptr &&
            (static_cast<int>(crtc->width) != width || static_cast<int>(crtc->height) != height)) {
            RRMode mode = 0;
            for (int m = 0; m < out->nmode && mode == 0; ++m) {
                for (int k = 0; k < res->nmode; ++k) {
                    if (res->modes[k].id == out->modes[m] &&
                        static_cast<int>(res->modes[k].width) == width &&
                        static_cast<int>(res->modes[k].height) == height) {
                        mode = res->modes[k].id;
                        break;
                    }
                }
            }
            ok = mode != 0 &&
                 XRRSetCrtcConfig(dpy, res, out->crtc, CurrentTime, crtc->x, crtc->y, mode,
                                  crtc->rotation, crtc->outputs, crtc->noutput) == Success;
        }
        if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
        XRRFreeOutputInfo(out);
    }
    XRRFreeScreenResources(res);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const int fd = std::atoi(argv[1]);
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    // Outlive the demo's process group: a Ctrl-C in the terminal must not take the guard too.
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    char byte;
    for (;;) {
        const ssize_t n = read(fd, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) return 0;  // the server went with the demo: nothing to restore
    XSetErrorHandler(onXError);
    const bool ok = restore(dpy, width, height) && (XSync(dpy, False), xErrors == 0);
    XCloseDisplay(dpy);
    if (!ok) std::fprintf(stderr, "vermicor: display guard: cannot restore %dx%d\n", width, height);
    return ok ? 0 : 1;
}
