// A reply that arrives after its exchange failed is never taken for a later request's. The
// fake sends a late reply just before the reply to the next request, as a controller that
// was busy answers both in order once it is free; the late and the fresh replies carry
// different values, so taking one for the other shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KVX7_DLL64.h"
#include "support/fake_driver.h"

namespace kvx7::test {
namespace {

// What an export read, as text, or "" when it failed.
using Read = std::function<KVX7_DWORD(FT_HANDLE, std::string& value)>;

struct Engine {
    const char* name;
    Read read;
    std::string (*reply)(const std::string& value);  // the whole reply carrying a value
    std::string late, fresh, later;                  // the values of three replies
    std::string freshRead, laterRead;                // what the export hands back for them
    bool counted;                                    // a counted transfer: no way to skip a late reply
};

std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}
std::string Text(KVX7_DWORD value) { return std::to_string(value); }

// A setting of OUT2, read.
template <typename T, KVX7_DWORD (*Export)(FT_HANDLE, KVX7_DWORD, KVX7_DWORD, T*, unsigned char)>
KVX7_DWORD ReadSetting(FT_HANDLE h, std::string& value) {
    T read{};
    const KVX7_DWORD result = Export(h, 1, 0, &read, 1);
    value = Text(read);
    return result;
}

// Point 1 of OUT1 in the normal or binary form, width characters.
template <std::size_t width, KVX7_DWORD (*Export)(FT_HANDLE, KVX7_DWORD, BufferDataBlock*, unsigned char)>
KVX7_DWORD ReadPoint(FT_HANDLE h, std::string& value) {
    char point[width] = {};
    BufferDataBlock block{1, 1, 0, point};
    const KVX7_DWORD result = Export(h, 0, &block, 1);
    value.assign(point, width);
    return result;
}

KVX7_DWORD ReadBoth(FT_HANDLE h, std::string& value) {
    char both[22] = {};
    const KVX7_DWORD result = KVX7_Get2OutMeasureValue(h, both, 1);
    value.assign(both, sizeof both);
    return result;
}
KVX7_DWORD ReadLimit(FT_HANDLE h, std::string& value) {
    char point[11] = {};
    BufferLimitBlock block{1, 1, point};
    const KVX7_DWORD result = KVX7_BufferUpperLimit1Data(h, 0, &block, 1);
    value.assign(point, sizeof point);
    return result;
}
KVX7_DWORD ReadRapid(FT_HANDLE h, std::string& value) {
    char point[12] = {};
    BufferDataBlock block{1, 1, 0, point};
    KVX7_DWORD keep = 0;
    const KVX7_DWORD result = KVX7_GetBufferDataRapid(h, 0, &block, &keep, 1);
    value.assign(point, sizeof point);
    return result;
}
const std::vector<Engine>& Engines() {
    static const std::vector<Engine> engines{
        {"Integer", ReadSetting<KVX7_DWORD, KVX7_OutAverageTimes>, [](const std::string& v) { return WithBcc("%EE$RAV" + v); }, "00007", "00003", "00012", "3", "12",
         false},
        {"Decimal", ReadSetting<double, KVX7_OutSpan>, [](const std::string& v) { return WithBcc("%EE$RMK" + v); }, "+002.222222", "+001.111111", "+003.333333",
         "1.111111", "3.333333", false},
        {"Count", ReadSetting<KVX7_DWORD, KVX7_OutTriggerDelay>, [](const std::string& v) { return WithBcc("%EE$RDL" + v); }, "+0000000700", "+0000000300",
         "+0000001200", "300", "1200", false},
        {"MultiValue", ReadBoth, [](const std::string& v) { return WithBcc("%EE$RMA" + v); }, "+002.222222-002.222222",
         "+001.111111-001.111111", "+003.333333-003.333333", "+001.111111-001.111111", "+003.333333-003.333333", false},
        {"LimitData", ReadLimit, [](const std::string& v) { return WithBcc("%EE$RHZ" + v); }, "+002.222222", "+001.111111", "+003.333333",
         "+001.111111", "+003.333333", false},
        {"Normal", ReadPoint<11, KVX7_GetBufferDataNormal>, [](const std::string& v) { return WithBcc("%EE$RLA" + v); }, "+002.222222", "+001.111111", "+003.333333",
         "+001.111111", "+003.333333", false},
        {"Rapid", ReadRapid, [](const std::string& v) { return WithBcc("%EE$RLB" + v); }, "+002.222222", "+001.111111", "+003.333333",
         "+0001.111111", "+0003.333333", false},
        {"Binary", ReadPoint<4, KVX7_GetBufferBinaryData>, [](const std::string& v) { return WithBcc("%EE$RLC" + v); }, "2222", "1111", "3333", "", "3333", true},
    };
    return engines;
}

class LateReplyTest : public ::testing::TestWithParam<Engine> {
protected:
    // Runs one read; returns its result and leaves the value read in value.
    KVX7_DWORD Run() {
        value.clear();
        return GetParam().read(driver.handle(), value);
    }
    std::size_t StatusQueries() const { return driver.Count("FT_GetStatus"); }

