// The platform contract against the scripted fake: a fresh fake for each test. Its GL contexts
// are headless EGL ones, so it runs wherever the core's tests do, with no display.
#include <memory>

#include "contract.h"
#include "fake_platform.h"

namespace {

contract::Layer fake() {
    auto current = std::make_shared<std::unique_ptr<vtest::FakePlatform>>();
    contract::Layer layer;
    layer.name = "Fake";
    layer.install = [current] {
        *current = std::make_unique<vtest::FakePlatform>();
        platform::installToolkit(current->get());
        platform::installWin32(current->get());
        return true;
    };
    layer.uninstall = [current] {
        platform::installToolkit(nullptr);
        platform::installWin32(nullptr);
        current->reset();
    };
    return layer;
}

}  // namespace

using contract::Contract;
INSTANTIATE_TEST_SUITE_P(Implementations, Contract, ::testing::Values(fake()), contract::layerName);
