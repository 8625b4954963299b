// The contract page's main: the tests' status is left where the runner reads it, since a page
// has no exit status of its own.
#include <emscripten.h>
#include <gtest/gtest.h>

EM_JS(void, vermicor_tests_ended, (int status), { window.vermicorStatus = status; });

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    vermicor_tests_ended(status);
    return status;
}
