// The API tests' main: the driver's frame trace goes to a fresh file in the working folder, so
// that tests can see which requests reached a virtual controller and which did not.
#include <gtest/gtest.h>

#include <cstdio>

#include "api_test_support.h"

int main(int argc, char** argv) {
    std::remove(kvx7::test::kTraceFile);
    kvx7::test::SetEnvironment("FTD2XX_TRACE", kvx7::test::kTraceFile);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
