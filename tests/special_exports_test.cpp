// The exports whose shape departs from the call frame: the analog scaling action taken by
// value, the three-step setting-memory copy, and examples of whole exchanges.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "KVX7_DLL64.h"
#include "support/fake_driver.h"
#include "support/trace_capture.h"

namespace kvx7::test {
namespace {

using ::testing::ElementsAre;

// Spells out complete messages as literals, so the text form is checked without the table's
// helpers. A test queues its replies, makes the calls and compares what the fake driver recorded;
// nothing is reset within a test, so later checks look at the last message or count the total.
// MemCopyTest adds the acknowledgements for a copy made of three writes, and MemCopyFailureTest
// runs that copy with blocks refused at different steps.
class SpecialExportTest : public ::testing::Test {
protected:
    FakeDriver driver;
    TraceCapture traces;
};

TEST_F(SpecialExportTest, AnalogScalingIsWrittenByValue) {
    driver.Reply(WithBcc("%EE$WAS"));
    EXPECT_EQ(KVX7_ExecAnalogScaling(driver.handle(), 0, 1, 4, 1), KVX7_OK);
    // The request is the code WAS, UnitCode '3' for selector 0 and the value 4 as five digits.
    EXPECT_THAT(driver.Written(), ElementsAre(WithBcc("%EE#WAS300004")));
    driver.Reply(NoBcc("%EE$WAS"));
    EXPECT_EQ(KVX7_ExecAnalogScaling(driver.handle(), 1, 1, 0, 0), KVX7_OK);
    EXPECT_EQ(driver.Written().back(), "%EE#WAS400000**\r");
}

TEST_F(SpecialExportTest, AnalogScalingRefusals) {
    EXPECT_EQ(KVX7_ExecAnalogScaling(driver.handle(), 0, 0, 4, 1), KVX7_ERR_PARAMETER) << "no read code";
    EXPECT_EQ(KVX7_ExecAnalogScaling(driver.handle(), 0, 1, 5, 1), KVX7_ERR_PARAMETER) << "above 4";
    // Both refusals come after a purge and before a write. The bad selector below is caught
    // earlier, so the count of calls stays at 2.
    EXPECT_THAT(driver.Functions(), ElementsAre("FT_Purge", "FT_Purge"));
    EXPECT_EQ(KVX7_ExecAnalogScaling(driver.handle(), 2, 1, 4, 1), KVX7_ERR_PARAMETER);
    EXPECT_EQ(driver.Calls().size(), 2u) << "a bad selector touches nothing";
    if (TraceCapture::available()) {
        EXPECT_EQ(traces.lines().back(), "KVX7_ExecAnalogScaling(), <ERROR : Invalid Parameter>\n");
    }
}

TEST_F(SpecialExportTest, AverageTimesOfOut2AsInTheTypicalWrite) {
    driver.Reply(WithBcc("%EE$WAV"));
    KVX7_DWORD value = 3;
    EXPECT_EQ(KVX7_OutAverageTimes(driver.handle(), 1, 1, &value, 1), KVX7_OK);
    ASSERT_EQ(driver.Written().size(), 1u);
    const std::string request = driver.Written()[0];
    // The 13 characters compared below, two check characters and the carriage return make 16.
    EXPECT_EQ(request.size(), 16u);
    EXPECT_EQ(request.substr(0, 13), "%EE#WAV400003");
    EXPECT_EQ(request.back(), '\r');
}

TEST_F(SpecialExportTest, StateReadsAsTheControllerAnswers) {
    KVX7_DWORD value = 0;
    driver.Reply(WithBcc("%EE$ROA00007"));
    EXPECT_EQ(KVX7_GetAlarmState(driver.handle(), 1, &value, 1), KVX7_OK);
    EXPECT_EQ(value, 7u);
    // 8 is one above the limit of 7: the status reports an error, yet the variable still receives
    // the 8.
    driver.Reply(WithBcc("%EE$ROA00008"));
    EXPECT_EQ(KVX7_GetAlarmState(driver.handle(), 1, &value, 1), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(value, 8u);
    EXPECT_EQ(driver.Written()[0], WithBcc("%EE#ROA4"));

    driver.Reply(NoBcc("%EE$RHI00001"));
    EXPECT_EQ(KVX7_GetHighState(driver.handle(), 0, &value, 0), KVX7_OK);
    EXPECT_EQ(driver.Written().back(), "%EE#RHI3**\r");

    double measured = 0;
    driver.Reply(WithBcc("%EE$RMD-012.500000"));
    EXPECT_EQ(KVX7_GetMeasureValue(driver.handle(), 0, &measured, 1), KVX7_OK);
    // 12.5 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(measured, -12.5);

    driver.Reply(WithBcc("%EE$RID01024"));
    EXPECT_EQ(KVX7_GetLightWaveData(driver.handle(), 0, &value, 1), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(driver.Written().back(), WithBcc("%EE#RID1"));
}

TEST_F(SpecialExportTest, ScalingVoltageSendsThreeDecimals) {
    double value = 1.2345678;
    driver.Reply(WithBcc("%EE$WVH"));
    EXPECT_EQ(KVX7_OutScalingVoltageValueA(driver.handle(), 0, 1, &value, 1), KVX7_OK);
    driver.Reply(WithBcc("%EE$WAH"));
    EXPECT_EQ(KVX7_OutScalingMeasureValueA(driver.handle(), 0, 1, &value, 1), KVX7_OK);
    // The voltage is cut, not rounded, to three decimals and then padded with zeros: 1.2345678
    // becomes 1.234, where rounding would give 1.235. The measured value is rounded to six
    // decimals, giving 1.234568.
    EXPECT_THAT(driver.Written(), ElementsAre(WithBcc("%EE#WVH3+001.234000"), WithBcc("%EE#WAH3+001.234568")));
}

TEST_F(SpecialExportTest, NullValueIsRefused) {
    EXPECT_EQ(KVX7_OutSpan(driver.handle(), 0, 0, nullptr, 1), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_ExecMemSave(driver.handle(), nullptr, 1), KVX7_ERR_PARAMETER);
    EXPECT_EQ(KVX7_GetGoState(driver.handle(), 0, nullptr, 1), KVX7_ERR_PARAMETER);
    // Counts writes rather than all driver calls, so the test does not fix whether a purge comes
    // before the refusal.
    EXPECT_EQ(driver.Count("FT_Write"), 0u);
}

// ---- The setting-memory copy ----------------------------------------------------------------

class MemCopyTest : public SpecialExportTest {
protected:
    // Replies are queued in the order of the steps: WSF, WDF, WCF. A copy that stops early leaves
    // the rest unused.
    void AckAll() {
        driver.Reply(WithBcc("%EE$WSF"));
        driver.Reply(WithBcc("%EE$WDF"));
        driver.Reply(WithBcc("%EE$WCF"));
    }
};

TEST_F(MemCopyTest, SendsThreeWritesInOrder) {
    AckAll();
    unsigned char block[3] = {2, 5, 0};
    EXPECT_EQ(KVX7_ExecMemCopy(driver.handle(), block, 1), KVX7_OK);
    // Each byte of the block becomes its own write with UnitCode '0', so the 2 goes out as WSF,
    // '0', 00002.
    EXPECT_THAT(driver.Written(), ElementsAre(WithBcc("%EE#WSF000002"), WithBcc("%EE#WDF000005"), WithBcc("%EE#WCF000000")));
    EXPECT_EQ(block[0], 2);
    EXPECT_EQ(block[1], 5);
    EXPECT_EQ(block[2], 0);
    if (TraceCapture::available()) {
        const auto lines = traces.lines();
        // Three lines for each of the three steps and one closing line from the export itself make
        // 10.
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[0], "SysMemCopyFrom(), <Send Command : " + WithBcc("%EE#WSF000002") + ">\n");
        EXPECT_EQ(lines[2], "*** SysMemCopyFrom() *** <Normal Complete>\n");
        EXPECT_EQ(lines[5], "*** SysMemCopyTo() *** <Normal Complete>\n");
        EXPECT_EQ(lines[8], "*** SysMemCopy() *** <Normal Complete>\n");
        EXPECT_EQ(lines[9], "KVX7_ExecMemCopy(), <Normal Complete>\n");
    }
}

struct CopyFailure {
    const char* name;
    unsigned char block[3];
    // Number of requests already sent when the refusal comes; earlier steps are not taken back.
    std::size_t written;
    const char* message;
};

// MemCopyTest has no parameter of its own, so WithParamInterface adds one without a second Test
// base.
class MemCopyFailureTest : public MemCopyTest, public ::testing::WithParamInterface<CopyFailure> {};

TEST_P(MemCopyFailureTest, StopsAtTheFirstRefusedByte) {
    const CopyFailure& c = GetParam();
    AckAll();
    // The parameter is const, so the bytes are copied into a writable array, which also lets the
    // test see whether the call changed them.
    unsigned char block[3] = {c.block[0], c.block[1], c.block[2]};
    EXPECT_EQ(KVX7_ExecMemCopy(driver.handle(), block, 1), KVX7_ERR_PARAMETER);
    EXPECT_EQ(driver.Written().size(), c.written);
    EXPECT_EQ(KVX7_GetLastError(nullptr), KVX7_ERR_PARAMETER);
    EXPECT_TRUE(block[0] == c.block[0] && block[1] == c.block[1] && block[2] == c.block[2]);
    if (TraceCapture::available()) {
        EXPECT_EQ(traces.lines().back(), c.message);
    }
}

// With {1, 16, 0} the first write goes out, then 16 is refused before the second, so one request
// is recorded.
INSTANTIATE_TEST_SUITE_P(Blocks, MemCopyFailureTest,
                         ::testing::Values(CopyFailure{"Source200", {200, 1, 0}, 0, "KVX7_ExecMemCopy(), <ERROR : SysMemCopyFrom failed>\n"},
                                           CopyFailure{"Destination16", {1, 16, 0}, 1, "KVX7_ExecMemCopy(), <ERROR : SysMemCopyTo failed>\n"},
                                           CopyFailure{"Value3", {1, 2, 3}, 2, "KVX7_ExecMemCopy(), <ERROR : SysMemCopy failed>\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemCopyTest, ControllerErrorAtTheSecondStep) {
    driver.Reply(WithBcc("%EE$WSF"));
    driver.Reply("%EE!0C\r");
    unsigned char block[3] = {1, 2, 0};
    EXPECT_EQ(KVX7_ExecMemCopy(driver.handle(), block, 1), KVX7_ERR_CONTROLLER);
    int32_t code = 0;
    EXPECT_EQ(KVX7_GetLastError(&code), KVX7_ERR_CONTROLLER);
    // The controller's error code is hexadecimal text: 0C is 12.
    EXPECT_EQ(code, 12);
    EXPECT_EQ(driver.Written().size(), 2u);
}

TEST_F(MemCopyTest, NullBlockIsRefusedBeforeAnythingIsSent) {
    EXPECT_EQ(KVX7_ExecMemCopy(driver.handle(), nullptr, 1), KVX7_ERR_PARAMETER);
    // The block pointer is checked before the purge, so the driver sees no call at all.
    EXPECT_TRUE(driver.Calls().empty());
}

}  // namespace
}  // namespace kvx7::test
