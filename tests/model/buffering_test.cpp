// The data buffer: start, trigger, stop and self stop, rate and store count, event
// conditions, the three forms of buffered data agreeing point for point, and the judge
// counts against the per-point limit data.
#include "model_support.h"

#include <vector>

namespace kvx7::model::test {
namespace {

// Exercises the model controller's data buffer through its text commands and a clock that the
// tests advance by hand. A typical test writes settings, starts a recording, lets samples pass and
// then reads back the state, the point count and the data. Store count and rate have to be written
// before the start, because a running recording keeps the ones it began with. Three decoders turn
// the normal, rapid and binary forms into integer millionths, so that they can be compared
// exactly. The last tests set per-point limits against recorded values and check the counts and
// outputs that follow.
constexpr int64_t M = 1'000'000;
constexpr uint64_t kCycle = 100;  // µs, the default sampling cycle

// The buffered data forms decoded into millionths.
std::vector<int64_t> NormalValues(const std::string& data) {
    // A value takes 11 characters: sign, three digits, point, six digits. "+000.500000" becomes
    // 500000. A leftover tail fails here and is then left out by the loop.
    EXPECT_EQ(data.size() % 11, 0u);
    std::vector<int64_t> values;
    for (std::size_t at = 0; at + 11 <= data.size(); at += 11) {
        values.push_back(Micro(data.substr(at, 11)));
    }
    return values;
}

// The first value is written in full and the later ones as signed differences from their
// predecessor, so decoding is a running sum: "-999.999999+0+0" gives -999999999 three times. One
// wrong difference shifts the values after it too.
std::vector<int64_t> RapidValues(const std::string& data) {
    std::vector<int64_t> values{Micro(data.substr(0, 11))};
    for (std::size_t at = 11; at < data.size();) {
        const char sign = data[at];
        std::size_t end = at + 1;
        while (end < data.size() && data[end] >= '0' && data[end] <= '9') {
            ++end;
        }
        const std::string digits = data.substr(at + 1, end - at - 1);
        // A sign, then 1 to 10 digits, as few as the difference needs.
        EXPECT_TRUE(sign == '+' || sign == '-') << data.substr(at, 12);
        EXPECT_TRUE(!digits.empty() && digits.size() <= 10 && (digits == "0" || digits[0] != '0')) << data.substr(at, 12);
        // EXPECT_TRUE records a failure but does not leave the function. A bare sign therefore
        // ends the decoding here, instead of passing for a difference of 0.
        if (digits.empty()) {
            return values;
        }
        // The widest step, from -999.999999 to +999.999999, is 1999999998 millionths, which is
        // where the limit of ten digits comes from.
        const int64_t difference = std::atoll(digits.c_str());
        values.push_back(values.back() + (sign == '-' ? -difference : difference));
        at = end;
    }
    return values;
}

std::vector<int64_t> BinaryValues(const std::string& data) {
    EXPECT_EQ(data.size() % 4, 0u);
    std::vector<int64_t> values;
    for (std::size_t at = 0; at + 4 <= data.size(); at += 4) {
        uint32_t bits = 0;
        for (int i = 3; i >= 0; --i) {
            // Runs from byte 3 down to byte 0 because the least significant byte comes first.
            // Without the cast to unsigned char, a byte such as C4 could be sign-extended and
            // overwrite the bits above it.
            bits = bits << 8 | static_cast<unsigned char>(data[at + static_cast<std::size_t>(i)]);
        }
        // Reads the 32 bits as a signed number: 01 36 65 C4 is gathered as C4653601, which becomes
        // -999999999.
        values.push_back(static_cast<int32_t>(bits));
    }
    return values;
}

std::string Repeat(const std::string& value, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += value;
    }
    return text;
}

class BufferingTest : public ModelTest {
protected:
    // Counts in sampling cycles of 100 µs, so Samples(3) moves the clock by 300. This holds only
    // while the controller runs at its default cycle.
    void Samples(uint64_t n) { clock_.Advance(n * kCycle); }
    void Start() { WriteInt("WBS", '0', 1); }
    // The tests below see 0 when nothing is being recorded or after a stop, 1 while waiting for
    // the trigger, 2 while recording and 3 once the store count is reached.
    int64_t State() {
        const int64_t state = ReadInt("RTS", '3');
        EXPECT_EQ(ReadInt("RTS", '4'), state);  // one buffer for both outputs
        return state;
    }
    int64_t Points() {
        const int64_t points = ReadInt("RLD", '3');
        EXPECT_EQ(ReadInt("RLD", '4'), points);
        return points;
    }
    // Points are numbered from 1, the oldest one held, and both ends are included: 1 to 5 yields
    // five values.
    std::vector<int64_t> Normal(char unit, uint32_t first, uint32_t last) { return NormalValues(Read("RLA", unit, Range(first, last))); }
    // OUT1 (and OUT2) read the offset give or take less than 0.09, judged against decision
    // max 3 and decision min -3 without hysteresis.
    void Steady(char unit) {
        // With these settings an offset of 5 is High, 0 is Go and -5 is Low. The signal moves by
        // less than 0.09, far too little to cross a limit by itself.
        Write("WMK", unit, "+000.100000");
        WriteMicro("WHL", unit, 3 * M);
        WriteMicro("WLL", unit, -3 * M);
    }
};

TEST_F(BufferingTest, BeforeAnyRecordingThereIsNothing) {
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(Points(), 0);
    EXPECT_EQ(ReadInt("RLE", '3'), 0);
    EXPECT_EQ(ReadInt("RBS", '0'), 0);
    EXPECT_EQ(Refusal("RLA", '3', Range(1, 1)), kErrorNotRecorded);
}

TEST_F(BufferingTest, StartTriggerRecordsUpToTheStoreCountAndStops) {
    WriteInt("WBC", '5', 10);
    Start();
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(ReadInt("RBS", '0'), 1);
    // RLE counts trigger events, not points. The start is itself the event here, so it reads 1
    // although no point has been stored yet.
    EXPECT_EQ(ReadInt("RLE", '4'), 1);
    EXPECT_EQ(Points(), 0);
    Samples(3);
    EXPECT_EQ(Points(), 3);
    Samples(6);
    EXPECT_EQ(Points(), 9);
    EXPECT_EQ(State(), 2);
    // The tenth sample both fills the store count and ends the recording; there is no extra sample
    // between the two.
    Samples(1);
    EXPECT_EQ(Points(), 10);
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(ReadInt("RBS", '0'), 0);
    Samples(50);
    EXPECT_EQ(Points(), 10);
}

TEST_F(BufferingTest, RateRecordsEveryTwoToTheNthSample) {
    for (const int rate : {0, 1, 3, 6}) {
        SCOPED_TRACE(rate);
        WriteInt("WBR", '5', rate);
        Start();
        const uint64_t step = uint64_t{1} << rate;
        // One sample short of the fifth point. At rate 3 the step is 8, so points fall on samples
        // 8, 16, 24, 32 and 40, and 39 samples give four. Had the first point been taken at sample
        // 1, there would already be five.
        Samples(5 * step - 1);
        EXPECT_EQ(Points(), 4);
        Samples(1);
        EXPECT_EQ(Points(), 5);
    }
}

TEST_F(BufferingTest, RecordsTheValuesTheOutputsMeasured) {
    WriteInt("WBC", '5', 5);
    // OUT2 gets an offset and a WAV setting of its own, so a mix-up of the two outputs in the
    // buffer would show.
    WriteMicro("WML", '4', -20 * M);
    WriteInt("WAV", '4', 3);
    Start();
    std::vector<int64_t> out1;
    std::vector<int64_t> out2;
    for (int i = 0; i < 5; ++i) {
        Samples(1);
        // Read after every single sample, while the live value is still the one that was just
        // recorded.
        out1.push_back(ReadMicro("RMD", '3'));
        out2.push_back(ReadMicro("RMD", '4'));
    }
    EXPECT_EQ(Normal('3', 1, 5), out1);
    EXPECT_EQ(Normal('4', 1, 5), out2);
}

TEST_F(BufferingTest, StopKeepsWhatWasRecordedAndAStartEmptiesTheBuffer) {
    Start();
    Samples(5);
    WriteInt("WBS", '0', 0);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(ReadInt("RBS", '0'), 0);
    const std::vector<int64_t> kept = Normal('3', 1, 5);
    Samples(5);
    EXPECT_EQ(Points(), 5);
    EXPECT_EQ(Normal('3', 1, 5), kept);
    // Starting again without a new setting is enough to clear the five kept points.
    Start();
    EXPECT_EQ(Points(), 0);
}

TEST_F(BufferingTest, ARecordingKeepsTheSettingsOfItsStart) {
    WriteInt("WBC", '5', 10);
    Start();
    WriteInt("WBC", '5', 5);
    WriteInt("WBR", '5', 4);
    // Eight samples tell the old settings from the new ones: a store count of 5 would have stopped
    // at five points, and rate 4, one point in 16 samples, would have stored none.
    Samples(8);
    EXPECT_EQ(Points(), 8);
}

TEST_F(BufferingTest, WithoutSelfStopTheLatestPointsAreKept) {
    // The twin has the same clock and must produce the same signal as the fixture's controller.
    // Its store count of 100 lets it keep all 25 samples, which serve as the reference. Both have
    // to start before the clock moves, or their points would not line up.
    Controller twin(ControllerOptions{1}, clock_);
    EXPECT_EQ(twin.Answer(Frame("WBC", '5', "00100")), NormalReply("WBC", ""));
    EXPECT_EQ(twin.Answer(Frame("WBS", '0', "00001")), NormalReply("WBS", ""));
    WriteInt("WSS", '0', 0);
    WriteInt("WBC", '5', 10);
    Start();
    Samples(25);
    EXPECT_EQ(Points(), 10);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(ReadInt("RBS", '0'), 1);
    for (const char unit : {'3', '4'}) {
        // The data begins after the seven characters in front of it, such as "%EE$RLA". A BCC of
        // two characters and the CR follow.
        const std::vector<int64_t> all = NormalValues(twin.Answer(Frame("RLA", unit, Range(1, 25))).substr(7, 25 * 11));
        // Ten of 25 samples are kept, so point 1 is sample 16, which is index 15 in the twin's
        // list.
        EXPECT_EQ(Normal(unit, 1, 10), std::vector<int64_t>(all.begin() + 15, all.end()));
    }
}

TEST_F(BufferingTest, ContinuousModeFillsTheWholeBufferWhateverTheStoreCount) {
    WriteInt("WBD", '5', 1);
    WriteInt("WBC", '5', 10);
    // Self stop is switched on and the store count is only 10. Continuous mode has to override
    // both.
    WriteInt("WSS", '0', 1);
    Start();
    Samples(25);
    EXPECT_EQ(Points(), 25);
    EXPECT_EQ(State(), 2) << "no self stop in continuous mode";
    // Brings the total to exactly 96000, the moment the buffer is full but nothing has been
    // dropped yet.
    Samples(96000 - 25);
    EXPECT_EQ(Points(), 96000);
    Samples(1000);
    EXPECT_EQ(Points(), 96000) << "the buffer holds 96 000 points at most";
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Normal('3', 96000, 96000).size(), 1u);
    EXPECT_EQ(Refusal("RLA", '3', Range(96001, 96001)), kErrorNotRecorded);
}

