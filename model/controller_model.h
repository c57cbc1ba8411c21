// The KVX7 controller model: a virtual controller that answers request frames as the
// controller does. It keeps every setting of heads A and B, OUT1 and OUT2, the common unit
// and the system unit in setting memories 0 to 15, measures from a deterministic signal,
// records into its data buffer, and can be told to misbehave.
//
// The driver (ftd2xx/) puts one Controller behind each virtual device: every request frame
// written to the device goes to Answer(), and what Answer() returns becomes readable.
//
// ==== Frames ================================================================================
// Request:  '%' 'E' 'E' '#', three-letter code, UnitCode, data, BCC or "**", CR.
// Reply:    '%' 'E' 'E' '$', the request's three-letter code, data, BCC or "**", CR.
//           A write is answered with empty data (10 bytes).
// Error:    '%' 'E' 'E' '!', the error code as two upper-case hex digits, BCC or "**", CR.
// The BCC is the exclusive-or of every byte before it as two upper-case hex digits. A reply
// carries a BCC when the request's two bytes before its final CR are anything but "**", and
// "**" when they are "**" (error replies to unreadable frames included).
//
// UnitCodes: '0' system, '1' head A, '2' head B, '3' OUT1, '4' OUT2, '5' common.
// - '1'/'2': the head settings.
// - '3'/'4': the output settings and states, the event condition RTR, the buffer status
//   reads RTS, RLD, RLE, the judge counts RRA, RRB, RRZ, RRY and the buffered data RLA, RLB,
//   RLC. The buffer is shared, so RTS, RLD and RLE answer the same for both outputs.
// - '5': the common settings (RSP, RXT, RIM, RIC, RAO, ROF), the buffering settings RBD,
//   RTT, RBR, RBC, RSR, RTP, RTL, and RMA/RMB.
// - '0': the system settings (RYU, RSA, RSB, RSC, RKS, RKG, RPL, RHG, RSD, RSE), the memory
//   actions (WOC, RMC/WMC, WSF, WDF, WCF, WIN, WWR), self stop RSS, start/stop RBS/WBS, the
//   judge count thresholds RNA, RNB, RNZ, RNY and the limit data RHZ, RHY, RLZ, RLY.
//
// A request is checked in this order, and the first failure is the error replied:
// frame (kErrorFrame), BCC (kErrorBcc), code (kErrorUnknownCode), direction
// (kErrorNotReadable, kErrorNotWritable), UnitCode (kErrorWrongUnit), data shape
// (kErrorMalformedData), limits (kErrorOutOfRange), recorded points (kErrorNotRecorded).
// A refused request changes nothing.
//
// ==== Data forms ============================================================================
// Integer:  five digits with leading zeros ("00016"): read reply 15 bytes, write request 16.
// Decimal:  sign, three digits, '.', six digits ("+012.345678"): read reply 21 bytes, write
//           request 22. Negative values have '-', all others (zero too) '+'. The rows RVH,
//           RVL, RFM, RDA keep three decimals: decimals four to six of a value written are
//           dropped (so +001.234567 reads back as +001.234000).
// Count:    sign and ten digits (RDL, RST, RCT per output, RTL common): reply 21 bytes.
//           "-0000000000" is taken as 0; any other negative count is out of range.
// RMA:      OUT1's value text, OUT2's value text (reply 32 bytes).
// RMB:      per output: value text; High, Go, Low, ext out 1, ext out 2; alarm (any alarm
//           bit set); each '0' or '1' (reply 44 bytes).
// Limit data (RHZ/WHZ upper limit 1, RHY/WHY upper limit 2, RLZ/WLZ lower limit 1, RLY/WLY
//           lower limit 2): request data start and end point, five digits each (points 1 to
//           96000, start <= end); a write adds 11 characters a point, each a decimal text
//           (else kErrorMalformedData, and nothing is stored); a read replies 11 characters
//           a point. Defaults: upper limit 1 +000.500000, upper limit 2 +000.800000, lower
//           limit 1 -000.500000, lower limit 2 -000.800000 at every point.
// Buffered data (RLA, RLB, RLC on '3'/'4'): request data start and end point, five digits
//           each (points 1 to 99999, start <= end, else kErrorOutOfRange); an end beyond the
//           recorded points (RLD) is kErrorNotRecorded. Point 1 is the oldest point kept.
//   RLA normal: one decimal text a point.
//   RLB rapid:  the first point's decimal text, then for each later point its difference from
//               the point before in millionths: '+' or '-' and as few digits as it takes
//               ("+0" for no change, "-1250"), back to back.
//   RLC binary: four bytes a point: the value in millionths as a signed 32-bit integer,
//               least significant byte first (+001.000000 is 40 42 0F 00).
//
// ==== Settings and their defaults ===========================================================
// Every setting the protocol names is kept: the head, output and common settings in each of
// the setting memories 0 to 15, the system settings once. Limits are those of the protocol's
// command tables. Integer settings and counts start at their minimum (so RTH 100, REA 1,
// RPA 3, RSR 1, RTP 1, RTT 0, RBR 0, RTL 0), decimal settings at +000.000000, except:
//   heads:   RFB 10, REB 512, RPB 510.
//   outputs: RGR +001.000000 (reflection rate), RMK +001.000000 (span), RHL +010.000000
//            (decision max), RLL -010.000000 (decision min), RAH +010.000000, RVH +010.000000,
//            RAL -010.000000, RVL -010.000000.
//   common:  RSP 2 (100 µs), RBC 1000.
//   system:  RSS 1 (self stop on). Memory 0 is active.
// Settings without an effect below are kept and read back only.
//
// Memories and actions (UnitCode '0' unless said):
//   WMC n / RMC: make memory n active / read the active memory. Head, output and common
//            requests address the active memory.
//   WSF n, WDF n: set the source and the destination memory of a copy (both start at 0).
//   WCF v:   copy from the source to the destination memory: 0 everything (heads, outputs,
//            common), 1 the head and output settings, 2 the common settings.
//   WOC v:   in the active memory copy 0 OUT1 to OUT2, 1 OUT2 to OUT1, 2 head A to head B,
//            3 head B to head A, 4 OUT1 to OUT2 and head A to head B.
//   WIN v:   back to defaults: 0 the active memory, 1 all memories, 2 the system settings,
//            3 the limit data, 4 everything (and memory 0 becomes active). An initialisation
//            is kept across power-off: what is kept goes back to defaults too.
//   WWR v:   save, so that SaveMemories shows it: 0 the active memory, 1 all memories, 2 the
//            system settings, the active memory number and the limit data.
//   WCE v ('1'/'2'): calibration: 1 measure value A (RCA) := the present value of the head's
//            output (head A feeds OUT1, head B OUT2), 2 the same for measure value B (RCB),
//            3 correct values := measure values (RHA := RCA, RHB := RCB), 4 all four back to
//            +000.000000, 0 nothing. Values taken are held within ±950.
//   WAS v ('3'/'4'): analog scaling: 1 RAH := present value, 2 RAL := present value,
//            3 RVH and RVL back to defaults, 4 RAH, RAL, RVH, RVL back to defaults, 0 nothing.
//   WFC/RFC ('1'/'2'): flood light, 0 automatic, 1 to 4 fixed levels: kept and read back.
//   RID ('1'/'2'): light level: 0 with the laser off, else 300 + 20 × RFB.
//
// ==== Measurement ===========================================================================
// Sampling cycle (RSP 0..9): 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 µs.
// Sample n follows sample n - 1 one cycle later; a change of the cycle applies from the next
// sample. Each output sees a raw signal chosen by the seed: three sines (a drift below
// 0.5 Hz, a vibration of 1 to 5 Hz and a ripple of 10 to 49 Hz) plus a per-sample noise
// chosen by a hash of the sample number; its magnitude stays below 0.9. Head A feeds OUT1,
// head B OUT2. An output's value at sample n is
//     round(span × mean of the raw signal over the 2^RAV samples ending with n) + offset
// in millionths (span RMK, offset RML), held within ±999.999999. The mean is exact: RAV 1
// gives the mean of the RAV 0 values of samples n and n - 1 (within a millionth).
// RMD, RMA and RMB report the value of the present sample, the one the clock is in.
//
// Alarm (ROA, a bit set): 1 the head's laser is off (RLR 1), 2 the head is in setup mode
// (RMM 1); 4 is never set. While an alarm bit is set the value is -999.999999, High, Go and
// Low read 0 and the judgement keeps its state.
// Judgement: High turns on when the value is above decision max (RHL) and off when it is
// below RHL - REH; Low turns on below decision min (RLL) and off above RLL + REL; in between
// each keeps its state. Go is neither High nor Low. The judgement is brought up to date at
// the present sample of every request and at every sample the buffer records, in order.
// Strobe (ROB): 1 in the first half of each sampling cycle.
// Ext out 1 (REX): High or Low. Ext out 2 (RFX): one of the output's judge counts (RRA, RRB,
// RRZ, RRY) has reached its threshold (RNA, RNB, RNZ, RNY), 0 being no threshold.
//
// ==== Buffering =============================================================================
// WBS 1 starts a recording (a running one starts anew, the buffer emptied); WBS 0 stops it,
// keeping what was recorded. RBS reads 1 while recording. A recording runs with the settings
// in force at its start: from the start, the 2^RBR-th sample, then every 2^RBR-th, is
// recorded, both outputs together. Its trigger type (RTT): 0 the start is the trigger,
// 1 an event of either output, 2 events of both outputs at the same recorded sample. An
// output's event condition (RTR) is judged at each recorded sample: 0 never, 1 High, 2 Go,
// 3 Low, 4 High or Low, 5 turns High, 6 turns Go, 7 turns Low (since the recorded sample
// before; for the first one, since the start), 8 an alarm. The trigger point is the RTL-th
// recorded sample after the first event (0: that sample). Before it the buffer keeps the
// latest RTP - 1 points (at most RBC - 1); the
// recording then stores until the buffer holds RBC points. With self stop (RSS 1) it then
// stops by itself; without, it goes on keeping the latest RBC points until WBS 0.
// Buffering mode (RBD) 1 is continuous recording into the whole buffer: whatever RBC, it
// fills all 96 000 points and then goes on keeping the latest 96 000 (point 1 is always the
// oldest kept, RLD stays at 96 000), and never stops by itself. The other modes record as
// above. In every mode the buffer holds at most 96 000 points, so RLD, RLE and the judge
// counts never exceed 96 000.
// RTS: 0 stopped, 1 waiting for the trigger point, 2 storing after it, 3 stopped by itself.
// RLD: points held (the final data point). RLE: recorded samples at which the trigger
// condition held (1 for trigger type 0), at most 96000.
// RRA/RRB count the held points above upper limit 1/2 of the same point number, RRZ/RRY the
// held points below lower limit 1/2, against the limit data as it is when asked.
// The model records lazily: each request first records every sample due up to the present,
// at most 262 144 samples (older ones are skipped, as if the controller had paused).
//
// ==== Saved memories ========================================================================
// The controller keeps two sets of settings: those it runs with, and those it keeps across
// power-off, which only WWR and WIN change. SaveMemories writes the kept ones; LoadMemories
// sets both, as at power-on; KeptChanges counts the WWR and WIN carried out, so that a host
// keeping the memories in a file knows when to write it. The text is lines ending in '\n':
//     kvx7-memories 1                        first line, always
//     active NN                              the active memory, two digits
//     system CODE VALUE                      a system setting by its read code
//     limit CODE SSSSS EEEEE VALUE           limit data points SSSSS to EEEEE (RHZ, RHY,
//                                            RLZ, RLY), five digits each
//     memory NN U CODE VALUE                 a setting of memory NN for UnitCode U ('1'-'5')
// VALUE is the setting's data form as on the wire (five digits, decimal text or count text)
// and must lie within the setting's limits. Empty lines and lines starting with '#' are
// skipped, a CR before '\n' is allowed; what the text leaves out takes its default, a
// setting given twice takes the later value. Any other line makes Load refuse the whole text.
#ifndef KVX7_MODEL_CONTROLLER_MODEL_H
#define KVX7_MODEL_CONTROLLER_MODEL_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kvx7::model {

