// Measured values and states: the signal's bound, what offset, span and averaging do to it,
// the sampling cycle, alarms, the judgement with its hysteresis, and that every read of the
// same moment tells the same.
#include "model_support.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace kvx7::model::test {
namespace {

constexpr int64_t M = 1'000'000;
constexpr uint64_t kCycle = 100;  // µs, the default sampling cycle (RSP 2)

class MeasurementTest : public ModelTest {};

TEST_F(MeasurementTest, TheRawSignalStaysWithinItsBound) {
    std::set<int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        for (const char unit : {'3', '4'}) {
            const int64_t value = ReadMicro("RMD", unit);
            EXPECT_LT(std::llabs(value), 900'000) << i;
            seen.insert(value);
        }
        clock_.Advance(997);
    }
    EXPECT_GT(seen.size(), 1000u);  // it moves
}

TEST_F(MeasurementTest, AllReadsOfOneMomentAgree) {
    WriteMicro("WHL", '3', 0);  // OUT1 judges High or Low, whichever its sign gives
    WriteMicro("WLL", '3', 0);
    for (int i = 0; i < 50; ++i) {
        const std::string out1 = Read("RMD", '3');
        const std::string out2 = Read("RMD", '4');
        EXPECT_EQ(Read("RMA", '5'), out1 + out2);
        std::string states;
        for (const char unit : {'3', '4'}) {
            states += Read("RMD", unit);
            for (const char* code : {"RHI", "RGO", "RLO", "REX", "RFX"}) {
                states += Read(code, unit).back();
            }
            states += ReadInt("ROA", unit) != 0 ? '1' : '0';
        }
        EXPECT_EQ(Read("RMB", '5'), states);
        clock_.Advance(12'345);
    }
}

TEST_F(MeasurementTest, TheSameSeedGivesTheSameSignalAndAnotherSeedAnother) {
    Controller twin(ControllerOptions{1}, clock_);
    Controller other(ControllerOptions{2}, clock_);
    int differences = 0;
    for (int i = 0; i < 20; ++i) {
        const std::string mine = Send("RMA", '5');
        EXPECT_EQ(twin.Answer(Frame("RMA", '5')), mine);
        differences += other.Answer(Frame("RMA", '5')) != mine ? 1 : 0;
        clock_.Advance(5'000);
    }
    EXPECT_EQ(differences, 20);
}

// A second controller of the same seed on the same clock, as a reference.
class TwinTest : public ModelTest {
protected:
    Controller twin_{ControllerOptions{1}, clock_};

    int64_t TwinValue(char unit) { return Micro(twin_.Answer(Frame("RMD", unit)).substr(7, 11)); }
    void TwinWrite(std::string_view code, char unit, std::string_view data) {
        EXPECT_EQ(twin_.Answer(Frame(code, unit, data)), NormalReply(code, ""));
    }
};

TEST_F(TwinTest, OffsetIsAddedToTheValueOfItsOutputOnly) {
    WriteMicro("WML", '3', 1'500'000);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ReadMicro("RMD", '3'), TwinValue('3') + 1'500'000);
        EXPECT_EQ(ReadMicro("RMD", '4'), TwinValue('4'));
        clock_.Advance(3'331);
    }
}

TEST_F(TwinTest, SpanMultipliesTheSignal) {
    Write("WMK", '4', "+002.000000");
    Write("WML", '4', "+100.000000");
    TwinWrite("WML", '4', "+050.000000");
    for (int i = 0; i < 100; ++i) {
        // 2 × (raw) + 100 against (raw) + 50, each rounded to a millionth.
        EXPECT_NEAR(ReadMicro("RMD", '4'), 2 * TwinValue('4'), 1) << i;
        clock_.Advance(4'111);
    }
}

TEST_F(TwinTest, AveragingIsTheMeanOfTheLastTwoToTheNSamples) {
    for (const int n : {1, 2, 4, 8}) {
        SCOPED_TRACE(n);
        WriteInt("WAV", '3', n);
        clock_.Advance(kCycle * 1000 + 17);
        // The twin measures without averaging: its values over the window's samples, the
        // last of them the sample the clock is in now.
        const int count = 1 << n;
        double sum = 0;
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                clock_.Advance(kCycle);
            }
            sum += static_cast<double>(TwinValue('3'));
        }
        // Each side is rounded to a millionth once.
        EXPECT_NEAR(static_cast<double>(ReadMicro("RMD", '3')), sum / count, 1.0);
    }
}

TEST_F(MeasurementTest, AValueHoldsForOneSamplingCycle) {
    const uint64_t kCycles[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    for (int rsp = 0; rsp < 10; ++rsp) {
        SCOPED_TRACE(rsp);
        WriteInt("WSP", '5', rsp);  // the new cycle starts with this request
        const uint64_t cycle = kCycles[rsp];
        for (int i = 0; i < 3; ++i) {
            const std::string first = Read("RMA", '5');
            clock_.Advance(cycle - 1);
            EXPECT_EQ(Read("RMA", '5'), first);
            clock_.Advance(1);
            EXPECT_NE(Read("RMA", '5'), first);
        }
    }
}

TEST_F(MeasurementTest, StrobeIsOnInTheFirstHalfOfEachCycle) {
    WriteInt("WSP", '5', 9);  // 20 ms, from now
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ReadInt("ROB", '3'), 1);
        clock_.Advance(9'999);
        EXPECT_EQ(ReadInt("ROB", '4'), 1);
        clock_.Advance(1);
        EXPECT_EQ(ReadInt("ROB", '3'), 0);
        clock_.Advance(9'999);
        EXPECT_EQ(ReadInt("ROB", '4'), 0);
        clock_.Advance(1);
    }
}

TEST_F(MeasurementTest, AlarmsOfTheHeadStopItsOutputsMeasurement) {
    struct Case {
        int laserOff;
        int setupMode;
        int alarm;
    };
    WriteMicro("WHL", '3', -5 * M);  // OUT1 would judge High
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{0, 1, 2}, Case{1, 1, 3}}) {
        SCOPED_TRACE(c.alarm);
        WriteInt("WLR", '1', c.laserOff);
        WriteInt("WMM", '1', c.setupMode);
        EXPECT_EQ(ReadInt("ROA", '3'), c.alarm);
        EXPECT_EQ(ReadInt("ROA", '4'), 0);
        if (c.alarm != 0) {
            EXPECT_EQ(Read("RMD", '3'), "-999.999999");
            EXPECT_EQ(Read("RMB", '5').substr(0, 17), "-999.999999000001");
        } else {
            EXPECT_NE(Read("RMD", '3'), "-999.999999");
            EXPECT_EQ(Read("RMB", '5').substr(11, 6), "100100");
        }
        EXPECT_EQ(ReadInt("RHI", '3'), c.alarm == 0 ? 1 : 0);
        EXPECT_EQ(ReadInt("RGO", '3'), 0);
        EXPECT_EQ(ReadInt("RLO", '3'), 0);
        EXPECT_NE(Read("RMD", '4'), "-999.999999");
        EXPECT_EQ(ReadInt("RGO", '4'), 1);
    }
}

