// One program run inside a test: a fresh scripted fake installed as the platform, and every
// module-level value of the program as at process start.
#pragma once

#include "fake_platform.h"

namespace vtest {

class FakeScope {
public:
    FakeScope();
    ~FakeScope();
    FakeScope(const FakeScope&) = delete;
    FakeScope& operator=(const FakeScope&) = delete;
    FakePlatform fake;
};

}  // namespace vtest
