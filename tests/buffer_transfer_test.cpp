// Point-range transfers: per-point limit data both ways, and buffered data in normal,
// binary and rapid form. The caller's buffer is filled with a sentinel first to show what
// was written and what was not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KVX7_DLL64.h"
#include "support/fake_driver.h"
#include "support/trace_capture.h"

namespace kvx7::test {
namespace {

using ::testing::ElementsAre;

// Runs the point-range transfer calls against a fake driver: a test queues a reply, makes the
// call, then compares the command sent, the status returned, the caller's buffer and the trace
// lines. The shared fixture owns the driver, the captured traces and the buffer, and the rapid
// tests add a block that outlives the call so that its size field can be read back. A buffer must
// be filled before its address goes into a block. Refusals are told apart by the driver calls they
// leave behind: some arguments fail before the driver is touched, others only after a purge.
constexpr char kSentinel = '#';

// Gives the ten digits that name a range in a command, each end padded to five: Points(1, 3) is
// "0000100003". An end above 99999 would take more than its five places.
std::string Points(uint32_t start, uint32_t end) {
    char text[16];
    std::snprintf(text, sizeof text, "%05u%05u", start, end);
    return text;
}

// n decimal texts: +000.000001, +000.000002, ...
std::string DecimalValues(std::size_t n) {
    std::string values;
    for (std::size_t i = 1; i <= n; ++i) {
        char text[16];
        // Each text is 11 characters long, a sign, three digits, a point and six digits, so i =
        // 96000 gives +000.096000. The values differ from point to point, and a shifted or
        // repeated field therefore shows in a comparison.
        std::snprintf(text, sizeof text, "+%03zu.%06zu", (i / 1000000) % 1000, i % 1000000);
        values += text;
    }
    return values;
}

class TransferTest : public ::testing::Test {
protected:
    // The 16 bytes past the expected size are a margin where a small overrun shows as a lost
    // sentinel instead of leaving the vector. assign may move the storage, so buffer.data() has to
    // be taken after this call.
    void Fill(std::size_t size) { buffer.assign(size + 16, kSentinel); }
    // Copies by count and not up to a NUL, because binary data may hold zero bytes. n must not
    // exceed the filled size.
    std::string Written(std::size_t n) const { return std::string(buffer.data(), n); }
    // UntouchedFrom(0) says that nothing was written at all, UntouchedFrom(n) that nothing was
    // written past the first n bytes. A written '#' cannot be told from the sentinel.
    bool UntouchedFrom(std::size_t from) const {
        for (std::size_t i = from; i < buffer.size(); ++i) {
            if (buffer[i] != kSentinel) {
                return false;
            }
        }
        return true;
    }
    // Gives an empty string when no line was captured, which is what the tests compare with when
    // tracing is not available.
    std::string LastTrace() const { return traces.lines().empty() ? "" : traces.lines().back(); }