    FakeDriver driver;
    std::string value;
};

TEST_P(LateReplyTest, IsNeverTakenForTheNextRequestsReply) {
    const Engine& e = GetParam();
    driver.LateReply(e.reply(e.late));
    EXPECT_EQ(Run(), KVX7_ERR_COMMUNICATION) << "no reply within the read timeout";

    driver.Reply(e.reply(e.fresh));
    const KVX7_DWORD second = Run();
    if (e.counted) {
        EXPECT_EQ(second, KVX7_ERR_COMMUNICATION) << "bytes behind a counted transfer on a line out of step";
    } else {
        ASSERT_EQ(second, KVX7_OK);
        EXPECT_EQ(value, e.freshRead) << "the late reply was taken for this one";
        EXPECT_EQ(driver.Readable(), 0u) << "the line is left empty";
    }

    // Back in step: the next read gets its own value and looks at nothing more than before.
    driver.Reply(e.reply(e.later));
    const std::size_t queriesBefore = StatusQueries();
    ASSERT_EQ(Run(), KVX7_OK);
    EXPECT_EQ(value, e.laterRead);
    if (!e.counted) {
        EXPECT_EQ(StatusQueries(), queriesBefore) << "an exchange after a good one asks nothing of the line";
    }
}

TEST_P(LateReplyTest, SeveralLateRepliesInARowAreAllDropped) {
    const Engine& e = GetParam();
    driver.LateReply(e.reply(e.late));
    driver.LateReply(e.reply(e.late));
    EXPECT_EQ(Run(), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(Run(), KVX7_ERR_COMMUNICATION);
    driver.Reply(e.reply(e.fresh));
    if (e.counted) {
        EXPECT_EQ(Run(), KVX7_ERR_COMMUNICATION);
        driver.Reply(e.reply(e.later));
        ASSERT_EQ(Run(), KVX7_OK);
        EXPECT_EQ(value, e.laterRead);
    } else {
        ASSERT_EQ(Run(), KVX7_OK);
        EXPECT_EQ(value, e.freshRead);
    }
}

TEST_P(LateReplyTest, TheNormalPathAsksNothingOfTheLine) {
    const Engine& e = GetParam();
    for (const std::string& v : {e.fresh, e.later, e.fresh}) {
        driver.Reply(e.reply(v));
        EXPECT_EQ(Run(), KVX7_OK);
    }
    EXPECT_EQ(StatusQueries(), 0u);
    EXPECT_EQ(driver.Count("FT_Purge"), 3u) << "one purge an exchange, as before";
}

INSTANTIATE_TEST_SUITE_P(Engines, LateReplyTest, ::testing::ValuesIn(Engines()),
                         [](const ::testing::TestParamInfo<Engine>& info) { return std::string(info.param.name); });

// What marks a line out of step, and what brings it back. A marked line shows in the next
// exchange's status queries (it drains the line before it sends).
class LineStepTest : public ::testing::Test {
protected:
    // Reads OUT2's averaging with a good reply and says whether the exchange looked at the line.
    bool NextExchangeChecksTheLine() {
        driver.Reply(WithBcc("%EE$RAV00004"));
        const std::size_t before = driver.Count("FT_GetStatus");
        KVX7_DWORD n = 0;
        EXPECT_EQ(KVX7_OutAverageTimes(driver.handle(), 1, 0, &n, 1), KVX7_OK);
        EXPECT_EQ(n, 4u);
        return driver.Count("FT_GetStatus") > before;
    }
    KVX7_DWORD ReadAverage() {
        KVX7_DWORD n = 0;
        return KVX7_OutAverageTimes(driver.handle(), 1, 0, &n, 1);
    }

    FakeDriver driver;
};

TEST_F(LineStepTest, EachFailureAfterTheWriteMarksTheLine) {
    struct Case {
        const char* what;
        std::function<void(FakeDriver&)> arrange;
        KVX7_DWORD result;
    };
    const Case cases[] = {
        {"silence", [](FakeDriver& d) { d.Silence(); }, KVX7_ERR_COMMUNICATION},
        {"reply cut short", [](FakeDriver& d) { d.Reply("%EE$RAV00"); }, KVX7_ERR_COMMUNICATION},
        {"wrong BCC", [](FakeDriver& d) { d.Reply("%EE$RAV0000400\r"); }, KVX7_ERR_COMMUNICATION},
        {"not a reply", [](FakeDriver& d) { d.Reply("RAV00004**\r"); }, KVX7_ERR_COMMUNICATION},
        {"short write", [](FakeDriver& d) { d.ShortWrite(1, 3); }, KVX7_ERR_COMMUNICATION},
        {"write failed", [](FakeDriver& d) { d.Fail("FT_Write", 1, FT_IO_ERROR); }, FT_IO_ERROR},
        {"read failed",
         [](FakeDriver& d) {
             d.Reply(WithBcc("%EE$RAV00004"));
             d.Fail("FT_Read", 1, FT_IO_ERROR);
         },
         FT_IO_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVX7_Close(driver.handle());
        FakeD2xx_Reset();
        c.arrange(driver);
        EXPECT_EQ(ReadAverage(), c.result);
        EXPECT_TRUE(NextExchangeChecksTheLine());
        EXPECT_FALSE(NextExchangeChecksTheLine()) << "a good exchange brings the line back in step";
    }
}

TEST_F(LineStepTest, WhatLeavesTheLineInStep) {
    driver.Reply("%EE!09**\r");  // the controller's own answer: the line is in step
    EXPECT_EQ(ReadAverage(), KVX7_ERR_CONTROLLER);
    EXPECT_FALSE(NextExchangeChecksTheLine());

    KVX7_DWORD n = 0;  // refused before anything was sent
    EXPECT_EQ(KVX7_OutAverageTimes(driver.handle(), 1, 2, &n, 1), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_OutAverageTimes(driver.handle(), 1, 1, nullptr, 1), KVX7_ERR_PARAMETER);
    EXPECT_FALSE(NextExchangeChecksTheLine());
}

TEST_F(LineStepTest, OpenAndCloseStartTheHandleInStep) {
    driver.Silence();
    EXPECT_EQ(ReadAverage(), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(KVX7_Close(driver.handle()), KVX7_OK);
    EXPECT_FALSE(NextExchangeChecksTheLine());

    driver.Silence();
    EXPECT_EQ(ReadAverage(), KVX7_ERR_COMMUNICATION);
    FT_HANDLE opened = nullptr;
    ASSERT_EQ(KVX7_OpenByIndex(0, &opened), KVX7_OK);
    ASSERT_EQ(opened, driver.handle());
    EXPECT_FALSE(NextExchangeChecksTheLine());
}

}  // namespace
}  // namespace kvx7::test
