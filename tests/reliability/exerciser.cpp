/*
 * Runs randomly weighted library calls against one controller and compares what comes back with a
 * model of the values that controller may hold. Prepare has to succeed before the first Step,
 * because it opens the handle and stores the recorded texts that the buffered reads index. A Step
 * picks a family, whose method builds the arguments and passes the library call to Exchange;
 * Exchange counts it and checks the result code, and the method then checks the caller's memory
 * and the values. Writes and reads meet in the Candidates sets: a good write or read narrows a set
 * to one value, a failed write widens it. Failed checks are collected as violations and do not
 * stop the run.
 */
#include "exerciser.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "protocol_checks.h"
#include "setting_table.h"

namespace kvx7::reliability {
namespace {

constexpr uint32_t kRecordedPoints = 1000;   // a recording of this many points is made first
constexpr uint32_t kLimitPoints = 2000;      // limit data is exercised on points 1 to this
constexpr uint32_t kLongestRun = 24;         // points in one buffered or limit transfer, at most
constexpr int32_t kInjectedError = 0x7F;     // the controller's code of an injected error reply
constexpr char kSentinel = '#';
constexpr std::size_t kGuard = 16;
// Setup exchanges can be hit by spoiled replies as well, so each is repeated, but only this often,
// and a dead controller ends the setup instead of hanging it.
constexpr int kSetupTries = 200;

// The model's defaults of the four limit tables, and the exports that move them.
using LimitExport = uint32_t (*)(FT_HANDLE, uint32_t, BufferLimitBlock*, unsigned char);
struct LimitTable {
    LimitExport call;
    int64_t initial;  // millionths
};
// The position in this table is also the index into limits_: the constructor, LimitRead and
// LimitWrite use one number for both, so a new or moved row has to keep the two in step.
const LimitTable kLimitTables[] = {
    {KVX7_BufferUpperLimit1Data, 500000},
    {KVX7_BufferUpperLimit2Data, 800000},
    {KVX7_BufferLowerLimit1Data, -500000},
    {KVX7_BufferLowerLimit2Data, -800000},
};

struct Weighted {
    Family family;
    int weight;
};
// The weights add up to 100, so each reads as a percentage. Step adds them up itself, and a
// changed weight needs no other edit.
const Weighted kMix[] = {
    {Family::SettingRead, 30}, {Family::SettingWrite, 20}, {Family::MultiValue, 10}, {Family::LimitRead, 8},
    {Family::LimitWrite, 6},   {Family::NormalRead, 9},    {Family::BinaryRead, 8},  {Family::RapidRead, 8},
    {Family::Link, 1},
};

// Rounds instead of truncating: a decimal such as 0.29 has no exact double, and a product just
// below the whole number would otherwise come out one millionth short.
int64_t ToMillionths(double value) { return std::llround(value * 1e6); }

// The sign is written apart from the digits because the whole part of a value such as -0.5 is 0
// and would lose it: -500000 gives -000.500000. The text has 11 characters as long as the
// magnitude stays below 1000000000.
std::string DecimalTextOf(int64_t millionths) {
    char text[32];
    const int64_t magnitude = millionths < 0 ? -millionths : millionths;
    std::snprintf(text, sizeof text, "%c%03lld.%06lld", millionths < 0 ? '-' : '+', static_cast<long long>(magnitude / 1000000),
                  static_cast<long long>(magnitude % 1000000));
    return text;
}

// The caller's buffer: sentinel, then guard bytes.
struct Buffer {
    // Only the first size bytes belong to the call under test; the guard behind them exists to
    // show an overrun.
    explicit Buffer(std::size_t size) : size(size), bytes(size + kGuard, kSentinel) {}
    char* data() { return bytes.data(); }
    std::string text() const { return {bytes.data(), size}; }
    // Looks at the guard bytes as well as the caller's part, so an overrun also counts as a
    // change.
    bool Untouched() const { return std::all_of(bytes.begin(), bytes.end(), [](char b) { return b == kSentinel; }); }
    bool GuardIntact() const {
        return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(size), bytes.end(), [](char b) { return b == kSentinel; });
    }
    std::size_t size;
    std::vector<char> bytes;
};

}  // namespace