TEST_F(BufferingTest, ContinuousModeKeepsTheLatestPointsOfTheWholeBuffer) {
    // The twin stores the first 96 000 samples of the same signal and stops there.
    Controller twin(ControllerOptions{1}, clock_);
    EXPECT_EQ(twin.Answer(Frame("WBC", '5', "96000")), NormalReply("WBC", ""));
    EXPECT_EQ(twin.Answer(Frame("WBS", '0', "00001")), NormalReply("WBS", ""));
    WriteInt("WBD", '5', 1);
    Start();
    Samples(97000);
    ASSERT_EQ(Points(), 96000);
    for (const char unit : {'3', '4'}) {
        // After 97000 samples the oldest 1000 are gone, so point 1 here is the twin's point 1001.
        // The twin stopped at sample 96000, which leaves 95000 points in common; the newest 1000
        // have no counterpart.
        const std::vector<int64_t> first = NormalValues(twin.Answer(Frame("RLA", unit, Range(1001, 96000))).substr(7, 95000 * 11));
        EXPECT_EQ(Normal(unit, 1, 95000), first) << "point 1 is the oldest point kept";
    }
}

// Every status read of the buffer, with the limits of the library's rows: a reply beyond
// them is one the library cannot read.
struct StatusRead {
    const char* code;
    char unit;
    int64_t most;
};
constexpr StatusRead kStatusReads[] = {
    {"RTS", '3', 3},     {"RTS", '4', 3},     {"RLD", '3', 96000}, {"RLD", '4', 96000}, {"RLE", '3', 96000},
    {"RLE", '4', 96000}, {"RRA", '3', 96000}, {"RRA", '4', 96000}, {"RRB", '3', 96000}, {"RRB", '4', 96000},
    {"RRZ", '3', 96000}, {"RRZ", '4', 96000}, {"RRY", '3', 96000}, {"RRY", '4', 96000},
};

