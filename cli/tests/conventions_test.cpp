// What every subcommand shares: help and listings (golden files), the version, choosing a
// controller, and how a failing controller, a silent one and a missing one are reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "tool_process.h"

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kvx7::cli_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One run of the tool and the file its standard output must equal. The environment entries are
// NAME=value strings, and the golden name is relative to KVX7CTL_GOLDEN_DIR.
struct GoldenCase {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string golden;
};

// The comparison is of the whole text, spacing and line ends included, so a reworded help line or
// a new setting needs its golden file changed along with it. The list case gets its two
// controllers from FTD2XX_VIRTUAL, not from --sim.
TEST(Conventions, StableOutputsMatchTheirGoldenFiles) {
    const GoldenCase cases[] = {
        {{"settings"}, {}, "settings.txt"},
        {{"settings", "--json"}, {}, "settings.json"},
        {{"settings", "--help"}, {}, "settings_help.txt"},
        {{"get", "--help"}, {}, "get_help.txt"},
        {{"list"}, {"FTD2XX_VIRTUAL=SIM00001,SIM00002:seed=2"}, "list.txt"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        const Outcome outcome = RunTool(c.arguments, c.environment);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, ReadFile(std::string(KVX7CTL_GOLDEN_DIR) + "/" + c.golden));
        // Standard error must be empty as well: a stray warning fails the case even when the
        // listing itself is right.
        EXPECT_EQ(outcome.err, "");
    }
}

// settings --json: the catalogue as data for front ends that cannot include the C++ one.
TEST(Conventions, SettingsJsonDescribesEveryRowOfTheListing) {
    // No --sim here: the catalogue comes from the tool's own tables, so no controller is needed to
    // print it. The ASSERT stops the test before it tries to parse the output of a failed run.
    const Outcome outcome = RunTool({"settings", "--json"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const nlohmann::json catalogue = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(catalogue["format"], "kvx7-catalogue");
    EXPECT_EQ(catalogue["version"], 2);  // 2: "unit" became "unit-code"

    // The same rows in the same order as the human listing.
    std::vector<std::string> listed;
    const std::vector<std::string> lines = Lines(ReadFile(std::string(KVX7CTL_GOLDEN_DIR) + "/settings.txt"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        listed.push_back(lines[i].substr(0, lines[i].find(' ')));
    }
    std::vector<std::string> names;
    for (const nlohmann::json& entry : catalogue["entries"]) {
        names.push_back(entry["name"]);
    }
    // The comparison with the golden listing would still hold if a row vanished from both, so the
    // number of rows is pinned too. Adding or removing a setting means changing this figure.
    EXPECT_EQ(names.size(), 109u);
    EXPECT_EQ(names, listed);

    // Rows of every family, target, access and value type, as the command tables define them.
    const char* const expected[] = {
        R"({"name": "out-span", "export": "KVX7_OutSpan", "family": "output", "shape": "selector-direction",
            "target": "out", "targets": ["1", "2"], "access": "read-write", "type": "decimal", "decimals": 6,
            "min": 0.1, "max": 9.999999, "backup": true, "read-code": "RMK", "write-code": "WMK", "unit-code": "3"})",
        R"({"name": "out-scaling-voltage-value-a", "export": "KVX7_OutScalingVoltageValueA", "family": "output",
            "shape": "selector-direction", "target": "out", "targets": ["1", "2"], "access": "read-write", "type": "decimal",
            "decimals": 3, "min": -10.0, "max": 10.0, "backup": true, "read-code": "RVH", "write-code": "WVH", "unit-code": "3"})",
        R"({"name": "head-flood-light-ajust", "export": "KVX7_HeadFloodLightAjust", "family": "head", "shape": "selector-direction",
            "target": "head", "targets": ["A", "B"], "access": "read-write", "type": "integer", "min": 0, "max": 31,
            "backup": true, "read-code": "RFB", "write-code": "WFB", "unit-code": "1"})",
        R"({"name": "exec-caliburation", "export": "KVX7_ExecCaliburation", "family": "head", "shape": "selector-direction",
            "target": "head", "targets": ["A", "B"], "access": "action", "type": "integer", "min": 0, "max": 4,
            "values": {"0": "nothing", "1": "measure value A := the present value", "2": "measure value B := the present value",
                       "3": "correct values := measure values", "4": "all four calibration values back to 0"},
            "backup": false, "read-code": null, "write-code": "WCE", "unit-code": "1"})",
        R"({"name": "alarm-state", "export": "KVX7_GetAlarmState", "family": "state", "shape": "selector-read",
            "target": "out", "targets": ["1", "2"], "access": "read", "type": "integer", "min": 0, "max": 7,
            "backup": false, "read-code": "ROA", "write-code": null, "unit-code": "3"})",
        R"({"name": "cmn-sampling-cycle", "export": "KVX7_CmnSamplingCycle", "family": "common", "shape": "direction",
            "target": "none", "targets": [], "access": "read-write", "type": "integer", "min": 0, "max": 9,
            "values": {"0": "20 us", "1": "50 us", "2": "100 us", "3": "200 us", "4": "500 us", "5": "1 ms", "6": "2 ms",
                       "7": "5 ms", "8": "10 ms", "9": "20 ms"},
            "backup": true, "read-code": "RSP", "write-code": "WSP", "unit-code": "5"})",
        R"J({"name": "exec-mem-copy", "export": "KVX7_ExecMemCopy", "family": "memory", "shape": "memory-copy",
            "target": "none", "targets": [], "access": "action", "type": "memory-copy",
            "parts": [{"name": "from", "min": 0, "max": 15}, {"name": "to", "min": 0, "max": 15}, {"name": "what", "min": 0, "max": 2,
                       "values": {"0": "everything (heads, outputs, common)", "1": "the head and output settings", "2": "the common settings"}}],
            "backup": false, "read-code": null, "write-code": "WSF/WDF/WCF", "unit-code": "0"})J",
        R"({"name": "buffer-trigger-delay", "export": "KVX7_BufferTriggerDelay", "family": "buffering", "shape": "direction",
            "target": "none", "targets": [], "access": "read-write", "type": "count", "min": 0, "max": 100000000,
            "backup": true, "read-code": "RTL", "write-code": "WTL", "unit-code": "5"})",
        R"({"name": "buffer-event-condition", "export": "KVX7_BufferEventCondition", "family": "buffering",
            "shape": "selector-direction", "target": "out", "targets": ["1", "2"], "access": "read-write", "type": "integer",
            "min": 0, "max": 8, "values": {"0": "never", "1": "High", "2": "Go", "3": "Low", "4": "High or Low", "5": "turns High",
                                           "6": "turns Go", "7": "turns Low", "8": "an alarm"},
            "backup": true, "read-code": "RTR", "write-code": "WTR", "unit-code": "3"})",
        R"({"name": "status", "export": "KVX7_GetStatus", "family": "link", "shape": "port-status", "target": "none",
            "targets": [], "access": "read", "type": "integer", "min": 0, "max": 4294967295, "backup": false,
            "read-code": null, "write-code": null, "unit-code": null})",
    };
    // Both sides are compared as parsed JSON, so key order and white space do not matter, but a
    // missing, additional or differently valued key does. A code that does not apply has to be
    // present as null; leaving the key out would not be equal.
    for (const char* text : expected) {
        const nlohmann::json row = nlohmann::json::parse(text);
        SCOPED_TRACE(row["name"].get<std::string>());
        // The names were collected in entry order, so a position in that list is also the index of
        // the entry in the catalogue. The ASSERT has to come before the lookup, because the end
        // position would index past the last entry.
        const auto found = std::find(names.begin(), names.end(), row["name"].get<std::string>());
        ASSERT_NE(found, names.end());
        EXPECT_EQ(catalogue["entries"][found - names.begin()], row);
    }
}

