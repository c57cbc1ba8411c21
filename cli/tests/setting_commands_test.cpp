// info, get, set and measure's options against a virtual controller made for the run (--sim):
// the values it starts with, what a write leaves in it, names as people type them, and values
// refused before anything is sent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "tool_process.h"

namespace kvx7::cli_test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// The requests the driver's frame trace recorded.
std::vector<std::string> Requests(const std::string& trace) {
    // The needle " request " is 9 characters long, so the text kept starts right after it and runs
    // to the end of the line: the frame itself, such as "%EE#RSP562<0D>". Lines without the word
    // are skipped, and the frames stay in the order they were logged, which the callers that
    // compare sequences rely on.
    std::vector<std::string> requests;
    for (const std::string& line : Lines(ReadFile(trace))) {
        const std::size_t at = line.find(" request ");
        if (at != std::string::npos) {
            requests.push_back(line.substr(at + 9));
        }
    }
    return requests;
}

// One run is read as JSON and a second as text. The JSON settings are compared as a whole object,
// so a setting that is missing and one that is added both fail. The order of the keys doesn't
// matter there, because this Json type sorts them; the text check is what fixes the order and the
// column width of the first lines.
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
    EXPECT_EQ(info["settings"], expected);

    const Outcome plain = RunTool({"--sim", "info"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_THAT(plain.out, HasSubstr("library                        2.30.2.2\nserial                         SIM00001\n"
                                     "active memory                  0\ncmn-sampling-cycle             2\n"));
}

// One row of the table below. An empty targetOption and target mean a setting of the controller as
// a whole, which changes both the command line that is built and the shape of the JSON expected
// back.
struct Reading {
    std::string name;
    std::string targetOption;  // "--head", "--out" or ""
    std::string target;
    // Numbers compare by value across integer and floating point in this JSON library, so 10.0
    // here also matches a printed 10. A string would not match.
    Json value;
};

// Every case starts its own tool process with its own virtual controller, so nothing read in one
// case can depend on another and the rows can be put in any order.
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
        // A target option is added only when the row has one, since the tool refuses --head or
        // --out for a setting that has no such target.
        if (!c.targetOption.empty()) {
            arguments.insert(arguments.end(), {c.targetOption, c.target});
        }
        const Outcome outcome = RunTool(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        // The braces build an object from a name and a value. With a target there is one more
        // level: out-span at output 2 is {"out-span": {"2": 1.0}}, while cmn-sampling-cycle is
        // simply {"cmn-sampling-cycle": 2}.
        const Json expected = c.target.empty() ? Json{{c.name, c.value}} : Json{{c.name, {{c.target, c.value}}}};
        EXPECT_EQ(Json::parse(outcome.out), expected);
    }
}