TEST_F(BufferingTest, EveryStatusStaysWithinItsLimitsThroughALongContinuousRecording) {
    // Every held point above upper limit 1 and below lower limit 1; an event at every
    // recorded sample (OUT1 is always Go between decision limits of ±10).
    Write("WHZ", '0', Range(1, 96000) + Repeat("-999.999999", 96000));
    // No reading can be above +999.999999 or below -999.999999, so limits swapped to the opposite
    // extremes make nearly any value count as beyond both.
    Write("WLZ", '0', Range(1, 96000) + Repeat("+999.999999", 96000));
    WriteInt("WBD", '5', 1);
    WriteInt("WTT", '5', 1);
    WriteInt("WTR", '3', 2);
    Start();
    // Three times the buffer, in steps a request catches up with at once.
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE("after " + std::to_string(step * 100) + " 000 samples");
        // One step is longer than the buffer, so all points held before it are replaced.
        Samples(100000);
        for (const StatusRead& read : kStatusReads) {
            const std::string data = Read(read.code, read.unit);
            // Five characters hold at most 99999. A count that went on growing would pass that in
            // the first step, with 100000 samples.
            ASSERT_EQ(data.size(), 5u) << read.code << read.unit;
            const int64_t value = std::atoll(data.c_str());
            EXPECT_GE(value, 0) << read.code << read.unit;
            EXPECT_LE(value, read.most) << read.code << read.unit;
        }
        EXPECT_EQ(State(), 2) << "continuous recording never stops by itself";
        EXPECT_EQ(Points(), 96000);
        for (const char unit : {'3', '4'}) {
            // An event came with each of the 100000 or more samples, yet the count stays at the
            // buffer size.
            EXPECT_EQ(ReadInt("RLE", unit), 96000) << unit;
            EXPECT_EQ(ReadInt("RRA", unit), 96000) << unit;
            EXPECT_EQ(ReadInt("RRZ", unit), 96000) << unit;
        }
    }
    WriteInt("WBS", '0', 0);
    EXPECT_EQ(State(), 0);
    EXPECT_EQ(Points(), 96000) << "a stop keeps what was recorded";
    EXPECT_EQ(Normal('4', 96000, 96000).size(), 1u);
}