    FakeDriver driver;
    TraceCapture traces;
    std::vector<char> buffer;
};

// ---- Limit data ------------------------------------------------------------------------------

TEST_F(TransferTest, LimitReadOfOnePoint) {
    Fill(11);
    driver.Reply(WithBcc("%EE$RHZ+001.000000"));
    BufferLimitBlock block{1, 1, buffer.data()};
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(driver.handle(), 0, &block, 1), KVX7_OK);
    EXPECT_THAT(driver.Written(), ElementsAre(WithBcc("%EE#RHZ0" + Points(1, 1))));
    // 21 bytes are 8 for the header and its digit, 10 for the range, 2 for the BCC and 1 for the
    // carriage return.
    EXPECT_EQ(driver.Written()[0].size(), 21u);
    EXPECT_EQ(Written(11), "+001.000000");
    EXPECT_TRUE(UntouchedFrom(11));
    EXPECT_TRACES(traces, "KVX7_BufferUpperLimit1Data(), <Send Command : " + WithBcc("%EE#RHZ0" + Points(1, 1)) + ">\n",
                  "KVX7_BufferUpperLimit1Data(), <Receive Command : " + WithBcc("%EE$RHZ+001.000000") + ">\n",
                  "*** KVX7_BufferUpperLimit1Data() *** <Normal Complete> Get Data=0000100001\n",
                  "KVX7_BufferUpperLimit1Data(), <Normal Complete>\n");
}

// The third field is letters, so the test fails if the write starts to parse or reformat the
// values. The same block goes out twice, once with a BCC and once without, to two different
// limits.
TEST_F(TransferTest, LimitWriteSendsTheCallersCharactersAsTheyAre) {
    std::string values = "+001.000000-002.500000ABCDEFGHIJK";
    BufferLimitBlock block{1, 3, values.data()};
    driver.Reply(WithBcc("%EE$WHY"));
    EXPECT_EQ(KVX7_BufferUpperLimit2Data(driver.handle(), 1, &block, 1), KVX7_OK);
    driver.Reply(NoBcc("%EE$WLZ"));
    EXPECT_EQ(KVX7_BufferLowerLimit1Data(driver.handle(), 1, &block, 0), KVX7_OK);
    const auto written = driver.Written();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], WithBcc("%EE#WHY0" + Points(1, 3) + values));
    // 21 bytes of framing and 3 points of 11 characters make 54.
    EXPECT_EQ(written[0].size(), 54u);
    EXPECT_EQ(written[1], NoBcc("%EE#WLZ0" + Points(1, 3) + values));
    // lpBuffer is not const, so this checks that a write leaves the caller's values as they were.
    EXPECT_EQ(values, "+001.000000-002.500000ABCDEFGHIJK");
    if (TraceCapture::available()) {
        const auto lines = traces.lines();
        EXPECT_EQ(lines[2], "*** KVX7_BufferUpperLimit2Data()*** <Normal Complete>\n");
        EXPECT_EQ(lines[3], "KVX7_BufferUpperLimit2Data(), <Normal Complete>\n");
    }
}

// The limit read checks the frame but not the form of the values, unlike the normal read, which
// refuses a malformed field. The range ends at 96000, the last point accepted for limits.
TEST_F(TransferTest, LimitReadHandsBackAnyCharacters) {
    Fill(22);
    driver.Reply(WithBcc("%EE$RLY" + std::string("not digits!x y z 12345")));
    BufferLimitBlock block{95999, 96000, buffer.data()};
    EXPECT_EQ(KVX7_BufferLowerLimit2Data(driver.handle(), 0, &block, 1), KVX7_OK);
    EXPECT_EQ(Written(22), "not digits!x y z 12345");
    EXPECT_EQ(driver.Written()[0], WithBcc("%EE#RLY0" + Points(95999, 96000)));
}

struct RangeCase {
    uint32_t start;
    uint32_t end;
    uint32_t rw;
};

class LimitRangeTest : public TransferTest, public ::testing::WithParamInterface<RangeCase> {};

// Here even a bad rw value is found only after the purge, so exactly one driver call is expected,
// and no command is sent.
TEST_P(LimitRangeTest, IsRefusedAfterThePurge) {
    Fill(33);
    BufferLimitBlock block{GetParam().start, GetParam().end, buffer.data()};
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(driver.handle(), GetParam().rw, &block, 1), KVX7_ERR_PARAMETER);
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge"));
    EXPECT_TRUE(UntouchedFrom(0));
    EXPECT_TRACES(traces, "KVX7_BufferUpperLimit1Data(), <ERROR : Invalid Parameter>\n");
}

// Limits take points 1 to 96000 with start not above end, and rw 0 or 1. In the last case end -
// start + 1 wraps around in 32 bits to 3, a count that fits the 33-byte buffer, so the ends
// themselves must be checked and not just the count.
INSTANTIATE_TEST_SUITE_P(Ranges, LimitRangeTest,
                         ::testing::Values(RangeCase{0, 1, 0}, RangeCase{1, 96001, 0}, RangeCase{3, 2, 1}, RangeCase{96001, 96001, 1},
                                           RangeCase{1, 1, 2}, RangeCase{0xFFFFFFFF, 1, 0}));

TEST_F(TransferTest, LimitReadRepliesThatFailTheirBcc) {
    Fill(22);
    BufferLimitBlock block{1, 2, buffer.data()};
    driver.Reply(WithBcc("%EE$RHZ+001.000000+002.00000"));  // one data character short
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(driver.handle(), 0, &block, 1), KVX7_ERR_COMMUNICATION);
    // Here the data has its full length but the BCC is not the computed one, although the call
    // asked for it to be checked.
    driver.Reply(NoBcc("%EE$RHZ+001.000000+002.000000"));
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(driver.handle(), 0, &block, 1), KVX7_ERR_COMMUNICATION);
    EXPECT_TRUE(UntouchedFrom(0));
    EXPECT_EQ(LastTrace(), TraceCapture::available() ? "KVX7_BufferUpperLimit1Data(), <ERROR : Invalid Operation>\n" : "");
}

