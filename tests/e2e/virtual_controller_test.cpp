// The library against virtual controllers through our ftd2xx driver: what a host program
// sees when FTD2XX_VIRTUAL names the controllers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "KVX7_DLL64.h"

namespace {

using ::testing::ElementsAre;

// Sets the variable for the whole process, and it stays set after the test. Each test therefore
// sets its own list before its first library call, or it would meet the controllers of an earlier
// test.
void SetVirtual(const std::string& value) {
#if defined(_WIN32)
    _putenv(("FTD2XX_VIRTUAL=" + value).c_str());
#else
    // The last argument 1 replaces a value that is already set. With 0 the list of the first test
    // would stay in force for the later ones.
    setenv("FTD2XX_VIRTUAL", value.c_str(), 1);
#endif
}

// Opens the controller of a serial number for one test, and closes it after.
class Controller {
public:
    // A constructor cannot use the ASSERT macros, which return from the function, so the status is
    // kept in result. Tests assert on result before they use the handle.
    explicit Controller(const char* serial) { result = KVX7_Open(&handle, serial); }
    ~Controller() {
        // After a refused open there is nothing to close.
        if (result == KVX7_OK) {
            KVX7_Close(handle);
        }
    }
    // Shortens the read timeout, so that silence costs little.
    void ReadTimeout(uint32_t ms) const {
        MaintenanceDevice device{handle, nullptr};
        // Both values of the request get the same ms, so the helper does not depend on which of
        // them is for reading.
        MaintenanceRequest request{MAINT_SET_TIMEOUTS, ms, ms};
        EXPECT_EQ(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, &device, nullptr, nullptr, &request), KVX7_OK);
    }
    FT_HANDLE handle = nullptr;
    uint32_t result = 0;
};

// KVX7_GetLastError takes no handle, so ask straight after the failing call, before another call
// can replace the code. The code starts at 0, which no test here expects, so a call that wrote
// nothing would fail the comparison.
int32_t ControllerCode() {
    int32_t code = 0;
    KVX7_GetLastError(&code);
    return code;
}

class VirtualControllerTest : public ::testing::Test {
protected:
    // Commas separate the controllers and a colon starts the options of one. The order of the list
    // gives the indexes: SIM00001 is 0 and SIM00002 is 1. gtest runs SetUp before each test body,
    // so the list stands before the library is first asked.
    void SetUp() override { SetVirtual("SIM00001,SIM00002:seed=2"); }
};

TEST_F(VirtualControllerTest, ListsAndOpensByIndexAndSerialNumber) {
    KVX7_DWORD count = 0;
    ASSERT_EQ(KVX7_GetCount(&count), KVX7_OK);
    EXPECT_EQ(count, 2u);
    char serial[64] = {};
    ASSERT_EQ(KVX7_GetSerialNumber(1, serial), KVX7_OK);
    EXPECT_STREQ(serial, "SIM00002");
    // Two controllers have the indexes 0 and 1, so 2 is the first one past the end.
    EXPECT_NE(KVX7_GetSerialNumber(2, serial), KVX7_OK);

    FT_HANDLE first = nullptr;
    ASSERT_EQ(KVX7_OpenByIndex(0, &first), KVX7_OK);
    FT_HANDLE again = nullptr;
    // The controller was opened by index and is now asked for by serial number. The refusal shows
    // that both ways lead to the same device and share one record of who has it open.
    EXPECT_NE(KVX7_Open(&again, "SIM00001"), KVX7_OK) << "one owner at a time";
    // Opened while first is still open: ownership is per controller, so another one in use does
    // not get in the way.
    Controller second("SIM00002");
    EXPECT_EQ(second.result, KVX7_OK);
    EXPECT_EQ(KVX7_Close(first), KVX7_OK);
    EXPECT_NE(KVX7_Close(first), KVX7_OK) << "a closed handle is refused, not used";
    EXPECT_NE(KVX7_Open(&again, "NOSUCH"), KVX7_OK);
}