TEST_F(BufferingTest, AnEventTriggerKeepsPointsBeforeTheTriggerPoint) {
    Steady('3');
    WriteInt("WTT", '5', 1);
    WriteInt("WTR", '3', 1);  // High
    // Makes the trigger point number 4 of the recording, so three points from before it are kept
    // while waiting.
    WriteInt("WTP", '5', 4);
    WriteInt("WBC", '5', 10);
    Start();
    Samples(10);
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(Points(), 3);  // the latest three
    EXPECT_EQ(ReadInt("RLE", '3'), 0);
    WriteMicro("WML", '3', 5 * M);
    Samples(1);
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Points(), 4);
    EXPECT_EQ(ReadInt("RLE", '3'), 1);
    // The trigger sample is already point 4, so six more complete the ten.
    Samples(6);
    EXPECT_EQ(State(), 3);
    EXPECT_EQ(ReadInt("RLE", '3'), 7);  // every sample from the trigger on was High
    const std::vector<int64_t> values = Normal('3', 1, 10);
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i < 3) {
            EXPECT_LT(std::llabs(values[i]), 90'000) << i;
        } else {
            EXPECT_GT(values[i], 3 * M) << i;
        }
    }
}

TEST_F(BufferingTest, TheTriggerDelayCountsRecordedSamplesFromTheEvent) {
    Steady('3');
    WriteInt("WTT", '5', 1);
    WriteInt("WTR", '3', 1);
    WriteInt("WTP", '5', 4);
    Write("WTL", '5', "+0000000002");
    Start();
    Samples(10);
    WriteMicro("WML", '3', 5 * M);
    // Offset 5 begins with sample 11, which is the event. With a delay of 2 the trigger point is
    // sample 13, so after sample 12 the recording is still waiting and holds samples 10 to 12.
    Samples(2);  // the event and one more
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(Points(), 3);
    Samples(1);  // the second after the event is the trigger point
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Points(), 4);
    // Events are counted from the first one and not from the trigger point: samples 11, 12 and 13
    // were High.
    EXPECT_EQ(ReadInt("RLE", '3'), 3);
    // Sample 10, from before the offset changed, is the oldest of the four points. The event
    // itself is point 2 and the trigger is point 4.
    const std::vector<int64_t> values = Normal('3', 1, 4);
    EXPECT_LT(values[0], 3 * M);
    EXPECT_GT(values[1], 3 * M);
    EXPECT_GT(values[3], 3 * M);
}

