// Every command the controller knows, one constant row each. A row names its read code and
// write code (the same two letters after 'R' and 'W'), the form of its data field, the part
// of the controller it belongs to (which gives its UnitCodes), its limits and, for a
// setting, its value after initialisation. A row without handlers is a stored setting; a
// state has a read handler, an action a write handler.
#ifndef KVX7_MODEL_COMMAND_TABLE_H
#define KVX7_MODEL_COMMAND_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wire_text.h"

namespace kvx7::model {

struct Model;
struct Command;

// The part of the controller a command addresses, with its UnitCodes.
enum class Scope : uint8_t {
    System,  // '0', one for the controller, outside the setting memories
    Head,    // '1' head A, '2' head B
    Output,  // '3' OUT1, '4' OUT2
    Common,  // '5'
};

enum class Form : uint8_t {
    Integer,        // five digits
    Decimal,        // decimal text; values and limits in millionths
    Count,          // sign and ten digits
    MeasureValues,  // both outputs' values
    MeasureStates,  // both outputs' values, each with six state characters
    LimitData,      // point range, then 11 characters a point; limits are point numbers
    BufferNormal,   // buffered data as decimal texts; limits are point numbers
    BufferRapid,    // buffered data as first value and differences
    BufferBinary,   // buffered data as 4 bytes a point
};
inline constexpr std::size_t kFormCount = static_cast<std::size_t>(Form::BufferBinary) + 1;

using ReadState = int64_t (*)(const Model&, const Command&, unsigned instance);
using WriteAction = void (*)(Model&, const Command&, unsigned instance, int64_t value);

struct Command {
    std::string_view read;   // empty: the command cannot be read
    std::string_view write;  // empty: the command cannot be written
    Form form;
    Scope scope;
    int64_t minimum;
    int64_t maximum;
    int64_t initial;
    ReadState get;
    WriteAction set;
    uint8_t arg;         // tells a shared handler which state, limit or register it serves
    bool threeDecimals;  // only three decimals are kept of a value written
};

// Handlers, in controller_model.cpp.
namespace handlers {
int64_t LightLevel(const Model&, const Command&, unsigned head);
int64_t MeasuredValue(const Model&, const Command&, unsigned output);
int64_t OutputState(const Model&, const Command&, unsigned output);  // arg: OutputStateKind
int64_t BufferStatus(const Model&, const Command&, unsigned);        // arg: BufferStatusKind
int64_t JudgeCount(const Model&, const Command&, unsigned output);   // arg: limit 0..3
int64_t ActiveMemory(const Model&, const Command&, unsigned);
void Calibrate(Model&, const Command&, unsigned head, int64_t value);
void AnalogScaling(Model&, const Command&, unsigned output, int64_t value);
void ConfigCopy(Model&, const Command&, unsigned, int64_t value);
void ChangeMemory(Model&, const Command&, unsigned, int64_t value);
void CopyRegister(Model&, const Command&, unsigned, int64_t value);  // arg: 0 source, 1 destination
void CopyMemory(Model&, const Command&, unsigned, int64_t value);
void Initialise(Model&, const Command&, unsigned, int64_t value);
void SaveMemory(Model&, const Command&, unsigned, int64_t value);
void StartStop(Model&, const Command&, unsigned, int64_t value);
}  // namespace handlers

enum OutputStateKind : uint8_t { kAlarm, kStrobe, kHigh, kGo, kLow, kExtOut1, kExtOut2 };
enum BufferStatusKind : uint8_t { kBufferState, kFinalPoint, kTriggerCount, kRecording };

namespace rows {

using S = Scope;
using F = Form;
inline constexpr int64_t M = wire::kMicro;

// A setting that is read with "R.." and written with "W..".
constexpr Command Int(std::string_view read, std::string_view write, Scope scope, int64_t min, int64_t max, int64_t initial) {
    return {read, write, Form::Integer, scope, min, max, initial, nullptr, nullptr, 0, false};
}
constexpr Command Dec(std::string_view read, std::string_view write, Scope scope, int64_t min, int64_t max, int64_t initial,
                      bool threeDecimals = false) {
    return {read, write, Form::Decimal, scope, min, max, initial, nullptr, nullptr, 0, threeDecimals};
}
constexpr Command Cnt(std::string_view read, std::string_view write, Scope scope, int64_t min, int64_t max, int64_t initial) {
    return {read, write, Form::Count, scope, min, max, initial, nullptr, nullptr, 0, false};
}
// A state: read only, computed when asked.
constexpr Command State(std::string_view read, Form form, Scope scope, int64_t min, int64_t max, ReadState get, uint8_t arg = 0) {
    return {read, "", form, scope, min, max, 0, get, nullptr, arg, false};
}
// An action: write only, or read back through get.
constexpr Command Action(std::string_view read, std::string_view write, Scope scope, int64_t min, int64_t max, WriteAction set,
                         ReadState get = nullptr, uint8_t arg = 0) {
    return {read, write, Form::Integer, scope, min, max, 0, get, set, arg, false};
}
// Point-addressed data: limits are the point numbers.
constexpr Command Points(std::string_view read, std::string_view write, Form form, Scope scope, int64_t last, uint8_t arg = 0) {
    return {read, write, form, scope, 1, last, 0, nullptr, nullptr, arg, false};
}

}  // namespace rows

inline constexpr std::size_t kLimitPoints = 96000;   // per-point limit data
inline constexpr std::size_t kBufferPoints = 96000;  // largest store count

// clang-format off
inline constexpr auto kCommands = [] {
    using namespace rows;
    using namespace handlers;
    return std::array{
        // ---- Sensor heads ----------------------------------------------------------------
        Int("RMM", "WMM", S::Head, 0, 1, 0),           // setup mode (1: the head raises an alarm)
        Int("RFB", "WFB", S::Head, 0, 31, 10),         // flood light adjust (sets the light level)
        Int("RFC", "WFC", S::Head, 0, 4, 0),           // flood light
        Int("RHC", "WHC", S::Head, 0, 65535, 0),       // alarm delay times
        Int("RCM", "WCM", S::Head, 0, 3, 0),           // optical filter
        Int("RBF", "WBF", S::Head, 0, 1, 0),           // measure work basis
        Int("RKL", "WKL", S::Head, 0, 3, 0),           // detect level
        Action("", "WCE", S::Head, 0, 4, Calibrate),   // calibration
        Int("RLR", "WLR", S::Head, 0, 1, 0),           // laser off (1: off, the head raises an alarm)
        State("RID", F::Integer, S::Head, 0, 1023, LightLevel),
        Int("RSM", "WSM", S::Head, 0, 6, 0),           // measure mode
        Int("RTH", "WTH", S::Head, 100, 400, 100),     // peak search minimum level
        Int("REA", "WEA", S::Head, 1, 512, 1),         // emission adjustment area A
        Int("REB", "WEB", S::Head, 1, 512, 512),       // emission adjustment area B
        Int("RMF", "WMF", S::Head, 0, 3, 0),           // median filter
        Int("RPA", "WPA", S::Head, 3, 510, 3),         // measuring range point A
        Int("RPB", "WPB", S::Head, 3, 510, 510),       // measuring range point B
        Dec("RCA", "WCA", S::Head, -950 * M, 950 * M, 0),  // calibration measure value A
        Dec("RHA", "WHA", S::Head, -950 * M, 950 * M, 0),  // calibration correct value A
        Dec("RCB", "WCB", S::Head, -950 * M, 950 * M, 0),  // calibration measure value B
        Dec("RHB", "WHB", S::Head, -950 * M, 950 * M, 0),  // calibration correct value B

        // ---- Outputs ---------------------------------------------------------------------
        Int("ROS", "WOS", S::Output, 0, 15, 0),        // pattern
        Int("RMN", "WMN", S::Output, 0, 14, 0),        // measure work
        Int("RGK", "WGK", S::Output, 0, 1, 0),         // reflection calculation
        Int("RZS", "WZS", S::Output, 0, 1, 0),         // zero set
        Int("RTI", "WTI", S::Output, 0, 1, 0),         // timing
        Int("RRS", "WRS", S::Output, 0, 1, 0),         // reset
        Int("RHD", "WHD", S::Output, 0, 1, 0),         // hold
        Int("RHM", "WHM", S::Output, 0, 8, 0),         // measure mode
        Int("RTG", "WTG", S::Output, 0, 2, 0),         // trigger select
        Int("ROT", "WOT", S::Output, 0, 1, 0),         // outer trigger select
        Int("RIT", "WIT", S::Output, 0, 1, 0),         // inner trigger edge
        Int("RFL", "WFL", S::Output, 0, 2, 0),         // filter select
        Int("RAV", "WAV", S::Output, 0, 16, 0),        // averaging: the mean of 2^n samples
        Int("RCO", "WCO", S::Output, 0, 10, 0),        // cut-off cycle
        Action("", "WAS", S::Output, 0, 4, AnalogScaling),
        Int("RAA", "WAA", S::Output, 0, 1, 0),         // analog out on alarm
        Int("RAD", "WAD", S::Output, 0, 1, 0),         // digital out on alarm
        Int("RAC", "WAC", S::Output, 0, 1, 0),         // alarm delay change
        Int("RKT", "WKT", S::Output, 0, 5, 0),         // display digits
        State("ROA", F::Integer, S::Output, 0, 7, OutputState, kAlarm),
        State("ROB", F::Integer, S::Output, 0, 1, OutputState, kStrobe),
        State("RHI", F::Integer, S::Output, 0, 1, OutputState, kHigh),
        State("RGO", F::Integer, S::Output, 0, 1, OutputState, kGo),
        State("RLO", F::Integer, S::Output, 0, 1, OutputState, kLow),
        State("REX", F::Integer, S::Output, 0, 1, OutputState, kExtOut1),
        State("RFX", F::Integer, S::Output, 0, 1, OutputState, kExtOut2),
        Dec("RGR", "WGR", S::Output, M / 2, 2 * M, M),           // reflection rate
        Dec("RIL", "WIL", S::Output, -950 * M, 950 * M, 0),      // inner trigger level
        Dec("RIH", "WIH", S::Output, 0, 950 * M, 0),             // inner trigger hysteresis
        Dec("RML", "WML", S::Output, -950 * M, 950 * M, 0),      // offset, added to the value
        Dec("RHL", "WHL", S::Output, -950 * M, 950 * M, 10 * M), // decision max
        Dec("RLL", "WLL", S::Output, -950 * M, 950 * M, -10 * M),// decision min
        Dec("REH", "WEH", S::Output, 0, 950 * M, 0),             // hysteresis of decision max
        Dec("REL", "WEL", S::Output, 0, 950 * M, 0),             // hysteresis of decision min
        Dec("RAH", "WAH", S::Output, -950 * M, 950 * M, 10 * M), // scaling measure value A
        Dec("RVH", "WVH", S::Output, -10 * M, 10 * M, 10 * M, true),   // scaling voltage A
        Dec("RAL", "WAL", S::Output, -950 * M, 950 * M, -10 * M),// scaling measure value B
        Dec("RVL", "WVL", S::Output, -10 * M, 10 * M, -10 * M, true),  // scaling voltage B
        Dec("RFM", "WFM", S::Output, -10'800'000, 10'800'000, 0, true), // fixed analog value
        Dec("RDA", "WDA", S::Output, -10'800'000, 10'800'000, 0, true), // analog out on unfixed
        State("RMD", F::Decimal, S::Output, -wire::kDecimalLimit, wire::kDecimalLimit, MeasuredValue),
        Dec("RMK", "WMK", S::Output, M / 10, 9'999'999, M),      // span, multiplies the signal
        Cnt("RDL", "WDL", S::Output, 0, 10'000'000, 0),          // trigger delay
        Cnt("RST", "WST", S::Output, 0, 10'000'000, 0),          // trigger sample term
        Cnt("RCT", "WCT", S::Output, 0, 10'000'000, 0),          // cycle trigger term

        // ---- Common settings -------------------------------------------------------------
        Int("RSP", "WSP", S::Common, 0, 9, 2),         // sampling cycle
        Int("RXT", "WXT", S::Common, 0, 1, 0),         // prevent interference
        Int("RIM", "WIM", S::Common, 0, 1, 0),         // terminal input control
        Int("RIC", "WIC", S::Common, 0, 2, 0),         // terminal input chattering
        Int("RAO", "WAO", S::Common, 0, 1, 0),         // alarm out change
        Int("ROF", "WOF", S::Common, 0, 4, 0),         // off delay
        State("RMA", F::MeasureValues, S::Common, 0, 0, nullptr),
        State("RMB", F::MeasureStates, S::Common, 0, 0, nullptr),

        // ---- System settings and setting memories ----------------------------------------
        Action("", "WOC", S::System, 0, 4, ConfigCopy),
        Int("RYU", "WYU", S::System, 0, 1, 0),         // memory change priority
        Action("RMC", "WMC", S::System, 0, 15, ChangeMemory, ActiveMemory),
        Action("", "WSF", S::System, 0, 15, CopyRegister, nullptr, 0),
        Action("", "WDF", S::System, 0, 15, CopyRegister, nullptr, 1),
        Action("", "WCF", S::System, 0, 2, CopyMemory),
        Action("", "WIN", S::System, 0, 4, Initialise),
        Action("", "WWR", S::System, 0, 2, SaveMemory),
        Int("RSA", "WSA", S::System, 0, 3, 0),         // RS-232C baud rate
        Int("RSB", "WSB", S::System, 0, 1, 0),         // RS-232C data length
        Int("RSC", "WSC", S::System, 0, 2, 0),         // RS-232C parity
        Int("RKS", "WKS", S::System, 0, 3, 0),         // measure update cycle
        Int("RKG", "WKG", S::System, 0, 15, 0),        // console start number
        Int("RPL", "WPL", S::System, 0, 1, 0),         // console panel lock
        Int("RHG", "WHG", S::System, 0, 1, 0),         // console language
        Int("RSD", "WSD", S::System, 0, 2, 0),         // RS-232C out mode
        Int("RSE", "WSE", S::System, 0, 2, 0),         // RS-232C out type

        // ---- Buffering -------------------------------------------------------------------
        Int("RBD", "WBD", S::Common, 0, 5, 0),         // buffering mode
        Int("RTT", "WTT", S::Common, 0, 2, 0),         // trigger type
        Int("RBR", "WBR", S::Common, 0, 15, 0),        // rate: every 2^n-th sample
        Int("RBC", "WBC", S::Common, 1, 96000, 1000),  // store count
        Int("RSR", "WSR", S::Common, 1, 96000, 1),     // sample trigger store count
        Int("RTP", "WTP", S::Common, 1, 96000, 1),     // trigger point
        Cnt("RTL", "WTL", S::Common, 0, 100'000'000, 0),  // trigger delay, in recorded samples
        Int("RTR", "WTR", S::Output, 0, 8, 0),         // event condition
        Int("RSS", "WSS", S::System, 0, 1, 1),         // self stop
        Int("RNA", "WNA", S::System, 0, 96000, 0),     // judge count threshold, upper limit 1
        Int("RNB", "WNB", S::System, 0, 96000, 0),     // judge count threshold, upper limit 2
        Int("RNZ", "WNZ", S::System, 0, 96000, 0),     // judge count threshold, lower limit 1
        Int("RNY", "WNY", S::System, 0, 96000, 0),     // judge count threshold, lower limit 2
        Action("RBS", "WBS", S::System, 0, 1, StartStop, BufferStatus, kRecording),
        State("RTS", F::Integer, S::Output, 0, 3, BufferStatus, kBufferState),
        State("RLD", F::Integer, S::Output, 0, 96000, BufferStatus, kFinalPoint),
        State("RLE", F::Integer, S::Output, 0, 96000, BufferStatus, kTriggerCount),
        State("RRA", F::Integer, S::Output, 0, 96000, JudgeCount, 0),
        State("RRB", F::Integer, S::Output, 0, 96000, JudgeCount, 1),
        State("RRZ", F::Integer, S::Output, 0, 96000, JudgeCount, 2),
        State("RRY", F::Integer, S::Output, 0, 96000, JudgeCount, 3),
        Points("RHZ", "WHZ", F::LimitData, S::System, kLimitPoints, 0),  // upper limit 1
        Points("RHY", "WHY", F::LimitData, S::System, kLimitPoints, 1),  // upper limit 2
        Points("RLZ", "WLZ", F::LimitData, S::System, kLimitPoints, 2),  // lower limit 1
        Points("RLY", "WLY", F::LimitData, S::System, kLimitPoints, 3),  // lower limit 2
        Points("RLA", "", F::BufferNormal, S::Output, 99999),
        Points("RLB", "", F::BufferRapid, S::Output, 99999),
        Points("RLC", "", F::BufferBinary, S::Output, 99999),
    };
}();
// clang-format on

// The row that has the code as its read or write code; a name that is not in the table
// stops the compilation where a constant is asked for.
constexpr std::size_t RowOf(std::string_view code) {
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        if (kCommands[i].read == code || kCommands[i].write == code) {
            return i;
        }
    }
    throw "no such command";
}

