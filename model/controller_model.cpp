/*
 * Simulates a two-output measuring controller that answers framed text requests from seeded
 * signals and a clock. Nothing runs between requests: Model::Answer first works through the
 * samples due by now, then Serve checks the frame, finds its command row and hands the data field
 * to the exchange for that row's form, and Retime last adopts a changed sampling cycle. Rows
 * without a handler read and write the working image directly; the others go through handlers,
 * which report state or act on the model. A second image holds what survives a power-off, and
 * Controller saves and loads that one.
 */
#include "controller_model.h"

#include <algorithm>
#include <cmath>

#include "command_table.h"
#include "recorder.h"
#include "settings.h"
#include "output_signal.h"
#include "wire_text.h"

namespace kvx7::model {

namespace {

// Sampling cycle in µs for each value of RSP. All are even, so a window's centre falls on a
// whole µs (see Signal::Averaging).
constexpr std::array<int64_t, 10> kSamplingCycles = {20, 50, 100, 200, 500, 1'000, 2'000, 5'000, 10'000, 20'000};

// A request after a long silence records at most this many samples; older ones are lost, as
// if the controller had paused. More than a full buffer, yet it bounds an answer to tens of ms.
constexpr uint64_t kMostCatchUp = uint64_t{1} << 18;

// Rows the model's behaviour refers to.
constexpr std::size_t kSetupMode = RowOf("RMM");
constexpr std::size_t kFloodLightAdjust = RowOf("RFB");
constexpr std::size_t kLaserOff = RowOf("RLR");
constexpr std::array<std::size_t, 4> kCalibration = {RowOf("RCA"), RowOf("RCB"), RowOf("RHA"), RowOf("RHB")};
constexpr std::size_t kAveraging = RowOf("RAV");
constexpr std::size_t kOffset = RowOf("RML");
constexpr std::size_t kSpan = RowOf("RMK");
constexpr std::size_t kDecisionMax = RowOf("RHL");
constexpr std::size_t kDecisionMin = RowOf("RLL");
constexpr std::size_t kHysteresisMax = RowOf("REH");
constexpr std::size_t kHysteresisMin = RowOf("REL");
constexpr std::array<std::size_t, 4> kScaling = {RowOf("RAH"), RowOf("RAL"), RowOf("RVH"), RowOf("RVL")};
constexpr std::size_t kSamplingCycle = RowOf("RSP");
constexpr std::size_t kTriggerType = RowOf("RTT");
constexpr std::size_t kRate = RowOf("RBR");
constexpr std::size_t kStoreCount = RowOf("RBC");
constexpr std::size_t kBufferingMode = RowOf("RBD");
constexpr int64_t kContinuousMode = 1;
// The data buffer's size: every count the controller reports (RLD, RLE, RRA to RRY) stays
// within it, so continuous recording keeps the latest this many points.
constexpr int64_t kWholeBuffer = kBufferPoints;
static_assert(kWholeBuffer <= kLimitPoints, "each held point is judged against the limit data of its number");
constexpr std::size_t kTriggerPoint = RowOf("RTP");
constexpr std::size_t kTriggerDelay = RowOf("RTL");
constexpr std::size_t kEventCondition = RowOf("RTR");
constexpr std::size_t kSelfStop = RowOf("RSS");
constexpr std::array<std::size_t, 4> kJudgeThresholds = {RowOf("RNA"), RowOf("RNB"), RowOf("RNZ"), RowOf("RNY")};

// These are bits of one value, so an output with both causes reports 3.
constexpr unsigned kLaserOffAlarm = 1;
constexpr unsigned kSetupAlarm = 2;

// High, Go and Low of an output as it reports them.
struct Judgement {
    bool high = false;
    bool go = false;
    bool low = false;
};

// Event conditions (RTR), judged at a recorded sample from its judgement and that of the
// recorded sample before it (for the first, the judgement at the start).
using Condition = bool (*)(const Judgement& before, const Judgement& after, bool alarm);
// The value of RTR is the index into this table. Conditions 5 to 7 compare two recorded samples,
// so with a recording step above 1 a change that comes and goes between them is not seen.
constexpr std::array<Condition, 9> kConditions = {
    [](const Judgement&, const Judgement&, bool) { return false; },               // 0 none
    [](const Judgement&, const Judgement& a, bool) { return a.high; },            // 1 High
    [](const Judgement&, const Judgement& a, bool) { return a.go; },              // 2 Go
    [](const Judgement&, const Judgement& a, bool) { return a.low; },             // 3 Low
    [](const Judgement&, const Judgement& a, bool) { return a.high || a.low; },   // 4 High or Low
    [](const Judgement& b, const Judgement& a, bool) { return a.high && !b.high; },  // 5 turns High
    [](const Judgement& b, const Judgement& a, bool) { return a.go && !b.go; },      // 6 turns Go
    [](const Judgement& b, const Judgement& a, bool) { return a.low && !b.low; },    // 7 turns Low
    [](const Judgement&, const Judgement&, bool alarm) { return alarm; },            // 8 alarm
};
// Ties the table to the range of RTR, because CatchUp indexes it with the setting and makes no
// check of its own.
static_assert(kConditions.size() == kCommands[kEventCondition].maximum + 1);

}  // namespace

// Holds the whole state of one controller. Settings are looked up where they are used, so a switch
// of the active memory takes effect at once. Two things are held on purpose: the sampling period,
// which changes only in Retime, and the record plan, which is built when a recording starts.
struct Model {
    Model(const ControllerOptions& options, const Clock& clock);