// The names stand in the order of the Family enumerators, which serve as the index. kCount has no
// name and must not be passed.
const char* FamilyName(Family family) {
    static const char* const names[] = {"setting read", "setting write", "multi-value", "limit read", "limit write",
                                        "normal read",  "binary read",   "rapid read",  "link"};
    return names[static_cast<std::size_t>(family)];
}

// Until a value has been pinned nothing is known about the controller's setting, so whatever is
// read is accepted.
bool Exerciser::Candidates::Accepts(int64_t v) const { return !known || std::find(values.begin(), values.end(), v) != values.end(); }
void Exerciser::Candidates::Pin(int64_t v) {
    known = true;
    values.assign(1, v);
}
// An unknown set stays unknown: the old value, which cannot be listed, may still be in force
// beside the new one. Duplicates are dropped, so repeated failed writes of one value do not
// lengthen the list.
void Exerciser::Candidates::Add(int64_t v) {
    if (known && std::find(values.begin(), values.end(), v) == values.end()) {
        values.push_back(v);
    }
}

// Each setting row gets two sets, one per selector, and these start unknown. Limit points start
// pinned to the model's defaults, so the controller must still hold those defaults at the first
// limit read. Points count from 1, hence the extra element; index 0 is not used.
Exerciser::Exerciser(const ExerciserOptions& options)
    : options_(options), random_(options.seed), settings_(2 * Settings().size()) {
    for (std::size_t t = 0; t < limits_.size(); ++t) {
        limits_[t].resize(kLimitPoints + 1);
        for (Candidates& point : limits_[t]) {
            point.Pin(kLimitTables[t].initial);
        }
    }
}

Exerciser::~Exerciser() {
    if (opened_) {
        KVX7_Close(handle_);
    }
}

// The count goes on past twenty while the stored texts stop there, which keeps a badly failing run
// from filling memory.
void Exerciser::Violation(const std::string& what) {
    ++violationCount_;
    if (violations_.size() < 20) {
        violations_.push_back(options_.serial + " exchange " + std::to_string(exchanges_) + ": " + what);
    }
}

// One request and its reply (a link call: no request): counts it, and checks what the result
// must be.
template <typename Call>
uint32_t Exerciser::Exchange(Family family, Call call) {
    // Counted before the call, so that a violation reported during or after it carries this
    // exchange's number.
    ++exchanges_;
    ++families_[static_cast<std::size_t>(family)];
    const bool request = family != Family::Link;
    // This count has to run in step with the controller's own, which is why link calls leave it
    // alone. With spoiledEvery at 5, requests 5, 10, 15 and so on are expected to fail; one
    // uncounted request would shift every later expectation.
    requests_ += request ? 1 : 0;
    const bool spoiled = request && options_.spoiledEvery != 0 && requests_ % options_.spoiledEvery == 0;
    spoiled_ += spoiled ? 1 : 0;

    const uint32_t result = call();
    ++results_[result];
    if (result != KVX7_OK && result != KVX7_ERR_CONTROLLER && result != KVX7_ERR_COMMUNICATION) {
        Violation(std::string(FamilyName(family)) + ": result " + std::to_string(result) + " is none a misbehaving controller gives");
    }
    if (!options_.sharedLastResult) {
        // Starts at a number that is neither 0 nor the injected code, so a call that leaves it
        // unwritten is reported too.
        int32_t code = 12345;
        // Asked straight after the call, before another library call can replace the last result.
        // With other threads at work that order cannot be had, so the check is left out then.
        if (KVX7_GetLastError(&code) != result) {
            Violation("the last result differs from the result");
        }
        if (code != (result == KVX7_ERR_CONTROLLER ? kInjectedError : 0)) {
            Violation("controller error code " + std::to_string(code) + " after result " + std::to_string(result));
        }
    }
    // The two sides differ in both bad cases: a spoiled reply that was accepted, and a sound one
    // that failed. The message is put together from the same flag.
    if (options_.spoiledEvery != 0 && request && (result != KVX7_OK) != spoiled) {
        Violation(std::string(FamilyName(family)) + (spoiled ? ": a spoiled reply was accepted" : ": a sound reply failed with ") +
                  (spoiled ? "" : std::to_string(result)));
    }
    return result;
}