// The table shows what a value selects where the catalogue names it; --json the number alone.
TEST(Get, ShowsWhatAValueMeansWhereTheCatalogueNamesIt) {
    // The row text carries its padding. Each column is as wide as its longest cell, the heading
    // included, plus two spaces: TARGET takes 6 + 2 = 8 characters, so OUT1 is followed by four
    // spaces, "head B" by two and "-" by seven. A longer target text would shift every row here.
    struct Case {
        std::vector<std::string> arguments;
        std::string row;  // the first row of the table: name, target, value
        std::string value;
    };
    const Case cases[] = {
        {{"buffer-state", "--out", "1"}, "buffer-state  OUT1    ", "0 (stopped)"},
        {{"cmn-sampling-cycle"}, "cmn-sampling-cycle  -       ", "2 (100 us)"},
        {{"out-average-times", "--out", "2"}, "out-average-times  OUT2    ", "0 (1 sample)"},
        {{"head-laser-off", "--head", "B"}, "head-laser-off  head B  ", "0 (laser on)"},
        {{"out-span", "--out", "2"}, "out-span  OUT2    ", "1.000000"},
        {{"buffer-store-num"}, "buffer-store-num  -       ", "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        std::vector<std::string> arguments{"--sim", "get"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunTool(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const std::vector<std::string> lines = Lines(outcome.out);
        // The header and one row. More lines would mean that the chosen target was ignored and
        // both outputs or heads were read.
        ASSERT_EQ(lines.size(), 2u) << outcome.out;
        EXPECT_EQ(lines[1], c.row + c.value);
    }
    const Outcome json = RunTool({"--sim", "--json", "get", "buffer-state", "--out", "1"});
    EXPECT_EQ(Json::parse(json.out), Json::parse(R"({"buffer-state": {"1": 0}})"));
}

// A read that fails after others: those read are shown, then the failure (exit 3).
TEST(Get, ShowsWhatItReadBeforeAFailure) {
    // The faults count exchanges, and each target read is one exchange. With every=3, out-span
    // uses the first two for OUT1 and OUT2, so the third, cmn-sampling-cycle, is the one that
    // fails. A change in how many exchanges a read takes, or in the order of the listing, moves
    // the failure and changes these expectations.
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> rows;  // the names of the rows shown, in order
        std::string failure;
    };
    const Case cases[] = {
        // The fifth exchange fails: four readings of the listing's order stand.
        {{"--sim-options", "faults=error:every=5", "get", "--all"},
         {"head-setup-mode", "head-setup-mode", "head-flood-light-ajust", "head-flood-light-ajust"},
         "kvx7ctl: get exec-flood-light head A: KVX7_ERR_CONTROLLER (4), controller error 0x7F (injected fault)\n"},
        {{"--sim-options", "faults=error:every=3", "get", "out-span", "cmn-sampling-cycle"},
         {"out-span", "out-span"},
         "kvx7ctl: get cmn-sampling-cycle: KVX7_ERR_CONTROLLER (4), controller error 0x7F (injected fault)\n"},
        {{"--sim-options", "faults=error:every=1", "get", "--all"}, {},
         "kvx7ctl: get head-setup-mode head A: KVX7_ERR_CONTROLLER (4), controller error 0x7F (injected fault)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        std::vector<std::string> arguments{"--sim"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunTool(arguments);
        EXPECT_EQ(outcome.exitCode, 3);
        EXPECT_EQ(outcome.err, c.failure);
        // Only the first word of each line is kept. Setting names hold no spaces, so this is the
        // SETTING column, and a setting read at two targets appears twice.
        std::vector<std::string> names;
        for (const std::string& line : Lines(outcome.out)) {
            names.push_back(line.substr(0, line.find(' ')));
        }
        // The header is checked and removed only when rows are expected. When the very first read
        // fails, names is left as it is and must equal an empty list, so printing even a lone
        // header would fail the case.
        if (!c.rows.empty()) {
            ASSERT_FALSE(names.empty());
            EXPECT_EQ(names.front(), "SETTING");
            names.erase(names.begin());
        }
        EXPECT_EQ(names, c.rows);
    }
    // The flood light rows hold a fresh controller's 10.
    const Outcome partial = RunTool({"--sim", "--sim-options", "faults=error:every=5", "get", "--all"});
    EXPECT_THAT(Lines(partial.out).at(3), ::testing::EndsWith("head A  10"));
}

// The rows follow the order in which the names were typed, not that of the listing, with OUT1
// before OUT2 and head A before head B. The whole text is compared, so the padding counts too: the
// names are padded to the longest one shown, sys-console-language.
TEST(Get, ReadsBothHeadsOrOutputsUnlessOneIsChosen) {
    const Outcome outcome = RunTool({"--sim", "get", "out-span", "head-setup-mode", "sys-console-language"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "SETTING               TARGET  VALUE\n"
              "out-span              OUT1    1.000000\n"
              "out-span              OUT2    1.000000\n"
              "head-setup-mode       head A  0\n"
              "head-setup-mode       head B  0\n"
              "sys-console-language  -       0\n");
    // A target option narrows only the settings of its own kind: --head picks head B for
    // head-setup-mode, while out-span is still read at both outputs. The letter is taken in lower
    // case and shown in upper case.
    const Outcome chosen = RunTool({"--sim", "--json", "get", "out-span", "head-setup-mode", "--head", "b"});
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(Json::parse(chosen.out), Json::parse(R"({"out-span": {"1": 1.0, "2": 1.0}, "head-setup-mode": {"B": 0}})"));
}

// Both runs log to the same trace, and the frames of both are expected in it, so the second run
// adds to the file instead of replacing it. One frame a run also means that reading a setting
// sends nothing else. For the code itself, the two 'E' cancel out: 0x25 ^ 0x23 = 0x06, then with
// 'R' 0x54, 'S' 0x07, 'P' 0x57 and '5' 0x62, sent as the two characters "62".
TEST(Get, BlockCheckCodesCanBeSwitchedOff) {
    TempFolder folder;
    const std::string trace = folder / "trace.log";
    ASSERT_EQ(RunTool({"--sim", "get", "cmn-sampling-cycle"}, {"FTD2XX_TRACE=" + trace}).exitCode, 0);
    ASSERT_EQ(RunTool({"--sim", "--no-bcc", "get", "cmn-sampling-cycle"}, {"FTD2XX_TRACE=" + trace}).exitCode, 0);
    // The read of the sampling cycle: '%' 'E' 'E' '#' "RSP" '5', then the BCC (exclusive-or of
    // the eight bytes before it, 0x62) or "**", then CR.
    EXPECT_THAT(Requests(trace), ::testing::ElementsAre("%EE#RSP562<0D>", "%EE#RSP5**<0D>"));
}

// One write and the reading expected after it. The value shown is kept apart from the one typed
// because they can differ, as when 1.2345678 is held as 1.234. An empty target again means a
// setting of the controller as a whole.
struct Write {
    std::vector<std::string> arguments;  // after "set"
    std::string name;
    std::string target;
    Json shown;  // what the controller holds afterwards
};

// Many rows write exactly a limit, such as 100 and 400 for the peak search level or 10000000 for
// the trigger delay, to show that the limits themselves are accepted. ArgumentErrors holds the
// values just past them; when a limit changes, both tables have to change.
TEST(Set, ShowsWhatTheControllerHoldsAfterTheWrite) {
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
        // The object must match exactly, so for a rounded value the JSON holds the kept number
        // alone, without the note that the table adds.
        const Json expected = c.target.empty() ? Json{{c.name, c.shown}} : Json{{c.name, {{c.target, c.shown}}}};
        EXPECT_EQ(Json::parse(outcome.out), expected);
        // Nothing goes to stderr even when the value was rounded: a script sees the difference
        // only by comparing the number it gets back.
        EXPECT_EQ(outcome.err, "");
    }
}

// A negative value can follow "--", as here, so that its minus sign can't be read as the start of
// an option; --out must then come before it. The cut is toward zero: rounding to the nearest
// thousandth, or downward, would give -1.235 and not -1.234.
TEST(Set, HumanOutputIsTheSettingsTable) {
    const Outcome outcome = RunTool({"--sim", "set", "out-scaling-voltage-value-b", "--out", "2", "--", "-1.2345678"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "SETTING                      TARGET  VALUE\nout-scaling-voltage-value-b  OUT2    -1.234 (rounded from -1.2345678)\n");
}

// The cells of a table's line: the text between runs of two or more spaces.
std::vector<std::string> Cells(const std::string& line) {
    // Single spaces stay inside a cell, so "head A" and "1.234 (rounded from 1.2345678)" each come
    // back whole. This lets a test check the contents of a row without depending on the column
    // widths.
    std::vector<std::string> cells;
    std::size_t at = 0;
    while (at < line.size()) {
        std::size_t gap = line.find("  ", at);
        cells.push_back(line.substr(at, gap == std::string::npos ? std::string::npos : gap - at));
        // No gap ahead means that the cell just added ran to the end of the line.
        if (gap == std::string::npos) {
            break;
        }
        // The next cell starts at the first character that is not a space. After trailing spaces
        // there is none, the search returns npos, which is larger than any size, and the loop ends
        // without adding an empty cell.
        at = line.find_first_not_of(' ', gap);
    }
    return cells;
}

// A decimal with more digits than the setting keeps: shown as the controller holds it, with
// the decimals it keeps, and noted.
TEST(Set, ADecimalIsShownAsKeptAndNotedWhenItWasRounded) {
    // The note appears only when digits were lost. 2.5 shown as 2.500 is padded, not rounded, and
    // gets no note. With three decimals kept there are two steps: 1.2345678 goes out as 1.234568
    // and is then cut to 1.234. The note quotes the value as it was typed, so 1e-7 stays 1e-7 and
    // is not written out in full.
    const struct {
        std::vector<std::string> arguments;  // after "set"
        std::vector<std::string> row;        // the table's row
    } cases[] = {
        // Three decimals kept: the fourth to sixth are dropped.
        {{"out-scaling-voltage-value-a", "1.2345678", "--out", "1"}, {"out-scaling-voltage-value-a", "OUT1", "1.234 (rounded from 1.2345678)"}},
        {{"out-fixed-value-input", "2.5", "--out", "2"}, {"out-fixed-value-input", "OUT2", "2.500"}},
        {{"out-analog-out-on-unfixed", "-10.8", "--out", "1"}, {"out-analog-out-on-unfixed", "OUT1", "-10.800"}},
        // Six kept: a seventh is rounded on the wire.
        {{"out-span", "1.2345678", "--out", "1"}, {"out-span", "OUT1", "1.234568 (rounded from 1.2345678)"}},
        {{"out-span", "1.5", "--out", "1"}, {"out-span", "OUT1", "1.500000"}},
        {{"out-offset-input", "1e-7", "--out", "2"}, {"out-offset-input", "OUT2", "0.000000 (rounded from 1e-7)"}},
    };
    for (const auto& c : cases) {
        // The value is part of the label because the same setting appears in more than one row.
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
        std::vector<std::string> arguments{"--sim", "set"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunTool(arguments);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
        const std::vector<std::string> lines = Lines(outcome.out);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(Cells(lines[0]), (std::vector<std::string>{"SETTING", "TARGET", "VALUE"}));
        EXPECT_EQ(Cells(lines[1]), c.row);
    }
    // get shows the decimals kept too (a fresh controller's scaling voltage A is 10).
    EXPECT_EQ(RunTool({"--sim", "get", "out-scaling-voltage-value-a", "--out", "1"}).out,
              "SETTING                      TARGET  VALUE\nout-scaling-voltage-value-a  OUT1    10.000\n");
}

// A command line that must fail and the message it must give. Most tests look for the message
// anywhere in stderr, so a row can leave out the end of a long text; the Names test compares it
// with the whole of stderr, so its rows need the full line, with the "kvx7ctl: " prefix and the
// line break.
struct Refused {
    std::vector<std::string> arguments;
    std::string message;  // a part of what stderr says
};

// kvx7ctl on a virtual controller made for the run: --sim, then the arguments.
Outcome RunSim(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
    // The option goes in front of the command word, so the rows of a table can begin with the
    // command itself.
    std::vector<std::string> words{"--sim"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return RunTool(words, environment);
}

// A command line refused before anything is sent: exit 1, nothing on stdout and no request in
// the driver's frame trace. Returns what stderr said.
std::string RefusedBeforeSending(const std::vector<std::string>& arguments, const TempFolder& folder) {
    const std::string trace = folder / "trace.log";
    const Outcome outcome = RunSim(arguments, {"FTD2XX_TRACE=" + trace});
    // These are EXPECT and not ASSERT checks because the fatal kind can only be used in a function
    // that returns nothing. After a failure the function still returns stderr for the caller to
    // check.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "");
    // Callers pass the same folder for all their cases, and runs add to an existing trace. A
    // request sent by one case therefore also fails the cases after it: the first failure reported
    // is the one to look at.
    EXPECT_THAT(Requests(trace), ::testing::IsEmpty());
    return outcome.err;
}

// Most rows lie one step past a limit: 17 where 16 is the highest, 99 and 401 around 100 to 400.
// Others pin down how text is read. A number too large for 64 bits, and -1 for a count, are
// reported as outside the limits and don't wrap around to a valid value, while nan, inf and a
// decimal comma are not numbers at all. In the buffer configure row with two options the first is
// valid, yet it must not be sent either.
TEST(ArgumentErrors, AreRefusedBeforeAnythingIsSent) {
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
        {{"set", "out-span", "nan", "--out", "1"}, "'nan' is not a number"},
        {{"set", "out-span", "inf", "--out", "1"}, "'inf' is not a number"},
        {{"set", "out-span", "1,5", "--out", "1"}, "'1,5' is not a number"},
        {{"set", "out-average-times", "1.5", "--out", "1"}, "'1.5' is not a whole number"},
        {{"set", "out-average-times", "--out", "1", "--", "-1"}, "'-1' is outside 0 to 16"},
        {{"set", "cmn-sampling-cycle", "99999999999999999999"}, "'99999999999999999999' is outside 0 to 9"},
        {{"set", "out-span", "1.0"}, "out-span needs --out 1|2"},
        {{"set", "head-setup-mode", "1", "--out", "1"}, "head-setup-mode needs --head A|B"},
        {{"set", "cmn-sampling-cycle", "1", "--head", "A"}, "give neither --head nor --out"},
        {{"set", "alarm-state", "1", "--out", "1"}, "alarm-state is read-only"},
        {{"set", "no-such-setting", "1"}, "no setting 'no-such-setting'"},
        {{"get", "exec-mem-save"}, "exec-mem-save cannot be read"},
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
        const std::string err = RefusedBeforeSending(c.arguments, folder);
        EXPECT_THAT(err, ::testing::StartsWith("kvx7ctl: "));
        EXPECT_THAT(err, HasSubstr(c.message));
    }
}

// The rows of the checked-in listing's data (the golden settings.json), in their order.
nlohmann::ordered_json CatalogueRows() {
    // The rows are returned by value, which copies them out of the parsed document before that
    // temporary is destroyed; returning a reference would leave it dangling.
    return nlohmann::ordered_json::parse(ReadFile(std::string(KVX7CTL_GOLDEN_DIR) + "/settings.json"))["entries"];
}

// Two flat lists of names are built and compared: one from the checked-in listing, the other from
// what the tool printed. A new readable setting must therefore be in the listing file as well, at
// the same place.
TEST(GetAll, ReadsEveryReadableSettingAndStateAtEveryTargetInTheOrderOfTheListing) {
    const Outcome outcome = RunTool({"--sim", "--json", "get", "--all"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The ordered type keeps the keys as they were printed. The plain one would sort them by name,
    // and the comparison of the order below would no longer say anything about the tool.
    const nlohmann::ordered_json all = nlohmann::ordered_json::parse(outcome.out);
    std::vector<std::string> expected;  // name, or name.target
    for (const auto& row : CatalogueRows()) {
        // Rows with any other access, such as the actions that can only be written, are left out:
        // get refuses them by name, and --all has to pass over them without an error.
        if (row["access"] == "read" || row["access"] == "read-write") {
            // A setting without targets gives its bare name; one with targets gives a name for
            // each, such as out-span.1 and out-span.2. The same shape is built from the output
            // below.
            if (row["targets"].empty()) {
                expected.push_back(row["name"]);
            }
            for (const auto& target : row["targets"]) {
                expected.push_back(row["name"].get<std::string>() + "." + target.get<std::string>());
            }
        }
    }
    std::vector<std::string> read;
    for (const auto& [name, value] : all.items()) {
        if (!value.is_object()) {
            read.push_back(name);
        }
        // On a plain number, items() still yields one entry, with an empty key. The check inside
        // the loop keeps that from adding a second, wrong name such as "cmn-sampling-cycle.".
        for (const auto& [target, each] : value.items()) {
            if (value.is_object()) {
                read.push_back(name + "." + target);
            }
        }
    }
    // Comparing the vectors covers both the set of names and their order.
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(all.contains("exec-mem-save"));  // actions are not read
    // A fresh controller's values among them.
    EXPECT_EQ(all["out-span"], Json::parse(R"({"1": 1.0, "2": 1.0})"));
    EXPECT_EQ(all["head-flood-light-ajust"], Json::parse(R"({"A": 10, "B": 10})"));
    EXPECT_EQ(all["cmn-sampling-cycle"], 2);
    EXPECT_EQ(all["buffer-store-num"], 1000);
    EXPECT_EQ(all["buffer-self-stop"], 1);

    // The table, with --head picking one head; outputs and the rest are read whole.
    const Outcome table = RunTool({"--sim", "get", "--all", "--head", "B"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    const std::vector<std::string> lines = Lines(table.out);
    EXPECT_EQ(Cells(lines.at(0)), (std::vector<std::string>{"SETTING", "TARGET", "VALUE"}));
    EXPECT_EQ(Cells(lines.at(1)), (std::vector<std::string>{"head-setup-mode", "head B", "0"}));
    EXPECT_THAT(table.out, ::testing::Not(HasSubstr("head A")));
    // The line break in front and the space behind tie the match to a whole name at the start of a
    // row, so a longer name that contains out-span can't satisfy it.
    EXPECT_THAT(table.out, HasSubstr("\nout-span "));
    EXPECT_EQ(Cells(lines.back()), (std::vector<std::string>{"status", "-", "0"}));
}

// Several NAME=VALUE at once, each at the target of its kind, written in the order given.
TEST(SetSeveral, WritesEachInTurnAndShowsWhatTheControllerHolds) {
    // The target options stand between the assignments, and --head even comes after the first
    // three, yet each applies to every assignment of its kind wherever it stands. One name is
    // given as an export and comes back under the listing's name.
    TempFolder folder;
    const std::string trace = folder / "trace.log";
    const Outcome outcome = RunTool({"--sim", "--json", "set", "--out", "2", "out-span=1.5", "out-offset-input=-0.25",
                                     "KVX7_CmnSamplingCycle=4", "--head", "a", "head-optical-filter=3"},
                                    {"FTD2XX_TRACE=" + trace});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // This comparison ignores the order of the keys; the order of the writes is proved by the
    // trace below.
    EXPECT_EQ(Json::parse(outcome.out), Json::parse(R"({"out-span": {"2": 1.5}, "out-offset-input": {"2": -0.25},
                                                        "cmn-sampling-cycle": 4, "head-optical-filter": {"A": 3}})"));
    // Each write followed by a read of what was kept: the command code and the UnitCode.
    std::vector<std::string> codes;
    for (const std::string& request : Requests(trace)) {
        // Characters 0 to 3 of a frame are "%EE#", so the four after them are W or R for write or
        // read, the two-letter command and the unit digit. Here out-span at OUT2 gives WMK4, the
        // sampling cycle gives WSP5 and the filter of head A gives WCM1.
        codes.push_back(request.substr(4, 4));
    }
    EXPECT_THAT(codes, ::testing::ElementsAre("WMK4", "RMK4", "WML4", "RML4", "WSP5", "RSP5", "WCM1", "RCM1"));

    const Outcome table = RunTool({"--sim", "set", "--out", "1", "out-span=2", "out-average-times=4"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(table.out,
              "SETTING            TARGET  VALUE\n"
              "out-span           OUT1    2.000000\n"
              "out-average-times  OUT1    4 (16 samples)\n");
}

// In several rows the first assignment is valid by itself, which shows that all of them are
// checked before the first is sent. A single problem is told on the line of the command; several
// are counted and listed below it, indented. In the last row three of the four assignments are
// wrong, so the count is 3 and the valid cmn-sampling-cycle=3 is not mentioned.
TEST(SetSeveral, AnyBadAssignmentRefusesThemAllBeforeAnythingIsSent) {
    const Refused cases[] = {
        {{"set", "--out", "1", "out-span=1.5", "out-average-times=17"}, "set out-average-times OUT1: '17' is outside 0 to 16"},
        {{"set", "--out", "1", "out-span=1.5", "head-setup-mode=1"}, "set: head-setup-mode needs --head A|B"},
        {{"set", "--out", "1", "out-span=1.5", "out-span=2"}, "set: out-span OUT1 is given twice"},
        {{"set", "out-span=1.5", "cmn-sampling-cycle"}, "set: 'cmn-sampling-cycle' is not NAME=VALUE"},
        {{"set", "=1"}, "set: '=1' is not NAME=VALUE"},
        {{"set", "cmn-sampling-cycle", "1", "cmn-off-daley", "2"}, "set: give NAME VALUE, or one or more NAME=VALUE"},
        {{"set", "--head", "A", "cmn-sampling-cycle=1", "out-span=1"}, "set: out-span needs --out 1|2"},
        {{"set", "--out", "1", "cmn-sampling-cycle=1", "cmn-off-daley=2"}, "set: the settings named belong to the controller as a whole: give neither --head nor --out"},
        {{"set", "--head", "A", "--out", "1", "out-span=1"}, "set: --head given, but none of the settings named belongs to a head"},
        // Every problem is named, one a line.
        {{"set", "--out", "1", "out-span=abc", "out-spam=1", "alarm-state=1", "cmn-sampling-cycle=3"},
         "set: 3 problems; nothing was sent:\n  out-span OUT1: 'abc' is not a number (0.1 to 9.999999)\n"
         "  no setting 'out-spam'; did you mean 'out-span'?\n  alarm-state is read-only\n"},
    };
    TempFolder folder;
    for (const Refused& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_THAT(RefusedBeforeSending(c.arguments, folder), HasSubstr("kvx7ctl: " + c.message));
    }
}

TEST(SetSeveral, AFailedWriteShowsThoseWrittenBeforeIt) {
    // Every third exchange is answered with an error: the first write and its read pass, the
    // second write fails and the third is not sent.
    const Outcome outcome =
        RunTool({"--sim", "--sim-options", "faults=error:every=3", "set", "cmn-sampling-cycle=3", "cmn-off-daley=1", "sys-console-language=1"});
    // Exit code 3 stands for a failure in talking to the controller, as opposed to 1 for a command
    // line that was refused.
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_THAT(outcome.err, ::testing::StartsWith("kvx7ctl: set cmn-off-daley: "));
    // Only one row may appear. Had the tool gone on after the error, the third write and its read
    // would have been exchanges 4 and 5, which pass, and sys-console-language would be shown as
    // well.
    EXPECT_EQ(outcome.out, "SETTING             TARGET  VALUE\ncmn-sampling-cycle  -       3 (200 us)\n");
}

// Names as people type them: the export's name too, and the nearest names for a typo.
TEST(Names, ExportsAreTakenAndTyposGetTheNearestNames) {
    // The answer uses the listing's names even though the exports were typed, so a script gets the
    // same keys whichever form it uses.
    const Outcome byExport = RunTool({"--sim", "--json", "get", "KVX7_OutSpan", "KVX7_GetBufferState", "--out", "2"});
    ASSERT_EQ(byExport.exitCode, 0) << byExport.err;
    EXPECT_EQ(Json::parse(byExport.out), Json::parse(R"({"out-span": {"2": 1.0}, "buffer-state": {"2": 0}})"));

    // A suggestion comes in the form that was typed: an export for an export, a listing name
    // otherwise. Names that are equally near are all offered, as with the values a and b for a
    // mistyped c. When nothing is near, the message points to the command that lists the names
    // instead of offering a poor guess.
    const Refused cases[] = {
        {{"get", "out-spam"}, "kvx7ctl: get: no setting 'out-spam'; did you mean 'out-span'?\n"},
        {{"get", "outspan", "--out", "1"}, "kvx7ctl: get: no setting 'outspan'; did you mean 'out-span'?\n"},
        {{"get", "KVX7_OutSpam"}, "kvx7ctl: get: no setting 'KVX7_OutSpam'; did you mean 'KVX7_OutSpan'?\n"},
        {{"set", "cmn-samplng-cycle", "2"}, "kvx7ctl: set: no setting 'cmn-samplng-cycle'; did you mean 'cmn-sampling-cycle'?\n"},
        {{"get", "head-calib-measure-value-c"},
         "kvx7ctl: get: no setting 'head-calib-measure-value-c'; did you mean 'head-calib-measure-value-a' or "
         "'head-calib-measure-value-b'?\n"},
        {{"get", "frobnicate"}, "kvx7ctl: get: no setting 'frobnicate' (kvx7ctl settings lists them)\n"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        const Outcome outcome = RunSim(c.arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        // The whole of stderr must match, so a further suggestion or a second line would fail the
        // case.
        EXPECT_EQ(outcome.err, c.message);
    }
}

// Text where a number is expected is not a number, whatever the row; a number outside the
// limits is outside them.
TEST(Values, TextIsNotANumberAndANumberOutsideTheLimitsIsOutside) {
    // The checks run in a fixed order: is it a number, is it a whole one where the setting needs
    // that, is it within the limits. 2.5 lies between 0 and 9 but is refused as not whole, and 0x3
    // is not read as hexadecimal. For a setting made of parts, the message names the part at
    // fault, such as "to" or "what".
    const Refused cases[] = {
        {{"set", "out-span", "abc", "--out", "1"}, "set out-span OUT1: 'abc' is not a number (0.1 to 9.999999)"},
        {{"set", "out-span", "", "--out", "1"}, "set out-span OUT1: '' is not a number"},
        {{"set", "cmn-sampling-cycle", "abc"}, "set cmn-sampling-cycle: 'abc' is not a number (0 to 9)"},
        {{"set", "cmn-sampling-cycle", "0x3"}, "set cmn-sampling-cycle: '0x3' is not a number"},
        {{"set", "cmn-sampling-cycle", "2.5"}, "set cmn-sampling-cycle: '2.5' is not a whole number (0 to 9)"},
        {{"set", "cmn-sampling-cycle", "10"}, "set cmn-sampling-cycle: '10' is outside 0 to 9"},
        {{"set", "exec-mem-copy", "1,x,0"}, "set exec-mem-copy: to 'x' is not a number (0 to 15)"},
        {{"set", "exec-mem-copy", "1,2,-1"}, "set exec-mem-copy: what '-1' is outside 0 to 2"},
        {{"buffer", "configure", "--store-num", "many"}, "buffer configure --store-num: 'many' is not a number (1 to 96000)"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = RunSim(c.arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_THAT(outcome.err, HasSubstr("kvx7ctl: " + c.message));
    }
    // A whole number with a sign is taken.
    const Outcome signed_ = RunTool({"--sim", "--json", "set", "cmn-sampling-cycle", "+3"});
    ASSERT_EQ(signed_.exitCode, 0) << signed_.err;
    EXPECT_EQ(Json::parse(signed_.out), Json::parse(R"({"cmn-sampling-cycle": 3})"));
}

// What values select, where the controller documents it; the others stay numbers.
TEST(Settings, NamesTheValuesTheControllerDocuments) {
    // The settings command runs without --sim: the listing comes from the tool itself and needs no
    // controller.
    const nlohmann::ordered_json listing = nlohmann::ordered_json::parse(RunTool({"settings", "--json"}).out);
    std::map<std::string, Json> rows;
    for (const auto& row : listing["entries"]) {
        // Each row goes through text to change from the ordered JSON type to the plain one, which
        // is the type of the expected values below. Their keys then compare without regard to
        // order.
        rows[row["name"]] = Json::parse(row.dump());
    }
    EXPECT_EQ(rows["exec-mem-save"]["values"],
              Json::parse(R"J({"0": "the active memory", "1": "all memories",
                              "2": "the system settings, the active memory number and the limit data"})J"));
    // The raw strings are delimited with J because some of the texts contain a closing parenthesis
    // followed by a quote, as in "active)", which would end a raw string without a delimiter.
    EXPECT_EQ(rows["exec-mem-initialize"]["values"],
              Json::parse(R"J({"0": "the active memory", "1": "all memories", "2": "the system settings", "3": "the limit data",
                              "4": "everything (memory 0 becomes active)"})J"));
    // The parts follow the order of FROM,TO,WHAT, so index 2 is what to copy and index 0 is the
    // memory copied from.
    EXPECT_EQ(rows["exec-mem-copy"]["parts"][2]["values"],
              Json::parse(R"J({"0": "everything (heads, outputs, common)", "1": "the head and output settings", "2": "the common settings"})J"));
    EXPECT_FALSE(rows["exec-mem-copy"]["parts"][0].contains("values"));  // memory numbers
    EXPECT_EQ(rows["buffering-type"]["values"],
              Json::parse(R"J({"0": "the start is the trigger", "1": "an event of either output", "2": "events of both outputs at the same sample"})J"));
    // Of the buffering modes only continuous recording is documented.
    EXPECT_EQ(rows["buffering-mode"]["values"].size(), 1u);
    EXPECT_TRUE(rows["buffering-mode"]["values"].contains("1"));
    EXPECT_EQ(rows["buffer-state"]["values"],
              Json::parse(R"J({"0": "stopped", "1": "waiting for the trigger", "2": "storing", "3": "stopped by itself"})J"));
    EXPECT_EQ(rows["cmn-sampling-cycle"]["values"]["2"], "100 us");
    EXPECT_EQ(rows["buffer-event-condition"]["values"]["4"], "High or Low");
    // Settings whose numbers have no documented meaning must lack the key altogether; an empty
    // list of values would fail here too.
    for (const char* plain : {"out-span", "exec-mem-change", "head-optical-filter", "sys-rs232c-baudrate", "out-measure-mode"}) {
        EXPECT_FALSE(rows[plain].contains("values")) << plain;
    }

    // The listing's last column.
    const Outcome text = RunTool({"settings"});
    ASSERT_EQ(text.exitCode, 0);
    const std::vector<std::string> lines = Lines(text.out);
    EXPECT_EQ(Cells(lines.at(0)).back(), "VALUES");
    // The values are joined with a semicolon and one space, so the last column stays a single cell
    // when the line is split at wider gaps. For exec-mem-copy only one part has named values, and
    // its name, "what", is put in front of them. For a setting with none the line ends at the
    // export, which is then the last cell.
    for (const std::string& line : lines) {
        const std::vector<std::string> cells = Cells(line);
        if (cells.front() == "exec-mem-save") {
            EXPECT_EQ(cells.back(), "0=the active memory; 1=all memories; 2=the system settings, the active memory number and the limit data");
        } else if (cells.front() == "exec-mem-copy") {
            EXPECT_EQ(cells.back(), "what: 0=everything (heads, outputs, common); 1=the head and output settings; 2=the common settings");
        } else if (cells.front() == "out-span") {
            EXPECT_EQ(cells.back(), "KVX7_OutSpan");  // nothing after the export
        }
    }
}

// --rate and --count each imply --watch; --count 0 watches until interrupted. A controller
// that answers every third request with an error ends the watch after two readings.
TEST(Measure, RateAndCountImplyWatching) {
    // The injected error is what ends these runs, as neither set of options limits the number of
    // readings. Each reading is one exchange, so two succeed and the third fails.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--rate", "100"}, std::vector<std::string>{"--count", "0", "--rate", "100"}}) {
        SCOPED_TRACE(testing::PrintToString(options));
        std::vector<std::string> arguments{"--sim", "--sim-options", "faults=error:every=3", "measure"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const Outcome outcome = RunTool(arguments);
        EXPECT_EQ(outcome.exitCode, 3);
        const std::vector<std::string> lines = Lines(outcome.out);
        // Two readings prove that the tool was watching: a single measurement would print one and
        // exit with 0 before reaching the fault.
        ASSERT_EQ(lines.size(), 3u);  // the header and two readings
        EXPECT_EQ(lines[0], "    TIME          OUT1  H G L A          OUT2  H G L A");
        EXPECT_THAT(outcome.err, ::testing::StartsWith("kvx7ctl: measure: "));
    }
}

}  // namespace
}  // namespace kvx7::cli_test
