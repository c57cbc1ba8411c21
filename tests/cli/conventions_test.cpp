// What every subcommand shares: help and listings (golden files), the version, choosing a
// controller, and how a failing controller, a silent one and a missing one are reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "tool_process.h"

namespace kvx7::cli_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// One run of the tool and the golden file its standard output must equal. environment holds
// NAME=VALUE entries for that run, such as the virtual controllers for list.
struct GoldenCase {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string golden;
};

TEST(Conventions, StableOutputsMatchTheirGoldenFiles) {
    // The settings listing and the help texts need no controller, so their environment is empty.
    // list gets two virtual ones, separated by a comma, where seed=2 belongs to the second.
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
        // Compared as whole text, so a change of a single blank in a help text or a column width
        // needs the golden file changed with it. Other tests parse settings.txt as well and depend
        // on its header and columns.
        EXPECT_EQ(outcome.out, ReadFile(std::string(KVX7CTL_GOLDEN_DIR) + "/" + c.golden));
        EXPECT_EQ(outcome.err, "");
    }
}

// settings --json: the catalogue as data for front ends that cannot include the C++ one.
TEST(Conventions, SettingsJsonDescribesEveryRowOfTheListing) {
    // Runs without --sim: the catalogue is printed without a controller present.
    const Outcome outcome = RunTool({"settings", "--json"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const nlohmann::json catalogue = nlohmann::json::parse(outcome.out);
    EXPECT_EQ(catalogue["format"], "kvx7-catalogue");
    EXPECT_EQ(catalogue["version"], 1);

    // The same rows in the same order as the human listing.
    std::vector<std::string> listed;
    const std::vector<std::string> lines = Lines(ReadFile(std::string(KVX7CTL_GOLDEN_DIR) + "/settings.txt"));
    // Starts at 1 to pass over the header; the name is the text up to the first blank of a row.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        listed.push_back(lines[i].substr(0, lines[i].find(' ')));
    }
    std::vector<std::string> names;
    for (const nlohmann::json& entry : catalogue["entries"]) {
        names.push_back(entry["name"]);
    }
    // Stated as a number so that a setting lost from both the catalogue and the golden file is
    // still noticed. Adding a setting means changing this count and both golden files.
    EXPECT_EQ(names.size(), 109u);
    // Vectors compare in order, so this also ties the position of a row in the catalogue to its
    // position in the listing.
    EXPECT_EQ(names, listed);

    // Rows of every family, target, access and value type, as the command tables define them.
    const char* const expected[] = {
        R"({"name": "out-span", "export": "KVX7_OutSpan", "family": "output", "shape": "selector-direction",
            "target": "out", "targets": ["1", "2"], "access": "read-write", "type": "decimal", "decimals": 6,
            "min": 0.1, "max": 9.999999, "backup": true, "read-code": "RMK", "write-code": "WMK", "unit": "3"})",
        R"({"name": "out-scaling-voltage-value-a", "export": "KVX7_OutScalingVoltageValueA", "family": "output",
            "shape": "selector-direction", "target": "out", "targets": ["1", "2"], "access": "read-write", "type": "decimal",
            "decimals": 3, "min": -10.0, "max": 10.0, "backup": true, "read-code": "RVH", "write-code": "WVH", "unit": "3"})",
        R"({"name": "head-flood-light-ajust", "export": "KVX7_HeadFloodLightAjust", "family": "head", "shape": "selector-direction",
            "target": "head", "targets": ["A", "B"], "access": "read-write", "type": "integer", "min": 0, "max": 31,
            "backup": true, "read-code": "RFB", "write-code": "WFB", "unit": "1"})",
        R"({"name": "exec-caliburation", "export": "KVX7_ExecCaliburation", "family": "head", "shape": "selector-direction",
            "target": "head", "targets": ["A", "B"], "access": "action", "type": "integer", "min": 0, "max": 4,
            "backup": false, "read-code": null, "write-code": "WCE", "unit": "1"})",
        R"({"name": "alarm-state", "export": "KVX7_GetAlarmState", "family": "state", "shape": "selector-read",
            "target": "out", "targets": ["1", "2"], "access": "read", "type": "integer", "min": 0, "max": 7,
            "backup": false, "read-code": "ROA", "write-code": null, "unit": "3"})",
        R"({"name": "cmn-sampling-cycle", "export": "KVX7_CmnSamplingCycle", "family": "common", "shape": "direction",
            "target": "none", "targets": [], "access": "read-write", "type": "integer", "min": 0, "max": 9,
            "backup": true, "read-code": "RSP", "write-code": "WSP", "unit": "5"})",
        R"({"name": "exec-mem-copy", "export": "KVX7_ExecMemCopy", "family": "memory", "shape": "memory-copy",
            "target": "none", "targets": [], "access": "action", "type": "memory-copy",
            "parts": [{"name": "from", "min": 0, "max": 15}, {"name": "to", "min": 0, "max": 15}, {"name": "what", "min": 0, "max": 2}],
            "backup": false, "read-code": null, "write-code": "WSF/WDF/WCF", "unit": "0"})",
        R"({"name": "buffer-trigger-delay", "export": "KVX7_BufferTriggerDelay", "family": "buffering", "shape": "direction",
            "target": "none", "targets": [], "access": "read-write", "type": "count", "min": 0, "max": 100000000,
            "backup": true, "read-code": "RTL", "write-code": "WTL", "unit": "5"})",
        R"({"name": "buffer-event-condition", "export": "KVX7_BufferEventCondition", "family": "buffering",
            "shape": "selector-direction", "target": "out", "targets": ["1", "2"], "access": "read-write", "type": "integer",
            "min": 0, "max": 8, "backup": true, "read-code": "RTR", "write-code": "WTR", "unit": "3"})",
        R"({"name": "status", "export": "KVX7_GetStatus", "family": "link", "shape": "port-status", "target": "none",
            "targets": [], "access": "read", "type": "integer", "min": 0, "max": 4294967295, "backup": false,
            "read-code": null, "write-code": null, "unit": null})",
    };
    // The samples are found by name, so their order in the table above does not matter.
    for (const char* text : expected) {
        const nlohmann::json row = nlohmann::json::parse(text);
        SCOPED_TRACE(row["name"].get<std::string>());
        // names was filled from the entries in order, so the position found here is also the index
        // of the row in the catalogue.
        const auto found = std::find(names.begin(), names.end(), row["name"].get<std::string>());
        // Fatal, because the end of names is no valid index into the entries.
        ASSERT_NE(found, names.end());
        // Whole objects are compared: a key too many in the catalogue fails just like a missing
        // one, while the order of keys does not count. That is why "decimals" stands only in rows
        // of type decimal and "parts" only in the memory copy.
        EXPECT_EQ(catalogue["entries"][found - names.begin()], row);
    }
}

