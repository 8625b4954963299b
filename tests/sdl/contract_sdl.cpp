// The platform contract against the SDL layer, under the X server the test gives it.
#include "contract.h"

using contract::Contract;
INSTANTIATE_TEST_SUITE_P(Implementations, Contract,
                         ::testing::Values(contract::buildPlatform("Sdl")), contract::layerName);
