// The library over a real serial path: our driver opens the pseudo-terminal that kvx7-sim
// serves one virtual controller on, named in FTD2XX_PORTS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "KVX7_DLL64.h"
#include "d2xx.h"
#include "serial/simulator_process.h"

namespace kvx7::test {
namespace {

void SetTimeouts(FT_HANDLE handle, uint32_t readMs, uint32_t writeMs) {
    MaintenanceDevice device{handle, nullptr};
    MaintenanceRequest request{MAINT_SET_TIMEOUTS, readMs, writeMs};
    ASSERT_EQ(KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, &device, nullptr, nullptr, &request), KVX7_OK);
}

// A simulator with its options, its pseudo-terminal listed as PTY00001 and opened.
class OverPseudoTerminal {
public:
    explicit OverPseudoTerminal(const std::vector<std::string>& options) : simulator(options) {
        ::setenv("FTD2XX_VIRTUAL", "", 1);
        ::setenv("FTD2XX_PORTS", ("PTY00001=" + simulator.path()).c_str(), 1);
        opened = !simulator.path().empty() && KVX7_Open(&handle, "PTY00001") == KVX7_OK;
    }
    ~OverPseudoTerminal() {
        if (opened) {
            KVX7_Close(handle);
        }
    }
    SimulatorProcess simulator;
    FT_HANDLE handle = nullptr;
    bool opened = false;
};

TEST(SimulatorPty, ListedUnderTheGivenSerialNumber) {
    OverPseudoTerminal line({});
    ASSERT_TRUE(line.opened) << "simulator at '" << line.simulator.path() << "'";
    uint32_t count = 0;
    ASSERT_EQ(KVX7_GetCount(&count), KVX7_OK);
    EXPECT_EQ(count, 1u);
    char serial[64] = {};
    ASSERT_EQ(KVX7_GetSerialNumber(0, serial), KVX7_OK);
    EXPECT_STREQ(serial, "PTY00001");
    FT_HANDLE second = nullptr;
    EXPECT_NE(KVX7_Open(&second, "PTY00001"), KVX7_OK) << "one owner at a time";
}

TEST(SimulatorPty, SettingsAndStatesOverTheLine) {
    OverPseudoTerminal line({"--seed", "3"});
    ASSERT_TRUE(line.opened);
    for (const unsigned char bcc : {1, 0}) {
        uint32_t average = 9;
        ASSERT_EQ(KVX7_OutAverageTimes(line.handle, 1, 1, &average, bcc), KVX7_OK);
        average = 0;
        ASSERT_EQ(KVX7_OutAverageTimes(line.handle, 1, 0, &average, bcc), KVX7_OK);
        EXPECT_EQ(average, 9u);
        double offset = -12.5;
        ASSERT_EQ(KVX7_OutOffsetInput(line.handle, 0, 1, &offset, bcc), KVX7_OK);
        offset = 0;
        ASSERT_EQ(KVX7_OutOffsetInput(line.handle, 0, 0, &offset, bcc), KVX7_OK);
        EXPECT_EQ(offset, -12.5);
        uint32_t delay = 100000000;
        ASSERT_EQ(KVX7_BufferTriggerDelay(line.handle, 1, &delay, bcc), KVX7_OK);
        double value = 0;
        EXPECT_EQ(KVX7_GetMeasureValue(line.handle, 1, &value, bcc), KVX7_OK);
        char all[34];
        EXPECT_EQ(KVX7_GetOutAll(line.handle, all, bcc), KVX7_OK);
    }
    uint32_t status = 99;
    EXPECT_EQ(KVX7_GetStatus(line.handle, &status), KVX7_OK);
}

TEST(SimulatorPty, SettingMemoriesKeptInAFileAcrossRuns) {
    const std::string file = ::testing::TempDir() + "kvx7-sim-memories.txt";
    std::remove(file.c_str());
    {
        OverPseudoTerminal line({"--memories", file});
        ASSERT_TRUE(line.opened);
        uint32_t average = 13;
        ASSERT_EQ(KVX7_OutAverageTimes(line.handle, 1, 1, &average, 1), KVX7_OK);
        uint32_t saveActive = 0;
        ASSERT_EQ(KVX7_ExecMemSave(line.handle, &saveActive, 1), KVX7_OK);
        KVX7_Close(line.handle);
        line.opened = false;
        EXPECT_EQ(line.simulator.Stop(), 0) << "a clean end on SIGTERM";
    }
    OverPseudoTerminal again({"--memories", file});
    ASSERT_TRUE(again.opened);
    uint32_t average = 0;
    ASSERT_EQ(KVX7_OutAverageTimes(again.handle, 1, 0, &average, 1), KVX7_OK);
    EXPECT_EQ(average, 13u);
    std::remove(file.c_str());
}

TEST(SimulatorPty, SilentControllerWithAShortReadTimeout) {
    OverPseudoTerminal line({"--faults", "silent", "--every", "1", "--silent", "1000"});
    ASSERT_TRUE(line.opened);
    SetTimeouts(line.handle, 50, 50);
    uint32_t value = 0;
    EXPECT_EQ(KVX7_OutAverageTimes(line.handle, 0, 0, &value, 1), KVX7_ERR_COMMUNICATION);
}

TEST(SimulatorPty, LateReplyOfAnEarlierExchangeIsNeverTakenForTheNext) {
    // At 300 baud a byte takes 33 ms: a 5 ms read timeout gives up on OUT2's reply, which
    // goes on arriving. The next request reads OUT1, which holds another value.
    struct Case {
        const char* name;
        std::chrono::milliseconds before;  // between the failed read and the next
    };
    const Case cases[] = {
        {"the late reply has arrived in full", std::chrono::milliseconds(700)},
        {"the late reply is still arriving", std::chrono::milliseconds(0)},
    };
    OverPseudoTerminal line({"--pacing", "--baud", "300"});
    ASSERT_TRUE(line.opened);
    SetTimeouts(line.handle, 2000, 2000);
    uint32_t first = 5;
    uint32_t second = 11;
    ASSERT_EQ(KVX7_OutAverageTimes(line.handle, 0, 1, &first, 1), KVX7_OK);
    ASSERT_EQ(KVX7_OutAverageTimes(line.handle, 1, 1, &second, 1), KVX7_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTimeouts(line.handle, 5, 2000);
        uint32_t value = 0;
        EXPECT_EQ(KVX7_OutAverageTimes(line.handle, 1, 0, &value, 1), KVX7_ERR_COMMUNICATION);
        std::this_thread::sleep_for(c.before);
        SetTimeouts(line.handle, 2000, 2000);
        value = 0;
        EXPECT_EQ(KVX7_OutAverageTimes(line.handle, 0, 0, &value, 1), KVX7_OK);
        EXPECT_EQ(value, 5u) << "OUT1's own value, not OUT2's late one (11)";
        value = 0;
        EXPECT_EQ(KVX7_OutAverageTimes(line.handle, 1, 0, &value, 1), KVX7_OK);
        EXPECT_EQ(value, 11u);
    }
}

// Records continuously at the fastest sampling cycle until at least `points` are held.
void RecordAtLeast(FT_HANDLE handle, uint32_t points) {
    uint32_t cycle = 0;
    uint32_t continuous = 1;
    uint32_t start = 1;
    ASSERT_EQ(KVX7_CmnSamplingCycle(handle, 1, &cycle, 1), KVX7_OK);
    ASSERT_EQ(KVX7_BufferingMode(handle, 1, &continuous, 1), KVX7_OK);
    ASSERT_EQ(KVX7_ExecBuffering(handle, 1, &start, 1), KVX7_OK);
    uint32_t held = 0;
    for (int i = 0; i < 1000 && held < points; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(KVX7_GetBufferFinalDataPoint(handle, 0, &held, 1), KVX7_OK);
    }
    ASSERT_GE(held, points);
}

TEST(SimulatorPty, EveryBufferedFormOverTheLine) {
    OverPseudoTerminal line({"--seed", "11"});
    ASSERT_TRUE(line.opened);
    const uint32_t n = 2000;
    RecordAtLeast(line.handle, 5000);
    uint32_t stop = 0;
    ASSERT_EQ(KVX7_ExecBuffering(line.handle, 1, &stop, 1), KVX7_OK);
    std::vector<char> normal(11 * n), binary(4 * n), rapid(12 * n);
    BufferDataBlock block{1, n, 0, normal.data()};
    ASSERT_EQ(KVX7_GetBufferDataNormal(line.handle, 1, &block, 1), KVX7_OK);
    block.lpBuffer = binary.data();
    ASSERT_EQ(KVX7_GetBufferBinaryData(line.handle, 1, &block, 1), KVX7_OK);
    block.lpBuffer = rapid.data();
    uint32_t keep = 0;
    ASSERT_EQ(KVX7_GetBufferDataRapid(line.handle, 1, &block, &keep, 0), KVX7_OK);
    for (uint32_t i = 0; i < n; ++i) {
        const std::string text(normal.data() + 11 * i, 11);
        const std::string field(rapid.data() + 12 * i, 12);
        ASSERT_EQ(field, std::string(1, text[0]) + "0" + text.substr(1)) << "point " << i + 1;
        uint32_t raw = 0;
        for (int b = 3; b >= 0; --b) {
            raw = (raw << 8) | static_cast<unsigned char>(binary[4 * i + static_cast<uint32_t>(b)]);
        }
        const long long millionths = std::stoll(text.substr(1, 3)) * 1000000 + std::stoll(text.substr(5, 6));
        ASSERT_EQ(static_cast<int32_t>(raw), text[0] == '-' ? -millionths : millionths) << "point " << i + 1;
    }
}

// A controller that stalls (the simulator stopped with SIGSTOP) while a request waits, and
// answers it once it goes on (SIGCONT): that late reply must never be taken for the reply of
// the next request, which asks for something else. Each read of the table has a request that
// times out (`far`) and one that follows it (`near`), whose answers differ.
namespace late {

constexpr uint32_t kPoints = 10;

uint32_t Span(FT_HANDLE handle, uint32_t out, std::string& got) {
    double span = 0;
    const uint32_t result = KVX7_OutSpan(handle, out, 0, &span, 1);
    got = std::to_string(span);
    return result;
}

uint32_t Normal(FT_HANDLE handle, uint32_t first, std::string& got) {
    got.assign(11 * kPoints, '\0');
    BufferDataBlock block{first, first + kPoints - 1, 0, got.data()};
    return KVX7_GetBufferDataNormal(handle, 0, &block, 1);
}

uint32_t Binary(FT_HANDLE handle, uint32_t first, std::string& got) {
    got.assign(4 * kPoints, '\0');
    BufferDataBlock block{first, first + kPoints - 1, 0, got.data()};
    return KVX7_GetBufferBinaryData(handle, 0, &block, 1);
}

uint32_t Rapid(FT_HANDLE handle, uint32_t first, std::string& got) {
    got.assign(12 * kPoints, '\0');
    BufferDataBlock block{first, first + kPoints - 1, 0, got.data()};
    uint32_t keep = 0;  // every point rebuilt to its value
    return KVX7_GetBufferDataRapid(handle, 0, &block, &keep, 1);
}

struct Read {
    const char* name;
    uint32_t (*read)(FT_HANDLE, uint32_t which, std::string& got);
    uint32_t near;
    uint32_t far;
    // A counted transfer cannot tell a late block from its own: the read right after may
    // fail instead (KVX7_ERR_COMMUNICATION), the one after that must be right.
    bool counted;
};

// When the controller goes on: before the next request is made (the late reply arrives while
// the line is let go quiet, or just behind the request), or while the next request waits for
// its reply (the late reply then arrives right ahead of the fresh one).
enum class Resumed { BeforeTheNextRequest, WhileTheNextRequestWaits };

}  // namespace late

TEST(SimulatorPty, AStalledControllersLateReplyIsNeverTakenForTheNextRequest) {
    using late::Resumed;
    const late::Read reads[] = {
        {"out-span OUT1 after OUT2", late::Span, 0, 1, false},
        {"normal points 1 to 10 after 5021 to 5030", late::Normal, 1, 5021, false},
        {"binary points 1 to 10 after 5021 to 5030", late::Binary, 1, 5021, true},
        {"rapid points 1 to 10 after 5021 to 5030", late::Rapid, 1, 5021, false},
    };
    OverPseudoTerminal line({"--seed", "4"});
    ASSERT_TRUE(line.opened);
    double span1 = 1.25;
    double span2 = 7.5;
    ASSERT_EQ(KVX7_OutSpan(line.handle, 0, 1, &span1, 1), KVX7_OK);
    ASSERT_EQ(KVX7_OutSpan(line.handle, 1, 1, &span2, 1), KVX7_OK);
    RecordAtLeast(line.handle, 6000);
    uint32_t stop = 0;
    ASSERT_EQ(KVX7_ExecBuffering(line.handle, 1, &stop, 1), KVX7_OK);

    for (const late::Read& r : reads) {
        std::string near;
        std::string far;
        ASSERT_EQ(r.read(line.handle, r.near, near), KVX7_OK) << r.name;
        ASSERT_EQ(r.read(line.handle, r.far, far), KVX7_OK) << r.name;
        ASSERT_NE(near, far) << r.name << ": the two requests must be told apart by their answers";
        for (const Resumed resumed : {Resumed::BeforeTheNextRequest, Resumed::WhileTheNextRequestWaits}) {
            SCOPED_TRACE(std::string(r.name) + (resumed == Resumed::BeforeTheNextRequest ? ", resumed before the next request"
                                                                                         : ", resumed while the next request waits"));
            line.simulator.Pause();
            SetTimeouts(line.handle, 100, 1000);
            std::string got;
            EXPECT_EQ(r.read(line.handle, r.far, got), KVX7_ERR_COMMUNICATION) << "no reply while stopped";
            SetTimeouts(line.handle, 5000, 1000);
            uint32_t result = 0;
            got.clear();
            if (resumed == Resumed::BeforeTheNextRequest) {
                line.simulator.Resume();
                result = r.read(line.handle, r.near, got);
            } else {
                std::thread next([&] { result = r.read(line.handle, r.near, got); });
                // Long enough for the request to have gone out to the stopped controller. Were
                // it still on its way, the late reply would come before it: the expected
                // answer is the same either way.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                line.simulator.Resume();
                next.join();
            }
            if (r.counted && result == KVX7_ERR_COMMUNICATION) {
                result = r.read(line.handle, r.near, got);
            }
            EXPECT_EQ(result, KVX7_OK);
            EXPECT_EQ(got, near) << (got == far ? "the late reply of the request that timed out" : "");
            // In step again: each request gets its own answer.
            EXPECT_EQ(r.read(line.handle, r.far, got), KVX7_OK);
            EXPECT_EQ(got, far);
            EXPECT_EQ(r.read(line.handle, r.near, got), KVX7_OK);
            EXPECT_EQ(got, near);
        }
    }
}

// A continuous recording outlasts the buffer: every status read afterwards succeeds and lies
// within the library's limits, the final data point staying at the buffer's 96 000 points.
TEST(SimulatorPty, EveryStatusReadsAfterAContinuousRecordingLongerThanTheBuffer) {
    OverPseudoTerminal line({"--seed", "5"});
    ASSERT_TRUE(line.opened);
    RecordAtLeast(line.handle, 96000);
    // Wait until the oldest points have made way for newer ones.
    std::vector<char> oldest(11 * 8), now(11 * 8);
    BufferDataBlock block{1, 8, 0, oldest.data()};
    ASSERT_EQ(KVX7_GetBufferDataNormal(line.handle, 0, &block, 1), KVX7_OK);
    block.lpBuffer = now.data();
    for (int i = 0; i < 500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(KVX7_GetBufferDataNormal(line.handle, 0, &block, 1), KVX7_OK);
        if (now != oldest) {
            break;
        }
    }
    ASSERT_NE(now, oldest) << "the recording went on past the full buffer";

    using StatusRead = KVX7_DWORD (*)(FT_HANDLE, KVX7_DWORD, KVX7_DWORD*, unsigned char);
    struct Case {
        const char* name;
        StatusRead read;
        KVX7_DWORD most;
    };
    const Case cases[] = {
        {"state", KVX7_GetBufferState, 3},
        {"final data point", KVX7_GetBufferFinalDataPoint, 96000},
        {"trigger count", KVX7_GetBufferTriggerCount, 96000},
        {"upper limit 1 judge count", KVX7_GetUpperLimit1JudgeCount, 96000},
        {"upper limit 2 judge count", KVX7_GetUpperLimit2JudgeCount, 96000},
        {"lower limit 1 judge count", KVX7_GetLowerLimit1JudgeCount, 96000},
        {"lower limit 2 judge count", KVX7_GetLowerLimit2JudgeCount, 96000},
    };
    for (KVX7_DWORD out = 0; out < 2; ++out) {
        for (const Case& c : cases) {
            KVX7_DWORD value = 0;
            EXPECT_EQ(c.read(line.handle, out, &value, 1), KVX7_OK) << c.name << " of output " << out + 1;
            EXPECT_LE(value, c.most) << c.name << " of output " << out + 1;
        }
        KVX7_DWORD value = 0;
        ASSERT_EQ(KVX7_GetBufferFinalDataPoint(line.handle, out, &value, 1), KVX7_OK);
        EXPECT_EQ(value, 96000u);
        ASSERT_EQ(KVX7_GetBufferState(line.handle, out, &value, 1), KVX7_OK);
        EXPECT_EQ(value, 2u) << "storing: a continuous recording never stops by itself";
    }
    KVX7_DWORD stop = 0;
    ASSERT_EQ(KVX7_ExecBuffering(line.handle, 1, &stop, 1), KVX7_OK);
    KVX7_DWORD held = 0;
    ASSERT_EQ(KVX7_GetBufferFinalDataPoint(line.handle, 0, &held, 1), KVX7_OK);
    EXPECT_EQ(held, 96000u);
    std::vector<char> last(11);
    BufferDataBlock newest{96000, 96000, 0, last.data()};
    EXPECT_EQ(KVX7_GetBufferDataNormal(line.handle, 1, &newest, 1), KVX7_OK);
}

TEST(SimulatorPty, SimulatorEndedInTheMiddleOfATransfer) {
    OverPseudoTerminal line({"--pacing"});
    ASSERT_TRUE(line.opened);
    RecordAtLeast(line.handle, 20000);
    std::vector<char> buffer(11 * 20000);
    BufferDataBlock block{1, 20000, 0, buffer.data()};  // 2.4 s on the wire
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        line.simulator.Kill();
    });
    const auto start = std::chrono::steady_clock::now();
    const uint32_t result = KVX7_GetBufferDataNormal(line.handle, 0, &block, 1);
    const auto took = std::chrono::steady_clock::now() - start;
    killer.join();
    EXPECT_EQ(result, FT_IO_ERROR) << "the driver's status for a port that is gone";
    EXPECT_LT(took, std::chrono::seconds(2)) << "no waiting for the rest of the transfer";
    uint32_t value = 0;
    EXPECT_EQ(KVX7_OutAverageTimes(line.handle, 0, 0, &value, 1), FT_IO_ERROR) << "the port stays gone";
}

}  // namespace
}  // namespace kvx7::test
