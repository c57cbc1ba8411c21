// Request frames, the block check code, reply classes and the data-field validators.
#include <gtest/gtest.h>

#include <string>

#include "link/frame.h"

namespace kvx7 {
namespace {

std::string Build(std::string_view code, char unit, std::string_view data, bool bcc) {
    // 12 is what a frame needs besides its data: 4 for "%EE#", 3 for the code, 1 for the unit, 2
    // for the check code, the carriage return and the NUL. The filler makes sure that the NUL
    // found below was written by the function.
    std::string out(data.size() + 12, '?');
    const std::size_t length = BuildCommandFrame(out, code, unit, data, bcc);
    EXPECT_EQ(out[length], '\0') << "the frame is followed by a NUL for tracing";
    // The returned length leaves out the NUL, so the comparison sees just the bytes sent.
    out.resize(length);
    return out;
}

struct FrameCase {
    const char* code;
    char unit;
    const char* data;
    bool bcc;
    const char* expected;
};

class CommandFrameTest : public ::testing::TestWithParam<FrameCase> {};

TEST_P(CommandFrameTest, BuildsTheBytesSent) {
    const FrameCase& c = GetParam();
    EXPECT_EQ(Build(c.code, c.unit, c.data, c.bcc), c.expected);
}

// The check code covers everything before it. For "%EE#RMM1" the pairs E and M cancel out, and 25
// ^ 23 ^ 52 ^ 31 in hex leaves 65. With bcc false, two asterisks take its place and the length
// stays the same.
INSTANTIATE_TEST_SUITE_P(Frames, CommandFrameTest,
                         ::testing::Values(FrameCase{"RMM", '1', "", true, "%EE#RMM165\r"},
                                           FrameCase{"WMM", '2', "00001", true, "%EE#WMM20000152\r"},
                                           FrameCase{"WMK", '3', "+001.500000", true, "%EE#WMK3+001.50000055\r"},
                                           FrameCase{"RMK", '3', "", true, "%EE#RMK361\r"},
                                           FrameCase{"WDL", '4', "+0010000000", true, "%EE#WDL4+001000000047\r"},
                                           FrameCase{"RDL", '4', "", true, "%EE#RDL468\r"},
                                           FrameCase{"RMA", '5', "", true, "%EE#RMA56D\r"},
                                           FrameCase{"RMB", '5', "", true, "%EE#RMB56E\r"},
                                           FrameCase{"RHI", '3', "", false, "%EE#RHI3**\r"},
                                           FrameCase{"WPA", '1', "00003", false, "%EE#WPA100003**\r"}));

TEST(Bcc, IsTheExclusiveOrInUpperCaseHex) {
    char out[2];
    // In hex, 25 ^ 23 is 06, as the two E cancel; then 52, 4D, 41 and 35 give 54, 19, 58 and 6D.
    // The result has no NUL, so it is read with a length.
    ComputeBcc("%EE#RMA5", 8, out);
    EXPECT_EQ(std::string(out, 2), "6D");
    // Nothing to combine leaves 0, which is still written as two digits.
    ComputeBcc("", 0, out);
    EXPECT_EQ(std::string(out, 2), "00");
}

TEST(Bcc, CheckAcceptsOnlyTheExactUpperCaseCode) {
    const char body[] = "%EE#RMA5";
    // The checks return 0 for a match and 1 for a refusal.
    EXPECT_EQ(CheckBcc(body, 8, "6D"), 0);
    EXPECT_EQ(CheckBcc(body, 8, "6d"), 1);
    EXPECT_EQ(CheckBcc(body, 8, "6E"), 1);
    EXPECT_EQ(CheckBcc(body, 8, "**"), 1);
}

TEST(Bcc, NoBccWantsTwoAsterisks) {
    EXPECT_EQ(CheckNoBcc("**"), 0);
    // The first character is right here, so the second must be looked at too.
    EXPECT_EQ(CheckNoBcc("*\r"), 1);
    EXPECT_EQ(CheckNoBcc("6D"), 1);
}

struct ClassCase {
    std::string bytes;
    ReplyClass expected;
};

class ClassifyReplyTest : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassifyReplyTest, LooksAtTheFirstFourBytes) {
    std::string bytes = GetParam().bytes;
    // Pads the short cases, so that four bytes can be read even from a lone carriage return.
    // Longer ones are cut to 8, which does not change their class.
    bytes.resize(8, '\0');  // a reply is followed by a NUL in storage
    EXPECT_EQ(ClassifyReply(bytes.data()), GetParam().expected);
}

// The fourth character tells a normal reply, '$', from an error, '!'. The '#' of a request is
// refused, and so is a wrong or misplaced character before it.
INSTANTIATE_TEST_SUITE_P(Classes, ClassifyReplyTest,
                         ::testing::Values(ClassCase{"%EE$RMM0000118\r", REPLY_NORMAL}, ClassCase{"%EE!1F\r", REPLY_ERROR},
                                           ClassCase{"%EE#RMM\r", REPLY_INVALID}, ClassCase{"%EX$RMM\r", REPLY_INVALID},
                                           ClassCase{"\r", REPLY_INVALID}, ClassCase{"%EE\r", REPLY_INVALID},
                                           ClassCase{"$EE%", REPLY_INVALID}));

// A text with the result expected from each validator: 0 when it has the shape, 1 when not.
struct ShapeCase {
    const char* text;
    int digits5;
    int signedInteger;
    int signedDecimal;
};

class ValidatorTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ValidatorTest, AcceptOnlyTheirShape) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(CheckDigits(c.text, 5), c.digits5) << c.text;
    EXPECT_EQ(CheckSignedInteger(c.text), c.signedInteger) << c.text;
    EXPECT_EQ(CheckSignedDecimal(c.text), c.signedDecimal) << c.text;
}

// A signed decimal is a sign, three digits, a point and six digits; a signed integer is a sign and
// ten digits. "0010000000+" passes as five digits because the check stops after the fifth. The
// sign is required, so "012.3456789" fails although it has the right length.
INSTANTIATE_TEST_SUITE_P(Shapes, ValidatorTest,
                         ::testing::Values(ShapeCase{"00016", 0, 1, 1}, ShapeCase{"0001 ", 1, 1, 1},
                                           ShapeCase{"+0016", 1, 1, 1}, ShapeCase{"+012.345678", 1, 1, 0},
                                           ShapeCase{"-950.000000", 1, 1, 0}, ShapeCase{"012.3456789", 1, 1, 1},
                                           ShapeCase{"+012,345678", 1, 1, 1}, ShapeCase{"+012.34567 ", 1, 1, 1},
                                           ShapeCase{" +12.345678", 1, 1, 1}, ShapeCase{"+0010000000", 1, 0, 1},
                                           ShapeCase{"-0000000005", 1, 0, 1}, ShapeCase{"0010000000+", 0, 1, 1},
                                           ShapeCase{"+00100000a0", 1, 1, 1}));

TEST(Validators, LookNoFurtherThanTheirShape) {
    EXPECT_EQ(CheckDigits("123xyz", 3), 0);
    // Zero digits wanted means nothing is looked at, so any text passes.
    EXPECT_EQ(CheckDigits("x", 0), 0);
    EXPECT_EQ(CheckSignedDecimal("+001.500000garbage"), 0);
    // A field can be checked where it stands in a reply, with the rest of the frame still behind
    // it.
    EXPECT_EQ(CheckSignedInteger("+0000012345\r"), 0);
}

}  // namespace
}  // namespace kvx7
