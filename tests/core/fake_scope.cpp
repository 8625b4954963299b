/*
 * Resets the program's module state, then installs the fake as both platform interfaces until
 * destruction.
 */
#include "fake_scope.h"

#include "app/mVermicor.h"

namespace vtest {

FakeScope::FakeScope() {
    mVermicor::resetModuleState();
    platform::installToolkit(&fake);
    platform::installWin32(&fake);
}

FakeScope::~FakeScope() {
    platform::installToolkit(nullptr);
    platform::installWin32(nullptr);
}

}  // namespace vtest