// Each group writes a value, overwrites the variable, and reads the value back. Without the
// overwriting, a read that stored nothing would still compare equal. The argument before the value
// pointer is 1 to write and 0 to read, and the one before that, where there is one, selects the
// head or the output.
TEST_F(VirtualControllerTest, SettingsOfEachFamilyRoundTrip) {
    Controller c("SIM00001");
    ASSERT_EQ(c.result, KVX7_OK);
    // Goes through the settings once with a block check code on the exchange and once without.
    for (const unsigned char bcc : {1, 0}) {
        KVX7_DWORD value = 65535;
        EXPECT_EQ(KVX7_HeadAlarmDelayTimes(c.handle, 1, 1, &value, bcc), KVX7_OK);
        value = 0;
        EXPECT_EQ(KVX7_HeadAlarmDelayTimes(c.handle, 1, 0, &value, bcc), KVX7_OK);
        EXPECT_EQ(value, 65535u);

        double calibration = -123.456789;
        EXPECT_EQ(KVX7_HeadCalibMeasureValueB(c.handle, 0, 1, &calibration, bcc), KVX7_OK);
        calibration = 0;
        EXPECT_EQ(KVX7_HeadCalibMeasureValueB(c.handle, 0, 0, &calibration, bcc), KVX7_OK);
        // Exact equality is intended: the value has six decimals, and none of them may be lost on
        // the way to the controller and back.
        EXPECT_EQ(calibration, -123.456789);

        double span = 2.5;
        EXPECT_EQ(KVX7_OutSpan(c.handle, 1, 1, &span, bcc), KVX7_OK);
        span = 0;
        EXPECT_EQ(KVX7_OutSpan(c.handle, 1, 0, &span, bcc), KVX7_OK);
        EXPECT_EQ(span, 2.5);

        KVX7_DWORD delay = 10000000;
        EXPECT_EQ(KVX7_OutTriggerDelay(c.handle, 0, 1, &delay, bcc), KVX7_OK);
        delay = 0;
        EXPECT_EQ(KVX7_OutTriggerDelay(c.handle, 0, 0, &delay, bcc), KVX7_OK);
        EXPECT_EQ(delay, 10000000u);

        KVX7_DWORD cycle = 9;
        EXPECT_EQ(KVX7_CmnSamplingCycle(c.handle, 1, &cycle, bcc), KVX7_OK);
        cycle = 0;
        EXPECT_EQ(KVX7_CmnSamplingCycle(c.handle, 0, &cycle, bcc), KVX7_OK);
        EXPECT_EQ(cycle, 9u);

        KVX7_DWORD baud = 2;
        EXPECT_EQ(KVX7_SysRs232cBaudrate(c.handle, 1, &baud, bcc), KVX7_OK);
        baud = 0;
        EXPECT_EQ(KVX7_SysRs232cBaudrate(c.handle, 0, &baud, bcc), KVX7_OK);
        EXPECT_EQ(baud, 2u);
    }
    // Head A and head B, OUT1 and OUT2 keep settings of their own.
    KVX7_DWORD other = 0;
    // The loop wrote to selector 1 alone. Finding 65535 under selector 0 would mean that both
    // heads share one stored value.
    EXPECT_EQ(KVX7_HeadAlarmDelayTimes(c.handle, 0, 0, &other, 1), KVX7_OK);
    EXPECT_NE(other, 65535u);
    double otherSpan = 0;
    EXPECT_EQ(KVX7_OutSpan(c.handle, 0, 0, &otherSpan, 1), KVX7_OK);
    EXPECT_NE(otherSpan, 2.5);
}

