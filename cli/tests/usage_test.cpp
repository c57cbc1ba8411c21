// How the command line helps the person typing it: help of a command, a suggestion for a
// mistyped command or option, a command that needs one of its own, -q, and the controller
// KVX7_SERIAL names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tool_process.h"

namespace kvx7::cli_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// help COMMAND prints what COMMAND --help prints, on stdout, exit 0.
TEST(Help, HelpOfACommandIsItsHelpOption) {
    // The usage text is matched with a line break after it, so a usage line that goes on past the
    // expected text fails.
    struct Case {
        std::vector<std::string> help;
        std::vector<std::string> option;
        std::string usage;
    };
    // The last case puts a program option before help and compares with a run without it: --sim
    // must leave the help text as it is.
    const Case cases[] = {
        {{"help"}, {"--help"}, "Usage: kvx7ctl [OPTIONS] SUBCOMMAND"},
        {{"help", "get"}, {"get", "--help"}, "Usage: kvx7ctl get [OPTIONS] [names...]"},
        {{"help", "buffer", "fetch"}, {"buffer", "fetch", "--help"}, "Usage: kvx7ctl buffer fetch [OPTIONS]"},
        {{"help", "buffer", "limits", "set"}, {"buffer", "limits", "set", "--help"}, "Usage: kvx7ctl buffer limits set [OPTIONS] file"},
        {{"--sim", "help", "restore"}, {"restore", "--help"}, "Usage: kvx7ctl restore [OPTIONS] file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.help));
        const Outcome help = RunTool(c.help);
        const Outcome option = RunTool(c.option);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.err, "");
        EXPECT_THAT(help.out, HasSubstr(c.usage + "\n"));
        // Both forms are compared as whole texts, so a footer that one of them prints and the
        // other does not fails here even when the usage line is right.
        EXPECT_EQ(help.out, option.out);
    }
}

// A command or a long option that is not known is a usage error that names what is nearest.
TEST(Suggestions, AMistypedCommandOrOptionNamesTheNearestOne) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // --memory is the farthest match asked for: three edits from --memories (y to i, then e and s
    // added), where the other suggestions are one edit away; a swap as in lsit counts as one. The
    // word after help is looked up from the program down, so the message says 'bufer' and not
    // 'help bufer'. Two cases have nothing near and must end without a question.
    const Case cases[] = {
        {{"restor", "line3.json"}, "unknown command 'restor'; did you mean 'restore'?"},
        {{"lsit", "--sim"}, "unknown command 'lsit'; did you mean 'list'?"},
        {{"gte", "out-span"}, "unknown command 'gte'; did you mean 'get'?"},
        {{"buffer", "fech"}, "unknown command 'buffer fech'; did you mean 'buffer fetch'?"},
        {{"buffer", "limits", "gett"}, "unknown command 'buffer limits gett'; did you mean 'buffer limits get'?"},
        {{"help", "bufer"}, "unknown command 'bufer'; did you mean 'buffer'?"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"buffer", "fetch", "--chunck", "5"}, "unknown option '--chunck'; did you mean '--chunk'?"},
        {{"--serail", "LINE3", "info"}, "unknown option '--serail'; did you mean '--serial'?"},
        {{"get", "--hed", "A", "out-span"}, "unknown option '--hed'; did you mean '--head'?"},
        {{"backup", "--memory=all", "x.json"}, "unknown option '--memory'; did you mean '--memories'?"},
        {{"measure", "--colour"}, "unknown option '--colour'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = RunTool(c.arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, "");
        // Just the first line is compared, and more may follow it. at(0) throws on an empty
        // stderr, which fails the test instead of reading past the end.
        EXPECT_EQ(Lines(outcome.err).at(0), "kvx7ctl: " + c.message);

        // --json goes in front, so the faulty words keep their order and must give the same
        // message, now without the program's name before it.
        std::vector<std::string> json{"--json"};
        json.insert(json.end(), c.arguments.begin(), c.arguments.end());
        const Outcome jsonOutcome = RunTool(json);
        EXPECT_EQ(jsonOutcome.exitCode, 1);
        // An ASSERT, because parse throws on text that is not one JSON value; the output is shown
        // when the count is wrong.
        ASSERT_EQ(Lines(jsonOutcome.err).size(), 1u) << jsonOutcome.err;
        const nlohmann::json error = nlohmann::json::parse(jsonOutcome.err);
        EXPECT_EQ(error["error"], c.message);
        EXPECT_EQ(error["exit-code"], 1);
    }
}