TEST_F(BufferingTest, ATriggerPointBeyondTheStoreCountLeavesOnePointAfterIt) {
    Steady('3');
    WriteInt("WTT", '5', 1);
    WriteInt("WTR", '3', 1);
    // Trigger point 50 does not fit into ten points. It acts like point 10: nine points are held
    // while waiting, and the trigger sample fills the buffer and ends the recording at once.
    WriteInt("WTP", '5', 50);
    WriteInt("WBC", '5', 10);
    Start();
    Samples(20);
    EXPECT_EQ(Points(), 9);
    WriteMicro("WML", '3', 5 * M);
    Samples(1);
    EXPECT_EQ(Points(), 10);
    EXPECT_EQ(State(), 3);
}

TEST_F(BufferingTest, TriggerTypeTwoWaitsForBothOutputs) {
    Steady('3');
    Steady('4');
    WriteInt("WTT", '5', 2);
    WriteInt("WTR", '3', 1);
    WriteInt("WTR", '4', 1);
    Start();
    WriteMicro("WML", '3', 5 * M);
    // OUT1 alone meets its condition for five samples, which must not be enough. It stays High, so
    // the first High sample of OUT2 completes the pair.
    Samples(5);
    EXPECT_EQ(State(), 1);
    WriteMicro("WML", '4', 5 * M);
    Samples(1);
    EXPECT_EQ(State(), 2);
}

// Each event condition, with OUT1 at one offset when the recording starts and at another
// after three samples.
struct ConditionCase {
    // The value written to WTR for OUT1, from 0 to 8.
    int condition;
    int64_t before;
    int64_t after;
    bool laserOffAfter;
    bool triggeredBefore;
    // Covers the whole recording, not just the second half: a trigger does not go back, so a case
    // that has triggered before also expects true here.
    bool triggeredAfter;
};

// Adds the case parameter to the buffer fixture, so that Steady, Samples and State are usable in
// the parameterised test.
class EventConditionTest : public BufferingTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(EventConditionTest, TriggersWhenItsConditionIsMet) {
    const ConditionCase& c = GetParam();
    Steady('3');
    WriteInt("WTT", '5', 1);
    WriteInt("WTR", '3', c.condition);
    WriteMicro("WML", '3', c.before);
    Start();
    Samples(3);
    // Accepts 2 and 3, since both mean that the trigger has come.
    EXPECT_EQ(State() >= 2, c.triggeredBefore);
    WriteMicro("WML", '3', c.after);
    // Turning the laser off raises the alarm that condition 8 waits for. The first case turns it
    // off too, to show that condition 0 ignores even an alarm.
    WriteInt("WLR", '1', c.laserOffAfter ? 1 : 0);
    Samples(3);
    EXPECT_EQ(State() >= 2, c.triggeredAfter);
}

