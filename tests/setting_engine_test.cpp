// The integer, decimal and count engines: requests, reply checks, limits, conversions and
// the trace texts of each failure, against the scripted fake driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "KVX7_DLL64.h"
#include "engines/engines.h"
#include "link/result.h"
#include "link/trace.h"
#include "support/allocation_failure.h"
#include "support/fake_driver.h"
#include "support/trace_capture.h"

namespace kvx7 {
namespace {

using test::FakeDriver;
using test::Framed;
using test::NoBcc;
using test::WithBcc;
using ::testing::ElementsAre;

// Put into a result variable before a read, so that a refused reply shows up as an untouched
// value. Its value is above every limit tried here and is none of the results the replies convert
// to, so it cannot be mistaken for stored data.
constexpr uint32_t kSentinel = 0xDEADBEEF;

// Base of all the tests here: a test queues a reply on the fake driver, calls one engine through
// Int, Long or Real, then checks the return code, the caller's variable, the bytes written and the
// trace lines. GoogleTest builds a new fixture for each test, so queued replies, recorded calls
// and captured traces do not carry over; within one test they add up over several calls.
class EngineTest : public ::testing::Test {
protected:
    // The name set here is the one the expected trace texts carry, so changing it breaks them all.
    // The error state lives outside the fixture and would otherwise carry over from the test
    // before.
    void SetUp() override {
        SetOperationName("KVX7_Test");
        ClearErrorState();
    }
    // The three wrappers differ only in the engine they call and, for Real, in the value type. A
    // null value pointer is passed on unchanged, which the null tests rely on.
    uint32_t Int(int32_t row, char unit, uint32_t rw, KVX7_DWORD* value, bool bcc = true) {
        return ExecIntCommand(row, driver.handle(), unit, rw, value, bcc ? 1 : 0);
    }
    uint32_t Long(int32_t row, char unit, uint32_t rw, KVX7_DWORD* value, bool bcc = true) {
        return ExecLongCommand(row, driver.handle(), unit, rw, value, bcc ? 1 : 0);
    }
    uint32_t Real(int32_t row, char unit, uint32_t rw, double* value, bool bcc = true) {
        return ExecRealCommand(row, driver.handle(), unit, rw, value, bcc ? 1 : 0);
    }
    // Only the purge reached the driver.
    void ExpectNothingSent() const { EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge")); }

    // Replies have to be queued before the engine call that is to read them, because the engine
    // sends and receives within that one call.
    FakeDriver driver;
    test::TraceCapture traces;
};

// ---- Integer engine -----------------------------------------------------------------------

TEST_F(EngineTest, IntegerWriteSendsFiveDigitsAndWantsATenByteAck) {
    // WithBcc appends two hexadecimal digits and a CR. The digits are the XOR of all characters
    // before them: for "%EE#RAV3" the two E cancel out, 25 xor 23 xor 52 xor 41 xor 56 xor 33
    // gives 70, hence the literal "%EE#RAV370" in the read test below.
    driver.Reply(WithBcc("%EE$WAV"));
    KVX7_DWORD value = 3;
    EXPECT_EQ(Int(22, '4', 1, &value), KVX7_OK);
    EXPECT_EQ(value, 3u);
    EXPECT_THAT(driver.Written(), ElementsAre(WithBcc("%EE#WAV400003")));
    // Eight characters of header, command and unit, five digits, two BCC characters and the CR
    // make 16.
    EXPECT_EQ(driver.Written()[0].size(), 16u);
    const auto calls = driver.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].function, "FT_Purge");
    EXPECT_EQ(calls[0].args[1], 3u);
    // The reply is 7 characters, 2 of BCC and the CR, and the engine fetches it with one FT_Read
    // per byte. Asking for more than the CR would show here as an eleventh call.
    EXPECT_EQ(driver.Count("FT_Read"), 10u) << "read exactly up to the CR";
    EXPECT_TRACES(traces, "KVX7_Test(), <Send Command : " + WithBcc("%EE#WAV400003") + ">\n",
                  "KVX7_Test(), <Receive Command : " + WithBcc("%EE$WAV") + ">\n", "*** KVX7_Test() *** <Normal Complete>\n");
}

// A read request ends after the unit, without digits. The success trace repeats the digits as
// received, "00016", and not the converted number 16.
TEST_F(EngineTest, IntegerReadConvertsFiveDigits) {
    driver.Reply(WithBcc("%EE$RAV00016"));
    KVX7_DWORD value = kSentinel;
    EXPECT_EQ(Int(22, '3', 0, &value), KVX7_OK);
    EXPECT_EQ(value, 16u);
    EXPECT_THAT(driver.Written(), ElementsAre("%EE#RAV370\r"));
    EXPECT_TRACES(traces, "KVX7_Test(), <Send Command : %EE#RAV370\r>\n",
                  "KVX7_Test(), <Receive Command : " + WithBcc("%EE$RAV00016") + ">\n",
                  "*** KVX7_Test() *** <Normal Complete> Get Data=00016\n");
}

// With the BCC off, two asterisks take its place in both directions, so the lengths of request and
// reply stay the same.
TEST_F(EngineTest, IntegerWithoutBccSendsAndWantsAsterisks) {
    driver.Reply(NoBcc("%EE$WPA"));
    KVX7_DWORD value = 3;
    EXPECT_EQ(Int(84, '1', 1, &value, false), KVX7_OK);
    EXPECT_THAT(driver.Written(), ElementsAre("%EE#WPA100003**\r"));
}

// One value written to one row, and whether the row's limits let it through. Both limits are
// inclusive: row 76 takes 100 and 400 but refuses 99 and 401.
struct LimitCase {
    int32_t row;
    uint32_t value;
    bool accepted;
};

class IntegerLimitTest : public EngineTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(IntegerLimitTest, WritesOnlyValuesWithinTheRowsLimits) {
    const LimitCase& c = GetParam();
    // The reply names WXX whatever the row, and accepted writes still succeed: the engine does not
    // compare the command letters of a write reply with those it sent. In the refused cases this
    // reply stays unread.
    driver.Reply(WithBcc("%EE$WXX"));
    KVX7_DWORD value = c.value;
    const uint32_t result = Int(c.row, '1', 1, &value);
    if (c.accepted) {
        EXPECT_EQ(result, KVX7_OK);
        ASSERT_EQ(driver.Written().size(), 1u);
        // Room for five digits and the terminator; the largest accepted value, 96000, just fills
        // it.
        char digits[6];
        std::snprintf(digits, sizeof digits, "%05u", c.value);
        // Offset 8 skips "%EE#", the three command letters and the unit.
        EXPECT_EQ(driver.Written()[0].substr(8, 5), digits);
    } else {
        EXPECT_EQ(result, KVX7_ERR_PARAMETER);
        ExpectNothingSent();
        // The trace prints the refused value as a signed 32-bit number, so 0xFFFFFFFF appears as
        // -1, although the limit check refuses it as too large or too small a setting for the row.
        EXPECT_TRACES(traces, "KVX7_Test(), <ERROR : Invalid Prarameter. Set Data=" + std::to_string(static_cast<int32_t>(c.value)) +
                                  " >\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, IntegerLimitTest,
                         ::testing::Values(LimitCase{76, 99, false}, LimitCase{76, 100, true}, LimitCase{76, 400, true},
                                           LimitCase{76, 401, false}, LimitCase{84, 2, false}, LimitCase{84, 3, true},
                                           LimitCase{84, 510, true}, LimitCase{84, 511, false}, LimitCase{81, 0, false},
                                           LimitCase{81, 512, true}, LimitCase{81, 513, false}, LimitCase{3, 65535, true},
                                           LimitCase{3, 65536, false}, LimitCase{59, 0, false}, LimitCase{59, 96000, true},
                                           LimitCase{63, 0, true}, LimitCase{48, 3, false},
                                           LimitCase{48, 0xFFFFFFFFu, false}));

// Each refused call still purges once, since the purge comes before the parameter checks. Unlike a
// value outside the limits, a missing code or a bad direction is traced without "Set Data".
TEST_F(EngineTest, IntegerRefusesADirectionWithoutCode) {
    KVX7_DWORD value = 1;
    EXPECT_EQ(Int(7, '1', 0, &value), KVX7_ERR_PARAMETER) << "no read code";
    EXPECT_EQ(Int(9, '1', 1, &value), KVX7_ERR_PARAMETER) << "no write code";
    EXPECT_EQ(Int(22, '3', 2, &value), KVX7_ERR_PARAMETER) << "direction above 1";
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge", "FT_Purge", "FT_Purge"));
    EXPECT_TRACES(traces, "KVX7_Test(), <ERROR : Invalid Prarameter>\n", "KVX7_Test(), <ERROR : Invalid Prarameter>\n",
                  "KVX7_Test(), <ERROR : Invalid Prarameter>\n");
}

TEST_F(EngineTest, IntegerRefusesANullValue) {
    EXPECT_EQ(Int(22, '3', 0, nullptr), KVX7_ERR_PARAMETER);
    EXPECT_EQ(Int(22, '3', 1, nullptr), KVX7_ERR_PARAMETER);
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge", "FT_Purge"));
}

// One reply the engine has to refuse. The name becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct BadReplyCase {
    const char* name;
    uint32_t rw;
    std::string reply;
    uint32_t storedValue;  // what the caller's variable holds afterwards
};

class IntegerBadReplyTest : public EngineTest, public ::testing::WithParamInterface<BadReplyCase> {};

TEST_P(IntegerBadReplyTest, IsACommunicationFailure) {
    const BadReplyCase& c = GetParam();
    driver.Reply(c.reply);
    // A write needs a value that passes the limits of row 3, or it would be refused before the
    // reply is looked at.
    KVX7_DWORD value = c.rw == 1 ? 5 : kSentinel;
    EXPECT_EQ(Int(3, '1', c.rw, &value), KVX7_ERR_COMMUNICATION);
    // After a write the caller's 5 must still be there and storedValue is not compared, so the 0
    // in WriteReply15Bytes has no effect.
    EXPECT_EQ(value, c.rw == 1 ? 5u : c.storedValue);
    if (traces.available()) {
        EXPECT_EQ(traces.lines().back(), "KVX7_Test(), <ERROR : Invalid Operation>\n");
    }
}

// A good read reply is 15 bytes long: 7 of header and command, 5 digits, 2 of BCC and the CR. Most
// cases carry a valid BCC so that only the named defect can cause the refusal. 70000 is well
// formed but above the row's 65535: it is converted and stored first, then reported as an error.
// For "WrongBcc" the right digits would be 69, not 00.
INSTANTIATE_TEST_SUITE_P(
    Replies, IntegerBadReplyTest,
    ::testing::Values(BadReplyCase{"Read14Bytes", 0, WithBcc("%EE$RHC0001"), kSentinel},
                      BadReplyCase{"Read16Bytes", 0, WithBcc("%EE$RHC000011"), kSentinel},
                      BadReplyCase{"WriteReply15Bytes", 1, WithBcc("%EE$WHC00001"), 0},
                      BadReplyCase{"SpaceInDigits", 0, WithBcc("%EE$RHC00 01"), kSentinel},
                      BadReplyCase{"SignInDigits", 0, WithBcc("%EE$RHC+0001"), kSentinel},
                      BadReplyCase{"AboveMaximumIsStored", 0, WithBcc("%EE$RHC70000"), 70000},
                      BadReplyCase{"WrongBcc", 0, "%EE$RHC0000100\r", kSentinel},
                      BadReplyCase{"AsterisksWhenBccOn", 0, "%EE$RHC00001**\r", kSentinel},
                      BadReplyCase{"InvalidHeader", 0, WithBcc("%EX$RHC00001"), kSentinel},
                      BadReplyCase{"RequestEchoed", 0, WithBcc("%EE#RHC00001"), kSentinel},
                      BadReplyCase{"CarriageReturnAlone", 0, "\r", kSentinel}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, IntegerRefusesALowerCaseBcc) {
    // A reply whose BCC holds a letter, sent with that letter in lower case.
    KVX7_DWORD value = 0;
    // Searches for a fitting number instead of fixing one. 00000 gives BCC 68 and 00001 gives 69,
    // so the first hit is 00002 with 6A, sent as 6a.
    for (uint32_t n = 0; n < 100; ++n) {
        char digits[6];
        std::snprintf(digits, sizeof digits, "%05u", n);
        std::string good = WithBcc(std::string("%EE$RHC") + digits);
        // The BCC follows 7 characters of header and command and 5 digits, hence offsets 12 and
        // 13.
        const char high = good[12];
        const char low = good[13];
        if ((high >= 'A' && high <= 'F') || (low >= 'A' && low <= 'F')) {
            std::string lower = good;
            lower[12] = static_cast<char>(std::tolower(high));
            lower[13] = static_cast<char>(std::tolower(low));
            driver.Reply(lower);
            EXPECT_EQ(Int(3, '1', 0, &value), KVX7_ERR_COMMUNICATION) << lower;
            // One refused reply is enough; leaving here also keeps the FAIL below for the case
            // that the search finds nothing.
            return;
        }
    }
    FAIL() << "no BCC with a letter found";
}

// The BCC setting works both ways: a correct BCC is refused when asterisks are expected, just as
// asterisks are refused when the BCC is on.
TEST_F(EngineTest, IntegerWithBccOffRefusesARealBcc) {
    driver.Reply(WithBcc("%EE$RHC00001"));
    KVX7_DWORD value = kSentinel;
    EXPECT_EQ(Int(3, '1', 0, &value, false), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(value, kSentinel);
}

// The "!" is recognised before length and BCC are checked, as this reply has neither the usual
// length nor a BCC. The two characters after it are read as hexadecimal: 1F gives 31.
TEST_F(EngineTest, ErrorReplyGivesTheControllersCodeWhateverItsLength) {
    driver.Reply("%EE!1F and a long tail of text\r");
    KVX7_DWORD value = kSentinel;
    EXPECT_EQ(Int(3, '1', 0, &value), KVX7_ERR_CONTROLLER);
    EXPECT_EQ(value, kSentinel);
    int32_t code = 0;
    KVX7_GetLastError(&code);
    EXPECT_EQ(code, 31);
    if (traces.available()) {
        EXPECT_EQ(traces.lines().back(), "KVX7_Test(), <ERROR : Contoroler Error>\n");
    }
}

TEST_F(EngineTest, SendFailures) {
    KVX7_DWORD value = 1;
    driver.Fail("FT_Write", 1, FT_IO_ERROR);
    // A driver failure is returned with the driver's own status, while a write that merely falls
    // short becomes KVX7_ERR_COMMUNICATION.
    EXPECT_EQ(Int(0, '1', 1, &value), FT_IO_ERROR);
    EXPECT_EQ(driver.Count("FT_Read"), 0u);

    // The request is 16 bytes long, so the second write stops one byte short, at the CR. The reply
    // is queued all the same, so that the missing FT_Read is the engine's choice and not for want
    // of data.
    driver.ShortWrite(2, 15);
    driver.Reply(WithBcc("%EE$WMM"));
    EXPECT_EQ(Int(0, '1', 1, &value), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(driver.Count("FT_Read"), 0u) << "nothing is read after a short write";
    if (traces.available()) {
        const auto lines = traces.lines();
        // The capture holds the lines of both calls: the first call's message is searched for, the
        // second's is the last line.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "KVX7_Test(), <ERROR : Send failed>\n"), lines.end());
        EXPECT_EQ(lines.back(), "KVX7_Test(), <ERROR : Send timeout>\n");
    }
}

TEST_F(EngineTest, ReceiveFailures) {
    KVX7_DWORD value = kSentinel;
    // With no reply at all, the request is still traced as sent and the call ends as a
    // communication failure.
    driver.Silence();
    EXPECT_EQ(Int(0, '1', 0, &value), KVX7_ERR_COMMUNICATION);
    EXPECT_TRACES(traces, "KVX7_Test(), <Send Command : " + WithBcc("%EE#RMM1") + ">\n", "KVX7_Test(), <ERROR : Receive failed>\n");

    driver.Reply(WithBcc("%EE$RMM00001"));
    // The queued reply is good, so the error can only come from the failing read. Its status is
    // returned as it is, and the bytes already received are not converted.
    driver.Fail("FT_Read", 5, FT_IO_ERROR);
    EXPECT_EQ(Int(0, '1', 0, &value), FT_IO_ERROR);
    EXPECT_EQ(value, kSentinel);
}

TEST_F(EngineTest, StaleBytesArePurgedBeforeTheRequest) {
    // This stale reply ends in a CR and would be taken as the answer if it survived the purge. It
    // has no BCC and holds 0, so both the KVX7_OK and the value 1 show that the newer reply was
    // read.
    driver.Pending("%EE$RMM00000\r");
    driver.Reply(WithBcc("%EE$RMM00001"));
    KVX7_DWORD value = kSentinel;
    EXPECT_EQ(Int(0, '1', 0, &value), KVX7_OK);
    EXPECT_EQ(value, 1u);
}

TEST_F(EngineTest, MemoryFailures) {
    KVX7_DWORD value = kSentinel;
    {
        driver.Reply(WithBcc("%EE$RMM00001"));
        // The failure ends with its block, so the two cases do not overlap. Both return
        // KVX7_ERR_MEMORY and only the trace tells them apart: "Receive failed" when the first
        // allocation fails, "Shortage Memory" when the second does.
        test::FailAllocation first(1);
        EXPECT_EQ(Int(0, '1', 0, &value), KVX7_ERR_MEMORY);
        if (traces.available()) {
            EXPECT_EQ(traces.lines().back(), "KVX7_Test(), <ERROR : Receive failed>\n");
        }
    }
    {
        // A reply of 256 bytes fills the first step: only its terminator needs a second one.
        driver.Reply(std::string(255, 'x') + "\r");
        test::FailAllocation second(2);
        EXPECT_EQ(Int(0, '1', 0, &value), KVX7_ERR_MEMORY);
        if (traces.available()) {
            EXPECT_EQ(traces.lines().back(), "KVX7_Test(), <ERROR : Shortage Memory>\n");
        }
    }
    EXPECT_EQ(value, kSentinel);
}

// ---- Count engine --------------------------------------------------------------------------

TEST_F(EngineTest, CountWriteSendsSignAndTenDigits) {
    // The count is sent as a plus sign and ten digits with leading zeros: 10000000, the largest
    // value row 0 takes, becomes "+0010000000".
    driver.Reply(WithBcc("%EE$WDL"));
    KVX7_DWORD value = 10000000;
    EXPECT_EQ(Long(0, '4', 1, &value), KVX7_OK);
    EXPECT_THAT(driver.Written(), ElementsAre("%EE#WDL4+001000000047\r"));
    EXPECT_TRACES(traces, "KVX7_Test(), <Send Command : %EE#WDL4+001000000047\r>\n",
                  "KVX7_Test(), <Receive Command : " + WithBcc("%EE$WDL") + ">\n", "*** KVX7_Test() *** <Normal Complete>\n");
}

// Row 3 reaches up to 100000000, ten times the maximum of row 0, and takes zero, which is sent
// with a plus sign too.
TEST_F(EngineTest, CountWritesWithinLimits) {
    KVX7_DWORD value = 100000000;
    driver.Reply(WithBcc("%EE$WTL"));
    EXPECT_EQ(Long(3, '5', 1, &value), KVX7_OK);
    value = 0;
    driver.Reply(WithBcc("%EE$WTL"));
    EXPECT_EQ(Long(3, '5', 1, &value), KVX7_OK);
    EXPECT_THAT(driver.Written(), ElementsAre(WithBcc("%EE#WTL5+0100000000"), WithBcc("%EE#WTL5+0000000000")));
}

// 10000001 is one above the maximum of row 0. 0xFFFFFFFF is compared as a large unsigned number,
// not as -1, though the trace shows it as -1.
TEST_F(EngineTest, CountRefusesValuesAboveTheMaximum) {
    KVX7_DWORD value = 10000001;
    EXPECT_EQ(Long(0, '3', 1, &value), KVX7_ERR_PARAMETER);
    value = 0xFFFFFFFFu;
    EXPECT_EQ(Long(3, '5', 1, &value), KVX7_ERR_PARAMETER);
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge", "FT_Purge"));
    EXPECT_TRACES(traces, "KVX7_Test(), <ERROR : Invalid Prarameter. Set Data=10000001 >\n",
                  "KVX7_Test(), <ERROR : Invalid Prarameter. Set Data=-1 >\n");
}

TEST_F(EngineTest, CountReadRequestAndConversion) {
    driver.Reply(WithBcc("%EE$RDL+0000012345"));
    KVX7_DWORD value = kSentinel;
    EXPECT_EQ(Long(0, '4', 0, &value), KVX7_OK);
    EXPECT_EQ(value, 12345u);
    EXPECT_THAT(driver.Written(), ElementsAre("%EE#RDL468\r"));
    if (traces.available()) {
        EXPECT_EQ(traces.lines().back(), "*** KVX7_Test() *** <Normal Complete> Get Data=+0000012345\n");
    }
    // A minus sign alone is no error: minus zero converts to 0 and passes the limits.
    driver.Reply(WithBcc("%EE$RDL-0000000000"));
    EXPECT_EQ(Long(0, '4', 0, &value), KVX7_OK);
    EXPECT_EQ(value, 0u);
}

// One refused count reply and what the caller's variable holds afterwards: the sentinel if the
// text is malformed, the converted number if only its value is refused.
struct CountReplyCase {
    const char* name;
    std::string reply;
    uint32_t stored;
};

class CountBadReplyTest : public EngineTest, public ::testing::WithParamInterface<CountReplyCase> {};

TEST_P(CountBadReplyTest, IsACommunicationFailure) {
    driver.Reply(GetParam().reply);
    KVX7_DWORD value = kSentinel;
    EXPECT_EQ(Long(0, '3', 0, &value), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(value, GetParam().stored);
}

// Sign and ten digits are required. The first two cases are well formed, so they are stored before
// the limits refuse them: -5 becomes 4294967296 - 5 = 4294967291, and 9999999999 is cut to
// 2147483647. "NoSign" has the right length, eleven characters, and fails on its first one alone.
INSTANTIATE_TEST_SUITE_P(Replies, CountBadReplyTest,
                         ::testing::Values(CountReplyCase{"NegativeIsStoredAsItsBitPattern", WithBcc("%EE$RDL-0000000005"), 4294967291u},
                                           CountReplyCase{"SaturatesAtTheSigned32BitMaximum", WithBcc("%EE$RDL+9999999999"), 2147483647u},
                                           CountReplyCase{"ShortCountText", WithBcc("%EE$RDL+12345"), kSentinel},
                                           CountReplyCase{"OneCharacterTooLong", WithBcc("%EE$RDL+00000123450"), kSentinel},
                                           CountReplyCase{"NoSign", WithBcc("%EE$RDL00000123450"), kSentinel},
                                           CountReplyCase{"LetterInDigits", WithBcc("%EE$RDL+00000123A5"), kSentinel}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Decimal engine ------------------------------------------------------------------------

TEST_F(EngineTest, DecimalWriteAndReadRequests) {
    // Decimals travel as a sign, three digits, a point and six decimals. The trace of a finished
    // write has no space before its second asterisks, unlike that of a read; the texts are
    // compared exactly, so keep the difference.
    driver.Reply(WithBcc("%EE$WMK"));
    double value = 1.5;
    EXPECT_EQ(Real(19, '3', 1, &value), KVX7_OK);
    driver.Reply(WithBcc("%EE$RMK+001.500000"));
    value = 0;
    EXPECT_EQ(Real(19, '3', 0, &value), KVX7_OK);
    EXPECT_EQ(value, 1.5);
    EXPECT_THAT(driver.Written(), ElementsAre("%EE#WMK3+001.50000055\r", "%EE#RMK361\r"));
    EXPECT_TRACES(traces, "KVX7_Test(), <Send Command : %EE#WMK3+001.50000055\r>\n",
                  "KVX7_Test(), <Receive Command : " + WithBcc("%EE$WMK") + ">\n", "*** KVX7_Test()*** <Normal Complete>\n",
                  "KVX7_Test(), <Send Command : %EE#RMK361\r>\n",
                  "KVX7_Test(), <Receive Command : " + WithBcc("%EE$RMK+001.500000") + ">\n",
                  "*** KVX7_Test() *** <Normal Complete> Get Data=+001.500000\n");
}

// One value written to one row and the eleven characters expected on the wire.
struct DecimalWriteCase {
    int32_t row;
    double value;
    const char* text;  // null: refused
};

class DecimalWriteTest : public EngineTest, public ::testing::WithParamInterface<DecimalWriteCase> {};

// The text starts at offset 8, after header, command and unit; with BCC and CR the request is 8 +
// 11 + 3 = 22 bytes. The refusal text differs from the integer engine's and carries no value.
TEST_P(DecimalWriteTest, SendsTheDecimalTextOrRefuses) {
    const DecimalWriteCase& c = GetParam();
    driver.Reply(WithBcc("%EE$WXX"));
    double value = c.value;
    const uint32_t result = Real(c.row, '3', 1, &value);
    if (c.text != nullptr) {
        EXPECT_EQ(result, KVX7_OK);
        ASSERT_EQ(driver.Written().size(), 1u);
        EXPECT_EQ(driver.Written()[0].substr(8, 11), c.text);
        EXPECT_EQ(driver.Written()[0].size(), 22u);
    } else {
        EXPECT_EQ(result, KVX7_ERR_PARAMETER);
        ExpectNothingSent();
        EXPECT_TRACES(traces, "KVX7_Test(), <ERROR : Invalid Parameter>\n");
    }
}

// Limits apply to the value as given, before any rounding: 950.0000001 is refused although six
// decimals would make it 950.000000. Row 13 cuts after three decimals, so 1.0009 is sent as
// 1.000000, while row 19 rounds to six, so 2.9999996 becomes 3.000000. The sign also comes from
// the value before rounding: -0.0000004 keeps its minus, but -0.0 is not below zero and gets a
// plus. NaN and infinity are refused.
INSTANTIATE_TEST_SUITE_P(
    Values, DecimalWriteTest,
    ::testing::Values(DecimalWriteCase{7, 950.0, "+950.000000"}, DecimalWriteCase{7, -950.0, "-950.000000"},
                      DecimalWriteCase{7, 950.0000001, nullptr}, DecimalWriteCase{7, -950.000001, nullptr},
                      DecimalWriteCase{19, 1.2345678, "+001.234568"}, DecimalWriteCase{13, 1.2345678, "+001.234000"},
                      DecimalWriteCase{13, 1.0009, "+001.000000"}, DecimalWriteCase{19, 1.0009, "+001.000900"},
                      DecimalWriteCase{19, 2.9999996, "+003.000000"}, DecimalWriteCase{7, -0.0, "+000.000000"},
                      DecimalWriteCase{7, -0.0000004, "-000.000000"}, DecimalWriteCase{16, 10.8, "+010.800000"},
                      DecimalWriteCase{16, 10.81, nullptr}, DecimalWriteCase{19, 0.1, "+000.100000"},
                      DecimalWriteCase{19, 0.05, nullptr}, DecimalWriteCase{4, 2.0, "+002.000000"},
                      DecimalWriteCase{19, std::numeric_limits<double>::quiet_NaN(), nullptr},
                      DecimalWriteCase{7, std::numeric_limits<double>::infinity(), nullptr}));

// Row 18 can be read, as the next test does, but not written. All three calls stop after the
// purge.
TEST_F(EngineTest, DecimalRefusesAReadOnlyWriteAndABadDirection) {
    double value = 1.0;
    EXPECT_EQ(Real(18, '3', 1, &value), KVX7_ERR_PARAMETER);
    EXPECT_EQ(Real(19, '3', 2, &value), KVX7_ERR_PARAMETER);
    EXPECT_EQ(Real(19, '3', 0, nullptr), KVX7_ERR_PARAMETER);
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge", "FT_Purge", "FT_Purge"));
}

TEST_F(EngineTest, DecimalReadKeepsOrStoresAsTheChecksSay) {
    double value = -1.0;
    // This text has the full eleven characters and a valid BCC; only the point stands in the wrong
    // place.
    driver.Reply(WithBcc("%EE$RMK+1.50000000"));
    EXPECT_EQ(Real(19, '3', 0, &value), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(value, -1.0) << "a malformed text leaves the variable alone";

    // 0.05 is well formed but below the row's lower limit of 0.1. Callers therefore cannot take a
    // changed variable as a sign of success and have to look at the return code.
    driver.Reply(WithBcc("%EE$RMK+000.050000"));
    EXPECT_EQ(Real(19, '3', 0, &value), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(value, 0.05) << "a value outside the limits is stored first";

    driver.Reply(WithBcc("%EE$RMD-012.500000"));
    EXPECT_EQ(Real(18, '3', 0, &value), KVX7_OK);
    EXPECT_EQ(value, -12.5);
}

// The decimal engine looks for the BCC at a fixed place after the text and does not insist on the
// total length, whereas the integer engine refuses a reply one byte too long.
TEST_F(EngineTest, DecimalIgnoresWhatStandsBetweenBccAndCarriageReturn) {
    std::string reply = WithBcc("%EE$RMK+001.500000");
    // Inserts before the last character, the CR, so the BCC keeps its place and the reply still
    // ends where reading stops.
    reply.insert(reply.size() - 1, "extra");
    driver.Reply(reply);
    double value = 0;
    EXPECT_EQ(Real(19, '3', 0, &value), KVX7_OK);
    EXPECT_EQ(value, 1.5);
}

TEST_F(EngineTest, DecimalRefusesAReplyTooShortForItsBcc) {
    double value = -1.0;
    // A full reply is 21 bytes. These have 19, 8 and 5, the last ending before the command
    // letters, and each must be refused without touching the variable.
    for (const std::string& reply : {WithBcc("%EE$RMK+001.5000"), std::string("%EE$RMK\r"), std::string("%EE$\r")}) {
        driver.Reply(reply);
        EXPECT_EQ(Real(19, '3', 0, &value), KVX7_ERR_COMMUNICATION) << reply;
    }
    EXPECT_EQ(value, -1.0);
}

// The same text is refused with a real BCC and accepted with asterisks, so the ending alone
// decides.
TEST_F(EngineTest, DecimalWithoutBcc) {
    driver.Reply(WithBcc("%EE$RMK+001.500000"));
    double value = -1.0;
    EXPECT_EQ(Real(19, '3', 0, &value, false), KVX7_ERR_COMMUNICATION);
    driver.Reply(NoBcc("%EE$RMK+001.500000"));
    EXPECT_EQ(Real(19, '3', 0, &value, false), KVX7_OK);
    EXPECT_EQ(value, 1.5);
    EXPECT_THAT(driver.Written(), ElementsAre("%EE#RMK3**\r", "%EE#RMK3**\r"));
}

TEST_F(EngineTest, DecimalControllerErrorWording) {
    // The error code may use lower-case hexadecimal, 0a giving 10, although the integer engine
    // refuses a lower-case BCC. The trace wording differs from the integer engine's by one letter
    // and is compared exactly.
    driver.Reply("%EE!0a\r");
    double value = 0;
    EXPECT_EQ(Real(19, '4', 0, &value), KVX7_ERR_CONTROLLER);
    int32_t code = 0;
    KVX7_GetLastError(&code);
    EXPECT_EQ(code, 10);
    if (traces.available()) {
        EXPECT_EQ(traces.lines().back(), "KVX7_Test(), <ERROR : Controler Error>\n");
    }
}

}  // namespace
}  // namespace kvx7
