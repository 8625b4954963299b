// The scene's two images, checked before a benchmark program measures anything: a frame drawn
// without them is not the demo's frame. The images sit beside the program, so the platform (or
// the tests' fake, which says where the program's folder is) must be started first.
#pragma once

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/report.h"
#include "scene/scene.h"

namespace vbench {

// True when both images open; otherwise false, after the line naming the first that does not.
inline bool imagesOpen() {
    for (const char* name : {mVermicor::kTubeImage, mVermicor::kBackgroundImage}) {
        const std::string path = mVermicor::imagePath(name);
        const platform::InputFile f = platform::openForReading(path);
        if (f.stream == nullptr) {
            platform::report(path, f.why);
            return false;
        }
        std::fclose(f.stream);
    }
    return true;
}

}  // namespace vbench
