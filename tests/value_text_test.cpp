// The value texts on the wire: five digits, decimal text and count text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engines/value_text.h"

namespace kvx7 {
namespace {

struct DecimalCase {
    double value;
    bool threeDecimals;
    const char* text;
};

class DecimalTextTest : public ::testing::TestWithParam<DecimalCase> {};

// The text is 11 characters, so the zeroed 12-byte buffer leaves one byte for the NUL that
// EXPECT_STREQ needs.
TEST_P(DecimalTextTest, RoundsAtTheSixthDecimal) {
    const DecimalCase& c = GetParam();
    char out[12] = {};
    FormatDecimalText(c.value, c.threeDecimals, out);
    EXPECT_STREQ(out, c.text) << c.value;
}

// The flag cuts after the third decimal instead of rounding there: 1.0009 gives +001.000000 with
// it and +001.000900 without. Rounding at the sixth decimal carries into the whole part, as
// 2.9999996 shows. The sign follows value < 0, not the sign bit or the printed digits: -0.0 prints
// a plus, while -0.0000004 keeps its minus over all-zero digits.
INSTANTIATE_TEST_SUITE_P(Values, DecimalTextTest,
                         ::testing::Values(DecimalCase{950.0, false, "+950.000000"}, DecimalCase{-950.0, false, "-950.000000"},
                                           DecimalCase{1.2345678, false, "+001.234568"}, DecimalCase{1.2345678, true, "+001.234000"},
                                           DecimalCase{1.0009, true, "+001.000000"}, DecimalCase{1.0009, false, "+001.000900"},
                                           DecimalCase{2.9999996, false, "+003.000000"}, DecimalCase{-0.0, false, "+000.000000"},
                                           DecimalCase{-0.0000004, false, "-000.000000"}, DecimalCase{10.8, false, "+010.800000"},
                                           DecimalCase{-10.8, true, "-010.800000"}, DecimalCase{1.5, false, "+001.500000"},
                                           DecimalCase{0.1, false, "+000.100000"}, DecimalCase{12.0 + 1.0 / 3.0, false, "+012.333333"},
                                           DecimalCase{9.999999, false, "+009.999999"}));

// EXPECT_EQ on doubles is exact, so the parser has to reach the same double as the compiler does
// for the literal; a result one bit away fails.
TEST(DecimalText, ParsesToTheNearestDouble) {
    EXPECT_EQ(ParseDecimalText("+001.500000"), 1.5);
    EXPECT_EQ(ParseDecimalText("-012.500000"), -12.5);
    EXPECT_EQ(ParseDecimalText("+000.050000"), 0.05);
    EXPECT_EQ(ParseDecimalText("+999.999999"), 999.999999);
    EXPECT_EQ(ParseDecimalText("-950.000000"), -950.0);
    EXPECT_EQ(ParseDecimalText("+009.999999"), 9.999999);
    const double negativeZero = ParseDecimalText("-000.000000");
    EXPECT_EQ(negativeZero, 0.0);
    // -0.0 == 0.0 is true, so only the sign bit shows that the minus survived parsing.
    EXPECT_TRUE(std::signbit(negativeZero));
}

// One buffer serves all the calls, so a format that left out leading zeros would let digits of the
// previous number show through.
TEST(FiveDigits, LeadingZerosMostSignificantFirst) {
    char out[6] = {};
    FormatFiveDigits(3, out);
    EXPECT_STREQ(out, "00003");
    FormatFiveDigits(96000, out);
    EXPECT_STREQ(out, "96000");
    FormatFiveDigits(65535, out);
    EXPECT_STREQ(out, "65535");
    FormatFiveDigits(0, out);
    EXPECT_STREQ(out, "00000");
    // 70000 does not fit in 16 bits; a parser that narrowed to a 16-bit word would return 4464.
    EXPECT_EQ(ParseFiveDigits("70000"), 70000u);
    EXPECT_EQ(ParseFiveDigits("00016"), 16u);
}

TEST(CountText, SignAndTenDigits) {
    char out[12] = {};
    FormatCountText(10000000, out);
    EXPECT_STREQ(out, "+0010000000");
    FormatCountText(100000000, out);
    EXPECT_STREQ(out, "+0100000000");
    FormatCountText(0, out);
    EXPECT_STREQ(out, "+0000000000");
    // The argument is a 32-bit pattern read as signed: 0xFFFFFFFB is 2^32 - 5, hence -5.
    FormatCountText(0xFFFFFFFBu, out);
    EXPECT_STREQ(out, "-0000000005");
}

TEST(CountText, ParsesAsSigned32BitSaturating) {
    EXPECT_EQ(ParseCountText("+0000012345"), 12345);
    EXPECT_EQ(ParseCountText("-0000000000"), 0);
    EXPECT_EQ(ParseCountText("-0000000005"), -5);
    // Ten digits can hold more than an int32_t, so the value stops at 2147483647 or -2147483648
    // instead of wrapping. The last check below is the largest value that still fits.
    EXPECT_EQ(ParseCountText("+9999999999"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(ParseCountText("-9999999999"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ParseCountText("+2147483647"), 2147483647);
}

}  // namespace
}  // namespace kvx7