// The judgement of one output whose value is the offset give or take less than 0.09 (span
// 0.1 on a signal below 0.9), against decision max 3 with hysteresis 2 and decision min -3
// with hysteresis 2: High on above 3, off below 1; Low on below -3, off above -1.
class JudgementTest : public ModelTest {
protected:
    void SetUp() override {
        Write("WMK", '3', "+000.100000");
        WriteMicro("WHL", '3', 3 * M);
        WriteMicro("WEH", '3', 2 * M);
        WriteMicro("WLL", '3', -3 * M);
        WriteMicro("WEL", '3', 2 * M);
    }
    std::string States() {
        std::string states;
        for (const char* code : {"RHI", "RGO", "RLO", "REX"}) {
            states += Read(code, '3').back();
        }
        return states;
    }
};

TEST_F(JudgementTest, FollowsTheLimitsWithHysteresis) {
    struct Step {
        int64_t offset;
        const char* states;  // High, Go, Low, ext out 1
    };
    const Step kSteps[] = {
        {0, "0100"},               // between the limits
        {2 * M, "0100"},           // in the band below decision max: stays off
        {5 * M, "1001"},           // above decision max
        {2 * M, "1001"},           // in the band: stays High
        {1'200'000, "1001"},       // still in the band
        {500'000, "0100"},         // below the band: Go
        {2 * M, "0100"},           // back in the band: stays Go
        {3'200'000, "1001"},       // just above decision max
        {-2 * M, "0100"},          // straight into the lower band from High: neither
        {-5 * M, "0011"},          // below decision min
        {-1'200'000, "0011"},      // in the band above it: stays Low
        {-500'000, "0100"},        // above the band: Go
        {5 * M, "1001"},
        {-5 * M, "0011"},          // from High to Low at once
    };
    for (const Step& step : kSteps) {
        WriteMicro("WML", '3', step.offset);
        clock_.Advance(kCycle);
        EXPECT_EQ(States(), step.states) << step.offset;
    }
}

TEST_F(JudgementTest, WithoutHysteresisTheStateFollowsTheLimitAlone) {
    WriteMicro("WEH", '3', 0);
    WriteMicro("WEL", '3', 0);
    for (const auto& [offset, states] : {std::pair{5 * M, "1001"}, std::pair{int64_t{2'800'000}, "0100"},
                                         std::pair{-5 * M, "0011"}, std::pair{int64_t{-2'800'000}, "0100"}}) {
        WriteMicro("WML", '3', offset);
        EXPECT_EQ(States(), states) << offset;
    }
}

TEST_F(JudgementTest, EachOutputIsJudgedAgainstItsOwnLimits) {
    WriteMicro("WML", '3', 5 * M);
    EXPECT_EQ(States(), "1001");
    EXPECT_EQ(ReadInt("RGO", '4'), 1);  // OUT2 keeps decision max +10
}

}  // namespace
}  // namespace kvx7::model::test