    std::string Answer(std::string_view request);

    // ---- Settings of the active memory, and the system settings
    int64_t Setting(std::size_t row, unsigned instance = 0) const {
        // System rows have one value for the controller, whatever the instance. Other rows come
        // from the active memory, so the same call can give another value after the active memory
        // changes.
        const Command& command = kCommands[row];
        return command.scope == Scope::System ? working.system[row] : ValueIn(working.memories[working.active], command, instance);
    }
    int64_t& SettingRef(std::size_t row, unsigned instance = 0) {
        // Finds the same place as Setting but makes no range check. Callers must bring a value
        // already within the row's minimum and maximum, as later code uses settings as shift
        // counts and table indexes.
        const Command& command = kCommands[row];
        return command.scope == Scope::System ? working.system[row] : ValueIn(working.memories[working.active], command, instance);
    }
    void ResetSetting(std::size_t row, unsigned instance) { SettingRef(row, instance) = kCommands[row].initial; }

    // ---- Time: sample numbers run on across changes of the sampling cycle
    int64_t SampleAt(int64_t time) const { return time < epochTime ? epochSample : epochSample + (time - epochTime) / period; }
    // Gives the start of a sample's period, while SampleAt rounds down to the sample a time falls
    // in. With a period of 100 and sample 0 at time 0, time 250 is sample 2, and sample 2 starts
    // at 200. Numbers before the epoch are counted back with the current period.
    int64_t TimeOf(int64_t sample) const { return epochTime + (sample - epochSample) * period; }
    void CatchUp();
    void Retime();

    // ---- Measurement
    struct Measure {
        // These four are gathered once and then used for many samples, so CatchUp does not look
        // the settings up for each one. The window depends on the period, so a Measure must not be
        // kept across Retime.
        Signal::Window window;
        int64_t span;
        int64_t offset;
        bool alarm;
    };
    unsigned AlarmBits(unsigned output) const {
        // The output number also selects the head whose settings are read, so output 0 takes its
        // alarm from head 0.
        return (Setting(kLaserOff, output) != 0 ? kLaserOffAlarm : 0) | (Setting(kSetupMode, output) != 0 ? kSetupAlarm : 0);
    }
    Measure Measurement(unsigned output) const {
        // RAV is an exponent: a setting of 3 averages 1 << 3 = 8 samples.
        const auto count = uint32_t{1} << Setting(kAveraging, output);
        return {signals[output].Averaging(period, count), Setting(kSpan, output), Setting(kOffset, output), AlarmBits(output) != 0};
    }
    int32_t Value(const Measure& measure, int64_t sample) const {
        // An alarm replaces the value by the negative end of the decimal range, before span and
        // offset are applied, so neither can shift it.
        if (measure.alarm) {
            return static_cast<int32_t>(-wire::kDecimalLimit);
        }
        const double mean = measure.window.Mean(sample, TimeOf(sample));
        // The offset is added after rounding, as a whole number. The sum is formed in 64 bits and
        // clamped afterwards, so an extreme span or offset ends at the limit instead of wrapping
        // in the 32-bit result.
        const int64_t value = std::llround(mean * static_cast<double>(measure.span)) + measure.offset;
        return static_cast<int32_t>(std::clamp(value, -wire::kDecimalLimit, wire::kDecimalLimit));
    }
    int64_t PresentValue(unsigned output) const { return Value(Measurement(output), present); }