TEST_F(VirtualControllerTest, MeasuredValuesAndStates) {
    Controller c("SIM00001");
    ASSERT_EQ(c.result, KVX7_OK);
    for (uint32_t out = 0; out < 2; ++out) {
        // Starts far outside the range checked below, so a call that reports success without
        // storing a value fails the test.
        double value = 1e9;
        EXPECT_EQ(KVX7_GetMeasureValue(c.handle, out, &value, 1), KVX7_OK);
        EXPECT_LE(value, 999.999999);
        EXPECT_GE(value, -999.999999);
        KVX7_DWORD high = 9, go = 9, low = 9;
        EXPECT_EQ(KVX7_GetHighState(c.handle, out, &high, 1), KVX7_OK);
        EXPECT_EQ(KVX7_GetGoState(c.handle, out, &go, 1), KVX7_OK);
        EXPECT_EQ(KVX7_GetLowState(c.handle, out, &low, 1), KVX7_OK);
        // Three states of 0 or 1 add up to 3 at most. One variable left at 9 already breaks the
        // bound, and so does any state above 3. The test does not ask that exactly one of them is
        // set.
        EXPECT_LE(high + go + low, 3u);
        KVX7_DWORD alarm = 99;
        EXPECT_EQ(KVX7_GetAlarmState(c.handle, out, &alarm, 1), KVX7_OK);
        EXPECT_LE(alarm, 7u);
    }
    // Room for two values of 11 characters each, such as "+012.345678", with no place for a
    // terminating NUL.
    char both[22];
    EXPECT_EQ(KVX7_Get2OutMeasureValue(c.handle, both, 1), KVX7_OK);
    // Two outputs of 17 characters: a value of 11 and then 6 state characters.
    char all[34];
    EXPECT_EQ(KVX7_GetOutAll(c.handle, all, 1), KVX7_OK);
    // The states of the first output are at 11 to 16. The second output starts at 17, so its
    // states are at 17 + 11 = 28 up to 33. The strings are built with a length because the array
    // need not end in a NUL.
    for (const char state : std::string(all + 11, 6) + std::string(all + 28, 6)) {
        EXPECT_TRUE(state == '0' || state == '1');
    }
}

TEST_F(VirtualControllerTest, SettingMemoriesKeepTheirOwnSettings) {
    Controller c("SIM00001");
    ASSERT_EQ(c.result, KVX7_OK);
    // The average is written while memory 3 is the current one. After the change back to memory 0
    // the same read must give something other than 12, which shows that settings belong to the
    // memory that was current when they were written.
    KVX7_DWORD memory = 3;
    ASSERT_EQ(KVX7_ExecMemChange(c.handle, 1, &memory, 1), KVX7_OK);
    KVX7_DWORD average = 12;
    ASSERT_EQ(KVX7_OutAverageTimes(c.handle, 0, 1, &average, 1), KVX7_OK);
    memory = 0;
    ASSERT_EQ(KVX7_ExecMemChange(c.handle, 1, &memory, 1), KVX7_OK);
    KVX7_DWORD read = 0;
    ASSERT_EQ(KVX7_OutAverageTimes(c.handle, 0, 0, &read, 1), KVX7_OK);
    EXPECT_NE(read, 12u);

    // Copies memory 3 to memory 5. Nothing in this test writes 12 while memory 5 is current, so
    // the 12 read there at the end came with the copy.
    unsigned char copy[3] = {3, 5, 0};
    ASSERT_EQ(KVX7_ExecMemCopy(c.handle, copy, 1), KVX7_OK);
    memory = 5;
    ASSERT_EQ(KVX7_ExecMemChange(c.handle, 1, &memory, 1), KVX7_OK);
    // Cleared first, so that the 5 expected below has to come from the controller.
    memory = 0;
    ASSERT_EQ(KVX7_ExecMemChange(c.handle, 0, &memory, 1), KVX7_OK);
    EXPECT_EQ(memory, 5u);
    ASSERT_EQ(KVX7_OutAverageTimes(c.handle, 0, 0, &read, 1), KVX7_OK);
    EXPECT_EQ(read, 12u);
}

