// The platform with no window system: Mesa's EGL on its surfaceless platform. A form's window is
// a pbuffer of its client size, events come from a script, boxes are lines on stderr answered
// from a list, and each presented frame can be written to a file. Nothing of it is shipped: it
// is the worked example of docs/ARCHITECTURE.md's "Adding a platform", built and tested by CI,
// and a way to have the demo's frames as images without a display.
//
// What it does in place of a desktop, and why:
// - The event script and the answers are read from the environment when the layer starts
//   (script.h): VERMICOR_HEADLESS_EVENTS, VERMICOR_HEADLESS_ANSWERS. Keys go to the newest
//   shown window, the one in front.
// - VERMICOR_HEADLESS_FRAMES names a folder: every presented frame is written there as
//   frame-NNNNN.ppm (a binary PPM, rows top first), numbered from 1 over the process.
// - The clock is the frames presented: GetTickCount moves 1000/60 ms at each present and stands
//   still between them, so that a script draws the same frames on every run.
// - The display is a 1024 x 768 desktop at 32 bits and 60 Hz that also offers 800 x 600 and
//   640 x 480. A switch only records the mode; a form maximized then takes the mode's size (the
//   desktop's while none is switched), as a fullscreen window does.
// - There is no screen-saver host: saver mode is refused at the start.
#include <EGL/egl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/egl/surfaceless.h"
#include "platform/gl.h"
#include "platform/headless/script.h"
#include "platform/report.h"
#include "platform/saver.h"
#include "platform/services.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
#include "platform/window.h"

namespace platform {

namespace headless {
namespace {

constexpr DisplayMode kModes[] = {{1024, 768, 32, 60}, {800, 600, 32, 60}, {640, 480, 32, 60}};
constexpr const DisplayMode& kDesktop = kModes[0];

// A form's window: its client size, and from the pixel format on, a pbuffer of that size.
class HeadlessWindow final : public WindowBase {
public:
    HeadlessWindow(WindowRegistry& windows, Form& form, const FormDesign& design,
                   egl::Surfaceless& egl, const DisplayMode& display)
        : WindowBase(form, windows),
          egl_(egl),
          display_(display),
          // No display has a DPI other than 96 here: the design size as it stands.
          size_{scaleToDpi(design.clientWidth, 96), scaleToDpi(design.clientHeight, 96)} {}
    ~HeadlessWindow() override { destroy(); }

    void setFocus() override {}

    bool hasFormat() const { return surface_ != EGL_NO_SURFACE; }
    // The pbuffer, at the window's size.
    bool makeSurface() {
        surface_ = egl_.createPbuffer(size_.width, size_.height);
        if (surface_ == EGL_NO_SURFACE) report("pbuffer", "EGL refused a window's surface");
        return hasFormat();
    }
    EGLSurface surface() const { return surface_; }

    // A new client size, as a user's resize or a maximize makes it: the pbuffer made again at
    // it (a context current on the old one goes over to the new), then Resize.
    void resize(int width, int height) {
        if (width == size_.width && height == size_.height) return;
        const Size before = size_;
        size_ = {width, height};
        if (hasFormat()) {
            const EGLSurface old = surface_;
            const EGLContext current = eglGetCurrentContext();
            const bool wasCurrent =
                current != EGL_NO_CONTEXT && eglGetCurrentSurface(EGL_DRAW) == old;
            if (!makeSurface()) {
                // Drawn on at the old size (after the line) rather than nowhere.
                surface_ = old;
                size_ = before;
                return;
            }
            if (wasCurrent) egl_.makeCurrent(surface_, current);
            egl_.destroySurface(old);
        }
        checkResize();
    }

private:
    Size clientSize() const override { return size_; }
    bool showNative() override { return true; }
    void maximizeNative() override {
        // The display's mode: the switched one, as a fullscreen window has it.
        resize(display_.width, display_.height);
    }
    void destroyNative() override {
        if (!hasFormat()) return;
        if (eglGetCurrentSurface(EGL_DRAW) == surface_) egl_.release();
        egl_.destroySurface(surface_);
        surface_ = EGL_NO_SURFACE;
    }

