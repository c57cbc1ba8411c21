// Decoding the controller's error code from the two characters after '!'.
#include <gtest/gtest.h>

#include "KVX7_DLL64.h"
#include "link/result.h"

namespace kvx7 {
namespace {

// Feeds DecodeControllerError pairs of characters from a table and compares both its return value
// and what KVX7_GetLastError reports afterwards, so a decoded code must also be kept for later
// calls.
struct CodeCase {
    char first;
    char second;
    int32_t code;
};

class ControllerErrorTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ControllerErrorTest, TwoHexDigitsOfEitherCaseOrMinusOne) {
    const CodeCase& c = GetParam();
    const char characters[2] = {c.first, c.second};
    ClearErrorState();
    EXPECT_EQ(DecodeControllerError(characters), c.code);
    // Starts at a number no case expects, so a call that left it untouched would fail.
    int32_t reported = 12345;
    KVX7_GetLastError(&reported);
    EXPECT_EQ(reported, c.code);
}

// '1','F' is 1 * 16 + 15 = 31. A non-digit in either place gives -1, also when the other is valid.
INSTANTIATE_TEST_SUITE_P(Codes, ControllerErrorTest,
                         ::testing::Values(CodeCase{'1', 'F', 31}, CodeCase{'0', 'a', 10}, CodeCase{'F', 'F', 255},
                                           CodeCase{'0', '0', 0}, CodeCase{'G', '1', -1}, CodeCase{'1', '\r', -1},
                                           CodeCase{'\r', '\0', -1}, CodeCase{'1', 'G', -1}));

TEST(ErrorState, ClearResetsBothFields) {
    SetLastResult(KVX7_ERR_CONTROLLER);
    const char characters[2] = {'2', '0'};
    DecodeControllerError(characters);
    ClearErrorState();
    int32_t code = 7;
    EXPECT_EQ(KVX7_GetLastError(&code), KVX7_OK);
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace kvx7
