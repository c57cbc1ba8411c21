// info, get and set against a virtual controller made for the run (--sim): the values it
// starts with, what a write leaves in it, and values refused before anything is sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tool_process.h"

namespace kvx7::cli_test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// The requests the driver's frame trace recorded.
std::vector<std::string> Requests(const std::string& trace) {
    // A line counts when it holds " request "; the rest of the trace is skipped. A trace file that
    // does not exist reads as empty text and gives an empty list.
    std::vector<std::string> requests;
    for (const std::string& line : Lines(ReadFile(trace))) {
        const std::size_t at = line.find(" request ");
        if (at != std::string::npos) {
            // The 9 is the length of " request " with both its spaces, so a line ending in "
            // request %EE#RSP562<0D>" yields "%EE#RSP562<0D>".
            requests.push_back(line.substr(at + 9));
        }
    }
    return requests;
}

// Checks both output forms, each in a run of its own. The exit code is asserted first because
// Json::parse throws on output that is not JSON.
TEST(Info, ShowsTheLibraryTheActiveMemoryAndTheCommonAndSystemSettings) {
    const Outcome outcome = RunTool({"--sim", "--json", "info"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const Json info = Json::parse(outcome.out);
    EXPECT_EQ(info["library"], "2.30.2.2");
    EXPECT_EQ(info["serial"], "SIM00001");
    EXPECT_EQ(info["memory"], 0);
    // A fresh controller: sampling cycle 2 (100 us), every other common and system setting 0.
    const Json expected = {{"cmn-sampling-cycle", 2},       {"cmn-prevent-interference", 0}, {"cmn-terminal-input-ctrl", 0},
                           {"cmn-terminal-input-chattering", 0}, {"cmn-alarm-out-change", 0},  {"cmn-off-daley", 0},
                           {"sys-mem-change-priority", 0},  {"sys-rs232c-baudrate", 0},      {"sys-rs232c-data-len", 0},
                           {"sys-rs232c-parity", 0},        {"sys-measure-update-cycle", 0}, {"sys-console-start-no", 0},
                           {"sys-console-panel-lock", 0},   {"sys-console-language", 0},     {"sys-rs232c-out-mode", 0},
                           {"sys-rs232c-out-type", 0}};
    // Comparing whole objects makes a missing or an extra setting fail as well as a wrong value.
    // The order of the keys does not matter, since this JSON type keeps objects sorted by key.
    EXPECT_EQ(info["settings"], expected);

    const Outcome plain = RunTool({"--sim", "info"});
    EXPECT_EQ(plain.exitCode, 0);
    // One substring spans four lines, so their order and the padding up to the value column are
    // pinned, while the lines after them are left open.
    EXPECT_THAT(plain.out, HasSubstr("library                        2.30.2.2\nserial                         SIM00001\n"
                                     "active memory                  0\ncmn-sampling-cycle             2\n"));
}

// One setting to read and the answer expected. targetOption and target are both filled or both
// empty; an empty pair marks a setting that belongs to neither a head nor an output.
struct Reading {
    std::string name;
    std::string targetOption;  // "--head", "--out" or ""
    std::string target;
    // Held as JSON so that one table can mix whole and decimal numbers; the comparison goes by
    // numeric value, so 0 and 0.0 count as equal.
    Json value;
};

TEST(Get, ReadsTheValuesAFreshControllerStartsWith) {
    const Reading cases[] = {
        {"head-flood-light-ajust", "--head", "A", 10},
        {"head-peak-search-min-level", "--head", "B", 100},
        {"head-emission-adjustment-area-a", "--head", "A", 1},
        {"head-emission-adjustment-area-b", "--head", "B", 512},
        {"head-measuring-range-point-a", "--head", "A", 3},
        {"head-measuring-range-point-b", "--head", "B", 510},
        {"head-calib-measure-value-a", "--head", "A", 0.0},
        {"light-wave-data", "--head", "A", 500},  // 300 + 20 x flood light adjust 10
        {"out-reflection-rate", "--out", "1", 1.0},
        {"out-span", "--out", "2", 1.0},
        {"out-decision-max", "--out", "1", 10.0},
        {"out-decision-min", "--out", "2", -10.0},
        {"out-scaling-voltage-value-b", "--out", "1", -10.0},
        {"out-average-times", "--out", "2", 0},
        {"out-trigger-delay", "--out", "1", 0},
        {"buffer-event-condition", "--out", "2", 0},
        {"buffer-state", "--out", "1", 0},
        {"cmn-sampling-cycle", "", "", 2},
        {"buffer-store-num", "", "", 1000},
        {"buffer-sample-trigger-store-num", "", "", 1},
        {"buffer-trigger-point", "", "", 1},
        {"buffer-self-stop", "", "", 1},
        {"exec-mem-change", "", "", 0},
        {"exec-buffering", "", "", 0},
    };
    for (const Reading& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments{"--sim", "--json", "get", c.name};
        if (!c.targetOption.empty()) {
            arguments.insert(arguments.end(), {c.targetOption, c.target});
        }
        const Outcome outcome = RunTool(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        // A setting with a target is nested one level deeper: {"cmn-sampling-cycle": 2} against
        // {"out-span": {"2": 1.0}}. The doubled braces matter, because Json{name, value} would
        // build a two-element array.
        const Json expected = c.target.empty() ? Json{{c.name, c.value}} : Json{{c.name, {{c.target, c.value}}}};
        EXPECT_EQ(Json::parse(outcome.out), expected);
    }
}

TEST(Get, ReadsBothHeadsOrOutputsUnlessOneIsChosen) {
    const Outcome outcome = RunTool({"--sim", "get", "out-span", "head-setup-mode", "sys-console-language"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The whole table is compared, so the row order is pinned too: settings as asked for, OUT1
    // before OUT2, head A before head B. Decimals are printed with six places.
    EXPECT_EQ(outcome.out,
              "SETTING               TARGET  VALUE\n"
              "out-span              OUT1    1.000000\n"
              "out-span              OUT2    1.000000\n"
              "head-setup-mode       head A  0\n"
              "head-setup-mode       head B  0\n"
              "sys-console-language  -       0\n");
    // The lower-case b is accepted and reported as B. --head picks one head for head-setup-mode,
    // while out-span, which it does not concern, still returns both outputs.
    const Outcome chosen = RunTool({"--sim", "--json", "get", "out-span", "head-setup-mode", "--head", "b"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(Json::parse(chosen.out), Json::parse(R"({"out-span": {"1": 1.0, "2": 1.0}, "head-setup-mode": {"B": 0}})"));
}

// Sends the same read with and without the check code and compares the traced frames. Both runs
// name one trace file and both requests are expected in it, so the second run has to add to the
// file.
TEST(Get, BlockCheckCodesCanBeSwitchedOff) {
    TempFolder folder;
    const std::string trace = folder / "trace.log";
    ASSERT_EQ(RunTool({"--sim", "get", "cmn-sampling-cycle"}, {"FTD2XX_TRACE=" + trace}).exitCode, 0);
    // With check codes on, the eight bytes give 0x25 ^ 0x45 ^ 0x45 ^ 0x23 = 0x06, then ^ 0x52 =
    // 0x54, ^ 0x53 = 0x07, ^ 0x50 = 0x57 and ^ 0x35 = 0x62, sent as the two characters "62".
    ASSERT_EQ(RunTool({"--sim", "--no-bcc", "get", "cmn-sampling-cycle"}, {"FTD2XX_TRACE=" + trace}).exitCode, 0);
    // The read of the sampling cycle: '%' 'E' 'E' '#' "RSP" '5', then the BCC (exclusive-or of
    // the eight bytes before it, 0x62) or "**", then CR.
    EXPECT_THAT(Requests(trace), ::testing::ElementsAre("%EE#RSP562<0D>", "%EE#RSP5**<0D>"));
}

// One write and its expected result. name repeats the first argument because it is the key in the
// JSON answer; shown may differ from the text written.
struct Write {
    std::vector<std::string> arguments;  // after "set"
    std::string name;
    std::string target;
    Json shown;  // what the controller holds afterwards
};

TEST(Set, ShowsWhatTheControllerHoldsAfterTheWrite) {
    // Many rows sit exactly on a limit, such as 510, 65535 or 9.999999, and ArgumentErrors holds
    // values just beyond them, so a changed range touches both tables. For one input the two
    // scaling rows differ: the voltage is cut to 1.234, where rounding would give 1.235, and the
    // measured value is rounded to 1.234568.
    const Write cases[] = {
        {{"out-average-times", "16", "--out", "2"}, "out-average-times", "2", 16},
        {{"out-scaling-voltage-value-a", "1.2345678", "--out", "1"}, "out-scaling-voltage-value-a", "1", 1.234},  // three decimals kept
        {{"out-scaling-measure-value-a", "1.2345678", "--out", "1"}, "out-scaling-measure-value-a", "1", 1.234568},
        {{"head-peak-search-min-level", "100", "--head", "A"}, "head-peak-search-min-level", "A", 100},
        {{"head-peak-search-min-level", "400", "--head", "B"}, "head-peak-search-min-level", "B", 400},
        {{"head-measuring-range-point-a", "510", "--head", "A"}, "head-measuring-range-point-a", "A", 510},
        {{"head-alarm-delay-times", "65535", "--head", "B"}, "head-alarm-delay-times", "B", 65535},
        {{"head-calib-measure-value-a", "-950", "--head", "A"}, "head-calib-measure-value-a", "A", -950.0},
        {{"head-calib-correct-value-b", "950.0", "--head", "B"}, "head-calib-correct-value-b", "B", 950.0},
        {{"out-span", "0.1", "--out", "1"}, "out-span", "1", 0.1},
        {{"out-span", "9.999999", "--out", "2"}, "out-span", "2", 9.999999},
        {{"out-offset-input", "-12.5", "--out", "1"}, "out-offset-input", "1", -12.5},
        {{"out-trigger-delay", "10000000", "--out", "2"}, "out-trigger-delay", "2", 10000000},
        {{"buffer-trigger-delay", "100000000"}, "buffer-trigger-delay", "", 100000000},
        {{"cmn-sampling-cycle", "9"}, "cmn-sampling-cycle", "", 9},
        {{"sys-console-start-no", "15"}, "sys-console-start-no", "", 15},
        {{"exec-mem-change", "3"}, "exec-mem-change", "", 3},
        {{"buffer-upper-limit1-judge-count", "0"}, "buffer-upper-limit1-judge-count", "", 0},
        // Actions cannot be read back: the value written is shown.
        {{"exec-mem-save", "2"}, "exec-mem-save", "", 2},
        {{"exec-analog-scaling", "4", "--out", "1"}, "exec-analog-scaling", "1", 4},
        {{"exec-mem-copy", "2,5,0"}, "exec-mem-copy", "", Json::array({2, 5, 0})},
    };
    for (const Write& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::vector<std::string> arguments{"--sim", "--json", "set"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunTool(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        // Same two shapes as in the Get test. A number must parse back to the very double in the
        // table, so 1.234 may not arrive as 1.2339999.
        const Json expected = c.target.empty() ? Json{{c.name, c.shown}} : Json{{c.name, {{c.target, c.shown}}}};
        EXPECT_EQ(Json::parse(outcome.out), expected);
        // A write that succeeds must also be silent on stderr, so a warning beside a correct value
        // fails the row.
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(Set, HumanOutputIsTheSettingsTable) {
    // The "--" ends the options so that the negative number is taken as the value; the table above
    // covers the other spelling, with -950 directly after the name. The value is cut towards zero,
    // to -1.234, where rounding would give -1.235.
    const Outcome outcome = RunTool({"--sim", "set", "out-scaling-voltage-value-b", "--out", "2", "--", "-1.2345678"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "SETTING                      TARGET  VALUE\nout-scaling-voltage-value-b  OUT2    -1.234000\n");
}

// Unlike in Write, the arguments include the subcommand, since get, measure and buffer are refused
// here too.
struct Refused {
    std::vector<std::string> arguments;
    std::string message;  // a part of what stderr says
};

TEST(ArgumentErrors, AreRefusedBeforeAnythingIsSent) {
    // Besides values past a limit, the rows pin which complaint is given. The long run of nines
    // fits no 64-bit integer and is reported as not a whole number, and so is -1 for a setting
    // that starts at 0. nan needs its own refusal, since ordered comparisons with it are false and
    // a plain range test can let it through.
    const Refused cases[] = {
        {{"set", "out-average-times", "17", "--out", "1"}, "'17' is outside 0 to 16"},
        {{"set", "head-peak-search-min-level", "99", "--head", "A"}, "'99' is outside 100 to 400"},
        {{"set", "head-peak-search-min-level", "401", "--head", "A"}, "'401' is outside 100 to 400"},
        {{"set", "head-measuring-range-point-b", "2", "--head", "B"}, "'2' is outside 3 to 510"},
        {{"set", "head-measuring-range-point-a", "511", "--head", "A"}, "'511' is outside 3 to 510"},
        {{"set", "head-emission-adjustment-area-a", "0", "--head", "A"}, "'0' is outside 1 to 512"},
        {{"set", "head-emission-adjustment-area-b", "513", "--head", "B"}, "'513' is outside 1 to 512"},
        {{"set", "head-alarm-delay-times", "65536", "--head", "A"}, "'65536' is outside 0 to 65535"},
        {{"set", "head-calib-correct-value-b", "--head", "B", "--", "-950.000001"}, "'-950.000001' is outside -950.0 to 950.0"},
        {{"set", "head-calib-measure-value-a", "950.000001", "--head", "A"}, "is outside -950.0 to 950.0"},
        {{"set", "out-span", "0.05", "--out", "1"}, "'0.05' is outside 0.1 to 9.999999"},
        {{"set", "out-span", "10", "--out", "2"}, "'10' is outside 0.1 to 9.999999"},
        {{"set", "out-reflection-rate", "2.000001", "--out", "1"}, "is outside 0.5 to 2.0"},
        {{"set", "out-fixed-value-input", "10.9", "--out", "1"}, "is outside -10.8 to 10.8"},
        {{"set", "out-trigger-delay", "10000001", "--out", "1"}, "is outside 0 to 10000000"},
        {{"set", "buffer-trigger-delay", "100000001"}, "is outside 0 to 100000000"},
        {{"set", "buffer-store-num", "0"}, "'0' is outside 1 to 96000"},
        {{"set", "sys-console-start-no", "16"}, "'16' is outside 0 to 15"},
        {{"set", "exec-mem-save", "3"}, "'3' is outside 0 to 2"},
        {{"set", "exec-mem-copy", "1,16,0"}, "to '16' is outside 0 to 15"},
        {{"set", "exec-mem-copy", "1,2,3"}, "what '3' is outside 0 to 2"},
        {{"set", "exec-mem-copy", "1,2"}, "is not FROM,TO,WHAT"},
        {{"set", "out-span", "nan", "--out", "1"}, "'nan' is not a decimal number"},
        {{"set", "out-span", "inf", "--out", "1"}, "'inf' is not a decimal number"},
        {{"set", "out-span", "1,5", "--out", "1"}, "'1,5' is not a decimal number"},
        {{"set", "out-average-times", "1.5", "--out", "1"}, "'1.5' is not a whole number"},
        {{"set", "out-average-times", "--out", "1", "--", "-1"}, "'-1' is not a whole number"},
        {{"set", "cmn-sampling-cycle", "99999999999999999999"}, "is not a whole number"},
        {{"set", "out-span", "1.0"}, "out-span needs --out 1|2"},
        {{"set", "head-setup-mode", "1", "--out", "1"}, "head-setup-mode needs --head A|B"},
        {{"set", "cmn-sampling-cycle", "1", "--head", "A"}, "give neither --head nor --out"},
        {{"set", "alarm-state", "1", "--out", "1"}, "alarm-state is read-only"},
        {{"set", "no-such-setting", "1"}, "no setting 'no-such-setting'"},
        {{"get", "exec-mem-save"}, "exec-mem-save cannot be read"},
        {{"get", "KVX7_OutSpan"}, "no setting 'KVX7_OutSpan'"},
        {{"get", "out-span", "--head", "A"}, "--head given"},
        {{"get", "cmn-sampling-cycle", "--out", "1"}, "--out given"},
        {{"get", "out-span", "--out", "3"}, "--out"},
        {{"get", "head-setup-mode", "--head", "C"}, "--head"},
        {{"measure", "--rate", "0"}, "--rate"},
        {{"buffer", "configure", "--store-num", "96001"}, "'96001' is outside 1 to 96000"},
        {{"buffer", "configure", "--self-stop", "1", "--event-condition-2", "9"}, "'9' is outside 0 to 8"},
        {{"buffer", "fetch", "--form", "bogus"}, "--form"},
        {{"buffer", "fetch", "--from", "0"}, "--from"},
        {{"buffer", "fetch", "--to", "100000"}, "--to"},
        {{"buffer", "fetch", "--from", "5", "--to", "4"}, "--to 4 is before --from 5"},
        {{"buffer", "fetch", "--chunk", "0"}, "--chunk"},
    };
    TempFolder folder;
    for (const Refused& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // The rows share one trace file. Since runs add to it, a request sent by one row also
        // fails the rows after it, and the first failure is the one to look at.
        const std::string trace = folder / "trace.log";
        std::vector<std::string> arguments{"--sim"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunTool(arguments, {"FTD2XX_TRACE=" + trace});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_THAT(outcome.err, ::testing::StartsWith("kvx7ctl: "));
        EXPECT_THAT(outcome.err, HasSubstr(c.message));
        EXPECT_EQ(outcome.out, "");
        // Catches a partly executed command: buffer configure with a valid --self-stop and a bad
        // --event-condition-2 must be refused before the valid half is sent. A trace that was not
        // created counts as empty too.
        EXPECT_THAT(Requests(trace), ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace kvx7::cli_test