    // Brings an output's judgement to a sample.
    void Judge(unsigned output, int32_t value, bool alarm) {
        // In an alarm the latches stay as they were and only the shown judgement is blanked, so
        // once the alarm ends judging goes on from the earlier state.
        if (!alarm) {
            const int64_t max = Setting(kDecisionMax, output);
            const int64_t min = Setting(kDecisionMin, output);
            // High latches above the maximum and releases only below the maximum less the
            // hysteresis. With a maximum of 5000 and a hysteresis of 10, 5001 sets it, 4990 still
            // holds it and 4989 clears it. Low mirrors this at the minimum.
            if (value > max) {
                high[output] = true;
            } else if (value < max - Setting(kHysteresisMax, output)) {
                high[output] = false;
            }
            if (value < min) {
                low[output] = true;
            } else if (value > min + Setting(kHysteresisMin, output)) {
                low[output] = false;
            }
        }
        // Go is derived from the latches, not from the value, so inside a hysteresis band Go stays
        // off until the latch releases.
        shown[output] = alarm ? Judgement{} : Judgement{high[output], !high[output] && !low[output], low[output]};
    }

    uint32_t JudgeCount(unsigned output, unsigned limit) const {
        // Limits 0 and 1 are upper limits and count the points above them; the others are lower
        // limits and count the points below. A point equal to its limit is not counted. Point i,
        // from the oldest, is compared with limit entry i, which the assertion on kWholeBuffer
        // keeps in bounds.
        const std::vector<int32_t>& limits = working.limits[limit];
        uint32_t count = 0;
        for (uint32_t i = 0; i < recorder.points(); ++i) {
            const int32_t value = recorder.Value(output, i);
            count += (limit < 2 ? value > limits[i] : value < limits[i]) ? 1 : 0;
        }
        return count;
    }
    bool LimitJudgeReached(unsigned output) const {
        for (unsigned limit = 0; limit < kLimitCount; ++limit) {
            // The thresholds are read for instance 0 whichever output is judged. A threshold of 0
            // switches its limit off; without that test a count of 0 would already reach it. The
            // test also comes first to spare a pass over the recorded points.
            const int64_t threshold = Setting(kJudgeThresholds[limit]);
            if (threshold > 0 && JudgeCount(output, limit) >= threshold) {
                return true;
            }
        }
        return false;
    }

    RecordPlan Plan() const {
        RecordPlan plan;
        // RBR is an exponent too: 0 gives a step of 1 and 3 gives a step of 8.
        plan.step = uint32_t{1} << Setting(kRate);
        // Buffering mode 1 records continuously into the whole buffer, whatever the store count.
        const bool continuous = Setting(kBufferingMode) == kContinuousMode;
        const int64_t capacity = continuous ? kWholeBuffer : Setting(kStoreCount);
        plan.capacity = static_cast<uint32_t>(capacity);
        // The trigger point counts from 1 and is held within the capacity before 1 is taken off.
        // With a capacity of 300, a trigger point of 500 gives 299 and one of 1 gives 0. A setting
        // of 0 would wrap to a huge unsigned number, so the row's minimum has to stay at 1 or
        // more.
        plan.before = static_cast<uint32_t>(std::min(Setting(kTriggerPoint), capacity) - 1);
        plan.trigger = static_cast<TriggerType>(Setting(kTriggerType));
        plan.condition = {static_cast<uint8_t>(Setting(kEventCondition, 0)), static_cast<uint8_t>(Setting(kEventCondition, 1))};
        plan.delay = static_cast<uint64_t>(Setting(kTriggerDelay));
        // The self-stop setting is ignored in continuous mode.
        plan.selfStop = !continuous && Setting(kSelfStop) != 0;
        return plan;
    }

    uint8_t Serve(std::string_view request, bool bcc, std::string& reply);

    // Held by reference, so the clock must outlive the model and the Controller that owns it.
    const Clock& clock;
    std::array<Signal, 2> signals;
    Image working;  // what the controller runs with
    Image saved;    // what it keeps across power-off: SaveMemories writes this
    // A caller can compare this with an earlier reading to learn whether the kept settings need
    // saving again. SaveMemory and Initialise raise it; loading does not.
    uint64_t keptChanges = 0;  // changes of saved since the start
    // Lies outside both images, so it is neither saved nor reset with the settings. Until it is
    // written, both entries select memory 0.
    std::array<unsigned, 2> copyRegister{};  // source and destination memory of a copy

    int64_t epochTime = 0;    // time of sample epochSample, µs
    int64_t epochSample = 0;
    int64_t period = 0;       // sampling cycle the samples since the epoch run at
    int64_t presentTime = 0;  // time of the request being answered
    int64_t present = 0;      // its sample