    egl::Surfaceless& egl_;
    const DisplayMode& display_;  // the platform's current mode
    Size size_;
    EGLSurface surface_ = EGL_NO_SURFACE;
};

// Each presented frame as frame-NNNNN.ppm in a folder; false, after a line, when it cannot be
// written.
class FrameFiles {
public:
    void setFolder(std::string folder) { folder_ = std::move(folder); }
    bool enabled() const { return !folder_.empty(); }

    // The current context's frame of `width` x `height` pixels, as the back buffer holds it.
    bool write(int width, int height) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05u.ppm", ++count_);
        const std::string path = folder_ + name;
        std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
        // The program's pack state is left as it was.
        GLint alignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        int error = f == nullptr ? errno : 0;
        if (f != nullptr) {
            bool ok = std::fprintf(f, "P6\n%d %d\n255\n", width, height) > 0;
            const auto row = static_cast<std::size_t>(width) * 3;
            for (int y = height - 1; ok && y >= 0; --y) {  // GL's rows are bottom first
                ok = std::fwrite(&rgb[static_cast<std::size_t>(y) * row], 1, row, f) == row;
            }
            if (!ok) error = errno != 0 ? errno : EIO;
            if (std::fclose(f) != 0 && error == 0) error = errno != 0 ? errno : EIO;
        }
        if (error != 0) report(path, std::strerror(error));
        const bool ok = error == 0;
        return ok;
    }

private:
    std::string folder_;
    unsigned count_ = 0;
};

class HeadlessPlatform final : public ServicesBase<HeadlessWindow, EGLContext> {
public:
    // Reads the environment and opens the display; false after a line.
    bool start() {
        if (saverRequest()) {
            report("saver mode", "the headless layer has no screen-saver host");
            return false;
        }
        std::string why;
        if (const char* text = std::getenv("VERMICOR_HEADLESS_EVENTS")) {
            auto steps = parseEvents(text, why);
            if (!steps) return failed("VERMICOR_HEADLESS_EVENTS", why);
            script_.assign(steps->begin(), steps->end());
        }
        if (const char* text = std::getenv("VERMICOR_HEADLESS_ANSWERS")) {
            auto answers = parseAnswers(text, why);
            if (!answers) return failed("VERMICOR_HEADLESS_ANSWERS", why);
            answers_.assign(answers->begin(), answers->end());
        }
        if (const char* folder = std::getenv("VERMICOR_HEADLESS_FRAMES")) {
            struct stat st {};
            if (stat(folder, &st) != 0) return failed(folder, std::strerror(errno));
            if (!S_ISDIR(st.st_mode)) return failed(folder, "not a folder");
            frames_.setFolder(folder);
        }
        if (!egl_.open(why)) return failed("display", why);
        return true;
    }

    // ---- toolkit

    std::unique_ptr<NativeWindow> createWindow(Form& owner, const FormDesign& design) override {
        return std::make_unique<HeadlessWindow>(windows_, owner, design, egl_, mode_);
    }

    void doEvents() override {
        // The keys pressed at the last delivery are let go first.
        for (const std::int16_t vk : held_) {
            if (HeadlessWindow* w = front()) w->form().KeyUp(vk, 0);
        }
        held_.clear();
        if (script_.empty()) return;
        const Step step = std::move(script_.front());
        script_.pop_front();
        for (const Event& e : step) {
            HeadlessWindow* w = front();
            if (w == nullptr) break;
            switch (e.kind) {
                case Event::Kind::key:
                    w->form().KeyDown(e.key, 0);
                    held_.push_back(e.key);
                    break;
                case Event::Kind::resize: w->resize(e.width, e.height); break;
                case Event::Kind::close: w->close(); break;
            }
        }
    }

