// The process entry: installs the SDL platform and hands control to Main, which never returns.
#include "app/mVermicor.h"
#include "platform/sdl/sdl_platform.h"

int main() {
    if (!platform::sdl::start()) return 1;
    mVermicor::Main();
}