TEST_F(VirtualControllerTest, ControllerErrorsCarryTheModelsCode) {
    Controller c("SIM00001");
    ASSERT_EQ(c.result, KVX7_OK);
    KVX7_DWORD count = 0;
    // The judge-count reads pass their selector on unchecked: UnitCode '5' is not an output.
    EXPECT_EQ(KVX7_GetUpperLimit1JudgeCount(c.handle, 2, &count, 1), KVX7_ERR_CONTROLLER);
    // KVX7_ERR_CONTROLLER says that the controller answered with an error. Which error it was is
    // kept apart from the status and fetched here.
    EXPECT_EQ(ControllerCode(), 0x04);
}

TEST_F(VirtualControllerTest, MaintenanceRawExchangeAndVersion) {
    Controller c("SIM00002");
    ASSERT_EQ(c.result, KVX7_OK);
    // A complete frame made by hand, since the raw write takes the bytes as they are: 8 characters
    // up to the unit, two asterisks in place of the check code, and the carriage return. That
    // makes the 11 bytes asked for below, without the NUL of the literal.
    char request[] = "%EE#RMM1**\r";
    MaintenanceDevice device{c.handle, request};
    MaintenanceRequest write{MAINT_WRITE, 11, 0};
    ASSERT_EQ(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, &device, nullptr, nullptr, &write), KVX7_OK);
    // The request block is also the answer: dwParam2 went in as 0 and comes back as the number of
    // bytes transferred.
    EXPECT_EQ(write.dwParam2, 11u);
    char reply[32] = {};
    device.lpBuffer = reply;
    // 7 characters of header and code, 5 digits, 2 asterisks and a carriage return make the 15
    // bytes of the reply.
    MaintenanceRequest read{MAINT_READ, 15, 0};
    ASSERT_EQ(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, &device, nullptr, nullptr, &read), KVX7_OK);
    EXPECT_EQ(read.dwParam2, 15u);
    // Stops before the digits, which depend on the controller's setting.
    EXPECT_EQ(std::string(reply, 7), "%EE$RMM");
    MaintenanceRequest version{MAINT_GET_VERSION, 0, 0};
    // The version concerns the library and not a controller, so no device is passed. The answer
    // comes back in the two parameters.
    ASSERT_EQ(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, nullptr, nullptr, nullptr, &version), KVX7_OK);
    EXPECT_EQ(version.dwParam1, 0x0002001Eu);
    EXPECT_EQ(version.dwParam2, 0x00020002u);
}

// ---- The data buffer -------------------------------------------------------------------------

// The value a 4-byte binary point carries: millionths, least significant byte first.
int64_t BinaryMillionths(const char* bytes) {
    uint32_t raw = 0;
    // Starts at the last byte, which is the most significant. The bytes 40 E2 01 00 become
    // 0x0001E240, that is 123456 millionths or 0.123456.
    for (int i = 3; i >= 0; --i) {
        // Plain char may be signed. Without the cast a byte such as E2 would be widened with ones
        // and overwrite the higher bytes already collected.
        raw = (raw << 8) | static_cast<unsigned char>(bytes[i]);
    }
    // Turns the 32 bits into a signed number before widening: FF FF FF FF is -1 millionth and not
    // 4294967295.
    return static_cast<int32_t>(raw);
}

// Millionths of a decimal text of three (normal) or four (rapid) integer digits.
int64_t TextMillionths(const std::string& text) {
    // Finding the point lets one function read both widths. "+012.345678" has it at 4, which gives
    // 12 and 345678, so 12345678; "+0012.345678" has it at 5 and gives the same.
    const std::size_t point = text.find('.');
    const int64_t integer = std::stoll(text.substr(1, point - 1));
    const int64_t fraction = std::stoll(text.substr(point + 1, 6));
    const int64_t magnitude = integer * 1000000 + fraction;
    // The sign is applied last, to the whole magnitude. In "-000.500000" the integer part is 0 and
    // could not carry it.
    return text[0] == '-' ? -magnitude : magnitude;
}