// Conditions 1 to 4 look at the present judgment, so they trigger on the first samples if it
// already fits. Conditions 5 to 7 need a change during the recording: an output that is High from
// the start does not turn High, while one that goes from 0 to 5 does.
INSTANTIATE_TEST_SUITE_P(
    NoneToAlarm, EventConditionTest,
    ::testing::Values(ConditionCase{0, 5 * M, -5 * M, true, false, false},  // never
                      ConditionCase{1, 5 * M, 5 * M, false, true, true},    // High
                      ConditionCase{1, 0, 5 * M, false, false, true},
                      ConditionCase{2, 0, 0, false, true, true},            // Go
                      ConditionCase{2, 5 * M, 0, false, false, true},
                      ConditionCase{3, -5 * M, -5 * M, false, true, true},  // Low
                      ConditionCase{3, 0, 5 * M, false, false, false},
                      ConditionCase{4, 5 * M, 5 * M, false, true, true},    // High or Low
                      ConditionCase{4, 0, -5 * M, false, false, true},
                      ConditionCase{5, 5 * M, 5 * M, false, false, false},  // turns High: it already was
                      ConditionCase{5, 0, 5 * M, false, false, true},
                      ConditionCase{6, 0, 0, false, false, false},          // turns Go
                      ConditionCase{6, 5 * M, 0, false, false, true},
                      ConditionCase{7, -5 * M, -5 * M, false, false, false},  // turns Low
                      ConditionCase{7, 0, -5 * M, false, false, true},
                      ConditionCase{8, 5 * M, 5 * M, false, false, false},  // alarm
                      ConditionCase{8, 0, 0, true, false, true}));

TEST_F(BufferingTest, TheThreeFormsAgreePointForPoint) {
    WriteInt("WAV", '4', 2);
    // An offset of +123.456789 puts a different digit in every place, so swapped digits or bytes
    // cannot go unnoticed.
    WriteMicro("WML", '4', 123'456'789);
    Start();
    Samples(300);
    for (const char unit : {'3', '4'}) {
        // Takes the whole recording, a pair from the middle, the last point and the first. In
        // rapid form, a range from 57 must open with the full value of point 57, not with a
        // difference from point 56.
        for (const auto& [first, last] : {std::pair{1u, 300u}, std::pair{57u, 58u}, std::pair{300u, 300u}, std::pair{1u, 1u}}) {
            SCOPED_TRACE(std::to_string(first) + ".." + std::to_string(last));
            const std::vector<int64_t> normal = Normal(unit, first, last);
            ASSERT_EQ(normal.size(), last - first + 1);
            EXPECT_EQ(RapidValues(Read("RLB", unit, Range(first, last))), normal);
            EXPECT_EQ(BinaryValues(Read("RLC", unit, Range(first, last))), normal);
        }
    }
}

TEST_F(BufferingTest, EachFormOfAKnownValue) {
    WriteInt("WLR", '1', 1);  // OUT1 reads -999.999999 while the laser is off
    WriteInt("WBC", '5', 4);
    Start();
    // Three of the four points are taken with the laser off; the last one is left for the reading
    // after it is switched on again.
    Samples(3);
    EXPECT_EQ(Read("RLA", '3', Range(1, 3)), "-999.999999-999.999999-999.999999");
    EXPECT_EQ(Read("RLB", '3', Range(1, 3)), "-999.999999+0+0");
    // -999 999 999 is C4 65 36 01, least significant byte first.
    EXPECT_EQ(Read("RLC", '3', Range(2, 3)), std::string("\x01\x36\x65\xC4\x01\x36\x65\xC4", 8));
    WriteInt("WLR", '1', 0);
    Samples(1);
    const int64_t last = Normal('3', 4, 4)[0];
    // The difference is last - (-999999999). A last value of 50000 would be sent as "+1000049999",
    // which uses all ten digits.
    EXPECT_EQ(Read("RLB", '3', Range(3, 4)), "-999.999999+" + std::to_string(last + 999'999'999));
}

TEST_F(BufferingTest, OnlyRecordedPointsCanBeRead) {
    Start();
    Samples(5);
    // Eleven characters of data and ten around them. A single point in rapid form has the same
    // length, because the first value is written in full; in binary form it is 4 + 10.
    EXPECT_EQ(Send("RLA", '3', Range(5, 5)).size(), 21u);
    EXPECT_EQ(Send("RLB", '4', Range(5, 5)).size(), 21u);
    EXPECT_EQ(Send("RLC", '3', Range(5, 5)).size(), 14u);
    EXPECT_EQ(Send("RLA", '3', Range(1, 5)).size(), 11u * 5 + 10);
    EXPECT_EQ(Send("RLC", '4', Range(1, 5)).size(), 4u * 5 + 10);
    for (const char* code : {"RLA", "RLB", "RLC"}) {
        // Points 1 to 5 exist, but a range that runs one point too far is refused as a whole.
        EXPECT_EQ(Refusal(code, '3', Range(1, 6)), kErrorNotRecorded) << code;
        EXPECT_EQ(Refusal(code, '4', Range(6, 6)), kErrorNotRecorded) << code;
        // A point number beyond the buffer's 96000 gets the same answer as one that is merely not
        // recorded yet.
        EXPECT_EQ(Refusal(code, '4', Range(99999, 99999)), kErrorNotRecorded) << code;
    }
}