// The output is one exact line in which tool and library each carry their own number. A version
// change has to be repeated here in whichever half it affects.
TEST(Conventions, VersionNamesTheToolAndTheLibraryFileVersion) {
    const Outcome outcome = RunTool({"--version"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "kvx7ctl 2.30.2.2 (library 2.30.2.2)\n");
}

// Only two fragments are looked for, the start of the exit code table and its line for code 5,
// because the text around them differs from one subcommand to the next. The nested command buffer
// fetch is in the list, so the table is checked below the first level as well.
TEST(Conventions, HelpOfEverySubcommandEndsWithTheExitCodes) {
    const std::vector<std::vector<std::string>> commands = {
        {"--help"}, {"list", "--help"}, {"measure", "--help"}, {"buffer", "fetch", "--help"}, {"restore", "--help"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        const Outcome outcome = RunTool(command);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_THAT(outcome.out, HasSubstr("Exit codes:\n  0  success\n  1  usage error"));
        EXPECT_THAT(outcome.out, HasSubstr("  5  restore incomplete"));
    }
}

// The value of --sim is optional. In "--sim list" the next word is still the subcommand and the
// serial is SIM00001; another serial has to be attached with an equals sign, as in --sim=LINE7.
TEST(Conventions, ListNamesTheVirtualControllerOfSim) {
    const Outcome plain = RunTool({"--sim", "list"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, "INDEX  SERIAL\n0      SIM00001\n");
    const Outcome json = RunTool({"--json", "--sim=LINE7", "list"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"([{"index": 0, "serial": "LINE7"}])"));
}

// An empty listing is a success, not the exit code 2 that commands needing a controller give. With
// --json it is an empty array, so a reader of the output can treat none, one and many alike.
TEST(Conventions, ListWithoutControllersSaysSo) {
    const Outcome plain = RunTool({"list"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, "no controllers found\n");
    const Outcome json = RunTool({"--json", "list"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::array());
}

// Both runs must print the same table. The value 2 is the virtual controller's initial setting,
// and the text in brackets is the catalogue's name for it: 2 stands for 100 us.
TEST(Conventions, OptionsAreTakenBeforeAndAfterTheSubcommand) {
    const std::string expected = "SETTING             TARGET  VALUE\ncmn-sampling-cycle  -       2 (100 us)\n";
    EXPECT_EQ(RunTool({"--sim", "get", "cmn-sampling-cycle"}).out, expected);
    EXPECT_EQ(RunTool({"get", "cmn-sampling-cycle", "--sim"}).out, expected);
}

// The environment comes first here and the arguments second, the reverse of GoldenCase. Both are
// lists of strings and are filled by position, so swapping them in a row would still compile.
struct MissingCase {
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string message;
};

// A path that starts with a slash is a path, on Windows too (not a Windows-style option).
TEST(Conventions, APathWithASlashIsAPathOnEverySystem) {
    // Exit code 4 with the path repeated in full shows that the word reached the file code. Had it
    // been taken for an option, the run would have ended as a usage error with code 1.
    for (const char* command : {"restore", "diff"}) {
        SCOPED_TRACE(command);
        const Outcome outcome = RunTool({"--sim", command, "/kvx7-no-such-folder/line3.json"});
        EXPECT_EQ(outcome.exitCode, 4) << outcome.err;
        EXPECT_THAT(outcome.err, HasSubstr(std::string("kvx7ctl: ") + command + ": /kvx7-no-such-folder/line3.json: No such file or directory"));
    }
}

// Options the driver does not take are the command line's fault, not a missing controller.
TEST(Conventions, SimulatorOptionsTheDriverRefusesAreAUsageError) {
    // Each string spoils one thing: a fault kind, a seed that is no number, a pacing value, an
    // option name. The last one names a valid fault but lacks the every= part that the accepted
    // fault strings in the other tests carry.
    for (const char* options : {"faults=bogus:every=1", "seed=x", "pacing=maybe", "colour=red", "faults=error"}) {
        SCOPED_TRACE(options);
        const Outcome outcome = RunTool({"--sim", "--sim-options", options, "info"});
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_THAT(outcome.err, HasSubstr(std::string("kvx7ctl: --sim-options '") + options + "': the driver does not take these options"));
        EXPECT_EQ(outcome.out, "");
    }
    // The counter-check: well-formed options with the same subcommand succeed, so the failures
    // above come from the option strings and not from --sim-options or info.
    EXPECT_EQ(RunTool({"--sim", "--sim-options", "seed=3:pacing=off", "info"}).exitCode, 0);
}

// The three ways of choosing: by serial, by index and by default. Indexes count from 0, so with
// one controller listed, index 1 is already one past the end. The message also says what was
// listed, to help the user correct the choice.
TEST(Conventions, AControllerThatIsNotThereExitsWithTwo) {
    const MissingCase cases[] = {
        {{"FTD2XX_VIRTUAL=SIM00001"}, {"--serial", "SIM00009", "get", "out-span"}, "no controller SIM00009 (listed: SIM00001)"},
        {{"FTD2XX_VIRTUAL=SIM00001"}, {"--index", "1", "info"}, "no controller at index 1 (1 listed)"},
        {{}, {"info"}, "no controller found"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = RunTool(c.arguments, c.environment);
        EXPECT_EQ(outcome.exitCode, 2);
        // The newline is part of the expected text, so nothing may follow the reason on its line.
        EXPECT_THAT(outcome.err, HasSubstr("kvx7ctl: " + c.message + "\n"));
        EXPECT_EQ(outcome.out, "");
    }
}

// The rows cover no subcommand at all, an unknown one, a value out of range (a timeout of 0, where
// 1 is the least), a malformed serial, serial and index together, simulator options without --sim,
// and commands that lack an argument. Only the prefix of the message is checked, since each
// wording differs.
TEST(Conventions, CommandLineMistakesAreUsageErrors) {
    const std::vector<std::vector<std::string>> mistakes = {
        {},
        {"frobnicate"},
        {"--sim", "--timeout", "0", "info"},
        {"--serial", "not/a/serial", "info"},
        {"--serial", "SIM00001", "--index", "0", "info"},
        {"--sim-options", "seed=3", "info"},
        {"buffer"},
        {"get"},
        {"set", "out-span"},
    };
    for (const auto& arguments : mistakes) {
        // The whole argument list is printed for the trace because the first case is empty, and
        // front() on an empty vector is undefined.
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Outcome outcome = RunTool(arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_THAT(outcome.err, StartsWith("kvx7ctl: "));
        EXPECT_EQ(outcome.out, "");
    }
}

// Every subcommand that talks to the controller, and the operation its failure names.
struct DeviceCommand {
    std::vector<std::string> arguments;
    // The text expected between "kvx7ctl: " and the result. It is the subcommand, then the setting
    // being exchanged and its target where there is one: "get out-span OUT2" for a read of output
    // 2.
    std::string operation;
};

// Runs one table of commands under different faults. SetUp builds the table, each test supplies
// the driver options and the result text, and ExpectEachFailsWith joins them into the full
// message. A new subcommand that talks to the controller needs a row here.
class DeviceFailures : public ::testing::Test {
protected:
    // The table is built here and not as a constant because two of its rows contain paths in this
    // test's own temporary folder.
    void SetUp() override {
        // The backup holds a single setting for output 1, which makes the first read of diff
        // predictable: its row expects the failure to name out-span OUT1.
        WriteFile(folder_ / "one.json", R"({"format": "kvx7ctl-backup", "version": 1, "settings": {"out-span": {"1": 1.0}}})");
        commands_ = {
            {{"info"}, "info exec-mem-change"},
            {{"get", "out-span", "--out", "2"}, "get out-span OUT2"},
            {{"set", "cmn-sampling-cycle", "3"}, "set cmn-sampling-cycle"},
            {{"measure"}, "measure"},
            {{"buffer", "configure", "--store-num", "500"}, "buffer configure buffer-store-num"},
            // A trigger point is checked against the store count the controller holds first.
            {{"buffer", "configure", "--trigger-point", "5"}, "buffer configure buffer-store-num"},
            {{"buffer", "start"}, "buffer start exec-buffering"},
            {{"buffer", "stop"}, "buffer stop exec-buffering"},
            {{"buffer", "status"}, "buffer status buffer-state OUT1"},
            {{"buffer", "fetch"}, "buffer fetch buffer-final-data-point OUT1"},
            // The recorded range is read before any data request, --to given or not.
            {{"buffer", "fetch", "--to", "10", "--form", "rapid"}, "buffer fetch buffer-final-data-point OUT1"},
            {{"buffer", "limits", "get"}, "buffer limits get buffer-store-num"},
            {{"backup", folder_ / "saved.json"}, "backup exec-mem-change"},
            {{"diff", folder_ / "one.json"}, "diff out-span OUT1"},
        };
    }

    // Runs every command against a virtual controller with these driver options.
    void ExpectEachFailsWith(const std::vector<std::string>& options, const std::string& result) {
        for (const DeviceCommand& command : commands_) {
            SCOPED_TRACE(command.operation);
            // A fresh copy for each command, since the arguments are appended to it; extending the
            // options themselves would pile up the words of earlier commands. The driver options
            // stay in front of the subcommand.
            std::vector<std::string> arguments = options;
            arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
            const Outcome outcome = RunTool(arguments);
            EXPECT_EQ(outcome.exitCode, 3);
            // Equality, not a substring: the failure must be the only thing on standard error. The
            // empty standard output checked next means no heading or partial table was printed
            // before the exchange failed.
            EXPECT_EQ(outcome.err, "kvx7ctl: " + command.operation + ": " + result + "\n");
            EXPECT_EQ(outcome.out, "");
        }
    }

    TempFolder folder_;
    std::vector<DeviceCommand> commands_;
};

// With every=1 the very first exchange fails, so each row's operation names the first thing its
// command asks of the controller. Reordering the reads inside a command changes the expected text.
TEST_F(DeviceFailures, AnErrorReplyNamesTheOperationTheResultAndTheControllersCode) {
    ExpectEachFailsWith({"--sim", "--sim-options", "faults=error:every=1"}, "KVX7_ERR_CONTROLLER (4), controller error 0x7F (injected fault)");
}

// The silence of 1000 is set far above the timeout of 50, so the tool's own limit is what ends the
// wait. If the two were brought close together, the result would depend on timing.
TEST_F(DeviceFailures, ASilentControllerEndsInACommunicationErrorAfterTheTimeout) {
    ExpectEachFailsWith({"--sim", "--sim-options", "faults=silent:every=1:silent=1000", "--timeout", "50"},
                        "KVX7_ERR_COMMUNICATION (6); --trace shows what the controller sent");
}

// Every fault on the line ends the same way; the message points at the frame trace, and with
// --trace the trace shows the request and what came back before the message.
TEST(LineFaults, TheMessagePointsAtTheTraceAndTheTraceShowsTheExchange) {
    // A damaged, shortened, missing or meaningless reply must all come out as the same result, so
    // the message cannot tell them apart. That is why it refers to the trace.
    for (const char* fault : {"bcc", "drop", "cut", "garbage", "silent"}) {
        SCOPED_TRACE(fault);
        const std::string options = std::string("faults=") + fault + ":every=1";
        const Outcome plain = RunTool({"--sim", "--sim-options", options, "--timeout", "50", "get", "cmn-sampling-cycle"});
        EXPECT_EQ(plain.exitCode, 3);
        EXPECT_EQ(plain.err, "kvx7ctl: get cmn-sampling-cycle: KVX7_ERR_COMMUNICATION (6); --trace shows what the controller sent\n");

        const Outcome traced = RunTool({"--trace", "--sim", "--sim-options", options, "--timeout", "50", "get", "cmn-sampling-cycle"});
        EXPECT_EQ(traced.exitCode, 3);
        // The trace lines come first and the message last. The check for an empty list guards the
        // call of back() further down.
        const std::vector<std::string> lines = Lines(traced.err);
        ASSERT_FALSE(lines.empty());
        // The request is built from the catalogue row: %EE#, then the read code RSP, then the unit
        // code 5. Only a part of the line is matched, because a time stamp stands in front of it.
        EXPECT_THAT(lines, ::testing::Contains(HasSubstr(" SIM00001 request %EE#RSP5")));
        // The hint changes when tracing is already on: it points at the lines above and no longer
        // suggests the option.
        EXPECT_EQ(lines.back(), "kvx7ctl: get cmn-sampling-cycle: KVX7_ERR_COMMUNICATION (6); the frame trace above shows what the controller sent");
    }
    // A successful command with --trace: its exchange on stderr, its output unchanged.
    const Outcome traced = RunTool({"--trace", "--sim", "get", "cmn-sampling-cycle"});
    EXPECT_EQ(traced.exitCode, 0);
    EXPECT_EQ(traced.out, "SETTING             TARGET  VALUE\ncmn-sampling-cycle  -       2 (100 us)\n");
    EXPECT_THAT(traced.err, HasSubstr(" SIM00001 request %EE#RSP5"));
    // The reply repeats the code RSP and carries the value as five digits: 00002 is the 2 that
    // standard output shows as 2 (100 us).
    EXPECT_THAT(traced.err, HasSubstr(" SIM00001 reply   %EE$RSP00002"));
}

// --json: a failure is one JSON object on stderr with the message's fields.
// Under --json stderr carries nothing but JSON, the driver's own lines included: its warning
// about a bad FTD2XX_PORTS entry and the frame trace come as objects; without --json as text.
TEST(JsonErrors, TheDriversLinesAreJsonToo) {
    const std::vector<std::string> environment = {"FTD2XX_PORTS=SER0001"};  // no '=PATH': the driver warns
    const Outcome json = RunTool({"--json", "--trace", "--sim", "get", "cmn-sampling-cycle"}, environment);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const std::vector<std::string> lines = Lines(json.err);
    std::size_t warnings = 0;
    std::size_t exchanged = 0;  // requests and replies
    for (const std::string& line : lines) {
        // accept() reports bad JSON by returning false, whereas parse() throws. Testing it first
        // makes a stray text line fail with that line shown.
        ASSERT_TRUE(nlohmann::json::accept(line)) << line;
        const nlohmann::json object = nlohmann::json::parse(line);
        // One key per object: a line is either a warning or a trace entry, and the branches below
        // rely on it.
        ASSERT_TRUE(object.is_object() && object.size() == 1) << line;
        if (object.contains("warning")) {
            EXPECT_THAT(object["warning"].get<std::string>(), StartsWith("ftd2xx: FTD2XX_PORTS: entry 'SER0001' ignored: "));
            ++warnings;
        } else {
            ASSERT_TRUE(object.contains("trace")) << line;
            const std::string trace = object["trace"].get<std::string>();
            // The time stamp has hours, minutes, seconds and six decimals, then come the serial
            // and the kind of event. A purge line is allowed but not counted below, so the number
            // of purges may change without failing the test.
            EXPECT_TRUE(std::regex_search(trace, std::regex("^[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6} SIM00001 (purge|request|reply) "))) << trace;
            // The comparison yields true or false and is added as 1 or 0, so a line counts once at
            // most.
            exchanged += trace.find(" request ") != std::string::npos || trace.find(" reply ") != std::string::npos;
        }
    }
    EXPECT_EQ(warnings, 1u);
    EXPECT_EQ(exchanged, 2u);  // the read's request and its reply

    // The same run without --json. The warning must be the very first text, and the newline at the
    // start of the pattern below shows that the trace entry begins a line of its own.
    const Outcome text = RunTool({"--trace", "--sim", "get", "cmn-sampling-cycle"}, environment);
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_THAT(text.err, StartsWith("ftd2xx: FTD2XX_PORTS: entry 'SER0001' ignored: "));
    EXPECT_TRUE(std::regex_search(text.err, std::regex("\n[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6} SIM00001 request %EE#"))) << text.err;
}

// The object has the same eleven keys for every failure, and those that do not apply are null.
// Usage errors have no operation, file errors have no export or result, and a communication error
// has a hint but no controller code.
TEST(JsonErrors, AFailureIsOneObjectWithTheMessagesFields) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        // JSON text, parsed before the comparison, so its layout and key order are free.
        const char* object;
    };
    // The raw strings use J as a delimiter because texts such as "(injected fault)" followed by a
    // quote contain the two characters that would end a plain raw string. The controller code
    // appears twice, as 0x7F in the message and as the number 127 in its own field.
    const Case cases[] = {
        {{"--json", "--sim", "--sim-options", "faults=error:every=1", "get", "out-span", "--out", "2"}, 3,
         R"J({"error": "get out-span OUT2: KVX7_ERR_CONTROLLER (4), controller error 0x7F (injected fault)", "exit-code": 3,
             "operation": "get out-span OUT2", "export": "KVX7_OutSpan", "result": "KVX7_ERR_CONTROLLER", "result-number": 4,
             "controller-code": 127, "meaning": "injected fault", "detail": null, "hint": null, "problems": null})J"},
        {{"--json", "--sim", "--sim-options", "faults=drop:every=1", "--timeout", "50", "get", "cmn-sampling-cycle"}, 3,
         R"J({"error": "get cmn-sampling-cycle: KVX7_ERR_COMMUNICATION (6); --trace shows what the controller sent", "exit-code": 3,
             "operation": "get cmn-sampling-cycle", "export": "KVX7_CmnSamplingCycle", "result": "KVX7_ERR_COMMUNICATION", "result-number": 6,
             "controller-code": null, "meaning": null, "detail": null, "hint": "--trace shows what the controller sent", "problems": null})J"},
        {{"--json", "--sim", "--sim-options", "faults=error:every=1", "measure"}, 3,
         R"J({"error": "measure: KVX7_ERR_CONTROLLER (4), controller error 0x7F (injected fault)", "exit-code": 3,
             "operation": "measure", "export": "KVX7_GetOutAll", "result": "KVX7_ERR_CONTROLLER", "result-number": 4,
             "controller-code": 127, "meaning": "injected fault", "detail": null, "hint": null, "problems": null})J"},
        {{"--json", "--sim", "restore", "/"}, 4,
         R"J({"error": "restore: /: Is a directory", "exit-code": 4, "operation": "restore", "export": null, "result": null,
             "result-number": null, "controller-code": null, "meaning": null, "detail": "/: Is a directory", "hint": null, "problems": null})J"},
        {{"--json", "--sim", "--timeout", "0", "info"}, 1,
         R"J({"error": "--timeout: Value 0 not in range 1 to 600000", "exit-code": 1, "operation": null, "export": null,
             "result": null, "result-number": null, "controller-code": null, "meaning": null, "detail": null, "hint": null, "problems": null})J"},
        // Several problems: the first line of the message, then each problem in a list.
        {{"--json", "--sim", "set", "--out", "1", "out-span=abc", "out-average-times=17", "cmn-sampling-cycle=99"}, 1,
         R"J({"error": "set: 3 problems; nothing was sent", "exit-code": 1, "operation": null, "export": null, "result": null,
             "result-number": null, "controller-code": null, "meaning": null, "detail": null, "hint": null,
             "problems": ["out-span OUT1: 'abc' is not a number (0.1 to 9.999999)", "out-average-times OUT1: '17' is outside 0 to 16",
                          "cmn-sampling-cycle: '99' is outside 0 to 9"]})J"},
        {{"--json", "--sim", "restore", "-"}, 4,
         R"J({"error": "restore: - is not a backup this tool can use; nothing was sent", "exit-code": 4, "operation": "restore",
             "export": null, "result": null, "result-number": null, "controller-code": null, "meaning": null,
             "detail": "- is not a backup this tool can use; nothing was sent", "hint": null,
             "problems": ["nonsense: no such setting", "out-span.1: 99 is outside 0.1 to 9.999999",
                          "cmn-sampling-cycle: 77 is outside 0 to 9"]})J"},
    };
    // Given to each run as standard input; it matters to the case "restore -", which reads its
    // backup from there. It has three faults: 99 is above 9.999999, 77 is above 9, and nonsense is
    // no setting. All three must be reported together, the unknown name first although it is not
    // first in the text.
    const std::string refused =
        R"({"format": "kvx7ctl-backup", "version": 2, "settings": {"out-span": {"1": 99}, "nonsense": 1, "cmn-sampling-cycle": 77}})";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = RunTool(c.arguments, {}, refused);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.out, "");
        const std::vector<std::string> lines = Lines(outcome.err);
        // The ASSERT guards lines[0] and is also the rule itself: one failure is one line, however
        // many problems it lists.
        ASSERT_EQ(lines.size(), 1u) << outcome.err;
        EXPECT_EQ(nlohmann::json::parse(lines[0]), nlohmann::json::parse(c.object));
    }
}

