// GoogleTest fixtures that run the program on a fresh scripted fake platform: `fake` is the
// platform, and every module-level value is as at process start.
#pragma once

#include <gtest/gtest.h>

#include "fake_scope.h"

namespace vtest {

template <class Base>
class OnFake : public Base {
protected:
    FakeScope scope;
    FakePlatform& fake = scope.fake;
};

using FakeTest = OnFake<::testing::Test>;
template <class Param>
using FakeTestWithParam = OnFake<::testing::TestWithParam<Param>>;

}  // namespace vtest