// Records points at the fastest sampling cycle until the buffer stops by itself.
void Record(FT_HANDLE handle, KVX7_DWORD points) {
    // The cycle and the number of points are set before the recording starts. A failed ASSERT in
    // this helper leaves only the helper; the calling test is marked as failed but goes on.
    KVX7_DWORD cycle = 0;
    ASSERT_EQ(KVX7_CmnSamplingCycle(handle, 1, &cycle, 1), KVX7_OK);
    ASSERT_EQ(KVX7_BufferStoreNum(handle, 1, &points, 1), KVX7_OK);
    KVX7_DWORD start = 1;
    ASSERT_EQ(KVX7_ExecBuffering(handle, 1, &start, 1), KVX7_OK);
    KVX7_DWORD state = 0;
    // Polls up to 500 times with 10 ms between, so it gives the recording about 5 seconds before
    // the check below fails.
    for (int i = 0; i < 500 && state != 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(KVX7_GetBufferState(handle, 0, &state, 1), KVX7_OK);
    }
    ASSERT_EQ(state, 3u) << "stopped by itself once full";
    KVX7_DWORD held = 0;
    ASSERT_EQ(KVX7_GetBufferFinalDataPoint(handle, 1, &held, 1), KVX7_OK);
    // With this checked, callers may read points 1 to points.
    ASSERT_EQ(held, points);
}

TEST_F(VirtualControllerTest, TheThreeBufferedFormsAgreePointForPoint) {
    Controller c("SIM00002");
    ASSERT_EQ(c.result, KVX7_OK);
    const uint32_t n = 500;
    Record(c.handle, n);
    for (uint32_t out = 0; out < 2; ++out) {
        // A point takes 11 characters as normal text, 4 bytes as binary, and 12 characters as
        // rapid text, which has one more integer digit.
        std::vector<char> normal(11 * n), binary(4 * n), absolute(12 * n), differences(12 * n);
        // Points count from 1 and the last one is included, so 1 to n is n points. The same block
        // serves the reads that follow, with another buffer each time.
        BufferDataBlock block{1, n, 0, normal.data()};
        ASSERT_EQ(KVX7_GetBufferDataNormal(c.handle, out, &block, 1), KVX7_OK);
        block.lpBuffer = binary.data();
        ASSERT_EQ(KVX7_GetBufferBinaryData(c.handle, out, &block, 0), KVX7_OK);
        KVX7_DWORD keep = 0;
        block.lpBuffer = absolute.data();
        ASSERT_EQ(KVX7_GetBufferDataRapid(c.handle, out, &block, &keep, 1), KVX7_OK);
        // The size is not that of the expanded text, which takes 12 * 500 = 6000 characters. The
        // bounds allow 11 characters for the first point and 2 to 11 for each later one, so 1009
        // to 5500.
        EXPECT_GE(block.dwDataSize, 11 + 2 * (n - 1));
        EXPECT_LE(block.dwDataSize, 11 * n);
        // With 0 the rapid read gave absolute values; with 1 it leaves the differences between
        // neighbouring points.
        keep = 1;
        block.lpBuffer = differences.data();
        ASSERT_EQ(KVX7_GetBufferDataRapid(c.handle, out, &block, &keep, 1), KVX7_OK);
        for (uint32_t i = 0; i < n; ++i) {
            // The normal text is the reference for the other forms. Comparing whole millionths
            // keeps floating-point rounding out of it.
            const int64_t value = TextMillionths(std::string(normal.data() + 11 * i, 11));
            ASSERT_EQ(BinaryMillionths(binary.data() + 4 * i), value) << "point " << i + 1;
            ASSERT_EQ(TextMillionths(std::string(absolute.data() + 12 * i, 12)), value) << "point " << i + 1;
            // The first point has no point before it, so its entry in differences is not checked.
            if (i > 0) {
                const int64_t before = TextMillionths(std::string(normal.data() + 11 * (i - 1), 11));
                ASSERT_EQ(TextMillionths(std::string(differences.data() + 12 * i, 12)), value - before) << "point " << i + 1;
            }
        }
        // A part of the recording is the same points again.
        std::vector<char> part(11 * 10);
        // Point 101 has index 100, so its text starts at 11 * 100 in the full read. Ten points of
        // 11 characters make the 110 compared.
        BufferDataBlock middle{101, 110, 0, part.data()};
        ASSERT_EQ(KVX7_GetBufferDataNormal(c.handle, out, &middle, 1), KVX7_OK);
        EXPECT_EQ(std::string(part.data(), part.size()), std::string(normal.data() + 11 * 100, 110));
    }
    // Points beyond those held are the controller's error.
    std::vector<char> beyond(11 * 2);
    // Point n is held and n + 1 is not. One missing point is enough for the whole request to be
    // refused.
    BufferDataBlock block{n, n + 1, 0, beyond.data()};
    EXPECT_EQ(KVX7_GetBufferDataNormal(c.handle, 0, &block, 1), KVX7_ERR_CONTROLLER);
    EXPECT_EQ(ControllerCode(), 0x09);
}