inline bool IsStoredSetting(const Command& row) {
    return row.get == nullptr && row.set == nullptr && row.form <= Form::Count;
}

// The row whose codes end in the two letters, or nullptr.
const Command* FindCommand(char first, char second);

// ---- Compile-time checks of the table ------------------------------------------------------
namespace table_checks {

constexpr bool IsCode(std::string_view code, char direction) {
    if (code.empty()) {
        return true;
    }
    if (code.size() != 3 || code[0] != direction) {
        return false;
    }
    return code[1] >= 'A' && code[1] <= 'Z' && code[2] >= 'A' && code[2] <= 'Z';
}

constexpr std::string_view Suffix(const Command& row) { return (row.read.empty() ? row.write : row.read).substr(1); }

constexpr bool CodesWellFormed() {
    for (const Command& row : kCommands) {
        if (!IsCode(row.read, 'R') || !IsCode(row.write, 'W') || (row.read.empty() && row.write.empty())) {
            return false;
        }
        if (!row.read.empty() && !row.write.empty() && row.read.substr(1) != row.write.substr(1)) {
            return false;
        }
    }
    return true;
}

constexpr bool SuffixesUnique() {
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        for (std::size_t j = i + 1; j < kCommands.size(); ++j) {
            if (Suffix(kCommands[i]) == Suffix(kCommands[j])) {
                return false;
            }
        }
    }
    return true;
}

