// The process entry: answers the command line (--help, --version) without starting anything,
// or installs the platform the program is built with and hands control to Main, which never
// returns.
#include "app/command_line.h"
#include "app/mVermicor.h"
#include "platform/report.h"
#include "platform/toolkit.h"

int main(int argc, char** argv) {
    platform::connectStandardStreams(argc > 1);
    if (const auto status = app::answerCommandLine(argc, argv)) return *status;
    if (!platform::startPlatform()) return 1;
    mVermicor::Main();
}
