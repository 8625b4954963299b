// The platform contract against the headless layer: no display needed.
#include "contract.h"

using contract::Contract;
INSTANTIATE_TEST_SUITE_P(Implementations, Contract,
                         ::testing::Values(contract::buildPlatform("Headless")),
                         contract::layerName);