// ---- Error codes of the model's error replies ('%' 'E' 'E' '!', two hex digits, BCC or
// "**", CR) ---------------------------------------------------------------------------------
inline constexpr uint8_t kErrorFrame = 0x01;         // not a request frame (header, length, no CR)
inline constexpr uint8_t kErrorBcc = 0x02;           // BCC of the request does not match
inline constexpr uint8_t kErrorUnknownCode = 0x03;   // no such command
inline constexpr uint8_t kErrorWrongUnit = 0x04;     // the command does not belong to that UnitCode
inline constexpr uint8_t kErrorMalformedData = 0x05; // data field of the wrong length or shape
inline constexpr uint8_t kErrorOutOfRange = 0x06;    // value or point range outside the limits
inline constexpr uint8_t kErrorNotReadable = 0x07;   // read of a write-only command
inline constexpr uint8_t kErrorNotWritable = 0x08;   // write of a read-only command
inline constexpr uint8_t kErrorNotRecorded = 0x09;   // buffered data asked for beyond what is recorded
inline constexpr uint8_t kErrorNoMemory = 0x0A;      // the model ran out of memory answering
inline constexpr uint8_t kErrorInjected = 0x7F;      // an error reply chosen by fault injection

// ---- Time ------------------------------------------------------------------------------------
// The model's own clock, in microseconds from an arbitrary start. Tests drive a ManualClock;
// the driver gives each virtual controller a SteadyClock, so a person watching sees it run at
// real speed.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t Microseconds() const = 0;
};

