// The process entry: installs the platform the program is built with and hands control to
// Main, which never returns.
#include "app/mVermicor.h"
#include "platform/toolkit.h"

int main() {
    if (!platform::startPlatform()) return 1;
    mVermicor::Main();
}