// The BCC is found by the length that the range implies, here after 7 header and 11 data
// characters, and not by counting back from the carriage return. The inserted characters stand
// between the BCC and the carriage return and are ignored.
TEST_F(TransferTest, LimitReadAcceptsCharactersAfterItsBcc) {
    Fill(11);
    std::string reply = WithBcc("%EE$RHZ+001.000000");
    reply.insert(reply.size() - 1, "tail");
    driver.Reply(reply);
    BufferLimitBlock block{7, 7, buffer.data()};
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(driver.handle(), 0, &block, 1), KVX7_OK);
    EXPECT_EQ(Written(11), "+001.000000");
}

TEST_F(TransferTest, LimitErrorReplyAndRefusedRecords) {
    Fill(11);
    BufferLimitBlock block{1, 1, buffer.data()};
    driver.Reply("%EE!45\r");
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(driver.handle(), 0, &block, 1), KVX7_ERR_CONTROLLER);
    int32_t code = 0;
    KVX7_GetLastError(&code);
    // The two characters after '!' are read as hexadecimal, so "45" is 0x45, which is 69.
    EXPECT_EQ(code, 0x45);
    EXPECT_EQ(LastTrace(), TraceCapture::available() ? "KVX7_BufferUpperLimit1Data(), <ERROR : Controler Error>\n" : "");
    // Empties the record of driver calls, so that the check below sees only the call with the null
    // block.
    FakeD2xx_Reset();
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(driver.handle(), 0, nullptr, 1), KVX7_ERR_PARAMETER);
    EXPECT_TRUE(driver.Calls().empty());
    BufferLimitBlock noBuffer{1, 1, nullptr};
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(driver.handle(), 0, &noBuffer, 1), KVX7_ERR_PARAMETER);
    // A null buffer inside a valid block is noticed later than a null block: the purge has already
    // been made.
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge"));
}

TEST_F(TransferTest, LimitWriteAndReadOfAllPoints) {
    const std::size_t n = 96000;
    std::string values = DecimalValues(n);
    BufferLimitBlock block{1, 96000, values.data()};
    driver.Reply(WithBcc("%EE$WHZ"));
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(driver.handle(), 1, &block, 1), KVX7_OK);
    ASSERT_EQ(driver.Written().size(), 1u);
    // For 96000 points this is 1,056,021 bytes, and the whole command must reach the driver as one
    // write.
    EXPECT_EQ(driver.Written()[0].size(), 21 + 11 * n);
    EXPECT_EQ(driver.Written()[0], WithBcc("%EE#WHZ0" + Points(1, 96000) + values));

    Fill(11 * n);
    // Fill has just set up the buffer, and the block still points to the values that were written.
    // Without this line the read would go into that string and the comparison would prove nothing.
    block.lpBuffer = buffer.data();
    driver.Reply(WithBcc("%EE$RHZ" + values));
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(driver.handle(), 0, &block, 1), KVX7_OK);
    EXPECT_EQ(Written(11 * n), values);
    EXPECT_TRUE(UntouchedFrom(11 * n));
}

// ---- Normal form -----------------------------------------------------------------------------

TEST_F(TransferTest, NormalReadOfOnePoint) {
    Fill(11);
    driver.Reply(WithBcc("%EE$RLA+012.333333"));
    char size[4] = {'s', 's', 's', 's'};
    BufferDataBlock block{1, 1, 0xABCD, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferDataNormal(driver.handle(), 0, &block, 1), KVX7_OK);
    // The digit after RLA follows the second argument: 0 sends 3, and 1 sends 4 in the next test.
    EXPECT_THAT(driver.Written(), ElementsAre(WithBcc("%EE#RLA3" + Points(1, 1))));
    EXPECT_EQ(Written(11), "+012.333333");
    EXPECT_TRUE(UntouchedFrom(11));
    EXPECT_EQ(block.dwDataSize, 0xABCDu) << "the normal read leaves the size alone";
    static_cast<void>(size);
    EXPECT_TRACES(traces, "*** KVX7_GetBufferDataNormal() ***\n", "Get Buffering Data(No.1) = +012.333333\n",
                  "KVX7_GetBufferDataNormal(), <Normal Complete>\n");
}