    // Judge carries these from one judged sample to the next, because within a hysteresis band the
    // value alone does not decide the state. The order in which samples are judged therefore
    // matters.
    std::array<bool, 2> high{};  // the hysteresis latches
    std::array<bool, 2> low{};
    std::array<Judgement, 2> shown{};
    // Kept apart from shown because CatchUp also judges the present sample, which need not be a
    // recorded one. Event conditions must compare with the last recorded sample instead.
    std::array<Judgement, 2> recorded{};  // at the last recorded sample, or the start
    Recorder recorder;
};

namespace {

// ---- Data field exchanges, one per form -------------------------------------------------------

using Exchange = uint8_t (*)(Model&, const Command&, unsigned instance, bool write, std::string_view data, std::string& reply);

// Serves the forms that carry a single value. A read must come with an empty data field. The row's
// own get or set function takes precedence over the plain setting; set returns nothing, so a value
// can only be refused by ParseValue, before anything has changed.
uint8_t ExchangeValue(Model& model, const Command& row, unsigned instance, bool write, std::string_view data, std::string& reply) {
    if (!write) {
        if (!data.empty()) {
            return kErrorMalformedData;
        }
        AppendValue(reply, row.form, row.get != nullptr ? row.get(model, row, instance) : model.Setting(RowIndex(row), instance));
        return 0;
    }
    int64_t value = 0;
    if (const uint8_t error = ParseValue(row, data, value); error != 0) {
        return error;
    }
    if (row.set != nullptr) {
        row.set(model, row, instance, value);
    } else {
        model.SettingRef(RowIndex(row), instance) = value;
    }
    return 0;
}

char StateChar(bool on) { return on ? '1' : '0'; }

// Both outputs are answered in one reply, whichever unit the request names.
uint8_t ReadMeasureValues(Model& model, const Command&, unsigned, bool, std::string_view data, std::string& reply) {
    if (!data.empty()) {
        return kErrorMalformedData;
    }
    for (unsigned output = 0; output < 2; ++output) {
        wire::AppendDecimal(reply, model.PresentValue(output));
    }
    return 0;
}

uint8_t ReadMeasureStates(Model& model, const Command&, unsigned, bool, std::string_view data, std::string& reply) {
    if (!data.empty()) {
        return kErrorMalformedData;
    }
    for (unsigned output = 0; output < 2; ++output) {
        // The judgement was brought to the present sample by CatchUp, so it belongs to the same
        // moment as the value. The six digits after each value are High, Go, Low, High or Low,
        // limit judgement and alarm, and their order is part of the reply format.
        const Judgement& judged = model.shown[output];
        wire::AppendDecimal(reply, model.PresentValue(output));
        reply += StateChar(judged.high);
        reply += StateChar(judged.go);
        reply += StateChar(judged.low);
        reply += StateChar(judged.high || judged.low);
        reply += StateChar(model.LimitJudgeReached(output));
        reply += StateChar(model.AlarmBits(output) != 0);
    }
    return 0;
}

// A point range: start and end point, five digits each, within the row's points.
uint8_t ParseRange(const Command& row, std::string_view data, uint32_t& first, uint32_t& last) {
    int64_t start = 0;
    int64_t end = 0;
    // Longer data passes here because a limit data write carries its values after the range.
    // Callers that expect the range alone check for exactly 10 characters themselves.
    if (data.size() < 10 || !wire::ParseDigits(data.substr(0, 5), start) || !wire::ParseDigits(data.substr(5, 5), end)) {
        return kErrorMalformedData;
    }
    // Checking start against the minimum and end against the maximum is enough, since start may
    // not exceed end.
    if (start < row.minimum || end > row.maximum || start > end) {
        return kErrorOutOfRange;
    }
    first = static_cast<uint32_t>(start);
    last = static_cast<uint32_t>(end);
    return 0;
}

uint8_t ExchangeLimitData(Model& model, const Command& row, unsigned, bool write, std::string_view data, std::string& reply) {
    uint32_t first = 0;
    uint32_t last = 0;
    if (const uint8_t error = ParseRange(row, data, first, last); error != 0) {
        return error;
    }
    // Both ends belong to the range, so points 5 to 7 are 3 values.
    const std::size_t count = last - first + 1;
    std::vector<int32_t>& limits = model.working.limits[row.arg];
    if (!write) {
        if (data.size() != 10) {
            return kErrorMalformedData;
        }
        // The extra 3 leave room for the two check characters and the carriage return that
        // AppendCheck adds later.
        reply.reserve(reply.size() + wire::kDecimalWidth * count + 3);
        for (std::size_t point = first; point <= last; ++point) {
            // Points are numbered from 1 and the vector from 0.
            wire::AppendDecimal(reply, limits[point - 1]);
        }
        return 0;
    }
    const std::string_view values = data.substr(10);
    // The length must match the range exactly; this also keeps the substr calls below within the
    // data.
    if (values.size() != wire::kDecimalWidth * count) {
        return kErrorMalformedData;
    }
    // Every value is checked before any is stored, so a refused write changes nothing.
    int64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!wire::ParseDecimal(values.substr(i * wire::kDecimalWidth, wire::kDecimalWidth), value)) {
            return kErrorMalformedData;
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        wire::ParseDecimal(values.substr(i * wire::kDecimalWidth, wire::kDecimalWidth), value);
        limits[first - 1 + i] = static_cast<int32_t>(value);
    }
    return 0;
}

// The recorded points a buffered data request asks for, as indexes from the oldest point.
uint8_t RecordedRange(const Model& model, const Command& row, std::string_view data, uint32_t& first, uint32_t& last) {
    if (data.size() != 10) {
        return kErrorMalformedData;
    }
    if (const uint8_t error = ParseRange(row, data, first, last); error != 0) {
        return error;
    }
    // ParseRange has checked the row's fixed limits; this checks how much is recorded now. With
    // 200 points held, a request for 150 to 201 is refused as a whole, not shortened.
    if (last > model.recorder.points()) {
        return kErrorNotRecorded;
    }
    // Turns point numbers into indexes: points 1 to 3 become 0 to 2, both ends still included.
    --first;
    --last;
    return 0;
}

uint8_t ReadBufferNormal(Model& model, const Command& row, unsigned output, bool, std::string_view data, std::string& reply) {
    uint32_t first = 0;
    uint32_t last = 0;
    if (const uint8_t error = RecordedRange(model, row, data, first, last); error != 0) {
        return error;
    }
    reply.reserve(reply.size() + wire::kDecimalWidth * (last - first + 1) + 3);
    for (uint32_t i = first; i <= last; ++i) {
        wire::AppendDecimal(reply, model.recorder.Value(output, i));
    }
    return 0;
}

// Sends the first point in full and each later one as the difference from the point before it.
// Values 100, 103 and 101 go out as 100, +3 and -2, so a reader has to add them up in order.
uint8_t ReadBufferRapid(Model& model, const Command& row, unsigned output, bool, std::string_view data, std::string& reply) {
    uint32_t first = 0;
    uint32_t last = 0;
    if (const uint8_t error = RecordedRange(model, row, data, first, last); error != 0) {
        return error;
    }
    reply.reserve(reply.size() + wire::kDecimalWidth * (last - first + 1) + 3);
    // Kept in 64 bits so that subtracting two 32-bit values of opposite sign cannot overflow.
    int64_t before = model.recorder.Value(output, first);
    wire::AppendDecimal(reply, before);
    for (uint32_t i = first + 1; i <= last; ++i) {
        const int64_t value = model.recorder.Value(output, i);
        wire::AppendDifference(reply, value - before);
        before = value;
    }
    return 0;
}

uint8_t ReadBufferBinary(Model& model, const Command& row, unsigned output, bool, std::string_view data, std::string& reply) {
    uint32_t first = 0;
    uint32_t last = 0;
    if (const uint8_t error = RecordedRange(model, row, data, first, last); error != 0) {
        return error;
    }
    reply.reserve(reply.size() + 4 * (last - first + 1) + 3);
    for (uint32_t i = first; i <= last; ++i) {
        // The unsigned copy gives negative values in two's complement, so -2 is sent as FE FF FF
        // FF. A byte may equal a carriage return, so a reader must find the end from the number of
        // points requested.
        const auto bits = static_cast<uint32_t>(model.recorder.Value(output, i));
        for (int shift = 0; shift < 32; shift += 8) {
            reply += static_cast<char>((bits >> shift) & 0xFF);  // least significant byte first
        }
    }
    return 0;
}

// Indexed by the numeric value of a row's form, so the entries must stay in the order of that
// enumeration. The first three forms share one exchange.
constexpr std::array<Exchange, kFormCount> kExchanges = {
    ExchangeValue,     ExchangeValue,    ExchangeValue,   ReadMeasureValues, ReadMeasureStates,
    ExchangeLimitData, ReadBufferNormal, ReadBufferRapid, ReadBufferBinary,
};

// Must be the last step on a frame, since the check covers everything appended so far. The XOR is
// worked out before its two digits are added, so they do not enter into it.
void AppendCheck(std::string& frame, bool bcc) {
    if (bcc) {
        wire::AppendHex(frame, wire::Xor(frame));
    } else {
        frame += "**";
    }
    frame += '\r';
}

std::string ErrorReply(uint8_t code, bool bcc) {
    std::string reply = "%EE!";
    wire::AppendHex(reply, code);
    AppendCheck(reply, bcc);
    return reply;
}

}  // namespace

// ---- The controller ------------------------------------------------------------------------------

Model::Model(const ControllerOptions& options, const Clock& source)
    : clock(source), signals{Signal(options.seed, 0), Signal(options.seed, 1)} {
    // The defaults must be in place before the sampling cycle is read from them below. Both images
    // start out equal, and sample 0 falls on the moment of construction.
    ResetImage(working);
    saved = working;
    epochTime = static_cast<int64_t>(clock.Microseconds());
    period = kSamplingCycles[static_cast<std::size_t>(Setting(kSamplingCycle))];
    presentTime = epochTime;
}

// Brings recording and judgements up to the present sample. The measures are taken before the
// request is served, so samples due by now are valued with the settings in force until then, and a
// change made by the request affects later ones only.
void Model::CatchUp() {
    presentTime = static_cast<int64_t>(clock.Microseconds());
    present = SampleAt(presentTime);
    const std::array<Measure, 2> measures = {Measurement(0), Measurement(1)};
    if (recorder.recording()) {
        // Must come before the loop, which would otherwise work through the whole silence. At the
        // shortest cycle, 20 µs, the limit of 262,144 samples covers about 5.2 s.
        recorder.Skip(present, kMostCatchUp);
        const RecordPlan& plan = recorder.plan();
        // Both conditions are tested again each time round because Record can end the recording.
        while (recorder.recording() && recorder.next() <= present) {
            const int64_t sample = recorder.next();
            std::array<int32_t, 2> values{};
            std::array<bool, 2> events{};
            for (unsigned output = 0; output < 2; ++output) {
                values[output] = Value(measures[output], sample);
                Judge(output, values[output], measures[output].alarm);
                // The condition needs the previous recorded judgement, so recorded is replaced
                // only after this line.
                events[output] = kConditions[plan.condition[output]](recorded[output], shown[output], measures[output].alarm);
                recorded[output] = shown[output];
            }
            recorder.Record(values, events);
        }
    }
    for (unsigned output = 0; output < 2; ++output) {
        // Without a recording this is the only sample judged, so the latches then see just the
        // samples at which requests arrive.
        Judge(output, Value(measures[output], present), measures[output].alarm);
    }
}

// Runs after each request instead of only when RSP is written, because changing, copying or
// resetting a memory can alter the active cycle as well.
void Model::Retime() {
    const int64_t cycle = kSamplingCycles[static_cast<std::size_t>(Setting(kSamplingCycle))];
    if (cycle != period) {
        const auto now = static_cast<int64_t>(clock.Microseconds());
        // This must be worked out while the old epoch and period still hold. The added 1 keeps
        // numbers from being used twice: with a period of 100 from time 0, a change at 1050 falls
        // in sample 10, so the new cycle begins with sample 11 at 1050.
        epochSample = SampleAt(now) + 1;
        epochTime = now;
        period = cycle;
    }
}

std::string Model::Answer(std::string_view request) {
    // A request ending in two asterisks and a carriage return goes without a checksum, and its
    // reply is then sent the same way. Any other ending is treated as carrying one.
    const bool bcc = !(request.size() >= 3 && request.back() == '\r' && request.substr(request.size() - 3, 2) == "**");
    CatchUp();
    std::string reply;
    // On an error the partly built reply is dropped and a fresh error frame is sent in its place.
    const uint8_t error = Serve(request, bcc, reply);
    Retime();
    if (error != 0) {
        return ErrorReply(error, bcc);
    }
    AppendCheck(reply, bcc);
    return reply;
}

uint8_t Model::Serve(std::string_view request, bool bcc, std::string& reply) {
    // The shortest frame has 11 characters: 4 of header, the direction, 2 of command code, the
    // unit, 2 check characters and the carriage return. This test must come first, because the
    // fixed indexes below rely on it.
    if (request.size() < 11 || request.substr(0, 4) != "%EE#" || request.back() != '\r') {
        return kErrorFrame;
    }
    const std::size_t checkAt = request.size() - 3;
    if (bcc) {
        std::string expected;
        // The checksum covers the frame from its first character up to the check characters,
        // header included.
        wire::AppendHex(expected, wire::Xor(request.substr(0, checkAt)));
        if (request.substr(checkAt, 2) != expected) {
            return kErrorBcc;
        }
    }
    const char direction = request[4];
    const Command* row = direction == 'R' || direction == 'W' ? FindCommand(request[5], request[6]) : nullptr;
    if (row == nullptr) {
        return kErrorUnknownCode;
    }
    const bool write = direction == 'W';
    if (write ? row->write.empty() : row->read.empty()) {
        return write ? kErrorNotWritable : kErrorNotReadable;
    }
    const char first = FirstUnit(row->scope);
    const char unit = request[7];
    // Units are consecutive characters from the scope's first one, so a scope with two instances
    // accepts that character and the next.
    if (unit < first || unit >= first + static_cast<char>(Instances(row->scope))) {
        return kErrorWrongUnit;
    }
    reply.reserve(32);
    // The reply repeats the direction and command code but not the unit. What remains between the
    // unit and the check characters goes to the exchange as data, possibly empty.
    reply.append("%EE$").append(request.substr(4, 3));
    return kExchanges[static_cast<std::size_t>(row->form)](*this, *row, static_cast<unsigned>(unit - first), write,
                                                           request.substr(8, checkAt - 8), reply);
}

// ---- States and actions ----------------------------------------------------------------------------

namespace handlers {

int64_t LightLevel(const Model& model, const Command&, unsigned head) {
    // The level follows from the settings and not from the signal: an adjustment of 5 gives 300 +
    // 20 * 5 = 400, and a laser switched off gives 0.
    return model.Setting(kLaserOff, head) != 0 ? 0 : 300 + 20 * model.Setting(kFloodLightAdjust, head);
}

int64_t MeasuredValue(const Model& model, const Command&, unsigned output) { return model.PresentValue(output); }

int64_t OutputState(const Model& model, const Command& row, unsigned output) {
    const Judgement& judged = model.shown[output];
    switch (row.arg) {
        case kAlarm: return model.AlarmBits(output);
        // The strobe is on during the first half of each sampling period. With a period of 100 it
        // reads 1 at 30 µs into the sample and 0 at 70.
        case kStrobe: return model.presentTime - model.TimeOf(model.present) < model.period / 2 ? 1 : 0;
        case kHigh: return judged.high ? 1 : 0;
        case kGo: return judged.go ? 1 : 0;
        case kLow: return judged.low ? 1 : 0;
        case kExtOut1: return judged.high || judged.low ? 1 : 0;
        default: return model.LimitJudgeReached(output) ? 1 : 0;
    }
}

int64_t BufferStatus(const Model& model, const Command& row, unsigned) {
    switch (row.arg) {
        case kBufferState: return static_cast<int64_t>(model.recorder.state());
        case kFinalPoint: return model.recorder.points();
        case kTriggerCount: return model.recorder.triggers();
        default: return model.recorder.recording() ? 1 : 0;
    }
}

int64_t JudgeCount(const Model& model, const Command& row, unsigned output) { return model.JudgeCount(output, row.arg); }

int64_t ActiveMemory(const Model& model, const Command&, unsigned) { return model.working.active; }

namespace {
// The present value, held within the limits of the decimal setting it is taken into.
int64_t PresentWithin(const Model& model, unsigned output, std::size_t row) {
    // In an alarm the present value is the negative decimal limit, so a row with a narrower range
    // then takes its own minimum.
    return std::clamp(model.PresentValue(output), kCommands[row].minimum, kCommands[row].maximum);
}
}  // namespace

void Calibrate(Model& model, const Command&, unsigned head, int64_t value) {
    // The names follow the order of kCalibration, so reordering that array would change which
    // setting each action touches.
    const auto [measureA, measureB, correctA, correctB] = kCalibration;
    switch (value) {
        case 1: model.SettingRef(measureA, head) = PresentWithin(model, head, measureA); break;
        case 2: model.SettingRef(measureB, head) = PresentWithin(model, head, measureB); break;
        case 3:
            // Gives both points the corrected value they were measured at.
            model.SettingRef(correctA, head) = model.Setting(measureA, head);
            model.SettingRef(correctB, head) = model.Setting(measureB, head);
            break;
        case 4:
            for (const std::size_t row : kCalibration) {
                model.ResetSetting(row, head);
            }
            break;
        default: break;
    }
}

void AnalogScaling(Model& model, const Command&, unsigned output, int64_t value) {
    const auto [measureA, measureB, voltageA, voltageB] = kScaling;
    switch (value) {
        case 1: model.SettingRef(measureA, output) = PresentWithin(model, output, measureA); break;
        case 2: model.SettingRef(measureB, output) = PresentWithin(model, output, measureB); break;
        // Action 3 resets the two voltage rows and keeps the measured points; action 4 resets all
        // four.
        case 3:
            model.ResetSetting(voltageA, output);
            model.ResetSetting(voltageB, output);
            break;
        case 4:
            for (const std::size_t row : kScaling) {
                model.ResetSetting(row, output);
            }
            break;
        default: break;
    }
}

void ConfigCopy(Model& model, const Command&, unsigned, int64_t value) {
    // Unit slots of a memory: 0 head A, 1 head B, 2 OUT1, 3 OUT2.
    struct Copy {
        unsigned from;
        unsigned to;
    };
    static constexpr std::array<Copy, 4> kCopies = {{{2, 3}, {3, 2}, {0, 1}, {1, 0}}};  // OUT1 to OUT2, back, A to B, back
    static constexpr std::array<unsigned, 5> kChosen = {0b0001, 0b0010, 0b0100, 0b1000, 0b0101};  // by value 0 to 4
    Memory& memory = model.working.memories[model.working.active];
    for (std::size_t i = 0; i < kCopies.size(); ++i) {
        // Each bit of kChosen selects one entry of kCopies. Value 4 is 0b0101, bits 0 and 2, so it
        // copies OUT1 to OUT2 and A to B. The value is used as an index unchecked, so the row's
        // range must stay 0 to 4.
        if ((kChosen[static_cast<std::size_t>(value)] >> i & 1) != 0) {
            memory.units[kCopies[i].to] = memory.units[kCopies[i].from];
        }
    }
}

void ChangeMemory(Model& model, const Command&, unsigned, int64_t value) { model.working.active = static_cast<unsigned>(value); }

void CopyRegister(Model& model, const Command& row, unsigned, int64_t value) { model.copyRegister[row.arg] = static_cast<unsigned>(value); }

void CopyMemory(Model& model, const Command&, unsigned, int64_t value) {
    // Unit slots copied: 0 everything, 1 heads and outputs, 2 the common unit.
    static constexpr std::array<std::array<unsigned, 2>, 3> kSlots = {{{0, 5}, {0, 4}, {4, 5}}};
    const Memory& from = model.working.memories[model.copyRegister[0]];
    Memory& to = model.working.memories[model.copyRegister[1]];
    // Each pair is a first slot and the slot after the last, so value 1 copies slots 0 to 3 and
    // value 2 only slot 4. Equal source and destination leave the memory as it was.
    for (unsigned slot = kSlots[static_cast<std::size_t>(value)][0]; slot < kSlots[static_cast<std::size_t>(value)][1]; ++slot) {
        to.units[slot] = from.units[slot];
    }
}

void Initialise(Model& model, const Command&, unsigned, int64_t value) {
    // Kept across power-off: what the controller keeps goes back to defaults as well as what
    // it runs with, so that a power cycle does not bring back what was initialised away.
    const unsigned active = model.working.active;
    // Value 0 resets the memory that is active in the working image, in both images, even if the
    // saved image has another one active.
    for (Image* image : {&model.working, &model.saved}) {
        switch (value) {
            case 0: ResetMemory(image->memories[active]); break;
            case 1:
                for (Memory& memory : image->memories) {
                    ResetMemory(memory);
                }
                break;
            case 2: ResetSystem(*image); break;
            case 3: ResetLimits(*image); break;
            default: ResetImage(*image); break;
        }
    }
    ++model.keptChanges;
}

void SaveMemory(Model& model, const Command&, unsigned, int64_t value) {
    const Image& from = model.working;
    Image& to = model.saved;
    switch (value) {
        case 0: to.memories[from.active] = from.memories[from.active]; break;
        case 1: to.memories = from.memories; break;
        // Saves what lies outside the memories. The memories themselves are kept by values 0 and 1
        // only, so saving everything takes two requests.
        default:
            to.system = from.system;
            to.active = from.active;
            to.limits = from.limits;
            break;
    }
    ++model.keptChanges;
}

void StartStop(Model& model, const Command&, unsigned, int64_t value) {
    if (value == 1) {
        // CatchUp has already set the present sample and the shown judgement. Taking that
        // judgement as the starting one means an output that is High at the start does not meet
        // the condition "turns High" until it has left High and returned.
        model.recorder.Start(model.Plan(), model.present);
        model.recorded = model.shown;
    } else {
        model.recorder.Stop();
    }
}

}  // namespace handlers

struct Controller::State {
    State(const ControllerOptions& options, const Clock& clock) : model(options, clock) {}
    Model model;
};

Controller::Controller(const ControllerOptions& options, const Clock& clock) : state_(std::make_unique<State>(options, clock)) {}

// Defined here because destroying the unique_ptr needs the complete State type.
Controller::~Controller() = default;

std::string Controller::Answer(std::string_view request) {
    try {
        return state_->model.Answer(request);
    } catch (...) {
        // Only memory can run out here; answer with an error if even that much is left.
        try {
            return ErrorReply(kErrorNoMemory, !(request.size() >= 3 && request.substr(request.size() - 3, 2) == "**"));
        } catch (...) {
            return {};
        }
    }
}

// Writes the kept image, so settings changed but not yet stored by a save request are left out.
std::string Controller::SaveMemories() const { return SaveText(state_->model.saved); }

uint64_t Controller::KeptChanges() const { return state_->model.keptChanges; }

bool Controller::LoadMemories(std::string_view text) {
    Model& model = state_->model;
    try {
        if (!LoadText(text, model.saved)) {
            return false;
        }
        // Works like a power-on for the settings: the kept image replaces the running one, unsaved
        // changes included. The recorder, latches and copy registers are not touched. When the
        // text is refused, the running settings stay as they are.
        model.working = model.saved;
    } catch (...) {
        return false;
    }
    // The loaded settings may hold another sampling cycle, and no request is under way to adopt
    // it.
    model.Retime();
    return true;
}

}  // namespace kvx7::model