// The tool and the library carry the same number, which backup also stores as "library" in its
// files. A new version has to be entered in both tests.
TEST(Conventions, VersionNamesTheToolAndTheLibraryFileVersion) {
    const Outcome outcome = RunTool({"--version"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "kvx7ctl 2.30.2.2 (library 2.30.2.2)\n");
}

TEST(Conventions, HelpOfEverySubcommandEndsWithTheExitCodes) {
    // The general help, plain subcommands and a nested one such as buffer fetch, which has to
    // print the same list of exit codes as its parents.
    const std::vector<std::vector<std::string>> commands = {
        {"--help"}, {"list", "--help"}, {"measure", "--help"}, {"buffer", "fetch", "--help"}, {"restore", "--help"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.front());
        const Outcome outcome = RunTool(command);
        EXPECT_EQ(outcome.exitCode, 0);
        // Checks the start of the list and, on the next line, its last code, so the wording of the
        // codes between them is left open here.
        EXPECT_THAT(outcome.out, HasSubstr("Exit codes:\n  0  success\n  1  usage error"));
        EXPECT_THAT(outcome.out, HasSubstr("  5  restore incomplete"));
    }
}

// --sim alone gives the controller the serial number SIM00001. Another one has to be attached with
// an equals sign, as in --sim=LINE7, because a separate word after --sim is read as the
// subcommand.
TEST(Conventions, ListNamesTheVirtualControllerOfSim) {
    const Outcome plain = RunTool({"--sim", "list"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, "INDEX  SERIAL\n0      SIM00001\n");
    const Outcome json = RunTool({"--json", "--sim=LINE7", "list"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"([{"index": 0, "serial": "LINE7"}])"));
}

// An empty list is a valid answer and exits with 0, unlike a command that needs a controller and
// finds none, which exits with 2. JSON output stays an array, so a script can loop over it without
// a special case.
TEST(Conventions, ListWithoutControllersSaysSo) {
    const Outcome plain = RunTool({"list"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, "no controllers found\n");
    const Outcome json = RunTool({"--json", "list"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::array());
}

// The two command lines differ just in the place of --sim and must print the same table.
TEST(Conventions, OptionsAreTakenBeforeAndAfterTheSubcommand) {
    const std::string expected = "SETTING             TARGET  VALUE\ncmn-sampling-cycle  -       2\n";
    EXPECT_EQ(RunTool({"--sim", "get", "cmn-sampling-cycle"}).out, expected);
    EXPECT_EQ(RunTool({"get", "cmn-sampling-cycle", "--sim"}).out, expected);
}

// A way to ask for a controller that is not there, and the message that follows the tool's name on
// standard error.
struct MissingCase {
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string message;
};

TEST(Conventions, AControllerThatIsNotThereExitsWithTwo) {
    // The message tells what was looked for and what is there: the serial numbers listed, their
    // count when an index was asked for, or that there is nothing at all. Index 1 fails with one
    // controller because indexes start at 0.
    const MissingCase cases[] = {
        {{"FTD2XX_VIRTUAL=SIM00001"}, {"--serial", "SIM00009", "get", "out-span"}, "no controller SIM00009 (listed: SIM00001)"},
        {{"FTD2XX_VIRTUAL=SIM00001"}, {"--index", "1", "info"}, "no controller at index 1 (1 listed)"},
        {{}, {"info"}, "no controller found"},
        // The driver refuses an entry it cannot parse and lists nothing for it.
        {{}, {"--sim", "--sim-options", "faults=bogus:every=1", "info"}, "no controller SIM00001 (listed: none)"},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = RunTool(c.arguments, c.environment);
        EXPECT_EQ(outcome.exitCode, 2);
        // Looks for the message as a complete line end but allows other text around it on standard
        // error. No operation is named, since the tool did not get as far as opening a controller.
        EXPECT_THAT(outcome.err, HasSubstr("kvx7ctl: " + c.message + "\n"));
        EXPECT_EQ(outcome.out, "");
    }
}

TEST(Conventions, CommandLineMistakesAreUsageErrors) {
    // The mistakes are a missing or unknown subcommand, a timeout of 0, a malformed serial number,
    // --serial together with --index, --sim-options without --sim, and commands that lack their
    // own subcommand or arguments. They must be found before a controller is looked for, or the
    // exit code would be 2.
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
        SCOPED_TRACE(testing::PrintToString(arguments));
        const Outcome outcome = RunTool(arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        // Just the prefix is fixed, so the wording of usage errors may change without touching
        // this test.
        EXPECT_THAT(outcome.err, StartsWith("kvx7ctl: "));
        EXPECT_EQ(outcome.out, "");
    }
}

// Every subcommand that talks to the controller, and the operation its failure names.
struct DeviceCommand {
    // The words after the program name, without the options that choose the controller;
    // ExpectEachFailsWith puts those in front.
    std::vector<std::string> arguments;
    // What the message names between the tool's name and the result. It is compared exactly and
    // includes the output where the failing exchange has one, as in "get out-span OUT2".
    std::string operation;
};

// Runs one table of commands against different faults, so a new subcommand needs one row to be
// checked for both error replies and silence. With each exchange failing, the operation in a row
// is the command's first exchange.
class DeviceFailures : public ::testing::Test {
protected:
    void SetUp() override {
        // diff needs a valid file, or it would end with the file error 4 before it reaches the
        // controller. One value is enough, since the first read already fails.
        WriteFile(folder_ / "one.json", R"({"format": "kvx7ctl-backup", "version": 1, "settings": {"out-span": {"1": 1.0}}})");
        // Filled here and not in a static table because two rows hold paths in folder_. info and
        // backup both begin with exec-mem-change. A plain buffer fetch fails while asking for the
        // final data point; with --to it goes straight to the points, so the message names the
        // range and the library function instead.
        commands_ = {
            {{"info"}, "info exec-mem-change"},
            {{"get", "out-span", "--out", "2"}, "get out-span OUT2"},
            {{"set", "cmn-sampling-cycle", "3"}, "set cmn-sampling-cycle"},
            {{"measure"}, "measure"},
            {{"buffer", "configure", "--store-num", "500"}, "buffer configure buffer-store-num"},
            {{"buffer", "start"}, "buffer start exec-buffering"},
            {{"buffer", "stop"}, "buffer stop exec-buffering"},
            {{"buffer", "status"}, "buffer status buffer-state OUT1"},
            {{"buffer", "fetch"}, "buffer fetch buffer-final-data-point OUT1"},
            {{"buffer", "fetch", "--to", "10", "--form", "rapid"}, "buffer fetch OUT1 points 1 to 10 (KVX7_GetBufferDataRapid)"},
            {{"backup", folder_ / "saved.json"}, "backup exec-mem-change"},
            {{"diff", folder_ / "one.json"}, "diff out-span OUT1"},
        };
    }

    // Runs every command against a virtual controller with these driver options.
    void ExpectEachFailsWith(const std::vector<std::string>& options, const std::string& result) {
        for (const DeviceCommand& command : commands_) {
            SCOPED_TRACE(command.operation);
            // A fresh copy for each command, so the words of one row do not pile up in the next.
            std::vector<std::string> arguments = options;
            arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
            const Outcome outcome = RunTool(arguments);
            EXPECT_EQ(outcome.exitCode, 3);
            // Exact equality means one line and no more: the command stops at its first failed
            // exchange. restore is not in the table because it goes on after a failure and reports
            // each value.
            EXPECT_EQ(outcome.err, "kvx7ctl: " + command.operation + ": " + result + "\n");
            // Nothing may be printed before the failure, so a script does not take part of a
            // result for the whole.
            EXPECT_EQ(outcome.out, "");
        }
    }

    TempFolder folder_;
    std::vector<DeviceCommand> commands_;
};

TEST_F(DeviceFailures, AnErrorReplyNamesTheOperationTheResultAndTheControllersCode) {
    // every=1 fails the very first exchange. The reply did arrive, so the result carries the
    // controller's own code, 0x7F.
    ExpectEachFailsWith({"--sim", "--sim-options", "faults=error:every=1"}, "KVX7_ERR_CONTROLLER (4), controller error 0x7F");
}

TEST_F(DeviceFailures, ASilentControllerEndsInACommunicationErrorAfterTheTimeout) {
    // No reply arrives, so the message ends with the library's result and has no controller code.
    // The timeout applies to each of the twelve commands in turn, and a small one keeps the test
    // short.
    ExpectEachFailsWith({"--sim", "--sim-options", "faults=silent:every=1:silent=1000", "--timeout", "50"}, "KVX7_ERR_COMMUNICATION (6)");
}

}  // namespace
}  // namespace kvx7::cli_test