// The trace numbers values from 1 by their place in the reply, not by point number: points 10 to
// 15 appear as No.1 to No.6. Each value is a trace of its own, ending in a comma, or in a newline
// after every fourth and after the last.
TEST_F(TransferTest, NormalReadTracesValuesFourToALine) {
    const std::string values = DecimalValues(6);
    Fill(66);
    driver.Reply(NoBcc("%EE$RLA" + values));
    BufferDataBlock block{10, 15, 0, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferDataNormal(driver.handle(), 1, &block, 0), KVX7_OK);
    EXPECT_THAT(driver.Written(), ElementsAre(NoBcc("%EE#RLA4" + Points(10, 15))));
    EXPECT_EQ(Written(66), values);
    auto value = [&](int i) { return values.substr(static_cast<std::size_t>(i - 1) * 11, 11); };
    EXPECT_TRACES(traces, "*** KVX7_GetBufferDataNormal() ***\n", "Get Buffering Data(No.1) = " + value(1) + ",",
                  "(No.2) = " + value(2) + ",", "(No.3) = " + value(3) + ",", "(No.4) = " + value(4) + "\n",
                  "Get Buffering Data(No.5) = " + value(5) + ",", "(No.6) = " + value(6) + "\n",
                  "KVX7_GetBufferDataNormal(), <Normal Complete>\n");
}

struct NormalBadReply {
    const char* name;
    std::string reply;
};

class NormalBadReplyTest : public TransferTest, public ::testing::WithParamInterface<NormalBadReply> {};

// One bad field spoils the whole reply: the first value is sound in several of these cases, yet it
// must not reach the buffer. The fields therefore have to be checked before any is copied.
TEST_P(NormalBadReplyTest, LeavesTheBufferUntouched) {
    Fill(33);
    driver.Reply(GetParam().reply);
    BufferDataBlock block{1, 3, 0, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferDataNormal(driver.handle(), 0, &block, 1), KVX7_ERR_COMMUNICATION);
    EXPECT_TRUE(UntouchedFrom(0));
    EXPECT_EQ(LastTrace(), TraceCapture::available() ? "KVX7_GetBufferDataNormal(), <ERROR : Invalid Operation>\n" : "");
}

