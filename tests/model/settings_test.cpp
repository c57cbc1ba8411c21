// Settings, states and actions: every command of the protocol's tables at its limits and
// units, defaults, the data forms, and the setting memories with their actions.
#include "command_table.h"
#include "model_support.h"

namespace kvx7::model::test {
namespace {

// Checks the controller model's settings by sending it request frames and comparing the replies. A
// table of rows drives one parameterised test, which turns each row's limits into protocol text,
// writes them, reads them back and then tries values and units that must be refused. The later
// tests pin defaults, truncation, the separation between units, the setting memories with their
// copy and reset actions, and the actions that store a present reading. Each fixture test starts
// with a fresh controller, but cases looped inside one test share it, so the memory cases set
// their starting values again.
enum class Kind { Integer, Decimal, Count };

// A command as the protocol lists it: codes ("" where there is none), UnitCodes, limits
// (decimal limits in millionths).
struct Row {
    const char* read;
    const char* write;
    Kind kind;
    const char* units;
    // For a read-only row the limits bound the value that is read, since there is no write to
    // accept or refuse.
    int64_t min;
    int64_t max;
};

constexpr int64_t M = 1'000'000;

// IntCommandTable, RealCommandTable and LongCommandTable, with the UnitCodes of their exports.
const Row kRows[] = {
    // Sensor heads.
    {"RMM", "WMM", Kind::Integer, "12", 0, 1}, {"RFB", "WFB", Kind::Integer, "12", 0, 31},
    {"RFC", "WFC", Kind::Integer, "12", 0, 4}, {"RHC", "WHC", Kind::Integer, "12", 0, 65535},
    {"RCM", "WCM", Kind::Integer, "12", 0, 3}, {"RBF", "WBF", Kind::Integer, "12", 0, 1},
    {"RKL", "WKL", Kind::Integer, "12", 0, 3}, {"", "WCE", Kind::Integer, "12", 0, 4},
    {"RLR", "WLR", Kind::Integer, "12", 0, 1}, {"RID", "", Kind::Integer, "12", 0, 1023},
    {"RSM", "WSM", Kind::Integer, "12", 0, 6}, {"RTH", "WTH", Kind::Integer, "12", 100, 400},
    {"REA", "WEA", Kind::Integer, "12", 1, 512}, {"REB", "WEB", Kind::Integer, "12", 1, 512},
    {"RMF", "WMF", Kind::Integer, "12", 0, 3}, {"RPA", "WPA", Kind::Integer, "12", 3, 510},
    {"RPB", "WPB", Kind::Integer, "12", 3, 510},
    {"RCA", "WCA", Kind::Decimal, "12", -950 * M, 950 * M}, {"RHA", "WHA", Kind::Decimal, "12", -950 * M, 950 * M},
    {"RCB", "WCB", Kind::Decimal, "12", -950 * M, 950 * M}, {"RHB", "WHB", Kind::Decimal, "12", -950 * M, 950 * M},
    // Outputs.
    {"ROS", "WOS", Kind::Integer, "34", 0, 15}, {"RMN", "WMN", Kind::Integer, "34", 0, 14},
    {"RGK", "WGK", Kind::Integer, "34", 0, 1}, {"RZS", "WZS", Kind::Integer, "34", 0, 1},
    {"RTI", "WTI", Kind::Integer, "34", 0, 1}, {"RRS", "WRS", Kind::Integer, "34", 0, 1},
    {"RHD", "WHD", Kind::Integer, "34", 0, 1}, {"RHM", "WHM", Kind::Integer, "34", 0, 8},
    {"RTG", "WTG", Kind::Integer, "34", 0, 2}, {"ROT", "WOT", Kind::Integer, "34", 0, 1},
    {"RIT", "WIT", Kind::Integer, "34", 0, 1}, {"RFL", "WFL", Kind::Integer, "34", 0, 2},
    {"RAV", "WAV", Kind::Integer, "34", 0, 16}, {"RCO", "WCO", Kind::Integer, "34", 0, 10},
    {"", "WAS", Kind::Integer, "34", 0, 4}, {"RAA", "WAA", Kind::Integer, "34", 0, 1},
    {"RAD", "WAD", Kind::Integer, "34", 0, 1}, {"RAC", "WAC", Kind::Integer, "34", 0, 1},
    {"RKT", "WKT", Kind::Integer, "34", 0, 5},
    {"RGR", "WGR", Kind::Decimal, "34", M / 2, 2 * M}, {"RIL", "WIL", Kind::Decimal, "34", -950 * M, 950 * M},
    {"RIH", "WIH", Kind::Decimal, "34", 0, 950 * M}, {"RML", "WML", Kind::Decimal, "34", -950 * M, 950 * M},
    {"RHL", "WHL", Kind::Decimal, "34", -950 * M, 950 * M}, {"RLL", "WLL", Kind::Decimal, "34", -950 * M, 950 * M},
    {"REH", "WEH", Kind::Decimal, "34", 0, 950 * M}, {"REL", "WEL", Kind::Decimal, "34", 0, 950 * M},
    {"RAH", "WAH", Kind::Decimal, "34", -950 * M, 950 * M}, {"RVH", "WVH", Kind::Decimal, "34", -10 * M, 10 * M},
    {"RAL", "WAL", Kind::Decimal, "34", -950 * M, 950 * M}, {"RVL", "WVL", Kind::Decimal, "34", -10 * M, 10 * M},
    {"RFM", "WFM", Kind::Decimal, "34", -10'800'000, 10'800'000}, {"RDA", "WDA", Kind::Decimal, "34", -10'800'000, 10'800'000},
    {"RMK", "WMK", Kind::Decimal, "34", M / 10, 9'999'999},
    {"RDL", "WDL", Kind::Count, "34", 0, 10'000'000}, {"RST", "WST", Kind::Count, "34", 0, 10'000'000},
    {"RCT", "WCT", Kind::Count, "34", 0, 10'000'000},
    // Measurement and judgement states.
    {"RMD", "", Kind::Decimal, "34", -999'999'999, 999'999'999},
    {"ROA", "", Kind::Integer, "34", 0, 7}, {"ROB", "", Kind::Integer, "34", 0, 1},
    {"RHI", "", Kind::Integer, "34", 0, 1}, {"RGO", "", Kind::Integer, "34", 0, 1},
    {"RLO", "", Kind::Integer, "34", 0, 1}, {"REX", "", Kind::Integer, "34", 0, 1},
    {"RFX", "", Kind::Integer, "34", 0, 1},
    // Common settings.
    {"RSP", "WSP", Kind::Integer, "5", 0, 9}, {"RXT", "WXT", Kind::Integer, "5", 0, 1},
    {"RIM", "WIM", Kind::Integer, "5", 0, 1}, {"RIC", "WIC", Kind::Integer, "5", 0, 2},
    {"RAO", "WAO", Kind::Integer, "5", 0, 1}, {"ROF", "WOF", Kind::Integer, "5", 0, 4},
    // System settings and setting memories.
    {"", "WOC", Kind::Integer, "0", 0, 4}, {"RYU", "WYU", Kind::Integer, "0", 0, 1},
    {"RMC", "WMC", Kind::Integer, "0", 0, 15}, {"", "WSF", Kind::Integer, "0", 0, 15},
    {"", "WDF", Kind::Integer, "0", 0, 15}, {"", "WCF", Kind::Integer, "0", 0, 2},
    {"", "WIN", Kind::Integer, "0", 0, 4}, {"", "WWR", Kind::Integer, "0", 0, 2},
    {"RSA", "WSA", Kind::Integer, "0", 0, 3}, {"RSB", "WSB", Kind::Integer, "0", 0, 1},
    {"RSC", "WSC", Kind::Integer, "0", 0, 2}, {"RKS", "WKS", Kind::Integer, "0", 0, 3},
    {"RKG", "WKG", Kind::Integer, "0", 0, 15}, {"RPL", "WPL", Kind::Integer, "0", 0, 1},
    {"RHG", "WHG", Kind::Integer, "0", 0, 1}, {"RSD", "WSD", Kind::Integer, "0", 0, 2},
    {"RSE", "WSE", Kind::Integer, "0", 0, 2},
    // Buffering settings and status.
    {"RBD", "WBD", Kind::Integer, "5", 0, 5}, {"RTT", "WTT", Kind::Integer, "5", 0, 2},
    {"RBR", "WBR", Kind::Integer, "5", 0, 15}, {"RBC", "WBC", Kind::Integer, "5", 1, 96000},
    {"RSR", "WSR", Kind::Integer, "5", 1, 96000}, {"RTP", "WTP", Kind::Integer, "5", 1, 96000},
    {"RTL", "WTL", Kind::Count, "5", 0, 100'000'000}, {"RTR", "WTR", Kind::Integer, "34", 0, 8},
    {"RSS", "WSS", Kind::Integer, "0", 0, 1}, {"RBS", "WBS", Kind::Integer, "0", 0, 1},
    {"RNA", "WNA", Kind::Integer, "0", 0, 96000}, {"RNB", "WNB", Kind::Integer, "0", 0, 96000},
    {"RNZ", "WNZ", Kind::Integer, "0", 0, 96000}, {"RNY", "WNY", Kind::Integer, "0", 0, 96000},
    {"RTS", "", Kind::Integer, "34", 0, 3}, {"RLD", "", Kind::Integer, "34", 0, 96000},
    {"RLE", "", Kind::Integer, "34", 0, 96000},
    {"RRA", "", Kind::Integer, "34", 0, 96000}, {"RRB", "", Kind::Integer, "34", 0, 96000},
    {"RRZ", "", Kind::Integer, "34", 0, 96000}, {"RRY", "", Kind::Integer, "34", 0, 96000},
};

// Builds the data field in the row's form: 31 is 00031 as an Integer and +0000000031 as a Count,
// and 500000 is +000.500000 as a Decimal. The same text is expected back, so a reply of the wrong
// width fails too.
std::string Text(Kind kind, int64_t value) {
    switch (kind) {
        case Kind::Integer: return Digits(value, 5);
        case Kind::Decimal: return DecimalText(value);
        // The sign is kept apart from the magnitude so that ten digits remain; formatting -1
        // directly in ten places would spend one on the minus sign.
        case Kind::Count: return (value < 0 ? "-" : "+") + Digits(value < 0 ? -value : value, 10);
    }
    return {};
}

// The inverse of Text, for range checks. Micro needs exactly 11 characters and yields millionths,
// while atoll copes with the leading zeros and sign of the other two forms.
int64_t Parse(Kind kind, const std::string& text) {
    return kind == Kind::Decimal ? Micro(text) : std::atoll(text.c_str());
}

std::string Name(const ::testing::TestParamInfo<Row>& info) { return *info.param.read != '\0' ? info.param.read : info.param.write; }

// ModelTest already derives from ::testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class CommandLimitTest : public ModelTest, public ::testing::WithParamInterface<Row> {};

// Runs once per row, trying the row's units in turn on the same controller. For RTH, 100 and 400
// must be stored and read back, while 99 and 401 must be refused.
TEST_P(CommandLimitTest, AcceptsItsLimitsAndRefusesBeyond) {
    const Row& row = GetParam();
    const bool readable = *row.read != '\0';
    const bool writable = *row.write != '\0';
    for (const char* unit = row.units; *unit != '\0'; ++unit) {
        SCOPED_TRACE(std::string("UnitCode ") + *unit);
        if (!writable) {
            // Swapping the first letter gives the missing write command, so RID becomes WID. The
            // data is within range, which leaves the command itself as the reason for the refusal.
            EXPECT_EQ(Refusal(std::string("W") + (row.read + 1), *unit, Text(row.kind, row.min)), kErrorNotWritable);
            const int64_t value = Parse(row.kind, Read(row.read, *unit));
            EXPECT_GE(value, row.min);
            EXPECT_LE(value, row.max);
            continue;
        }
        if (!readable) {
            EXPECT_EQ(Refusal(std::string("R") + (row.write + 1), *unit), kErrorNotReadable);
        }
        for (const int64_t edge : {row.min, row.max}) {
            Write(row.write, *unit, Text(row.kind, edge));
            if (readable) {
                EXPECT_EQ(Read(row.read, *unit), Text(row.kind, edge));
            }
        }
        const int64_t below = row.min - 1;
        // Text would turn -1 into -0001 in the Integer form, which is not a five-digit number, so
        // Integer rows starting at 0 skip this check. REA starts at 1 and sends 00000; the signed
        // forms can go below 0.
        if (row.kind != Kind::Integer || below >= 0) {
            EXPECT_EQ(Refusal(row.write, *unit, Text(row.kind, below)), kErrorOutOfRange);
        }
        // One step beyond is the smallest the form can carry. WVH must refuse +010.000001 although
        // it keeps three decimals, so the range check has to come before the cut.
        EXPECT_EQ(Refusal(row.write, *unit, Text(row.kind, row.max + 1)), kErrorOutOfRange);
    }
    // Every other UnitCode is refused.
    const std::string code = readable ? row.read : row.write;
    // A write-only command gets its minimum as data, leaving the unit as the one thing wrong with
    // the request.
    for (const char unit : std::string("012345")) {
        if (std::string(row.units).find(unit) == std::string::npos) {
            EXPECT_EQ(Refusal(code, unit, readable ? "" : Text(row.kind, row.min)), kErrorWrongUnit) << unit;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, CommandLimitTest, ::testing::ValuesIn(kRows), Name);

class SettingTest : public ModelTest {};

TEST(CommandTable, EveryRowHasTheHandlersItsKindNeeds) {
    EXPECT_TRUE(::kvx7::model::table_checks::HandlersConsistent());
}

TEST_F(SettingTest, SettingsStartAtTheirDocumentedDefaults) {
    struct Default {
        const char* code;
        char unit;
        const char* value;
    };
    // The raw reply text is compared, so sign, width and number of decimals are pinned along with
    // the value. Nothing is written first, because these are the values of a newly built
    // controller.
    for (const Default& d : {
             Default{"RGR", '3', "+001.000000"}, Default{"RMK", '4', "+001.000000"}, Default{"RHL", '3', "+010.000000"},
             Default{"RLL", '4', "-010.000000"}, Default{"RAH", '3', "+010.000000"}, Default{"RVH", '3', "+010.000000"},
             Default{"RAL", '4', "-010.000000"}, Default{"RVL", '4', "-010.000000"}, Default{"RML", '3', "+000.000000"},
             Default{"RCA", '1', "+000.000000"}, Default{"RDL", '3', "+0000000000"}, Default{"RTL", '5', "+0000000000"},
             Default{"RAV", '3', "00000"},       Default{"RFB", '1', "00010"},       Default{"RTH", '2', "00100"},
             Default{"REA", '1', "00001"},       Default{"REB", '2', "00512"},       Default{"RPA", '1', "00003"},
             Default{"RPB", '2', "00510"},       Default{"RSP", '5', "00002"},       Default{"RBC", '5', "01000"},
             Default{"RSR", '5', "00001"},       Default{"RTP", '5', "00001"},       Default{"RTT", '5', "00000"},
             Default{"RSS", '0', "00001"},       Default{"RMC", '0', "00000"},       Default{"RBS", '0', "00000"},
             Default{"RNA", '0', "00000"},
         }) {
        EXPECT_EQ(Read(d.code, d.unit), d.value) << d.code;
    }
}

TEST_F(SettingTest, EachHeadAndOutputKeepsItsOwnSettings) {
    // The values written differ from the defaults, 100 for RTH and 0 for RAV, so a write that
    // reached the other unit would show there.
    WriteInt("WTH", '2', 400);
    WriteInt("WAV", '4', 5);
    WriteMicro("WML", '3', -1'250'000);
    EXPECT_EQ(ReadInt("RTH", '1'), 100);
    EXPECT_EQ(ReadInt("RTH", '2'), 400);
    EXPECT_EQ(ReadInt("RAV", '3'), 0);
    EXPECT_EQ(ReadInt("RAV", '4'), 5);
    EXPECT_EQ(Read("RML", '3'), "-001.250000");
    EXPECT_EQ(Read("RML", '4'), "+000.000000");
}

// The cut goes towards zero: -001.234999 becomes -001.234000, where rounding would give
// -001.235000. What is left of -000.000999 is zero and reads with a plus sign. WAH and WMK are the
// contrast, keeping six decimals.
TEST_F(SettingTest, ThreeDecimalRowsDropTheLastThreeDecimals) {
    struct Case {
        const char* write;
        const char* read;
        const char* sent;
        const char* kept;
    };
    for (const Case& c : {Case{"WVH", "RVH", "+001.234567", "+001.234000"}, Case{"WVL", "RVL", "-001.234999", "-001.234000"},
                          Case{"WFM", "RFM", "+010.800000", "+010.800000"}, Case{"WDA", "RDA", "-000.000999", "+000.000000"},
                          Case{"WAH", "RAH", "+001.234567", "+001.234567"}, Case{"WMK", "RMK", "+001.234567", "+001.234567"}}) {
        Write(c.write, '3', c.sent);
        EXPECT_EQ(Read(c.read, '3'), c.kept) << c.write;
    }
}

TEST_F(SettingTest, CountsTakeANegativeZero) {
    // Minus zero is still 0 and so within range; the sign is not kept, and the reply has a plus.
    Write("WDL", '3', "-0000000000");
    EXPECT_EQ(Read("RDL", '3'), "+0000000000");
    Write("WTL", '5', "+0100000000");
    EXPECT_EQ(Read("RTL", '5'), "+0100000000");
}

TEST_F(SettingTest, LightLevelFollowsFloodLightAdjustAndLaser) {
    // RFB starts at 10, which gives 500. At 31, the upper limit of WFB, the result is 920, still
    // inside the 0 to 1023 of RID.
    EXPECT_EQ(ReadInt("RID", '1'), 300 + 20 * 10);
    WriteInt("WFB", '2', 31);
    EXPECT_EQ(ReadInt("RID", '2'), 300 + 20 * 31);
    WriteInt("WLR", '2', 1);
    EXPECT_EQ(ReadInt("RID", '2'), 0);
    EXPECT_EQ(ReadInt("RID", '1'), 500);
}

// ---- Setting memories -------------------------------------------------------------------------

class MemoryTest : public ModelTest {
protected:
    // Marks memory m with one head, one output and one common setting.
    void Mark(int memory, int64_t value) {
        // The memory has to be selected first, as the writes that follow go to the active one. It
        // stays active after the return, and the initialise test relies on that.
        WriteInt("WMC", '0', memory);
        // WTH accepts 100 to 400, so the mark is stored as an offset from 100. WAV stops at 16 and
        // WSP at 9; a mark from 0 to 9 reads back the same from all three.
        WriteInt("WTH", '1', 100 + value);
        WriteInt("WAV", '3', value);
        WriteInt("WSP", '5', value % 10);
    }
    struct Marks {
        int64_t head;
        int64_t output;
        int64_t common;
    };
    // Reading needs the memory to be active, so the call switches to it and leaves it selected.
    // The offset of 100 is taken off, so a memory at its defaults gives 0, 0 and 2.
    Marks MarksOf(int memory) {
        WriteInt("WMC", '0', memory);
        return {ReadInt("RTH", '1') - 100, ReadInt("RAV", '3'), ReadInt("RSP", '5')};
    }
    // WSF and WDF just name the source and destination. The write to WCF performs the copy, with
    // its value picking the groups, so it must come last.
    void Copy(int from, int to, int value) {
        WriteInt("WSF", '0', from);
        WriteInt("WDF", '0', to);
        WriteInt("WCF", '0', value);
    }
};

TEST_F(MemoryTest, HeadOutputAndCommonSettingsBelongToTheActiveMemory) {
    Mark(3, 7);
    EXPECT_EQ(ReadInt("RMC", '0'), 3);
    const Marks zero = MarksOf(0);
    EXPECT_EQ(zero.head, 0);
    EXPECT_EQ(zero.output, 0);
    EXPECT_EQ(zero.common, 2);
    const Marks three = MarksOf(3);
    EXPECT_EQ(three.head, 7);
    EXPECT_EQ(three.output, 7);
    EXPECT_EQ(three.common, 7);
}

TEST_F(MemoryTest, SystemSettingsAreTheSameInEveryMemory) {
    WriteInt("WMC", '0', 5);
    WriteInt("WSA", '0', 2);
    WriteInt("WSS", '0', 0);
    WriteInt("WMC", '0', 0);
    EXPECT_EQ(ReadInt("RSA", '0'), 2);
    EXPECT_EQ(ReadInt("RSS", '0'), 0);
}

// Value 0 copies all three marks, 1 the heads and outputs, 2 the common settings. With memory 1 at
// 5 and memory 2 at 8, value 1 must leave memory 2 at 5, 5 and 8.
TEST_F(MemoryTest, CopyValueChoosesWhatIsCopied) {
    struct Case {
        int value;
        bool heads;
        bool outputs;
        bool common;
    };
    for (const Case& c : {Case{0, true, true, true}, Case{1, true, true, false}, Case{2, false, false, true}}) {
        SCOPED_TRACE(c.value);
        Mark(1, 5);
        Mark(2, 8);
        Copy(1, 2, c.value);
        const Marks copied = MarksOf(2);
        EXPECT_EQ(copied.head, c.heads ? 5 : 8);
        EXPECT_EQ(copied.output, c.outputs ? 5 : 8);
        EXPECT_EQ(copied.common, c.common ? 5 : 8);
        EXPECT_EQ(MarksOf(1).output, 5);  // the source stays as it was
    }
}

TEST_F(MemoryTest, CopyIntoTheActiveMemoryTakesEffectAtOnce) {
    Mark(4, 6);
    // Memory 0 is now active and its RAV is 0, so reading 6 below shows that the copy reached the
    // settings in use without another write to WMC.
    WriteInt("WMC", '0', 0);
    Copy(4, 0, 0);
    EXPECT_EQ(ReadInt("RAV", '3'), 6);
}

// Values 0 and 1 copy between the outputs, 2 and 3 between the heads, and 4 copies OUT1 to OUT2
// together with head A to head B. The surviving number shows the direction: value 1 leaves both
// outputs at 2.
TEST_F(MemoryTest, OutputConfigurationCopyCopiesOneUnitToTheOther) {
    struct Case {
        int value;
        int64_t out1;
        int64_t out2;
        int64_t headA;
        int64_t headB;
    };
    // OUT1 holds 1, OUT2 2, head A 101, head B 102 before each copy.
    for (const Case& c : {Case{0, 1, 1, 101, 102}, Case{1, 2, 2, 101, 102}, Case{2, 1, 2, 101, 101}, Case{3, 1, 2, 102, 102},
                          Case{4, 1, 1, 101, 101}}) {
        SCOPED_TRACE(c.value);
        WriteInt("WAV", '3', 1);
        WriteInt("WAV", '4', 2);
        WriteInt("WTH", '1', 101);
        WriteInt("WTH", '2', 102);
        WriteInt("WOC", '0', c.value);
        EXPECT_EQ(ReadInt("RAV", '3'), c.out1);
        EXPECT_EQ(ReadInt("RAV", '4'), c.out2);
        EXPECT_EQ(ReadInt("RTH", '1'), c.headA);
        EXPECT_EQ(ReadInt("RTH", '2'), c.headB);
    }
}

// Value 0 resets the active memory, 1 the others as well, 2 the system settings, 3 the limit data
// and 4 all of these. Value 4 also goes back to memory 0, while the rest leave memory 2 active.
TEST_F(MemoryTest, InitialiseChoosesWhatReturnsToDefaults) {
    struct Case {
        int value;
        bool active;
        bool others;
        bool system;
        bool limits;
        int activeAfter;
    };
    for (const Case& c : {Case{0, true, false, false, false, 2}, Case{1, true, true, false, false, 2},
                          Case{2, false, false, true, false, 2}, Case{3, false, false, false, true, 2},
                          Case{4, true, true, true, true, 0}}) {
        SCOPED_TRACE(c.value);
        Mark(1, 5);
        // Marked last so that memory 2 is the active one when WIN is written, with memory 1
        // standing for the others.
        Mark(2, 8);
        WriteInt("WSA", '0', 3);
        // Range(7, 7) is 0000700007, the first and last point, so a single value follows.
        Write("WHZ", '0', Range(7, 7) + "+123.000000");
        WriteInt("WIN", '0', c.value);
        // Read before MarksOf, which writes WMC itself and would hide the memory that WIN left
        // active.
        EXPECT_EQ(ReadInt("RMC", '0'), c.activeAfter);
        EXPECT_EQ(ReadInt("RSA", '0'), c.system ? 0 : 3);
        EXPECT_EQ(Read("RHZ", '0', Range(7, 7)), c.limits ? "+000.500000" : "+123.000000");
        EXPECT_EQ(MarksOf(2).output, c.active ? 0 : 8);
        EXPECT_EQ(MarksOf(1).output, c.others ? 0 : 5);
        EXPECT_EQ(MarksOf(2).head, c.active ? 0 : 8);
    }
}

// ---- Actions that take the present value ----------------------------------------------------------

TEST_F(SettingTest, CalibrationTakesThePresentValueOfTheHeadsOutput) {
    WriteMicro("WML", '4', 12'345'678);  // head B feeds OUT2
    // The clock is not advanced during the test, so this reading is still the present value when
    // WCE takes it, and the texts can be compared exactly.
    const std::string present = Read("RMD", '4');
    // Value 1 stores the reading in RCA and 2 in RCB; after 3 both RHA and RHB hold it. Value 0
    // changes neither of those, and 4 sets all four to zero.
    WriteInt("WCE", '2', 1);
    EXPECT_EQ(Read("RCA", '2'), present);
    EXPECT_EQ(Read("RCA", '1'), "+000.000000");
    WriteInt("WCE", '2', 2);
    EXPECT_EQ(Read("RCB", '2'), present);
    WriteInt("WCE", '2', 3);
    EXPECT_EQ(Read("RHA", '2'), present);
    EXPECT_EQ(Read("RHB", '2'), present);
    WriteInt("WCE", '2', 0);
    EXPECT_EQ(Read("RHA", '2'), present);
    WriteInt("WCE", '2', 4);
    for (const char* code : {"RCA", "RCB", "RHA", "RHB"}) {
        EXPECT_EQ(Read(code, '2'), "+000.000000") << code;
    }
}

TEST_F(SettingTest, ValuesTakenAreHeldWithinTheSettingsLimits) {
    WriteInt("WLR", '1', 1);  // laser off: OUT1 reads -999.999999
    // The reading lies outside the -950 to 950 that WCA accepts. The action still gets a normal
    // reply, which WriteInt checks, and stores the nearest limit.
    WriteInt("WCE", '1', 1);
    EXPECT_EQ(Read("RCA", '1'), "-950.000000");
    WriteInt("WAS", '3', 2);
    EXPECT_EQ(Read("RAL", '3'), "-950.000000");
}

// Values 1 and 2 store the reading as RAH and RAL. Value 3 restores RVH and RVL without touching
// RAH, and 4 restores RAH and RAL.
TEST_F(SettingTest, AnalogScalingTakesPointsOrRestoresDefaults) {
    WriteMicro("WML", '3', 5 * M);
    const std::string present = Read("RMD", '3');
    WriteInt("WAS", '3', 1);
    EXPECT_EQ(Read("RAH", '3'), present);
    WriteInt("WAS", '3', 2);
    EXPECT_EQ(Read("RAL", '3'), present);
    EXPECT_EQ(Read("RAH", '4'), "+010.000000");
    // Moved away from +10 and -10 so that the reset by value 3 can be seen.
    Write("WVH", '3', "+005.000000");
    Write("WVL", '3', "-005.000000");
    WriteInt("WAS", '3', 3);
    EXPECT_EQ(Read("RVH", '3'), "+010.000000");
    EXPECT_EQ(Read("RVL", '3'), "-010.000000");
    EXPECT_EQ(Read("RAH", '3'), present);
    WriteInt("WAS", '3', 4);
    EXPECT_EQ(Read("RAH", '3'), "+010.000000");
    EXPECT_EQ(Read("RAL", '3'), "-010.000000");
}

}  // namespace
}  // namespace kvx7::model::test
