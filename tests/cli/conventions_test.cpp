// What every subcommand shares: help and listings (golden files), the version, choosing a
// controller, and how a failing controller, a silent one and a missing one are reported.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tool_process.h"

namespace kvx7::cli_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct GoldenCase {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string golden;
};

TEST(Conventions, StableOutputsMatchTheirGoldenFiles) {
    const GoldenCase cases[] = {
        {{"settings"}, {}, "settings.txt"},
        {{"settings", "--help"}, {}, "settings_help.txt"},
        {{"get", "--help"}, {}, "get_help.txt"},
        {{"list"}, {"FTD2XX_VIRTUAL=SIM00001,SIM00002:seed=2"}, "list.txt"},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        const Outcome outcome = RunTool(c.arguments, c.environment);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, ReadFile(std::string(KVX7CTL_GOLDEN_DIR) + "/" + c.golden));
        EXPECT_EQ(outcome.err, "");
    }
}

TEST(Conventions, VersionNamesTheToolAndTheLibraryFileVersion) {
    const Outcome outcome = RunTool({"--version"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "kvx7ctl 2.30.2.2 (library 2.30.2.2)\n");
}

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

TEST(Conventions, ListNamesTheVirtualControllerOfSim) {
    const Outcome plain = RunTool({"--sim", "list"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, "INDEX  SERIAL\n0      SIM00001\n");
    const Outcome json = RunTool({"--json", "--sim=LINE7", "list"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"([{"index": 0, "serial": "LINE7"}])"));
}

TEST(Conventions, ListWithoutControllersSaysSo) {
    const Outcome plain = RunTool({"list"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, "no controllers found\n");
    const Outcome json = RunTool({"--json", "list"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::array());
}

TEST(Conventions, OptionsAreTakenBeforeAndAfterTheSubcommand) {
    const std::string expected = "SETTING             TARGET  VALUE\ncmn-sampling-cycle  -       2\n";
    EXPECT_EQ(RunTool({"--sim", "get", "cmn-sampling-cycle"}).out, expected);
    EXPECT_EQ(RunTool({"get", "cmn-sampling-cycle", "--sim"}).out, expected);
}

struct MissingCase {
    std::vector<std::string> environment;
    std::vector<std::string> arguments;
    std::string message;
};

TEST(Conventions, AControllerThatIsNotThereExitsWithTwo) {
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
        EXPECT_THAT(outcome.err, HasSubstr("kvx7ctl: " + c.message + "\n"));
        EXPECT_EQ(outcome.out, "");
    }
}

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
    std::string operation;
};

class DeviceFailures : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(folder_ / "one.json", R"({"format": "kvx7ctl-backup", "version": 1, "settings": {"out-span": {"1": 1.0}}})");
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
            std::vector<std::string> arguments = options;
            arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
            const Outcome outcome = RunTool(arguments);
            EXPECT_EQ(outcome.exitCode, 3);
            EXPECT_EQ(outcome.err, "kvx7ctl: " + command.operation + ": " + result + "\n");
            EXPECT_EQ(outcome.out, "");
        }
    }

    TempFolder folder_;
    std::vector<DeviceCommand> commands_;
};

TEST_F(DeviceFailures, AnErrorReplyNamesTheOperationTheResultAndTheControllersCode) {
    ExpectEachFailsWith({"--sim", "--sim-options", "faults=error:every=1"}, "KVX7_ERR_CONTROLLER (4), controller error 0x7F");
}

TEST_F(DeviceFailures, ASilentControllerEndsInACommunicationErrorAfterTheTimeout) {
    ExpectEachFailsWith({"--sim", "--sim-options", "faults=silent:every=1:silent=1000", "--timeout", "50"}, "KVX7_ERR_COMMUNICATION (6)");
}

}  // namespace
}  // namespace kvx7::cli_test