// The first three replies keep the right length and a valid BCC, so only a check of each
// character's place can refuse them. OneFieldShort and OneByteLong test the length, and the last
// two test the BCC and the '$' that marks a reply.
INSTANTIATE_TEST_SUITE_P(
    Replies, NormalBadReplyTest,
    ::testing::Values(NormalBadReply{"PointMoved", WithBcc("%EE$RLA+001.000000+0020.00000+003.000000")},
                      NormalBadReply{"NoSign", WithBcc("%EE$RLA+001.000000+002.0000000003.000000")},
                      NormalBadReply{"SpaceForADigit", WithBcc("%EE$RLA+001.000000+002.000000+003.0 0000")},
                      NormalBadReply{"OneFieldShort", WithBcc("%EE$RLA+001.000000+002.000000")},
                      NormalBadReply{"OneByteLong", WithBcc("%EE$RLA+001.000000+002.000000+003.0000000")},
                      NormalBadReply{"WrongBcc", "%EE$RLA+001.000000+002.000000+003.00000000\r"},
                      NormalBadReply{"NotAReply", WithBcc("%EE#RLA+001.000000+002.000000+003.000000")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, NormalReadRefusals) {
    Fill(11);
    // Buffered data reaches up to point 99999, where limits stop at 96000. Each of these ranges is
    // refused after its own purge, hence three purges and no write.
    for (const auto& [start, end] : {std::pair<uint32_t, uint32_t>{0, 1}, {1, 100000}, {5, 4}}) {
        BufferDataBlock block{start, end, 0, buffer.data()};
        EXPECT_EQ(KVX7_GetBufferDataNormal(driver.handle(), 0, &block, 1), KVX7_ERR_PARAMETER);
    }
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge", "FT_Purge", "FT_Purge"));
    // The calls and traces of the range checks are dropped, so that what follows proves that a bad
    // second argument or a null block never reaches the driver.
    FakeD2xx_Reset();
    traces.clear();
    BufferDataBlock block{1, 1, 0, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferDataNormal(driver.handle(), 2, &block, 1), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_GetBufferDataNormal(driver.handle(), 0, nullptr, 1), KVX7_ERR_PARAMETER);
    EXPECT_TRUE(driver.Calls().empty());
    EXPECT_TRACES(traces, "KVX7_GetBufferDataNormal), <ERROR : Invalid Parameter>\n",
                  "KVX7_GetBufferDataNormal), <ERROR : Invalid Parameter>\n");
}

TEST_F(TransferTest, NormalReadSendFailureWording) {
    Fill(11);
    driver.Fail("FT_Write", 1, FT_IO_ERROR);
    BufferDataBlock block{1, 1, 0, buffer.data()};
    // A failure reported by the driver comes back as its own status and is not turned into a KVX7
    // code.
    EXPECT_EQ(KVX7_GetBufferDataNormal(driver.handle(), 0, &block, 1), FT_IO_ERROR);
    EXPECT_TRACES(traces, "KVX7_GetBufferDataNormal(), <ERROR : Send faiiled>\n");
}

TEST_F(TransferTest, NormalReadOfTheLargestRange) {
    const std::size_t n = 99999;
    const std::string values = DecimalValues(n);
    Fill(11 * n);
    driver.Reply(WithBcc("%EE$RLA" + values));
    BufferDataBlock block{1, 99999, 0, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferDataNormal(driver.handle(), 1, &block, 1), KVX7_OK);
    EXPECT_EQ(Written(11 * n), values);
    EXPECT_TRUE(UntouchedFrom(11 * n));
}

// ---- Binary form -----------------------------------------------------------------------------

TEST_F(TransferTest, BinaryReadOfOnePoint) {
    Fill(4);
    // The data holds a carriage return, a '%' and a zero byte, which would mislead a reader that
    // looks for an end mark. The length is given because the string would otherwise stop at the
    // zero.
    const std::string data("\x01\r%\x00", 4);
    driver.Reply(WithBcc("%EE$RLC" + data));
    BufferDataBlock block{1, 1, 0x1234, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferBinaryData(driver.handle(), 0, &block, 1), KVX7_OK);
    EXPECT_THAT(driver.Written(), ElementsAre(WithBcc("%EE#RLC3" + Points(1, 1))));
    EXPECT_EQ(Written(4), data);
    EXPECT_TRUE(UntouchedFrom(4));
    EXPECT_EQ(block.dwDataSize, 0x1234u);
    // The reply is read one byte per call: 7 of header, 4 of data, 2 of BCC and the carriage
    // return make 14.
    EXPECT_EQ(driver.Count("FT_Read"), 14u);
    EXPECT_TRACES(traces, "KVX7_GetBufferBinaryData(), <Normal Complete>\n");
}

TEST_F(TransferTest, BinaryBccCoversTheData) {
    Fill(8);
    // The data starts with carriage returns and ends with the characters that open an error reply;
    // neither may end or divert the read.
    const std::string data("\r\r\r\r%EE!", 8);
    std::string reply = WithBcc("%EE$RLC" + data);
    driver.Reply(reply);
    BufferDataBlock block{3, 4, 0, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferBinaryData(driver.handle(), 1, &block, 1), KVX7_OK);
    EXPECT_EQ(Written(8), data);

    // Restores the sentinels after the good read. The size is the same, so the storage does not
    // move and the block's pointer stays valid.
    Fill(8);
    // Index 9 is the third data byte, after the 7 of the header. The buffer must stay untouched,
    // so the BCC has to be compared before the data is copied.
    reply[9] = 'x';  // a data byte changed, the BCC kept
    driver.Reply(reply);
    EXPECT_EQ(KVX7_GetBufferBinaryData(driver.handle(), 1, &block, 1), KVX7_ERR_COMMUNICATION);
    EXPECT_TRUE(UntouchedFrom(0));
}

// A full reply for ten points would be 50 bytes, so the read cannot simply wait for that count: an
// error reply is known by its '!' and ends at the first carriage return.
TEST_F(TransferTest, BinaryErrorReplyEndsAtItsCarriageReturn) {
    Fill(40);
    driver.Reply("%EE!2A**\rafter");
    BufferDataBlock block{1, 10, 0, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferBinaryData(driver.handle(), 0, &block, 1), KVX7_ERR_CONTROLLER);
    int32_t code = 0;
    KVX7_GetLastError(&code);
    EXPECT_EQ(code, 0x2A);
    EXPECT_EQ(driver.Readable(), 5u) << "nothing after the CR is read";
    EXPECT_TRUE(UntouchedFrom(0));
    EXPECT_TRACES(traces, "KVX7_GetBufferBinaryData(), <ERROR : Controler Error>\n");
}

TEST_F(TransferTest, BinaryShortAndLongReplies) {
    Fill(8);
    BufferDataBlock block{1, 2, 0, buffer.data()};
    // Two points need 18 bytes and only 17 come. The failure is therefore traced as one of
    // receiving, not as an invalid reply.
    driver.Reply(WithBcc("%EE$RLC1234567"));  // one byte short: the count is never reached
    EXPECT_EQ(KVX7_GetBufferBinaryData(driver.handle(), 0, &block, 1), KVX7_ERR_COMMUNICATION);
    EXPECT_TRUE(UntouchedFrom(0));
    EXPECT_EQ(LastTrace(), TraceCapture::available() ? "KVX7_GetBufferBinaryData(), <ERROR : Receive faiiled>\n" : "");
}

TEST_F(TransferTest, BinaryExcessAfterAFullReplyWaitsForTheNextPurge) {
    Fill(8);
    BufferDataBlock block{1, 2, 0, buffer.data()};
    driver.Reply(WithBcc("%EE$RLC12345678") + "extra");
    EXPECT_EQ(KVX7_GetBufferBinaryData(driver.handle(), 0, &block, 1), KVX7_OK);
    EXPECT_EQ(Written(8), "12345678");
    EXPECT_EQ(driver.Readable(), 5u) << "the excess waits for the next purge";
}

TEST_F(TransferTest, BinaryRefusals) {
    Fill(4);
    BufferDataBlock block{1, 1, 0, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferBinaryData(driver.handle(), 2, &block, 1), KVX7_ERR_PARAMETER);
    EXPECT_TRUE(driver.Calls().empty());
    EXPECT_TRACES(traces, "KVX7_GetBufferBinaryData), <ERROR : Invalid Parameter>\n");
    // The second argument was refused without a driver call, while a range beyond 99999 is refused
    // after the purge. The log is not reset in between, so the single purge proves both.
    block.dwEndPoint = 100000;
    EXPECT_EQ(KVX7_GetBufferBinaryData(driver.handle(), 0, &block, 1), KVX7_ERR_PARAMETER);
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge"));
    driver.Reply(WithBcc("%EX$RLC1234"));
    block.dwEndPoint = 1;
    EXPECT_EQ(KVX7_GetBufferBinaryData(driver.handle(), 0, &block, 1), KVX7_ERR_COMMUNICATION);
    EXPECT_TRUE(UntouchedFrom(0));
}

TEST_F(TransferTest, BinaryReadOfTheLargestRange) {
    const std::size_t n = 99999;
    std::string data(4 * n, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Since 7 and 256 have no common factor, each run of 256 bytes holds every byte value
        // once, carriage returns and zeros included.
        data[i] = static_cast<char>(i * 7);
    }
    Fill(4 * n);
    driver.Reply(WithBcc("%EE$RLC" + data));
    BufferDataBlock block{1, 99999, 0, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferBinaryData(driver.handle(), 0, &block, 1), KVX7_OK);
    EXPECT_EQ(Written(4 * n), data);
    EXPECT_TRUE(UntouchedFrom(4 * n));
}

// ---- Rapid form ------------------------------------------------------------------------------

class RapidTest : public TransferTest {
protected:
    uint32_t Read(uint32_t start, uint32_t end, KVX7_DWORD keepDiff, bool bcc = true) {
        // Rapid values take 12 characters in the buffer, one more than in the normal form, because
        // the integer part is widened to four digits.
        Fill(12 * (end - start + 1));
        // 0x5555 marks the size field, so that a test can tell whether the call stored a size
        // there. The block is set after Fill because Fill may move the buffer.
        block = {start, end, 0x5555, buffer.data()};
        return KVX7_GetBufferDataRapid(driver.handle(), 0, &block, &keepDiff, bcc ? 1 : 0);
    }
    BufferDataBlock block{};
};

TEST_F(RapidTest, OnePointIsTheFirstValueWidened) {
    driver.Reply(WithBcc("%EE$RLB+012.500000"));
    EXPECT_EQ(Read(1, 1, 0), KVX7_OK);
    EXPECT_THAT(driver.Written(), ElementsAre(WithBcc("%EE#RLB3" + Points(1, 1))));
    EXPECT_EQ(Written(12), "+0012.500000");
    EXPECT_TRUE(UntouchedFrom(12));
    // The size reported is the length of the reply's data field, 11, and not the 12 characters
    // written to the buffer.
    EXPECT_EQ(block.dwDataSize, 11u);
    EXPECT_TRACES(traces, "KVX7_GetBufferDataRapid(), <Normal Complete> Get data Size=11\n");
}

TEST_F(RapidTest, ThreePointsSummedOrKeptAsDifferences) {
    // The values after the first are differences in millionths: +250000 is 0.25 and -1000000 is
    // -1. Summed, 12.5 gives 12.75 and then 11.75; with keepDiff set, each difference is written
    // as it is. The data field has 11 + 7 + 8 = 26 characters either way.
    const std::string reply = WithBcc("%EE$RLB+012.500000+250000-1000000");
    driver.Reply(reply);
    EXPECT_EQ(Read(1, 3, 0), KVX7_OK);
    EXPECT_EQ(Written(36), "+0012.500000+0012.750000+0011.750000");
    EXPECT_EQ(block.dwDataSize, 26u);
    driver.Reply(reply);
    EXPECT_EQ(Read(1, 3, 1), KVX7_OK);
    EXPECT_EQ(Written(36), "+0012.500000+0000.250000-0001.000000");
    EXPECT_EQ(block.dwDataSize, 26u);
}

// -12.5 plus 5 millionths is -12.499995: the sum moves towards zero and the sign is kept.
TEST_F(RapidTest, NegativeFirstValueAndNoBcc) {
    driver.Reply(NoBcc("%EE$RLB-012.500000+5"));
    EXPECT_EQ(Read(4, 5, 0, false), KVX7_OK);
    EXPECT_EQ(Written(24), "-0012.500000-0012.499995");
    EXPECT_THAT(driver.Written(), ElementsAre(NoBcc("%EE#RLB3" + Points(4, 5))));
}

struct RapidBadReply {
    const char* name;
    std::string data;  // data field for three points
};

class RapidBadReplyTest : public RapidTest, public ::testing::WithParamInterface<RapidBadReply> {};

TEST_P(RapidBadReplyTest, IsACommunicationFailureThatKeepsTheSize) {
    driver.Reply(WithBcc("%EE$RLB" + GetParam().data));
    EXPECT_EQ(Read(1, 3, 0), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(block.dwDataSize, 0x5555u);
    EXPECT_EQ(LastTrace(), TraceCapture::available() ? "KVX7_GetBufferDataRapid(), <ERROR : Invalid Operation>\n" : "");
}

// A difference may have ten digits but not eleven. In the last case 9999999999 is a valid
// difference of 9999.999999, but adding 999 gives 10998.999999, which does not fit four integer
// digits. In NoSignBeforeAToken the first 11 characters are a good value, and the "1" after them
// lacks its sign.
INSTANTIATE_TEST_SUITE_P(Replies, RapidBadReplyTest,
                         ::testing::Values(RapidBadReply{"ElevenDigits", "+012.500000+12345678901+1"},
                                           RapidBadReply{"LoneSign", "+012.500000+-1"}, RapidBadReply{"Letter", "+012.500000+1a+1"},
                                           RapidBadReply{"OneTokenTooMany", "+012.500000+1+2+3"},
                                           RapidBadReply{"OneTokenTooFew", "+012.500000+1"},
                                           RapidBadReply{"ShorterThanAValue", "+012.5000"},
                                           RapidBadReply{"FirstValueMalformed", "+12.5000000+1+2"},
                                           RapidBadReply{"NoSignBeforeAToken", "+012.5000001+2"},
                                           RapidBadReply{"SumBeyondTheField", "+999.000000+9999999999+1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RapidTest, BccMismatchAndErrorReply) {
    driver.Reply("%EE$RLB+012.500000+1+200\r");
    EXPECT_EQ(Read(1, 3, 0), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(block.dwDataSize, 0x5555u);
    driver.Reply("%EE!10\r");
    EXPECT_EQ(Read(1, 3, 0), KVX7_ERR_CONTROLLER);
    int32_t code = 0;
    KVX7_GetLastError(&code);
    // The reply's "10" is hexadecimal, hence 16.
    EXPECT_EQ(code, 16);
    EXPECT_EQ(LastTrace(), TraceCapture::available() ? "KVX7_GetBufferDataRapid(), <ERROR : Controler Error>\n" : "");
}

// No reply at all becomes a communication error with a timeout trace, whereas a failing FT_Read
// hands back the driver's own status.
TEST_F(RapidTest, SilenceIsAReceiveTimeout) {
    driver.Silence();
    EXPECT_EQ(Read(1, 3, 0), KVX7_ERR_COMMUNICATION);
    EXPECT_TRACES(traces, "KVX7_GetBufferDataRapid(), <ERROR : Receive timeout>\n");
    driver.Reply(WithBcc("%EE$RLB+012.500000+1+2"));
    driver.Fail("FT_Read", 3, FT_IO_ERROR);
    EXPECT_EQ(Read(1, 3, 0), FT_IO_ERROR);
    EXPECT_EQ(LastTrace(), TraceCapture::available() ? "KVX7_GetBufferDataRapid(), <ERROR : Receive failed>\n" : "");
}

TEST_F(RapidTest, AReplyLongerThanTheLimitIsCut) {
    // One point: at most 21 of the reply's 23 bytes are read, the rest stays queued.
    driver.Reply(WithBcc("%EE$RLB+012.500000+1"));
    EXPECT_EQ(Read(1, 1, 0), KVX7_ERR_COMMUNICATION);
    // The two bytes left are the second BCC character and the carriage return. The limit of 21 is
    // the full length of a one-point reply: 7 + 11 + 2 + 1.
    EXPECT_EQ(driver.Readable(), 2u);
}

// Calls the function directly, because the Read helper passes only valid pointers and 0 as the
// second argument.
TEST_F(RapidTest, Refusals) {
    KVX7_DWORD keep = 0;
    Fill(12);
    BufferDataBlock record{1, 1, 0, buffer.data()};
    EXPECT_EQ(KVX7_GetBufferDataRapid(driver.handle(), 2, &record, &keep, 1), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_GetBufferDataRapid(driver.handle(), 0, &record, nullptr, 1), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_GetBufferDataRapid(driver.handle(), 0, nullptr, &keep, 1), KVX7_ERR_PARAMETER);
    EXPECT_TRUE(driver.Calls().empty());
    EXPECT_TRACES(traces, "KVX7_GetBufferDataRapid), <ERROR : Invalid Parameter>\n", "KVX7_GetBufferDataRapid), <ERROR : Invalid Parameter>\n",
                  "KVX7_GetBufferDataRapid), <ERROR : Invalid Parameter>\n");
    record.dwStartPoint = 0;
    EXPECT_EQ(KVX7_GetBufferDataRapid(driver.handle(), 0, &record, &keep, 1), KVX7_ERR_PARAMETER);
    // The first three calls made no driver call, so this one purge belongs to the range that
    // starts at 0.
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge"));
}

TEST_F(RapidTest, LargestRangeOfSmallSteps) {
    const std::size_t n = 99999;
    std::string data = "-050.000000";
    for (std::size_t i = 1; i < n; ++i) {
        data += i % 2 == 1 ? "+250000" : "-250000";  // quarters, exact in binary
    }
    driver.Reply(WithBcc("%EE$RLB" + data));
    EXPECT_EQ(Read(1, 99999, 0), KVX7_OK);
    EXPECT_EQ(block.dwDataSize, data.size());
    EXPECT_EQ(Written(12), "-0050.000000");
    // Values at odd indexes have one +0.25 more than -0.25 and stand at -49.75; those at even
    // indexes are back at -50. Index 50001 is odd and the last, 99998, is even, so a lost or
    // doubled difference would show here.
    EXPECT_EQ(std::string(buffer.data() + 12 * 50001, 12), "-0049.750000");
    EXPECT_EQ(std::string(buffer.data() + 12 * (n - 1), 12), "-0050.000000");
    EXPECT_TRUE(UntouchedFrom(12 * n));
}

}  // namespace
}  // namespace kvx7::test