    std::int32_t msgBox(std::string_view text, std::int32_t style,
                        std::string_view caption) override {
        // No box can be shown: its line, and the next answer given for it.
        std::string line(text);
        for (char& c : line) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        report(caption.empty() ? kAppTitle : caption, line);
        if (answers_.empty()) return escapeAnswer(style);
        const std::int32_t answer = answers_.front();
        answers_.pop_front();
        return (style & MB_TYPEMASK) == MB_YESNO && answer != IDOK ? answer : IDOK;
    }

    [[noreturn]] void endProcess(int status) override {
        std::fflush(nullptr);
        std::_Exit(status);
    }

    std::string appPath() override {
        char path[4096];
        const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0) return ".";
        std::string folder(path, static_cast<std::size_t>(n));
        const std::size_t slash = folder.rfind('/');
        return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
    }

    // ---- Win32 services, beside those of ServicesBase

    std::uint32_t GetTickCount() override {
        return static_cast<std::uint32_t>(presented_ * 1000 / 60);
    }

    std::int32_t ChangeDisplaySettingsA(const DEVMODEA* mode, std::uint32_t flags) override {
        if (mode == nullptr || (flags & CDS_FULLSCREEN) == 0) return DISP_CHANGE_BADMODE;
        if ((mode->dmFields & DM_DISPLAYFREQUENCY) != 0 &&
            static_cast<int>(mode->dmDisplayFrequency) != kDesktop.refresh) {
            return DISP_CHANGE_BADMODE;
        }
        // Any depth is served: the pbuffers are 8-bit RGB whatever the mode.
        for (const DisplayMode& m : kModes) {
            if (static_cast<int>(mode->dmPelsWidth) == m.width &&
                static_cast<int>(mode->dmPelsHeight) == m.height) {
                mode_ = m;
                return DISP_CHANGE_SUCCESSFUL;
            }
        }
        return DISP_CHANGE_BADMODE;
    }

private:
    bool failed(std::string_view what, std::string_view why) {
        report(what, why);
        return false;
    }

    // The newest window shown and not being closed: the one in front.
    HeadlessWindow* front() const {
        HeadlessWindow* in = nullptr;
        for (HeadlessWindow* w : windows_.open()) {
            if (w->shown() && !w->closing()) in = w;
        }
        return in;
    }

    // ---- ServicesBase on EGL

    bool setFormat(HeadlessWindow& w, const PIXELFORMATDESCRIPTOR&) override {
        return w.makeSurface();
    }

    bool present(HeadlessWindow& w) override {
        ++presented_;
        if (!frames_.enabled() || eglGetCurrentSurface(EGL_DRAW) != w.surface()) return true;
        if (!frames_.write(static_cast<int>(w.clientWidth()), static_cast<int>(w.clientHeight())))
            endProcess(1);  // the frames asked for cannot be had: not a success
        return true;
    }

    EGLContext createContext(HeadlessWindow&) override { return egl_.createContext(); }

    bool makeCurrent(HeadlessWindow* w, const RenderingContext* rc) override {
        if (w == nullptr || rc == nullptr) return egl_.release();
        return egl_.makeCurrent(w->surface(), rc->made);
    }

    void deleteContext(EGLContext c) override {
        if (eglGetCurrentContext() == c) egl_.release();
        egl_.destroyContext(c);
    }

    bool raise(HeadlessWindow&) override { return true; }

    bool desktopMode(DisplayMode& m) override {
        m = kDesktop;
        return true;
    }

    bool displayMode(std::uint32_t index, DisplayMode& m) override {
        if (index >= std::size(kModes)) return false;
        m = kModes[index];
        return true;
    }

    void showCursor(bool) override {}  // no pointer

    egl::Surfaceless egl_;
    DisplayMode mode_ = kDesktop;  // the display's mode: the desktop's until a switch
    std::deque<Step> script_;
    std::vector<std::int16_t> held_;  // keys down since the last delivery
    std::deque<std::int32_t> answers_;
    FrameFiles frames_;
    std::uint64_t presented_ = 0;
};

}  // namespace
}  // namespace headless

bool startPlatform() {
    static headless::HeadlessPlatform instance;
    if (!instance.start()) return false;
    installToolkit(&instance);
    installWin32(&instance);
    return true;
}

}  // namespace platform
