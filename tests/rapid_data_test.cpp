// The rapid form's parts on their own: token fields, the one-pass parse and the running sum.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "buffer/rapid_data.h"

namespace kvx7 {
namespace {

// The token is a sign and a count of millionths without leading zeros or point, the field its
// 12-character form: +250000 becomes +0000.250000.
struct TokenCase {
    const char* token;
    const char* field;
};

class RapidFieldTest : public ::testing::TestWithParam<TokenCase> {};

// The buffer has room for three fields and the token goes to index 1, so the fields on both sides
// show a write that strays outside its own 12 characters.
TEST_P(RapidFieldTest, ReadsTheTokenAsMillionths) {
    std::string buffer(36, '#');
    const std::string token = GetParam().token;
    FormatRapidField(token.data(), buffer.data(), 1, token.size());
    EXPECT_EQ(buffer.substr(12, 12), GetParam().field);
    EXPECT_EQ(buffer.substr(0, 12), std::string(12, '#'));
    EXPECT_EQ(buffer.substr(24), std::string(12, '#'));
}

INSTANTIATE_TEST_SUITE_P(Tokens, RapidFieldTest,
                         ::testing::Values(TokenCase{"+5", "+0000.000005"}, TokenCase{"-1234567890", "-1234.567890"},
                                           TokenCase{"+250000", "+0000.250000"}, TokenCase{"-1000000", "-0001.000000"},
                                           TokenCase{"+0", "+0000.000000"}, TokenCase{"+1234567", "+0001.234567"}));

TEST(RapidParse, CountsTheDataFieldFromTheReplyBytes) {
    // The size passed counts the trailing bytes too: 11 for the first value, 7 and 8 for the
    // tokens, 3 for the end, 29 in all. A size of 10 leaves 7 for a value of 11, and 2 is less
    // than the end alone.
    const std::string data = "+012.500000+250000-1000000**\r";
    std::string buffer(36, '#');
    EXPECT_EQ(ParseRapidData(data.data(), buffer.data(), 3, data.size()), 0);
    EXPECT_EQ(buffer, "+0012.500000+0000.250000-0001.000000");
    EXPECT_EQ(ParseRapidData(data.data(), buffer.data(), 2, data.size()), 1) << "a token left over";
    EXPECT_EQ(ParseRapidData(data.data(), buffer.data(), 4, data.size()), 1) << "a token missing";
    EXPECT_EQ(ParseRapidData(data.data(), buffer.data(), 3, 10), 1) << "shorter than a value";
    EXPECT_EQ(ParseRapidData(data.data(), buffer.data(), 3, 2), 1);
}

// Ten nines are 9999.999999, the most that four digits before the point can hold; an eleventh
// digit must make the parse fail.
TEST(RapidParse, TenDigitsAreTheMostATokenHas) {
    std::string buffer(24, '#');
    const std::string ten = "+000.000000-9999999999**\r";
    EXPECT_EQ(ParseRapidData(ten.data(), buffer.data(), 2, ten.size()), 0);
    EXPECT_EQ(buffer.substr(12), "-9999.999999");
    const std::string eleven = "+000.000000-99999999999**\r";
    EXPECT_EQ(ParseRapidData(eleven.data(), buffer.data(), 2, eleven.size()), 1);
}

TEST(RapidSum, RebuildsAbsoluteValues) {
    std::string buffer = "+0012.500000+0000.250000-0001.000000";
    EXPECT_EQ(AccumulateRapidFields(buffer.data(), 3), 0);
    EXPECT_EQ(buffer, "+0012.500000+0012.750000+0011.750000");
    std::string one = "+0001.000000";
    EXPECT_EQ(AccumulateRapidFields(one.data(), 1), 0);
    EXPECT_EQ(one, "+0001.000000");
}

// One millionth less two gives minus one; adding one more gives zero, which has to carry a plus
// sign.
TEST(RapidSum, CrossesZeroWithTheRightSign) {
    std::string buffer = "+0000.000001-0000.000002+0000.000001";
    EXPECT_EQ(AccumulateRapidFields(buffer.data(), 3), 0);
    EXPECT_EQ(buffer, "+0000.000001-0000.000001+0000.000000");
}

// 9999.000000 and 0.999999 still fit; the next millionth would need a fifth digit, so the result
// is 1. What the last two fields then hold is left open.
TEST(RapidSum, RefusesASumBeyondFourDigits) {
    std::string buffer = "+9999.000000+0000.999999+0000.000001+0000.000001";
    EXPECT_EQ(AccumulateRapidFields(buffer.data(), 4), 1);
    EXPECT_EQ(buffer.substr(12, 12), "+9999.999999");
}

TEST(RapidSum, IgnoresTheHostsNumericLocale) {
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "German_Germany.1252"}) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    std::string buffer = "+0012.500000+0000.250000";
    // The locale is process-wide, so the result is kept and "C" restored before any check runs.
    const int result = AccumulateRapidFields(buffer.data(), 2);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(buffer, "+0012.500000+0012.750000");
}

}  // namespace
}  // namespace kvx7