// Limits, defaults and text forms fit each row. (Handler pointers are checked apart, by
// HandlersConsistent: comparing function addresses is no constant expression under every
// build, the sanitised ones among them.)
constexpr bool RowsConsistent() {
    for (const Command& row : kCommands) {
        if (row.minimum > row.maximum) {
            return false;
        }
        if (row.form <= Form::Count && (row.initial < row.minimum || row.initial > row.maximum)) {
            return false;
        }
        // Every value must fit its text form.
        const int64_t widest = row.form == Form::Integer ? 99999
                               : row.form == Form::Count ? 9'999'999'999
                                                         : wire::kDecimalLimit;
        if (row.form <= Form::Count && (row.maximum > widest || row.minimum < (row.form == Form::Integer ? 0 : -widest))) {
            return false;
        }
    }
    return true;
}

// A stored setting is read and written; a state is only read and has its handler; an action
// has its write handler, and a readable action its read handler.
inline bool HandlersConsistent() {
    for (const Command& row : kCommands) {
        const bool readable = !row.read.empty();
        const bool writable = !row.write.empty();
        if (IsStoredSetting(row) && (!readable || !writable)) {
            return false;
        }
        if (row.get != nullptr && !readable) {
            return false;
        }
        if (row.set != nullptr && (!writable || (readable && row.get == nullptr))) {
            return false;
        }
        if (row.form <= Form::Count && !IsStoredSetting(row) && readable && row.get == nullptr) {
            return false;
        }
    }
    return true;
}

constexpr int Count(Form form) {
    int n = 0;
    for (const Command& row : kCommands) {
        n += row.form == form ? 1 : 0;
    }
    return n;
}

constexpr int CountIntegerRowsWithout(std::string_view Command::*code) {
    int n = 0;
    for (const Command& row : kCommands) {
        n += (row.form == Form::Integer && (row.*code).empty()) ? 1 : 0;
    }
    return n;
}

static_assert(CodesWellFormed(), "a code is not three capitals starting with R or W, or a row's codes disagree");
static_assert(SuffixesUnique(), "two rows share a command code");
static_assert(RowsConsistent(), "a row's limits or default do not fit its kind");
// The controller's command set: 86 integer, 20 decimal and 4 count commands, of which eight
// integer commands cannot be read and fifteen cannot be written.
static_assert(Count(Form::Integer) == 86 && Count(Form::Decimal) == 20 && Count(Form::Count) == 4);
static_assert(CountIntegerRowsWithout(&Command::read) == 8 && CountIntegerRowsWithout(&Command::write) == 15);

}  // namespace table_checks

}  // namespace kvx7::model

#endif  // KVX7_MODEL_COMMAND_TABLE_H