TEST_F(BufferingTest, PointsBeforeTheTriggerCanBeReadWhileWaiting) {
    WriteInt("WTT", '5', 1);
    // Trigger point 6 leaves room for five points before it. Thirteen samples pass without a
    // trigger, and only the latest five are held.
    WriteInt("WTP", '5', 6);
    Start();
    Samples(3);
    EXPECT_EQ(State(), 1);
    EXPECT_EQ(Normal('4', 1, 3).size(), 3u);
    Samples(10);
    EXPECT_EQ(Points(), 5);
}

TEST_F(BufferingTest, AFullBufferOfTheLargestStoreCountIsReadInEveryForm) {
    WriteInt("WBC", '5', 96000);
    Start();
    Samples(96000);
    EXPECT_EQ(Points(), 96000);
    const std::string normal = Send("RLA", '3', Range(1, 96000));
    const std::string rapid = Send("RLB", '3', Range(1, 96000));
    const std::string binary = Send("RLC", '3', Range(1, 96000));
    ASSERT_EQ(normal.size(), 11u * 96000 + 10);
    ASSERT_EQ(binary.size(), 4u * 96000 + 10);
    // Builds the reply again from its own data and compares the two, which checks the header, the
    // BCC and the CR of a very long reply.
    EXPECT_EQ(NormalReply("RLA", normal.substr(7, 11 * 96000)), normal);
    EXPECT_EQ(NormalReply("RLC", binary.substr(7, 4 * 96000)), binary);
    const std::vector<int64_t> values = NormalValues(normal.substr(7, 11 * 96000));
    // The length of the rapid form depends on the differences, so the data length is found by
    // taking the ten surrounding characters off the reply.
    EXPECT_EQ(RapidValues(rapid.substr(7, rapid.size() - 10)), values);
    EXPECT_EQ(BinaryValues(binary.substr(7, 4 * 96000)), values);
}

// ---- Limit data and judge counts --------------------------------------------------------------

TEST_F(BufferingTest, LimitDataStartsAtItsDefaultsAndKeepsWhatIsWritten) {
    EXPECT_EQ(Read("RHZ", '0', Range(1, 2)), "+000.500000+000.500000");
    EXPECT_EQ(Read("RHY", '0', Range(96000, 96000)), "+000.800000");
    EXPECT_EQ(Read("RLZ", '0', Range(1, 1)), "-000.500000");
    EXPECT_EQ(Read("RLY", '0', Range(50, 50)), "-000.800000");
    // Writes the last two entries only. The reads below make sure that entry 95998 and the other
    // limit table keep their defaults.
    Write("WLY", '0', Range(95999, 96000) + "+001.000001-999.999999");
    EXPECT_EQ(Read("RLY", '0', Range(95998, 96000)), "-000.800000+001.000001-999.999999");
    EXPECT_EQ(Read("RHY", '0', Range(95999, 96000)), "+000.800000+000.800000");
    EXPECT_EQ(Send("RHZ", '0', Range(1, 96000)).size(), 11u * 96000 + 10);
}

TEST_F(BufferingTest, ARefusedLimitWriteStoresNothing) {
    EXPECT_EQ(Refusal("WHZ", '0', Range(1, 3) + "+001.000000+002.000000+003.00000X"), kErrorMalformedData);
    // The range names three points but only two values follow. As with the bad last character
    // above, the good values must not be stored either.
    EXPECT_EQ(Refusal("WHZ", '0', Range(1, 3) + "+001.000000+002.000000"), kErrorMalformedData);
    EXPECT_EQ(Read("RHZ", '0', Range(1, 3)), Repeat("+000.500000", 3));
}