TEST_F(VirtualControllerTest, LimitDataAndJudgeCounts) {
    Controller c("SIM00001");
    ASSERT_EQ(c.result, KVX7_OK);
    // Three values of 11 characters follow each other without a separator, 33 in all.
    std::string limits = "+000.100000+000.200000+000.300000";
    BufferLimitBlock block{1, 3, limits.data()};
    ASSERT_EQ(KVX7_BufferUpperLimit1Data(c.handle, 1, &block, 1), KVX7_OK);
    // The filler does not occur in a limit text, so a character the read failed to store shows up
    // in the comparison.
    std::string read(33, '#');
    block.lpBuffer = read.data();
    ASSERT_EQ(KVX7_BufferUpperLimit1Data(c.handle, 0, &block, 1), KVX7_OK);
    EXPECT_EQ(read, limits);
    // The text keeps its length of 33 and differs from a good one in a single character of the
    // second value.
    std::string bad = "+000.100000+000.2000X0+000.300000";
    block.lpBuffer = bad.data();
    EXPECT_EQ(KVX7_BufferUpperLimit1Data(c.handle, 1, &block, 1), KVX7_ERR_CONTROLLER) << "the model checks limit values";

    Record(c.handle, 200);
    for (auto* judgeCount : {&KVX7_GetUpperLimit1JudgeCount, &KVX7_GetUpperLimit2JudgeCount, &KVX7_GetLowerLimit1JudgeCount,
                             &KVX7_GetLowerLimit2JudgeCount}) {
        // Starts above the 200 points recorded, which no count of judged points can exceed.
        KVX7_DWORD count = 99999;
        ASSERT_EQ(judgeCount(c.handle, 0, &count, 1), KVX7_OK);
        EXPECT_LE(count, 200u);
    }
}

// ---- Faults ----------------------------------------------------------------------------------

TEST(VirtualControllerFaults, SilenceWithAShortTimeoutIsACommunicationFailure) {
    SetVirtual("QUIET:faults=silent:every=1:silent=1000");
    Controller c("QUIET");
    ASSERT_EQ(c.result, KVX7_OK);
    c.ReadTimeout(30);
    KVX7_DWORD value = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(KVX7_OutAverageTimes(c.handle, 0, 0, &value, 1), KVX7_ERR_COMMUNICATION);
    // The limit is 25 for a timeout of 30, which leaves room for timer granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25)) << "the read waited for its timeout";
}

