// The process entry: answers the command line (--help, --version; a screen-saver host's
// settings request) without starting anything, or installs the platform the program is built
// with and hands control to Main, which never returns.
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/mVermicor.h"
#include "platform/report.h"
#include "platform/saver.h"
#include "platform/toolkit.h"

int main(int argc, char** argv) {
    platform::connectStandardStreams(argc > 1);
    std::vector<std::string> args(argv, argv + argc);
    if (const auto status = platform::readHostSaverArguments(args)) return *status;
    std::vector<const char*> options;
    for (const std::string& arg : args) options.push_back(arg.c_str());
    const int count = static_cast<int>(options.size());
    if (const auto status = app::answerCommandLine(count, options.data())) return *status;
    if (!platform::startPlatform()) return 1;
    mVermicor::Main();
}