// --retries: a read that failed on the line is sent again; a write never is.
TEST(Retries, AReadIsSentAgainAfterADroppedReplyAndAWriteIsNot) {
    // Holds the trace file written by a later run in this test.
    TempFolder folder;
    // Every second exchange goes unanswered: each read after the first fails once. A setting's
    // read says so each time it is sent again (a line as a warning is written).
    struct Read {
        std::vector<std::string> arguments;
        std::string firstNote;  // empty: no note
        std::size_t notes;
    };
    // The note counts follow from every=2, which drops exchanges 2, 4, 6 and so on. The get reads
    // OUT1 (1, answered), then OUT2 (2 dropped, 3 answered): one note. The status has four reads:
    // the first is answered and the other three each take two exchanges, so three notes. The
    // backup makes 1 + 140 reads, so 281 exchanges and 140 notes. A new setting in the backup
    // changes the last figure.
    const Read reads[] = {
        {{"get", "out-span"}, "kvx7ctl: get out-span OUT2: no answer; sending it again (1 of 1)", 1},
        // The status's four reads, sent again by the API: each said with the row it reads.
        {{"buffer", "status"}, "kvx7ctl: exec-buffering: no answer; sending it again (1 of 1)", 3},
        // The active memory is read first (answered), then each of the 140 values (each dropped once).
        {{"backup", "-"}, "kvx7ctl: backup head-setup-mode head A: no answer; sending it again (1 of 1)", 140},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.arguments.front());
        std::vector<std::string> arguments{"--sim", "--sim-options", "faults=drop:every=2", "--timeout", "50"};
        arguments.insert(arguments.end(), read.arguments.begin(), read.arguments.end());
        // First without --retries: the same faults must make the command fail, otherwise the
        // success of the second run would prove nothing.
        const Outcome once = RunTool(arguments);
        EXPECT_EQ(once.exitCode, 3);
        EXPECT_THAT(once.err, HasSubstr("KVX7_ERR_COMMUNICATION (6)"));

        arguments.insert(arguments.begin(), {"--retries", "1"});
        const Outcome retried = RunTool(arguments);
        EXPECT_EQ(retried.exitCode, 0) << retried.err;
        const std::vector<std::string> notes = Lines(retried.err);
        // Each line on standard error is counted, so the notes must be the only thing written
        // there.
        EXPECT_EQ(notes.size(), read.notes) << retried.err;
        // The sizes were compared with EXPECT, which lets the test go on; this guard keeps front()
        // from being called on an empty list.
        if (!read.firstNote.empty() && !notes.empty()) {
            EXPECT_EQ(notes.front(), read.firstNote);
        }
        for (const std::string& note : notes) {
            EXPECT_THAT(note, ::testing::EndsWith(": no answer; sending it again (1 of 1)"));
        }
    }
    // -q keeps the notes off stderr.
    const Outcome quiet = RunTool({"-q", "--retries", "1", "--sim", "--sim-options", "faults=drop:every=2", "--timeout", "50", "get", "out-span"});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    // A read that is never answered: a note for each time it is sent again, then the failure.
    const Outcome never = RunTool({"--retries", "3", "--sim", "--sim-options", "faults=drop:every=1", "--timeout", "50", "get", "cmn-sampling-cycle"});
    EXPECT_EQ(never.exitCode, 3);
    EXPECT_THAT(Lines(never.err), ::testing::ElementsAre("kvx7ctl: get cmn-sampling-cycle: no answer; sending it again (1 of 3)",
                                                         "kvx7ctl: get cmn-sampling-cycle: no answer; sending it again (2 of 3)",
                                                         "kvx7ctl: get cmn-sampling-cycle: no answer; sending it again (3 of 3)",
                                                         StartsWith("kvx7ctl: get cmn-sampling-cycle: KVX7_ERR_COMMUNICATION (6)")));
    // Under --json a note is a {"warning": ...} line like any other.
    const Outcome json = RunTool({"--json", "--retries", "1", "--sim", "--sim-options", "faults=drop:every=2", "--timeout", "50", "get", "out-span"});
    EXPECT_EQ(json.exitCode, 0);
    // Compared as text, not as parsed JSON: the object must be compact and on a single line.
    EXPECT_EQ(json.err, "{\"warning\":\"get out-span OUT2: no answer; sending it again (1 of 1)\"}\n");
    // get out-span reads OUT1 (answered) and OUT2 (dropped, then answered): three requests.
    const std::string trace = folder / "trace.log";
    const Outcome get = RunTool({"--retries", "1", "--sim", "--sim-options", "faults=drop:every=2", "--timeout", "50", "get", "out-span"},
                                {"FTD2XX_TRACE=" + trace});
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.out, "SETTING   TARGET  VALUE\nout-span  OUT1    1.000000\nout-span  OUT2    1.000000\n");
    std::vector<std::string> requests;
    for (const std::string& line : Lines(ReadFile(trace))) {
        if (line.find(" request ") != std::string::npos) {
            // " request " is 9 characters long, and the 8 after it are %EE#, the three-letter code
            // and the unit digit. For out-span the code is RMK, with unit 3 for OUT1 and 4 for
            // OUT2, so the repeated RMK4 is the read that was sent again.
            requests.push_back(line.substr(line.find(" request ") + 9, 8));
        }
    }
    EXPECT_EQ(requests, (std::vector<std::string>{"%EE#RMK3", "%EE#RMK4", "%EE#RMK4"}));

    // A write whose reply is lost is not sent again, however many retries are allowed.
    const Outcome set = RunTool({"--trace", "--retries", "5", "--sim", "--sim-options", "faults=drop:every=1", "--timeout", "50", "set",
                                 "cmn-sampling-cycle", "3"});
    EXPECT_EQ(set.exitCode, 3);
    const std::vector<std::string> lines = Lines(set.err);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.find(" request ") != std::string::npos; }), 1);
    EXPECT_THAT(set.err, HasSubstr("kvx7ctl: set cmn-sampling-cycle: KVX7_ERR_COMMUNICATION (6)"));
}