// Repeats an integer setting exchange until it succeeds.
uint32_t Exerciser::Until(Family family, uint32_t (*call)(FT_HANDLE, uint32_t, uint32_t*, unsigned char), uint32_t dwRW,
                          uint32_t* value) {
    // Starting from a failure makes the loop run at least once. Each try goes through Exchange and
    // so counts as a request; after the last try the latest failure is returned.
    uint32_t result = KVX7_ERR_COMMUNICATION;
    for (int i = 0; i < kSetupTries && result != KVX7_OK; ++i) {
        result = Exchange(family, [&] { return call(handle_, dwRW, value, 1); });
    }
    return result;
}

bool Exerciser::Prepare() {
    if (KVX7_Open(&handle_, options_.serial.c_str()) != KVX7_OK) {
        Violation("cannot open " + options_.serial);
        return false;
    }
    // Set as soon as the handle exists, so the destructor closes it even when a later step of the
    // setup fails.
    opened_ = true;
    MaintenanceDevice device{handle_, nullptr};
    MaintenanceRequest timeouts{MAINT_SET_TIMEOUTS, options_.readTimeoutMs, options_.readTimeoutMs};
    if (KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, &device, nullptr, nullptr, &timeouts) != KVX7_OK) {
        Violation("cannot set the read timeout");
        return false;
    }
    // A recording of kRecordedPoints that stops by itself: mode 0, the start as trigger, self
    // stop on; then started.
    uint32_t zero = 0, one = 1, points = kRecordedPoints;
    // The chain stops at the first setting that cannot be made. Starting comes last, since the
    // recording has to run with the settings before it.
    const bool configured = Until(Family::SettingWrite, KVX7_BufferingMode, 1, &zero) == KVX7_OK &&
                            Until(Family::SettingWrite, KVX7_BufferingType, 1, &zero) == KVX7_OK &&
                            Until(Family::SettingWrite, KVX7_BufferStoreNum, 1, &points) == KVX7_OK &&
                            Until(Family::SettingWrite, KVX7_BufferSelfStop, 1, &one) == KVX7_OK &&
                            Until(Family::SettingWrite, KVX7_ExecBuffering, 1, &one) == KVX7_OK;
    if (!configured) {
        Violation("cannot start a recording");
        return false;
    }
    uint32_t state = 0;
    for (int i = 0; i < kSetupTries && state != 3; ++i) {
        if (Exchange(Family::SettingRead, [&] { return KVX7_GetBufferState(handle_, 0, &state, 1); }) != KVX7_OK) {
            // A failed read must not leave a number behind that ends the loop, so the state is
            // reset and the next try follows at once. The pause comes only after a good answer
            // that is not yet 3, which limits the sleeps requested to about two seconds in all.
            state = 0;
        } else if (state != 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    uint32_t held = 0;
    uint32_t result = KVX7_ERR_COMMUNICATION;
    for (int i = 0; i < kSetupTries && result != KVX7_OK; ++i) {
        result = Exchange(Family::SettingRead, [&] { return KVX7_GetBufferFinalDataPoint(handle_, 0, &held, 1); });
    }
    // The state alone is not enough: later reads pick start points up to kRecordedPoints, so
    // exactly that many must be held.
    if (state != 3 || result != KVX7_OK || held != kRecordedPoints) {
        Violation("the recording did not stop by itself with " + std::to_string(kRecordedPoints) + " points");
        return false;
    }
    // The reference: every point of each output once.
    for (uint32_t output = 0; output < 2; ++output) {
        // A point is 11 characters: sign, three digits, point, six digits. The whole recording
        // therefore takes 11000 bytes.
        Buffer buffer(11 * kRecordedPoints);
        BufferDataBlock block{1, kRecordedPoints, 0, buffer.data()};
        result = KVX7_ERR_COMMUNICATION;
        for (int i = 0; i < kSetupTries && result != KVX7_OK; ++i) {
            result = Exchange(Family::NormalRead, [&] { return KVX7_GetBufferDataNormal(handle_, output, &block, 1); });
        }
        if (result != KVX7_OK) {
            Violation("cannot read the recorded points");
            return false;
        }
        // Point numbers start at 1 and the vector at 0, so element p holds point p + 1;
        // BufferedRead subtracts the one again. The texts are stored only after a successful read
        // and are not changed later.
        for (uint32_t p = 0; p < kRecordedPoints; ++p) {
            recorded_[output].push_back(buffer.text().substr(11 * p, 11));
        }
    }
    return true;
}

void Exerciser::Step() {
    int total = 0;
    for (const Weighted& w : kMix) {
        total += w.weight;
    }
    // Draws a number from 0 to 99 and walks the table, taking off each weight passed. A draw of 55
    // becomes 25 after the first row and 5 after the second, which is below 10 and selects
    // MultiValue.
    int pick = static_cast<int>(random_() % static_cast<uint64_t>(total));
    Family family = Family::Link;
    for (const Weighted& w : kMix) {
        if (pick < w.weight) {
            family = w.family;
            break;
        }
        pick -= w.weight;
    }
    switch (family) {
    case Family::SettingRead: SettingRead(); break;
    case Family::SettingWrite: SettingWrite(); break;
    case Family::MultiValue: MultiValue(); break;
    case Family::LimitRead: LimitRead(); break;
    case Family::LimitWrite: LimitWrite(); break;
    case Family::NormalRead:
    case Family::BinaryRead:
    case Family::RapidRead: BufferedRead(family); break;
    default: Link(); break;
    }
}

void Exerciser::SettingRead() {
    const auto settings = Settings();
    // Starts at a random row and moves on, wrapping at the end, to the next one that can be read.
    // At least one row must be readable or the loop would not end.
    std::size_t row = random_() % settings.size();
    while (!settings[row].readable()) {
        row = (row + 1) % settings.size();
    }
    const Setting& s = settings[row];
    // Rows without a selector use 0, so their second set in settings_ stays unused.
    const uint32_t selector = s.selected() ? static_cast<uint32_t>(random_() % 2) : 0;
    const bool decimal = s.bound.kind == test::Kind::Decimal;
    double real = -12345.0;
    uint32_t integer = 0xDEADBEEF;
    void* value = decimal ? static_cast<void*>(&real) : static_cast<void*>(&integer);
    const uint32_t result = Exchange(Family::SettingRead, [&] { return s.bound.call(handle_, selector, 0, value, 1); });
    const double read = decimal ? real : integer;
    const bool changed = decimal ? real != -12345.0 : integer != 0xDEADBEEF;
    if (result != KVX7_OK) {
        if (changed && read >= s.bound.minimum && read <= s.bound.maximum) {
            Violation(std::string(s.bound.name) + ": a failed read changed the caller's value");
        }
        return;
    }
    ++valuesChecked_;
    // Written as a negated range test so that a NaN fails too: each comparison with it is false.
    if (!(read >= s.bound.minimum && read <= s.bound.maximum)) {
        Violation(std::string(s.bound.name) + ": a value outside the limits was accepted");
        return;
    }
    // Measured values move on their own, so there is no written value to compare them with and the
    // range is the main check.
    if (s.measured) {
        // Neither laser off nor setup mode is ever set here: no alarm.
        if (std::string(s.bound.name) == "KVX7_GetAlarmState" && integer != 0) {
            Violation("an alarm state the controller cannot have: " + std::to_string(integer));
        }
        return;
    }
    Candidates& shadow = settings_[2 * row + selector];
    const int64_t key = decimal ? ToMillionths(read) : integer;
    if (!shadow.Accepts(key)) {
        Violation(std::string(s.bound.name) + ": read " + std::to_string(key) + ", which was never written");
    }
    // The read settles which candidate is in force. If a failed write left 3 and 7 possible and 7
    // is read, a later 3 without a new write is a violation.
    shadow.Pin(key);
}

void Exerciser::SettingWrite() {
    const auto settings = Settings();
    std::size_t row = random_() % settings.size();
    while (!settings[row].writable()) {
        row = (row + 1) % settings.size();
    }
    const Setting& s = settings[row];
    const uint32_t selector = s.selected() ? static_cast<uint32_t>(random_() % 2) : 0;
    const bool decimal = s.bound.kind == test::Kind::Decimal;
    // A value on the row's grid, which the wire text spells exactly.
    const int64_t step = decimal ? ToMillionths(s.step) : 1;
    const int64_t low = decimal ? ToMillionths(s.bound.minimum) : static_cast<int64_t>(s.bound.minimum);
    const int64_t high = decimal ? ToMillionths(s.bound.maximum) : static_cast<int64_t>(s.bound.maximum);
    // Picks a whole number of steps above the minimum. From 0 to 10 in steps of 2 there are 10 / 2
    // + 1 = 6 choices; without the added one the maximum could not be drawn.
    const int64_t key = low + static_cast<int64_t>(random_() % static_cast<uint64_t>((high - low) / step + 1)) * step;
    double real = static_cast<double>(key) / 1e6;
    auto integer = static_cast<uint32_t>(key);
    void* value = decimal ? static_cast<void*>(&real) : static_cast<void*>(&integer);
    const uint32_t result = Exchange(Family::SettingWrite, [&] { return s.bound.call(handle_, selector, 1, value, 1); });
    // The same expression that produced the value is evaluated again, so the two doubles can be
    // compared exactly.
    if (decimal ? real != static_cast<double>(key) / 1e6 : integer != static_cast<uint32_t>(key)) {
        Violation(std::string(s.bound.name) + ": a write changed the caller's value");
    }
    Candidates& shadow = settings_[2 * row + selector];
    if (result == KVX7_OK) {
        shadow.Pin(key);
    } else {
        shadow.Add(key);  // the request may have been carried out before the reply was spoiled
    }
}

void Exerciser::MultiValue() {
    const bool withStates = random_() % 2 != 0;
    // An output takes 11 characters for its value, and six more when its states follow.
    const std::size_t part = withStates ? 17 : 11;
    Buffer buffer(2 * part);
    const uint32_t result = Exchange(Family::MultiValue, [&] {
        return withStates ? KVX7_GetOutAll(handle_, buffer.data(), 1) : KVX7_Get2OutMeasureValue(handle_, buffer.data(), 1);
    });
    if (!buffer.GuardIntact()) {
        Violation("multi-value: written past the caller's buffer");
    }
    if (result != KVX7_OK) {
        if (!buffer.Untouched()) {
            Violation("multi-value: the buffer changed after a failure");
        }
        return;
    }
    ++valuesChecked_;
    for (std::size_t output = 0; output < 2; ++output) {
        const char* p = buffer.data() + output * part;
        if (!DecimalText(p)) {
            Violation("multi-value: a value that is no decimal text");
        }
        if (!withStates) {
            continue;
        }
        const char high = p[11], go = p[12], low = p[13], alarm = p[16];
        // The six characters after the value are all checked for being 0 or 1, including the two
        // at 14 and 15, whose meaning is not compared with anything.
        const bool binary = std::all_of(p + 11, p + 17, [](char c) { return c == '0' || c == '1'; });
        // Go is neither High nor Low, and no alarm is ever raised here.
        if (!binary || go != (high == '0' && low == '0' ? '1' : '0') || alarm != '0') {
            Violation("multi-value: states the controller cannot send: " + std::string(p + 11, 6));
        }
    }
}

void Exerciser::LimitRead() {
    const std::size_t table = random_() % 4;
    const auto count = static_cast<uint32_t>(1 + random_() % kLongestRun);
    // Keeps the last point within kLimitPoints: with 24 points the start lies between 1 and 1977,
    // and 1977 + 23 is 2000.
    const auto start = static_cast<uint32_t>(1 + random_() % (kLimitPoints - count + 1));
    Buffer buffer(11 * count);
    BufferLimitBlock block{start, start + count - 1, buffer.data()};
    const uint32_t result = Exchange(Family::LimitRead, [&] { return kLimitTables[table].call(handle_, 0, &block, 1); });
    if (!buffer.GuardIntact()) {
        Violation("limit read: written past the caller's buffer");
    }
    if (result != KVX7_OK) {
        if (!buffer.Untouched()) {
            Violation("limit read: the buffer changed after a failure");
        }
        return;
    }
    ++valuesChecked_;
    for (uint32_t i = 0; i < count; ++i) {
        const char* text = buffer.data() + 11 * i;
        Candidates& point = limits_[table][start + i];
        // The shape is tested first, so only text known to be a decimal is turned into a number.
        if (!DecimalText(text) || !point.Accepts(Millionths(text, 3))) {
            Violation("limit read: point " + std::to_string(start + i) + " reads " + std::string(text, 11) + ", never written");
            return;
        }
        point.Pin(Millionths(text, 3));
    }
}

void Exerciser::LimitWrite() {
    const std::size_t table = random_() % 4;
    const auto count = static_cast<uint32_t>(1 + random_() % kLongestRun);
    const auto start = static_cast<uint32_t>(1 + random_() % (kLimitPoints - count + 1));
    std::vector<int64_t> values;
    std::string texts;
    for (uint32_t i = 0; i < count; ++i) {
        // Draws from -999999999 to 999999999 millionths, that is -999.999999 to +999.999999, the
        // widest range that three digits before the point can spell.
        values.push_back(static_cast<int64_t>(random_() % 1999999999) - 999999999);
        texts += DecimalTextOf(values.back());
    }
    // The call gets a copy while texts keeps the original, so a changed block can be noticed
    // afterwards.
    Buffer buffer(texts.size());
    std::memcpy(buffer.data(), texts.data(), texts.size());
    BufferLimitBlock block{start, start + count - 1, buffer.data()};
    const uint32_t result = Exchange(Family::LimitWrite, [&] { return kLimitTables[table].call(handle_, 1, &block, 1); });
    if (buffer.text() != texts || !buffer.GuardIntact()) {
        Violation("limit write: the caller's block changed");
    }
    // A failure adds the new value to each point separately, next to the old one, so a later read
    // may find the old value at one point and the new one at the next.
    for (uint32_t i = 0; i < count; ++i) {
        Candidates& point = limits_[table][start + i];
        if (result == KVX7_OK) {
            point.Pin(values[i]);
        } else {
            point.Add(values[i]);
        }
    }
}

void Exerciser::BufferedRead(Family family) {
    const auto output = static_cast<uint32_t>(random_() % 2);
    const auto count = static_cast<uint32_t>(1 + random_() % kLongestRun);
    const auto start = static_cast<uint32_t>(1 + random_() % (kRecordedPoints - count + 1));
    // A rapid field is one character wider than a normal one because it can hold a difference:
    // +999.999999 less -999.999999 is 1999.999998 and needs a fourth digit before the point.
    const std::size_t width = family == Family::NormalRead ? 11 : family == Family::BinaryRead ? 4 : 12;
    Buffer buffer(width * count);
    // A marker for the size field: it must survive a failure, and also a successful normal or
    // binary read.
    constexpr uint32_t kSizeSentinel = 0xA5A5A5A5;
    BufferDataBlock block{start, start + count - 1, kSizeSentinel, buffer.data()};
    uint32_t keepDiff = static_cast<uint32_t>(random_() % 2);
    const uint32_t result = Exchange(family, [&] {
        switch (family) {
        case Family::NormalRead: return KVX7_GetBufferDataNormal(handle_, output, &block, 1);
        case Family::BinaryRead: return KVX7_GetBufferBinaryData(handle_, output, &block, 1);
        default: return KVX7_GetBufferDataRapid(handle_, output, &block, &keepDiff, 1);
        }
    });
    const std::string name = FamilyName(family);
    if (!buffer.GuardIntact()) {
        Violation(name + ": written past the caller's buffer");
    }
    if (result != KVX7_OK) {
        // A failed rapid read may leave anything in its fields, so only the size field is held to
        // be unchanged there. The other two reads must leave the buffer alone as well.
        if (block.dwDataSize != kSizeSentinel || (family != Family::RapidRead && !buffer.Untouched())) {
            Violation(name + ": the caller's record or buffer changed after a failure");
        }
        return;
    }
    ++valuesChecked_;
    const std::vector<std::string>& recorded = recorded_[output];
    for (uint32_t i = 0; i < count; ++i) {
        const std::string& reference = recorded[start - 1 + i];
        const char* field = buffer.data() + width * i;
        bool same = false;
        if (family == Family::NormalRead) {
            same = std::string(field, 11) == reference;
        } else if (family == Family::BinaryRead) {
            int32_t millionths;
            std::memcpy(&millionths, field, sizeof millionths);  // least significant byte first
            same = millionths == Millionths(reference.c_str(), 3);
        } else {
            // With keepDiff set, the first field is absolute and the later ones are differences
            // from the point before. For start 5 and i 2 the point is 7, at index 6, and its
            // predecessor is at index 5. The test for i > 0 also keeps the index from going below
            // 0 when start is 1.
            const int64_t expected = keepDiff != 0 && i > 0 ? Millionths(reference.c_str(), 3) - Millionths(recorded[start - 2 + i].c_str(), 3)
                                                            : Millionths(reference.c_str(), 3);
            same = RapidField(field) && Millionths(field, 4) == expected;
        }
        if (!same) {
            Violation(name + ": point " + std::to_string(start + i) + " of output " + std::to_string(output) + " is not what was recorded");
            return;
        }
    }
    // The rapid reply has a size that varies with its data: 11 bytes for the first value, then per
    // point 2 to 11, a sign with one to ten digits. For 3 points that allows 15 to 33.
    if (family == Family::NormalRead || family == Family::BinaryRead) {
        if (block.dwDataSize != kSizeSentinel) {
            Violation(name + ": the size field was written");
        }
    } else if (block.dwDataSize < 11 + 2 * (count - 1) || block.dwDataSize > 11 * count) {
        Violation("rapid read: a data size the reply cannot have: " + std::to_string(block.dwDataSize));
    }
}

void Exerciser::Link() {
    // Both calls send no request to the controller, so they must not disturb the schedule of
    // spoiled replies that Exchange predicts.
    if (random_() % 2 == 0) {
        Exchange(Family::Link, [&] { return KVX7_Init(handle_); });
        return;
    }
    // The start value is not 0, so a call that succeeds without writing the status is reported as
    // well.
    uint32_t status = 0xDEADBEEF;
    if (Exchange(Family::Link, [&] { return KVX7_GetStatus(handle_, &status); }) == KVX7_OK && status != 0) {
        Violation("an event status the driver does not report: " + std::to_string(status));
    }
}

}  // namespace kvx7::reliability
