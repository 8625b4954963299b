// The platform contract against the web layer, in the page contract_main.cpp runs.
#include "contract.h"

using contract::Contract;
INSTANTIATE_TEST_SUITE_P(Implementations, Contract,
                         ::testing::Values(contract::buildPlatform("Web")), contract::layerName);
