// The one door to the platform: which implementation serves this process, and the Form base.
#include <cstdlib>
#include <string>

#include "platform/report.h"
#include "platform/toolkit.h"
#include "platform/win32.h"

namespace platform {
namespace {
Toolkit* installedToolkit = nullptr;
Win32Services* installedWin32 = nullptr;

template <class T>
T& need(T* p, const char* what) {
    if (p == nullptr) {
        report("platform", std::string("no ") + what + " installed");
        std::abort();
    }
    return *p;
}
}  // namespace

Toolkit& toolkit() {
    return need(installedToolkit, "window toolkit");
}
void installToolkit(Toolkit* tk) {
    installedToolkit = tk;
}
Win32Services& win32() {
    return need(installedWin32, "Win32 services");
}
void installWin32(Win32Services* services) {
    installedWin32 = services;
}

void endProcess(int status) {
    toolkit().endProcess(status);
    // Only an implementation that breaks its contract gets here.
    report("platform", "the process did not end");
    std::abort();
}

Form::Form(const FormDesign& design) : native_(toolkit().createWindow(*this, design)) {}
Form::~Form() = default;
void Form::KeyDown(std::int16_t, std::int16_t) {}
void Form::KeyUp(std::int16_t, std::int16_t) {}
void Form::Resize() {}
void Form::Unload(std::int16_t&) {}

}  // namespace platform
