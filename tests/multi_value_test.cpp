// Both outputs in one request: KVX7_Get2OutMeasureValue ("RMA") and KVX7_GetOutAll ("RMB").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "KVX7_DLL64.h"
#include "support/fake_driver.h"
#include "support/trace_capture.h"

namespace kvx7 {
namespace {

using test::FakeDriver;
using test::NoBcc;
using test::WithBcc;
using ::testing::ElementsAre;

// Exercises the two calls that fetch both outputs in one reply, against a fake driver that
// supplies the reply and records what was written. The tests compare the returned status, the
// caller's buffer and the trace lines. The buffer is filled with # beforehand, so characters
// beyond the result can be shown to be untouched. A reply with a bad frame leaves the buffer
// alone, while a bad value is noticed after data has been copied into it.
class MultiValueTest : public ::testing::Test {
protected:
    void SetUp() override { buffer.fill('#'); }
    std::string Buffer(std::size_t n) const { return std::string(buffer.data(), n); }
    bool UntouchedFrom(std::size_t from) const {
        for (std::size_t i = from; i < buffer.size(); ++i) {
            if (buffer[i] != '#') {
                return false;
            }
        }
        return true;
    }

    FakeDriver driver;
    test::TraceCapture traces;
    // 48 characters leave 14 beyond the longest result of 34, where an overrun would show up.
    std::array<char, 48> buffer{};
};

TEST_F(MultiValueTest, TwoValuesFillExactly22Characters) {
    driver.Reply(WithBcc("%EE$RMA+001.500000-012.250000"));
    EXPECT_EQ(KVX7_Get2OutMeasureValue(driver.handle(), buffer.data(), 1), KVX7_OK);
    EXPECT_EQ(Buffer(22), "+001.500000-012.250000");
    // Nothing follows the two 11-character values, so the caller gets no terminating zero.
    EXPECT_TRUE(UntouchedFrom(22));
    EXPECT_THAT(driver.Written(), ElementsAre("%EE#RMA56D\r"));
    EXPECT_TRACES(traces, "KVX7_Get2OutMeasureValue(), <Normal Complete>\n");
}

// Each output takes 17 characters, an 11-character value and six states. The last state of the
// first output arrives as 2 and is handed over as 1, while the 0 of the second stays 0.
TEST_F(MultiValueTest, ValuesAndStatesFill34CharactersWithTheLastStateNormalised) {
    driver.Reply(WithBcc("%EE$RMB+001.500000010102-000.250000111110"));
    EXPECT_EQ(KVX7_GetOutAll(driver.handle(), buffer.data(), 1), KVX7_OK);
    EXPECT_EQ(Buffer(34), "+001.500000010101-000.250000111110");
    EXPECT_TRUE(UntouchedFrom(34));
    EXPECT_THAT(driver.Written(), ElementsAre("%EE#RMB56E\r"));
    EXPECT_TRACES(traces, "KVX7_GetOutAll(), <Normal Complete>\n");
}

TEST_F(MultiValueTest, LastStateOtherThanZeroBecomesOne) {
    driver.Reply(WithBcc("%EE$RMB+001.50000001010X-000.25000011111a"));
    EXPECT_EQ(KVX7_GetOutAll(driver.handle(), buffer.data(), 1), KVX7_OK);
    // Indexes 16 and 33 are the ends of the two 17-character blocks; a letter there counts as
    // non-zero too.
    EXPECT_EQ(buffer[16], '1');
    EXPECT_EQ(buffer[33], '1');
}

TEST_F(MultiValueTest, WithoutBcc) {
    driver.Reply(NoBcc("%EE$RMA+001.500000-012.250000"));
    EXPECT_EQ(KVX7_Get2OutMeasureValue(driver.handle(), buffer.data(), 0), KVX7_OK);
    EXPECT_THAT(driver.Written(), ElementsAre("%EE#RMA5**\r"));
}

struct BadReply {
    const char* name;
    bool outAll;
    std::string reply;
    std::size_t copied;  // characters the caller's buffer holds afterwards
};

class MultiValueBadReplyTest : public MultiValueTest, public ::testing::WithParamInterface<BadReply> {};

TEST_P(MultiValueBadReplyTest, IsACommunicationFailure) {
    const BadReply& c = GetParam();
    driver.Reply(c.reply);
    const uint32_t result = c.outAll ? KVX7_GetOutAll(driver.handle(), buffer.data(), 1)
                                     : KVX7_Get2OutMeasureValue(driver.handle(), buffer.data(), 1);
    EXPECT_EQ(result, KVX7_ERR_COMMUNICATION);
    EXPECT_TRUE(UntouchedFrom(c.copied));
    if (traces.available()) {
        EXPECT_EQ(traces.lines().back(), std::string(c.outAll ? "KVX7_GetOutAll" : "KVX7_Get2OutMeasureValue") +
                                             "(), <ERROR : Invalid Operation>\n");
    }
}

// A wrong length, check code or header fails before the copy, hence 0. +1000.00000 keeps the
// length of 11 but moves the point, so it passes the frame check and is found later, hence 22. The
// matching check code for the WrongBcc reply would be 59.
INSTANTIATE_TEST_SUITE_P(
    Replies, MultiValueBadReplyTest,
    ::testing::Values(BadReply{"OneByteTooLong", false, WithBcc("%EE$RMA+001.500000-012.2500000"), 0},
                      BadReply{"OneByteShort", false, WithBcc("%EE$RMA+001.500000-012.25000"), 0},
                      BadReply{"WrongBcc", false, "%EE$RMA+001.500000-012.25000000\r", 0},
                      BadReply{"FirstValueTooLarge", false, WithBcc("%EE$RMA+1000.00000-012.250000"), 22},
                      BadReply{"SecondValueTooLarge", false, WithBcc("%EE$RMA+001.500000+1000.00000"), 22},
                      BadReply{"StateTwo", true, WithBcc("%EE$RMB+001.500000012101-000.250000111110"), 34},
                      BadReply{"SecondValueBroken", true, WithBcc("%EE$RMB+001.500000010102-000.2500X0111110"), 34},
                      BadReply{"ErrorHeaderMissing", true, WithBcc("%EE#RMB+001.500000010101-000.250000111110"), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiValueTest, FailureAfterTheFirstOutputKeepsItsNormalisedState) {
    // The 7 at index 16 has already become 1 when the X in the second value makes the call fail,
    // so a failed call can leave changed data in the buffer.
    driver.Reply(WithBcc("%EE$RMB+001.500000010107-000.2500X0111110"));
    EXPECT_EQ(KVX7_GetOutAll(driver.handle(), buffer.data(), 1), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(buffer[16], '1');
}

TEST_F(MultiValueTest, ErrorReply) {
    // This reply has no check characters although the call asks for them, and it is still taken as
    // an error, with its two hex digits as the code.
    driver.Reply("%EE!2B\r");
    EXPECT_EQ(KVX7_Get2OutMeasureValue(driver.handle(), buffer.data(), 1), KVX7_ERR_CONTROLLER);
    int32_t code = 0;
    EXPECT_EQ(KVX7_GetLastError(&code), KVX7_ERR_CONTROLLER);
    EXPECT_EQ(code, 0x2B);
    EXPECT_TRUE(UntouchedFrom(0));
    EXPECT_TRACES(traces, "KVX7_Get2OutMeasureValue(), <ERROR : Controler Error>\n");
}

TEST_F(MultiValueTest, NullBufferIsRefusedAfterThePurge) {
    EXPECT_EQ(KVX7_GetOutAll(driver.handle(), nullptr, 1), KVX7_ERR_PARAMETER);
    // The list ends at the purge, so no request is written for a null buffer.
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge"));
    EXPECT_TRACES(traces, "KVX7_GetOutAll(), <ERROR : Invalid Parameter>\n");
}

TEST_F(MultiValueTest, SilenceAndDriverFailures) {
    driver.Silence();
    EXPECT_EQ(KVX7_Get2OutMeasureValue(driver.handle(), buffer.data(), 1), KVX7_ERR_COMMUNICATION);
    driver.Fail("FT_Write", 2, FT_IO_ERROR);
    EXPECT_EQ(KVX7_Get2OutMeasureValue(driver.handle(), buffer.data(), 1), FT_IO_ERROR);
    // The driver's status comes back unchanged from the call and again from KVX7_GetLastError,
    // which accepts a null pointer when the controller's code is not wanted.
    EXPECT_EQ(KVX7_GetLastError(nullptr), FT_IO_ERROR);
    EXPECT_TRACES(traces, "KVX7_Get2OutMeasureValue(), <ERROR : Receive failed>\n",
                  "KVX7_Get2OutMeasureValue(), <ERROR : Send failed>\n");
    EXPECT_TRUE(UntouchedFrom(0));
}

}  // namespace
}  // namespace kvx7