TEST(VirtualControllerFaults, CorruptedBccIsRefused) {
    SetVirtual("NOISY:faults=bcc:every=1");
    Controller c("NOISY");
    ASSERT_EQ(c.result, KVX7_OK);
    // A refused reply must leave the caller's variable as it was, so it starts with a recognisable
    // value.
    KVX7_DWORD value = 77;
    EXPECT_EQ(KVX7_OutAverageTimes(c.handle, 0, 0, &value, 1), KVX7_ERR_COMMUNICATION);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(KVX7_OutAverageTimes(c.handle, 0, 0, &value, 0), KVX7_ERR_COMMUNICATION) << "a BCC where \"**\" belongs";
}

TEST(VirtualControllerFaults, InjectedErrorReply) {
    SetVirtual("GRUMPY:faults=error:every=1");
    Controller c("GRUMPY");
    ASSERT_EQ(c.result, KVX7_OK);
    double span = 0;
    EXPECT_EQ(KVX7_OutSpan(c.handle, 0, 0, &span, 1), KVX7_ERR_CONTROLLER);
    EXPECT_EQ(ControllerCode(), 0x7F);
}

TEST(VirtualControllerFaults, EveryNthExchangeOnly) {
    SetVirtual("SOMETIMES:faults=drop:every=3");
    Controller c("SOMETIMES");
    ASSERT_EQ(c.result, KVX7_OK);
    c.ReadTimeout(20);
    std::vector<uint32_t> results;
    for (int i = 0; i < 6; ++i) {
        KVX7_DWORD value = 0;
        results.push_back(KVX7_OutAverageTimes(c.handle, 0, 0, &value, 1));
    }
    // Only the third and sixth reads fail, so opening the controller and setting the timeout do
    // not shift the count of exchanges. The success of the fourth shows that a lost reply does not
    // spoil the next exchange.
    EXPECT_THAT(results, ElementsAre(KVX7_OK, KVX7_OK, KVX7_ERR_COMMUNICATION, KVX7_OK, KVX7_OK, KVX7_ERR_COMMUNICATION));
}

TEST(VirtualControllerThreads, HandlesOnSeveralThreadsAtOnce) {
    // The environment is set before any thread runs, since changing it while others read it is not
    // reliable.
    SetVirtual("T1,T2,T3,T4");
    std::vector<std::thread> threads;
    // Each thread writes its own element and the vector keeps its size, so no lock is needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            FT_HANDLE handle = nullptr;
            const std::string serial = "T" + std::to_string(t + 1);
            if (KVX7_Open(&handle, serial.c_str()) != KVX7_OK) {
                // More than the 200 failures the loop can count, so a failed open can be told from
                // failed exchanges.
                failures[t] = 1000;
                return;
            }
            for (uint32_t i = 0; i < 200; ++i) {
                // The value changes in every round, and 99 is outside its range of 0 to 16. A
                // reply from an earlier round or a read that stored nothing is therefore noticed.
                KVX7_DWORD value = i % 17;
                KVX7_DWORD read = 99;
                if (KVX7_OutAverageTimes(handle, 1, 1, &value, 1) != KVX7_OK || KVX7_OutAverageTimes(handle, 1, 0, &read, 1) != KVX7_OK ||
                    read != value) {
                    ++failures[t];
                }
            }
            KVX7_Close(handle);
        });
    }
    for (std::thread& thread : threads) {
        // All threads must end before failures is read. Destroying a std::thread that was not
        // joined would also end the program.
        thread.join();
    }
    EXPECT_THAT(failures, ElementsAre(0, 0, 0, 0));
}

TEST(VirtualControllerList, BadEntriesListNoDevice) {
    // The second entry has a space in its serial number and the third a seed that is not a number.
    // Both are left out and the indexes close up, so GOOD3 is at 1.
    SetVirtual("GOOD1,bad serial,GOOD2:seed=x,GOOD3");
    KVX7_DWORD count = 0;
    ASSERT_EQ(KVX7_GetCount(&count), KVX7_OK);
    EXPECT_EQ(count, 2u);
    char serial[64] = {};
    ASSERT_EQ(KVX7_GetSerialNumber(1, serial), KVX7_OK);
    EXPECT_STREQ(serial, "GOOD3");
}

}  // namespace