TEST_F(BufferingTest, AValueOnItsLimitIsNotBeyondIt) {
    WriteInt("WLR", '1', 1);  // OUT1 reads exactly -999.999999
    WriteInt("WBC", '5', 3);
    Start();
    Samples(3);
    for (const char* code : {"WHZ", "WLZ"}) {
        Write(code, '0', Range(1, 3) + Repeat("-999.999999", 3));
    }
    // The readings equal both limits exactly, and the comparison is strict in both directions, so
    // neither count moves.
    EXPECT_EQ(ReadInt("RRA", '3'), 0);
    EXPECT_EQ(ReadInt("RRZ", '3'), 0);
    // Raises the lower limit of point 2 by one millionth, which puts that reading just below it.
    Write("WLZ", '0', Range(2, 2) + "-999.999998");
    EXPECT_EQ(ReadInt("RRZ", '3'), 1);
}

// Records ten points whose counts against the four limit tables are known in advance. The tables
// are indexed by point number and shared by both outputs, so the two offsets alone make the
// results differ.
class JudgeCountTest : public BufferingTest {
protected:
    void SetUp() override {
        // OUT1 near +5, OUT2 near -5, ten points recorded.
        for (const char unit : {'3', '4'}) {
            Write("WMK", unit, "+000.100000");
        }
        WriteMicro("WML", '3', 5 * M);
        WriteMicro("WML", '4', -5 * M);
        // Points 5 to 10 have an upper limit of 0, which gives OUT1 at about 5 a count of six and
        // OUT2 at about -5 a count of none.
        Write("WHZ", '0', Range(1, 10) + Repeat("+999.999999", 4) + Repeat("+000.000000", 6));
        Write("WHY", '0', Range(1, 10) + Repeat("+006.000000", 10));
        // Only points 1 to 3 have a limit of 10, and both outputs lie below it, hence a count of
        // three each.
        Write("WLZ", '0', Range(1, 10) + Repeat("+010.000000", 3) + Repeat("-999.999999", 7));
        // OUT2 at about -5 is below -4 at all ten points, OUT1 at none.
        Write("WLY", '0', Range(1, 10) + Repeat("-004.000000", 10));
        WriteInt("WBC", '5', 10);
        Start();
        Samples(10);
    }
};

TEST_F(JudgeCountTest, CountPointsBeyondEachLimit) {
    struct Case {
        const char* code;
        int64_t out1;
        int64_t out2;
    };
    for (const Case& c : {Case{"RRA", 6, 0}, Case{"RRB", 0, 0}, Case{"RRZ", 3, 3}, Case{"RRY", 0, 10}}) {
        EXPECT_EQ(ReadInt(c.code, '3'), c.out1) << c.code;
        EXPECT_EQ(ReadInt(c.code, '4'), c.out2) << c.code;
    }
}

TEST_F(JudgeCountTest, CountsFollowTheLimitDataAsItIsNow) {
    // Takes points 5 and 6 out of the count, 6 - 2 = 4, without a new recording.
    Write("WHZ", '0', Range(5, 6) + Repeat("+999.999999", 2));
    EXPECT_EQ(ReadInt("RRA", '3'), 4);
}

TEST_F(JudgeCountTest, ExtOut2TellsAThresholdWasReached) {
    struct Case {
        const char* threshold;
        int64_t value;
        int64_t out1;
        int64_t out2;
    };
    // A threshold of 0 switches the output off, even though a count of 6 is not less than 0.
    // Otherwise reaching the threshold is enough: WNA at 6 turns OUT1 on, and at 7 it does not.
    for (const Case& c : {Case{"WNA", 0, 0, 0}, Case{"WNA", 6, 1, 0}, Case{"WNA", 7, 0, 0}, Case{"WNZ", 3, 1, 1},
                          Case{"WNY", 10, 0, 1}, Case{"WNY", 11, 0, 0}}) {
        SCOPED_TRACE(std::string(c.threshold) + " " + std::to_string(c.value));
        WriteInt(c.threshold, '0', c.value);
        EXPECT_EQ(ReadInt("RFX", '3'), c.out1);
        EXPECT_EQ(ReadInt("RFX", '4'), c.out2);
        const std::string states = Read("RMB", '5');
        // The combined state string has to agree with the single reads: index 15 stands for OUT1
        // and index 32 for OUT2.
        EXPECT_EQ(states[15], c.out1 != 0 ? '1' : '0');
        EXPECT_EQ(states[32], c.out2 != 0 ? '1' : '0');
        // Cleared again so that the next case sees the effect of its own threshold alone.
        WriteInt(c.threshold, '0', 0);
    }
}

}  // namespace
}  // namespace kvx7::model::test