// A command with commands of its own, given none: they are listed on stderr, exit 1.
TEST(IncompleteCommands, TheCommandsOfTheCommandAreListed) {
    struct Case {
        std::vector<std::string> arguments;
        std::string first;
        // In the order they are listed: the check compares by position.
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {{"buffer"}, "kvx7ctl: buffer needs one of its commands:", {"configure", "start", "stop", "status", "fetch", "limits"}},
        {{"--sim", "buffer", "limits"}, "kvx7ctl: buffer limits needs one of its commands:", {"get", "set"}},
        {{}, "kvx7ctl: a command is needed:",
         {"help", "list", "info", "settings", "get", "set", "measure", "buffer", "backup", "restore", "diff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const Outcome outcome = RunTool(c.arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, "");
        const std::vector<std::string> lines = Lines(outcome.err);
        // A heading, a line for each command and a closing hint: the six commands of buffer make
        // eight lines. This has to hold before lines[i + 1] is read below.
        ASSERT_EQ(lines.size(), c.commands.size() + 2) << outcome.err;
        EXPECT_EQ(lines.front(), c.first);
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            // The space after the name keeps a longer name that merely begins with it from
            // passing.
            EXPECT_THAT(lines[i + 1], StartsWith("  " + c.commands[i] + " "));
        }
        EXPECT_THAT(lines.back(), HasSubstr("kvx7ctl help"));
    }
    // With --json there is no table: the commands are joined into the message itself, and stderr
    // stays a single line.
    const Outcome json = RunTool({"--json", "buffer", "limits"});
    EXPECT_EQ(json.exitCode, 1);
    ASSERT_EQ(Lines(json.err).size(), 1u) << json.err;
    EXPECT_EQ(nlohmann::json::parse(json.err)["error"], "buffer limits needs one of its commands: get, set");
}

// -q: no notes on stderr, errors as ever.
TEST(Quiet, NotesAreLeftOutAndErrorsAreNot) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;  // a part of stderr; empty: stderr is empty
    };
    // The first case shows that the note exists; without it the silent cases would prove nothing.
    // -q works before the command and --quiet after it, and --json silences the note too. In the
    // last case every request is made to fail, and the error must come through in spite of -q.
    const Case cases[] = {
        {{"--sim", "buffer", "status", "--wait"}, 0, "buffer status: waiting until the recording stops"},
        {{"-q", "--sim", "buffer", "status", "--wait"}, 0, ""},
        {{"--sim", "buffer", "status", "--wait", "--quiet"}, 0, ""},
        {{"--json", "--sim", "buffer", "status", "--wait"}, 0, ""},
        {{"-q", "--sim", "--sim-options", "faults=error:every=1", "get", "out-span"}, 3, "kvx7ctl: get out-span OUT1: KVX7_ERR_CONTROLLER (4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Outcome outcome = RunTool(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        // HasSubstr("") matches any text, so an expected silence needs its own exact comparison.
        if (c.err.empty()) {
            EXPECT_EQ(outcome.err, "");
        } else {
            EXPECT_THAT(outcome.err, HasSubstr(c.err));
        }
    }
}

// KVX7_SERIAL stands for --serial where the command line names no controller.
TEST(DefaultController, KvxSerialActsAsSerialUnlessTheCommandLineChooses) {
    struct Case {
        std::string serial;
        std::vector<std::string> arguments;
        int exitCode;
        std::string err;  // a part of stderr; empty: stderr is empty
    };
    // SIM00009 is not among these two. A case that names it in KVX7_SERIAL and still succeeds
    // therefore shows that the command line won.
    const std::string listed = "FTD2XX_VIRTUAL=SIM00001,SIM00002";
    // An empty KVX7_SERIAL counts as not set. A malformed one is a usage error (1), told apart
    // from a well-formed serial number that is not listed (2).
    const Case cases[] = {
        {"SIM00009", {"get", "cmn-sampling-cycle"}, 2, "kvx7ctl: no controller SIM00009 (listed: SIM00001, SIM00002)"},
        {"SIM00002", {"get", "cmn-sampling-cycle"}, 0, ""},
        {"SIM00009", {"--serial", "SIM00001", "get", "cmn-sampling-cycle"}, 0, ""},
        {"SIM00009", {"--index", "1", "get", "cmn-sampling-cycle"}, 0, ""},
        {"SIM00009", {"--sim", "get", "cmn-sampling-cycle"}, 0, ""},
        {"", {"get", "cmn-sampling-cycle"}, 0, ""},
        {"not/serial", {"get", "cmn-sampling-cycle"}, 1, "kvx7ctl: KVX7_SERIAL=not/serial: a serial number is 1 to 15 letters and digits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial + " " + testing::PrintToString(c.arguments));
        const Outcome outcome = RunTool(c.arguments, {listed, "KVX7_SERIAL=" + c.serial});
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        if (c.err.empty()) {
            EXPECT_EQ(outcome.err, "");
            // The exact table, padding included: the first column is the 18 letters of
            // cmn-sampling-cycle and two spaces wide.
            EXPECT_EQ(outcome.out, "SETTING             TARGET  VALUE\ncmn-sampling-cycle  -       2 (100 us)\n");
        } else {
            EXPECT_THAT(outcome.err, HasSubstr(c.err));
            EXPECT_EQ(outcome.out, "");
        }
    }
    // The requests go to the controller it names, not to the first one listed.
    const Outcome traced = RunTool({"--trace", "get", "cmn-sampling-cycle"}, {listed, "KVX7_SERIAL=SIM00002"});
    EXPECT_EQ(traced.exitCode, 0);
    // Both controllers print the same value in the cases above, so the output cannot tell which
    // one was asked; the trace can.
    EXPECT_THAT(traced.err, HasSubstr(" SIM00002 request "));
    EXPECT_THAT(traced.err, ::testing::Not(HasSubstr(" SIM00001 request ")));
}

}  // namespace
}  // namespace kvx7::cli_test