// --sim with FTD2XX_PORTS naming the same serial number: the virtual controller is used, the
// port is not, and the warning comes once.
TEST(Conventions, APortForTheVirtualControllersSerialIsDroppedWithOneWarning) {
    // The first entry clashes with the serial of --sim, the second does not. The get succeeds
    // although the named port is not there to open, which shows that the virtual controller
    // answered.
    const std::vector<std::string> ports{"FTD2XX_PORTS=SIM00001=/dev/kvx7-no-port,LINE2=/dev/kvx7-other"};
    const Outcome get = RunTool({"--sim", "get", "cmn-sampling-cycle"}, ports);
    EXPECT_EQ(get.exitCode, 0);
    EXPECT_EQ(get.out, "SETTING             TARGET  VALUE\ncmn-sampling-cycle  -       2 (100 us)\n");
    EXPECT_EQ(get.err, "kvx7ctl: FTD2XX_PORTS: SIM00001 is already a virtual controller (--sim); port /dev/kvx7-no-port not used\n");

    const Outcome list = RunTool({"--sim", "list"}, ports);
    EXPECT_EQ(list.exitCode, 0);
    // LINE2 keeps its place behind the virtual controller, and nothing is said about its port:
    // listing an entry does not report whether the port can be opened.
    EXPECT_EQ(list.out, "INDEX  SERIAL\n0      SIM00001\n1      LINE2\n");
    EXPECT_EQ(list.err, "kvx7ctl: FTD2XX_PORTS: SIM00001 is already a virtual controller (--sim); port /dev/kvx7-no-port not used\n");
}