class ManualClock final : public Clock {
public:
    uint64_t Microseconds() const override { return now_; }
    void Advance(uint64_t microseconds) { now_ += microseconds; }

private:
    uint64_t now_ = 0;
};

class SteadyClock final : public Clock {
public:
    SteadyClock();
    uint64_t Microseconds() const override;

private:
    uint64_t origin_;
};

// ---- Faults ----------------------------------------------------------------------------------
// Each exchange counts, faulty or not. An exchange is spoiled when its number is a multiple
// of `every`, or when a draw falls below `probability` (a draw is made at each exchange not
// silenced, while probability > 0); its kind is then drawn among the kinds allowed, each as
// likely.
// A Silent fault swallows the replies of the silentExchanges - 1 exchanges after it too
// (they report Fault::Silent and count as exchanges, but inject nothing else).
// The same options and the same replies give the same faults.
enum class Fault : uint8_t {
    None,
    CorruptBcc,  // one character of the reply's BCC changed (a "**" reply gets a BCC instead)
    Drop,        // this reply is lost: nothing is sent
    Cut,         // only a leading part of the reply is sent (at least one byte, never the CR)
    Silent,      // nothing is sent, for this exchange and the silentExchanges - 1 after it
    Garbage,     // a few random bytes (never CR) come before the reply
    ErrorReply,  // an error reply with kErrorInjected instead of the reply
};

struct FaultOptions {
    uint32_t kinds = 0;         // bit (1 << Fault) set for each kind that may be injected
    uint32_t every = 0;         // inject at every n-th exchange (0: not by count)
    double probability = 0.0;   // inject at each exchange with this chance (0: never by chance)
    uint32_t silentExchanges = 3;
    uint64_t seed = 1;          // chooses the kind, the chance and the bytes
};

// Decides, exchange by exchange, whether and how a reply is spoiled. Deterministic for a seed.
class FaultInjector {
public:
    explicit FaultInjector(const FaultOptions& options);
    // What goes on the wire instead of reply ("" for nothing). bcc tells whether the
    // request carried a BCC, so that an injected error reply has the same form.
    std::string Apply(std::string reply, bool bcc);
    // The fault applied by the last Apply (Fault::None when the reply went out unchanged).
    Fault last() const { return last_; }

private:
    FaultOptions options_;
    uint64_t state_;
    uint64_t exchanges_ = 0;
    uint32_t silentLeft_ = 0;
    Fault last_ = Fault::None;
};

// ---- The controller ------------------------------------------------------------------------
struct ControllerOptions {
    uint64_t seed = 1;  // chooses each output's signal
};

class Controller {
public:
    Controller(const ControllerOptions& options, const Clock& clock);
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Answers one request frame (its bytes up to and including the CR): a normal reply or an
    // error reply, with a BCC when the request had one and "**" when it had "**".
    std::string Answer(std::string_view request);

    // The setting memories and system settings as text, and back (for keeping them in a file
    // across runs). Load returns false and changes nothing for text it does not accept.
    std::string SaveMemories() const;
    bool LoadMemories(std::string_view text);
    // Moves on at every change of what SaveMemories writes (each WWR and WIN answered).
    uint64_t KeptChanges() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kvx7::model

#endif  // KVX7_MODEL_CONTROLLER_MODEL_H