#ifndef _WIN32
// Serial ports are the driver's on Linux only.
TEST(OpenFailures, TheMessageGivesTheSystemsReasonAndAHint) {
    // LINE1 is merely the name that FTD2XX_PORTS gives to the path, so the message has to bring in
    // the path itself to be of use.
    struct Case {
        std::string path;
        std::string message;
    };
    // The first path opens but refuses terminal calls, the second does not exist. They give
    // different driver results, and only the second adds a hint that the device has gone.
    const Case cases[] = {
        {"/dev/null", "kvx7ctl: cannot open LINE1: FT_DEVICE_NOT_OPENED (3): /dev/null: not a serial device (Inappropriate ioctl for device)\n"},
        {"/dev/kvx7-no-port",
         "kvx7ctl: cannot open LINE1: FT_DEVICE_NOT_FOUND (2): /dev/kvx7-no-port: No such file or directory; the device has gone "
         "(unplugged, or its simulator ended)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome outcome = RunTool({"--serial", "LINE1", "info"}, {"FTD2XX_PORTS=LINE1=" + c.path});
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.err, c.message);
        EXPECT_EQ(outcome.out, "");
    }

    // A port another program holds: which one, and what to do.
    Simulator simulator;
    ASSERT_FALSE(simulator.path().empty());
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int held = ::open(simulator.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    // LOCK_NB makes a lock that is already taken fail at once instead of blocking the test. The
    // lock belongs to this open descriptor, so the descriptor must stay open until the tool has
    // run; closing it gives the lock up.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const Outcome busy = RunTool({"--serial", "LINE1", "info"}, {"FTD2XX_PORTS=LINE1=" + simulator.path()});
    ::close(held);
    EXPECT_EQ(busy.exitCode, 2);
    // The process number differs from run to run, so the text is checked up to it and again after
    // it.
    EXPECT_THAT(busy.err, StartsWith("kvx7ctl: cannot open LINE1: FT_DEVICE_NOT_OPENED (3): " + simulator.path() +
                                     ": in use by another program, pid "));
    EXPECT_THAT(busy.err, ::testing::EndsWith("; end it, or open another controller\n"));

    // A failure to open reports the driver's result, with its FT_ name and number, in the fields
    // that otherwise hold a KVX7_ERR_ result. The system's reason is repeated alone in the detail
    // field.
    const Outcome json = RunTool({"--json", "--serial", "LINE1", "info"}, {"FTD2XX_PORTS=LINE1=/dev/null"});
    EXPECT_EQ(json.exitCode, 2);
    EXPECT_EQ(nlohmann::json::parse(json.err), nlohmann::json::parse(R"J({
        "error": "cannot open LINE1: FT_DEVICE_NOT_OPENED (3): /dev/null: not a serial device (Inappropriate ioctl for device)",
        "exit-code": 2, "operation": "open LINE1", "export": "KVX7_Open", "result": "FT_DEVICE_NOT_OPENED", "result-number": 3,
        "controller-code": null, "meaning": null, "detail": "/dev/null: not a serial device (Inappropriate ioctl for device)",
        "hint": null, "problems": null})J"));
}

// A controller on a pseudo-terminal that answers every request with one error reply, so that
// every error code can be shown through the tool.
class ErrorReplyPort {
public:
    // grantpt and unlockpt have to succeed before the other side can be opened. If a step fails,
    // the constructor returns with an empty path and no thread running, which is why a test must
    // check path() before using the port.
    explicit ErrorReplyPort(std::string reply) : reply_(std::move(reply)) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            return;
        }
        // ptsname returns a pointer to storage that a later call may overwrite, so the name is
        // copied into the string straight away.
        path_ = ::ptsname(master_);
        // Held open so that the master side reads nothing but what a host writes.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
        // Started last, because Answer reads master_ and reply_ as soon as it runs.
        answering_ = std::thread([this] { Answer(); });
    }
    // The order matters: ask the thread to stop, wait for it, and only then close the descriptors
    // it polls. An idle thread notices within one poll period of 20 ms. After a failed
    // construction there is no thread to join, and join() would throw.
    ~ErrorReplyPort() {
        stop_ = true;
        if (answering_.joinable()) {
            answering_.join();
        }
        // A descriptor that was never opened is still -1 and is skipped.
        for (const int fd : {slave_, master_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // A copy would close the same descriptors twice, and the thread holds a pointer to this very
    // object, so the port can be neither copied nor moved.
    ErrorReplyPort(const ErrorReplyPort&) = delete;
    ErrorReplyPort& operator=(const ErrorReplyPort&) = delete;
    const std::string& path() const { return path_; }

private:
    // Runs on the thread until stop_ is set or a write fails. It does not look at what is asked: a
    // carriage return ends a request and earns one reply.
    void Answer() {
        while (!stop_) {
            pollfd waiting{master_, POLLIN, 0};
            // The short timeout is what lets the loop look at stop_ again when no host is writing;
            // an endless wait would hang the destructor.
            if (::poll(&waiting, 1, 20) <= 0 || (waiting.revents & POLLIN) == 0) {
                continue;
            }
            char block[256];
            const ssize_t n = ::read(master_, block, sizeof block);
            // Counting carriage returns instead of blocks works however the bytes arrive: a
            // request split over two reads gets one reply, and two requests in one read get two. A
            // failed read gives -1, and the loop body does not run.
            for (ssize_t i = 0; i < n; ++i) {
                if (block[i] == '\r' && ::write(master_, reply_.data(), reply_.size()) < 0) {
                    return;
                }
            }
        }
    }

    std::string reply_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    // Atomic because the destructor sets it on one thread while Answer reads it on another.
    std::atomic<bool> stop_{false};
    std::thread answering_;
};

TEST(ControllerCodes, EachIsShownWithItsMeaningAndAnUnknownOneAsItsNumber) {
    struct Case {
        // The two hexadecimal digits as they stand in the reply frame; the tool shows them with 0x
        // in front.
        const char* code;
        const char* shown;
    };
    // The last row is a code without a known meaning: the tool must show the bare number, with no
    // empty brackets after it.
    const Case cases[] = {
        {"01", "0x01 (not a request frame)"},
        {"02", "0x02 (wrong check code in the request)"},
        {"03", "0x03 (no such command)"},
        {"04", "0x04 (command not for that unit)"},
        {"05", "0x05 (malformed data)"},
        {"06", "0x06 (outside the limits)"},
        {"07", "0x07 (not readable)"},
        {"08", "0x08 (not writable)"},
        {"09", "0x09 (not recorded)"},
        {"0A", "0x0A (out of memory)"},
        {"7F", "0x7F (injected fault)"},
        {"42", "0x42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Each code gets a port of its own, which is shut down at the end of the pass. For code 42
        // the reply is %EE!42** and a carriage return. The two asterisks are fixed, not calculated
        // from the frame, which is why the tool is run with --no-bcc.
        ErrorReplyPort port(std::string("%EE!") + c.code + "**\r");
        ASSERT_FALSE(port.path().empty());
        const Outcome outcome =
            RunTool({"--serial", "LINE1", "--no-bcc", "--timeout", "500", "get", "cmn-sampling-cycle"}, {"FTD2XX_PORTS=LINE1=" + port.path()});
        EXPECT_EQ(outcome.exitCode, 3);
        EXPECT_EQ(outcome.err, std::string("kvx7ctl: get cmn-sampling-cycle: KVX7_ERR_CONTROLLER (4), controller error ") + c.shown + "\n");
    }
}

// Standard output that cannot take what is written (a full disk: /dev/full) is a file error,
// as a file that cannot be written is; never success.
TEST(OpenFailures, AFailedWriteToStandardOutputExitsWithFour) {
    // The commands produce both long and short outputs. A short text can sit in a buffer and fail
    // only when it is flushed, so checking the individual writes is not enough to detect the
    // error.
    const std::vector<std::vector<std::string>> commands = {
        {"--sim", "backup", "-"},
        {"--sim", "get", "--all"},
        {"settings", "--json"},
        {"--sim", "info"},
        {"--sim", "buffer", "limits", "get", "--to", "20"},
    };
    for (const std::vector<std::string>& command : commands) {
        // The shell is there just for the redirection. Its $0 is the tool's path and "$@" the
        // words appended below, quoted so that each stays one argument. With exec the tool
        // replaces the shell, so the exit code and standard error seen here are the tool's own.
        std::vector<std::string> words{"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", KVX7CTL_PATH};
        words.insert(words.end(), command.begin(), command.end());
        kvx7::test::ChildProcess tool(words);
        ASSERT_TRUE(tool.started());
        const Outcome outcome = tool.Finish();
        // The second word tells the rows apart, since most of them begin with --sim. Each row must
        // therefore have at least two words.
        SCOPED_TRACE(command[1]);
        EXPECT_EQ(outcome.exitCode, 4);
        EXPECT_THAT(outcome.err, HasSubstr("standard output: No space left on device"));  // the message, or a JSON error
    }
}
#endif

}  // namespace
}  // namespace kvx7::cli_test
