// backup, restore and diff: settings carried from one controller to another through a file,
// files refused whole, and restores that cannot write everything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "tool_process.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kvx7::cli_test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// The names the settings listing marks BACKUP yes (the golden listing, built from the
// command tables of the protocol).
std::set<std::string> NamesBackedUp() {
    // The listing is a table of fixed-width columns with a header in the first line, so a
    // setting's BACKUP mark stands at the same offset in each row as the heading does.
    const std::vector<std::string> lines = Lines(ReadFile(std::string(KVX7CTL_GOLDEN_DIR) + "/settings.txt"));
    // at(0) throws on an empty listing. If the heading were missing, find would give npos and the
    // compare below would throw std::out_of_range, so a changed listing fails the test instead of
    // yielding an empty set that matches nothing.
    const std::size_t column = lines.at(0).find("BACKUP");
    std::set<std::string> names;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Compares three characters at the column's offset, so a "yes" elsewhere in the row does
        // not count.
        if (lines[i].compare(column, 3, "yes") == 0) {
            // The name is the row's first word, up to the first space.
            names.insert(lines[i].substr(0, lines[i].find(' ')));
        }
    }
    // A set, because the tests compare it with names gathered from a JSON object, where the
    // listing's order plays no part.
    return names;
}

// Every value of a backup's settings, in file order, as the tool labels them in its messages.
std::vector<std::string> ValueLabels(const nlohmann::ordered_json& settings) {
    // Takes ordered_json because a plain nlohmann::json sorts its keys by name. The labels have to
    // follow the file, as the test with injected faults works out from a label's position which
    // write fails.
    std::vector<std::string> labels;
    for (const auto& [name, value] : settings.items()) {
        // A plain number belongs to the controller as a whole and counts as one value under the
        // bare name.
        if (!value.is_object()) {
            labels.push_back(name);
            continue;
        }
        for (const auto& [key, ignored] : value.items()) {
            // An object holds one value per head or output: "head-setup-mode" with keys A and B
            // gives "head-setup-mode head A" and "head-setup-mode head B", while "out-span" with
            // keys 1 and 2 gives "out-span OUT1" and "out-span OUT2".
            labels.push_back(name + (key == "A" || key == "B" ? " head " + key : " OUT" + key));
        }
    }
    // The size of this list is the number of values the tool reports, which is larger than the
    // number of settings as soon as one of them has two targets.
    return labels;
}

// One "set" command with the result expected from it in the backup and in the diff. The value must
// differ from the fresh one, otherwise diff would not list the setting and the expected
// differences would be one too long.
struct Change {
    std::vector<std::string> arguments;  // after "set"
    std::string name;
    std::string target;  // JSON key, empty for the controller as a whole
    Json value;
    Json fresh;  // what a fresh controller holds
};

// In the order of the settings listing, which diff follows.
const Change kChanges[] = {
    {{"head-median-filter", "3", "--head", "B"}, "head-median-filter", "B", 3, 0},
    {{"head-calib-correct-value-a", "12.345678", "--head", "A"}, "head-calib-correct-value-a", "A", 12.345678, 0.0},
    {{"out-trigger-delay", "12345", "--out", "1"}, "out-trigger-delay", "1", 12345, 0},
    {{"out-scaling-voltage-value-a", "1.5", "--out", "1"}, "out-scaling-voltage-value-a", "1", 1.5, 10.0},
    {{"out-span", "2.5", "--out", "2"}, "out-span", "2", 2.5, 1.0},
    {{"cmn-sampling-cycle", "5"}, "cmn-sampling-cycle", "", 5, 2},
    {{"sys-rs232c-parity", "2"}, "sys-rs232c-parity", "", 2, 0},
    {{"buffer-store-num", "5000"}, "buffer-store-num", "", 5000, 1000},
    {{"buffer-trigger-delay", "100000000"}, "buffer-trigger-delay", "", 100000000, 0},
    {{"buffer-event-condition", "4", "--out", "2"}, "buffer-event-condition", "2", 4, 0},
};

// Two simulated controllers and a folder for the files passed between them. GoogleTest builds a
// new fixture object for each test, so both simulators start fresh and a test may rely on their
// defaults.
class TwoControllers : public ::testing::Test {
protected:
    // A simulator with no path has no port to connect to. A fatal failure in SetUp keeps
    // GoogleTest from running the test body, so the tool is not started against an empty port.
    void SetUp() override { ASSERT_FALSE(first_.path().empty() || second_.path().empty()) << "kvx7-sim did not start"; }

    // Runs the tool against the controller with the given serial. The option goes in front of the
    // command, which is why the argument list is taken by value and extended here.
    Outcome Tool(const std::string& serial, std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--serial", serial});
        // Both ports are offered on each run and the serial alone picks the controller. That is
        // also what lets a test ask for a serial such as SIMC that neither port has.
        return RunTool(arguments, {"FTD2XX_PORTS=SIMA=" + first_.path() + ",SIMB=" + second_.path()});
    }

    Simulator first_;
    Simulator second_;
    TempFolder folder_;
};

// Changes SIMA, backs it up and checks the file, then diffs, restores and diffs again on SIMB. A
// last backup from SIMB closes the circle: it checks the settings without leaning on diff, which
// could share a mistake with restore.
TEST_F(TwoControllers, RestoringABackupOntoASecondControllerGivesIdenticalSettings) {
    for (const Change& change : kChanges) {
        std::vector<std::string> arguments{"set"};
        arguments.insert(arguments.end(), change.arguments.begin(), change.arguments.end());
        // Fatal, because a change that was not made would surface later as confusing mismatches in
        // the file and the diff.
        ASSERT_EQ(Tool("SIMA", arguments).exitCode, 0) << change.name;
    }
    const std::string saved = folder_ / "sima.json";
    const Outcome backup = Tool("SIMA", {"backup", saved});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    const Json file = Json::parse(ReadFile(saved));
    EXPECT_EQ(file["format"], "kvx7ctl-backup");
    EXPECT_EQ(file["version"], 2);
    // Without --memories and --limits neither key is written at all, not even as an empty object.
    EXPECT_FALSE(file.contains("memories"));
    EXPECT_FALSE(file.contains("limits"));
    EXPECT_EQ(file["library"], "2.30.2.2");
    EXPECT_EQ(file["serial"], "SIMA");
    // None of the changes switches the setting memory, so the fresh controller's memory 0 is still
    // the active one.
    EXPECT_EQ(file["memory"], 0);
    std::set<std::string> names;
    for (const auto& [name, value] : file["settings"].items()) {
        names.insert(name);
        if (value.is_object()) {  // both heads or both outputs
            // A backup holds both heads or both outputs even where a single one was changed. The
            // size check rules out a third key beside the pair.
            EXPECT_EQ(value.size(), 2u) << name;
            EXPECT_TRUE((value.contains("A") && value.contains("B")) || (value.contains("1") && value.contains("2"))) << name;
        }
    }
    // Equality works both ways: a setting missing from the backup fails, and so does one that the
    // listing does not mark.
    EXPECT_EQ(names, NamesBackedUp());
    // Parsed a second time as ordered_json, the type ValueLabels takes. The count feeds the
    // expected output of backup, diff and restore below.
    const std::size_t values = ValueLabels(nlohmann::ordered_json::parse(ReadFile(saved))["settings"]).size();
    EXPECT_EQ(backup.out, "SIMA: " + std::to_string(values) + " values of " + std::to_string(names.size()) + " settings saved to " + saved + "\n");
    for (const Change& change : kChanges) {
        const Json& value = file["settings"][change.name];
        // An empty target means the setting is a plain number; otherwise the value sits one level
        // deeper, as 2.5 does under "out-span" and "2".
        EXPECT_EQ(change.target.empty() ? value : value[change.target], change.value) << change.name;
    }

    // Before: exactly the changed values differ, against what a fresh controller holds.
    const Outcome before = Tool("SIMB", {"--json", "diff", saved});
    // 6 is the code for "differs", a result and not a failure, so nothing here depends on the
    // error output.
    ASSERT_EQ(before.exitCode, 6) << before.err;
    // "compared" counts all values in the file, the equal ones included, while "differences" lists
    // just the unequal ones.
    Json expected = {{"compared", values}, {"differences", Json::array()}};
    for (const Change& change : kChanges) {
        // JSON arrays compare in order, so the entries of kChanges have to stand in the order diff
        // reports them. A setting of the whole controller has null as its target, which is what a
        // default-built Json is.
        expected["differences"].push_back({{"setting", change.name},
                                           {"target", change.target.empty() ? Json() : Json(change.target)},
                                           {"file", change.value},
                                           {"controller", change.fresh}});
    }
    EXPECT_EQ(Json::parse(before.out), expected);

    const Outcome restore = Tool("SIMB", {"restore", saved});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    // All values of the file are written, including the ones SIMB already holds, so the count
    // equals that of the backup.
    EXPECT_EQ(restore.out, "SIMB: " + std::to_string(values) + " values written\n");
    EXPECT_EQ(restore.err, "");

    const Outcome after = Tool("SIMB", {"diff", saved});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.out, "no differences in " + std::to_string(values) + " values\n");

    const std::string copied = folder_ / "simb.json";
    ASSERT_EQ(Tool("SIMB", {"backup", copied}).exitCode, 0);
    // Compares "settings" alone, since the two files rightly differ in "serial".
    EXPECT_EQ(Json::parse(ReadFile(copied))["settings"], file["settings"]);
}

// A script runs `diff FILE || restore FILE`-like checks on the exit code: "differs" has a code
// of its own, which no failure of diff shares.
TEST_F(TwoControllers, DiffSharesItsCodeForDiffersWithNoFailure) {
    // The change makes SIMA's backup differ from SIMB, while SIMB's own backup agrees with it. The
    // two files give the 6 and the 0 in the table below.
    ASSERT_EQ(Tool("SIMA", {"set", "out-span", "2.5", "--out", "2"}).exitCode, 0);
    const std::string saved = folder_ / "sima.json";
    const std::string same = folder_ / "simb.json";
    ASSERT_EQ(Tool("SIMA", {"backup", saved}).exitCode, 0);
    ASSERT_EQ(Tool("SIMB", {"backup", same}).exitCode, 0);
    struct Case {
        std::string serial;
        std::vector<std::string> arguments;
        int exitCode;
    };
    // The same controller and command are used with one thing wrong at a time. Usage errors give
    // 1, a controller that is not found 2 and a file error 4, so 6 stays unique to a real
    // difference.
    const Case cases[] = {
        {"SIMB", {"diff", same}, 0},                          // they agree
        {"SIMB", {"diff", saved}, 6},                         // they differ
        {"SIMB", {"diff", saved, "--frobnicate"}, 1},         // a typo in an option
        {"SIMB", {"dif", saved}, 1},                          // a typo in the command
        {"SIMB", {"diff"}, 1},                                // no file
        {"SIMB", {"diff", folder_ / "missing.json"}, 4},      // a file that is not there
        {"SIMC", {"diff", saved}, 2},                         // no such controller
    };
    for (const Case& c : cases) {
        const Outcome outcome = Tool(c.serial, c.arguments);
        // The first and last argument are printed because several cases share the command and
        // differ in the last word alone.
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments.front() << " " << c.arguments.back() << ": " << outcome.err;
    }
}

// Checks the text table, one setting with a target and one without.
TEST_F(TwoControllers, DiffShowsTheFilesValueBesideTheControllers) {
    ASSERT_EQ(Tool("SIMA", {"set", "out-span", "2.5", "--out", "2"}).exitCode, 0);
    ASSERT_EQ(Tool("SIMA", {"set", "cmn-off-daley", "4"}).exitCode, 0);
    const std::string saved = folder_ / "sima.json";
    ASSERT_EQ(Tool("SIMA", {"backup", saved}).exitCode, 0);
    const Outcome diff = Tool("SIMB", {"diff", saved});
    EXPECT_EQ(diff.exitCode, 6);
    // Compared as a whole, spacing included. A column is as wide as its longest entry plus two
    // spaces: "cmn-off-daley" has 13 characters, so TARGET starts after 15. Fractional settings
    // show six decimals, whole ones none, and "-" stands for the controller as a whole.
    EXPECT_EQ(diff.out,
              "SETTING        TARGET  FILE      CONTROLLER\n"
              "out-span       OUT2    2.500000  1.000000\n"
              "cmn-off-daley  -       4         0\n");
}

// The settings a backup of all memories keeps once, in "settings": the system unit's.
const std::set<std::string> kKeptOnce = {
    "sys-mem-change-priority", "sys-rs232c-baudrate", "sys-rs232c-data-len", "sys-rs232c-parity", "sys-measure-update-cycle",
    "sys-console-start-no", "sys-console-panel-lock", "sys-console-language", "sys-rs232c-out-mode", "sys-rs232c-out-type",
    "buffer-self-stop", "buffer-upper-limit1-judge-count", "buffer-upper-limit2-judge-count", "buffer-lower-limit1-judge-count",
    "buffer-lower-limit2-judge-count",
};

// Follows per-memory settings, settings kept once and limit data through one file. Memories 3 and
// 15 get different changes and memory 0 none, so a value written to the wrong memory would show.
TEST_F(TwoControllers, AllMemoriesAndTheLimitDataGoToOneFileAndBack) {
    // Memory 3 and memory 15 of SIMA changed, the system unit too, and memory 3 left active.
    const std::vector<std::vector<std::string>> changes = {
        {"set", "exec-mem-change", "15"}, {"set", "cmn-off-daley", "3"},
        {"set", "exec-mem-change", "3"},  {"set", "out-span", "2.5", "--out", "1"}, {"set", "head-median-filter", "2", "--head", "A"},
        {"set", "sys-rs232c-parity", "2"},
    };
    // The order matters: a "set" lands in the memory that is active at that moment, so each
    // exec-mem-change decides where the following changes go. The parity belongs to the system
    // unit and is the same whichever memory is active.
    for (const auto& change : changes) {
        ASSERT_EQ(Tool("SIMA", change).exitCode, 0) << change[1];
    }
    // Limit data in runs: points 1 to 10 and 95 991 to 96 000 of upper limit 1, all of lower limit 2.
    const std::string limits = folder_ / "limits.json";
    // An entry is first point, last point, value, with both ends included. The file has empty
    // "settings", so limit data can be restored on its own.
    WriteFile(limits, R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "limits": {
        "buffer-upper-limit1-data": [[1, 10, 1.25], [95991, 96000, -2.5]],
        "buffer-lower-limit2-data": [[1, 96000, -0.125]]}})");
    const Outcome limited = Tool("SIMA", {"restore", limits});
    ASSERT_EQ(limited.exitCode, 0) << limited.err;
    // The two runs of upper limit 1 have 10 points each and lower limit 2 has 96 000, which makes
    // 96 020. Points the file does not name are not counted.
    EXPECT_EQ(limited.out, "SIMA: 0 values and 96020 points of limit data written\n");

    const std::string saved = folder_ / "all.json";
    const Outcome backup = Tool("SIMA", {"--json", "backup", "--memories", "all", "--limits", saved});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    const Json file = Json::parse(ReadFile(saved));
    EXPECT_EQ(file["version"], 2);
    // The last exec-mem-change was to 3. A restore uses this entry to choose the memory it leaves
    // active.
    EXPECT_EQ(file["memory"], 3);
    std::set<std::string> once;
    for (const auto& [name, value] : file["settings"].items()) {
        once.insert(name);
    }
    EXPECT_EQ(once, kKeptOnce);
    ASSERT_EQ(file["memories"].size(), 16u);
    std::set<std::string> perMemory;
    // Memory 0 stands for the others here: its names are taken as the list of settings kept per
    // memory.
    for (const auto& [name, value] : file["memories"]["0"].items()) {
        perMemory.insert(name);
    }
    std::set<std::string> all = once;
    all.insert(perMemory.begin(), perMemory.end());
    // Together the two places must hold just what a plain backup holds, so splitting the settings
    // loses none and adds none.
    EXPECT_EQ(all, NamesBackedUp());
    // A name found in both places would be counted twice in the sum but once in the union, so
    // equal sizes mean the two sets do not overlap.
    EXPECT_EQ(once.size() + perMemory.size(), all.size());  // each in one place only
    EXPECT_EQ(file["settings"]["sys-rs232c-parity"], 2);
    // Output 2 was not changed and keeps its 1.0 beside the new 2.5 of output 1.
    EXPECT_EQ(file["memories"]["3"]["out-span"], Json::parse(R"({"1": 2.5, "2": 1.0})"));
    EXPECT_EQ(file["memories"]["3"]["head-median-filter"]["A"], 2);
    EXPECT_EQ(file["memories"]["15"]["cmn-off-daley"], 3);
    // Memory 0 must still hold the defaults, which shows that the changes made in memories 3 and
    // 15 did not leak into it.
    EXPECT_EQ(file["memories"]["0"]["out-span"], Json::parse(R"({"1": 1.0, "2": 1.0})"));
    EXPECT_EQ(file["memories"]["0"]["cmn-off-daley"], 0);
    // Runs of equal values; the defaults are 0.5, 0.8, -0.5 and -0.8 at every point.
    EXPECT_EQ(file["limits"], Json::parse(R"({
        "buffer-upper-limit1-data": [[1, 10, 1.25], [11, 95990, 0.5], [95991, 96000, -2.5]],
        "buffer-upper-limit2-data": [[1, 96000, 0.8]],
        "buffer-lower-limit1-data": [[1, 96000, -0.5]],
        "buffer-lower-limit2-data": [[1, 96000, -0.125]]})"));
    const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(ReadFile(saved));
    // A setting kept per memory counts 16 times, once for each memory, and twice that if it has
    // two heads or outputs.
    std::size_t counted = ValueLabels(ordered["settings"]).size();
    for (const auto& [memory, settings] : ordered["memories"].items()) {
        counted += ValueLabels(settings).size();
    }
    // "settings" counts different names, while "values" counts what is stored across the memories.
    // The two are therefore far apart in a backup of this kind.
    EXPECT_EQ(Json::parse(backup.out), Json({{"serial", "SIMA"}, {"file", saved}, {"memories", Json::parse("[0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]")},
                                             {"settings", all.size()}, {"values", counted}, {"limits", true}}));
    // The backup left SIMA's active memory as it was.
    EXPECT_EQ(Tool("SIMA", {"get", "exec-mem-change"}).out, "SETTING          TARGET  VALUE\nexec-mem-change  -       3\n");

    // A fresh SIMB differs in memories 3 and 15, the system unit and the limit data.
    const Outcome before = Tool("SIMB", {"diff", saved});
    EXPECT_EQ(before.exitCode, 6);
    // The rows come in a fixed order: settings kept once, then the memories by number, then limit
    // data. MEMORY shows "-" for what does not belong to a memory. Neighbouring points that differ
    // in the same way share a row, so 96 000 points of lower limit 2 take one line.
    EXPECT_EQ(before.out,
              "MEMORY  SETTING                   TARGET                 FILE       CONTROLLER\n"
              "-       sys-rs232c-parity         -                      2          0\n"
              "3       head-median-filter        head A                 2          0\n"
              "3       out-span                  OUT1                   2.500000   1.000000\n"
              "15      cmn-off-daley             -                      3          0\n"
              "-       buffer-upper-limit1-data  points 1 to 10         1.250000   0.500000\n"
              "-       buffer-upper-limit1-data  points 95991 to 96000  -2.500000  0.500000\n"
              "-       buffer-lower-limit2-data  points 1 to 96000      -0.125000  -0.800000\n");
    // diff left SIMB's active memory as it was.
    EXPECT_EQ(Tool("SIMB", {"get", "exec-mem-change"}).out, "SETTING          TARGET  VALUE\nexec-mem-change  -       0\n");

    const Outcome restore = Tool("SIMB", {"--json", "restore", saved});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    // Unlike the limits file above, this one covers all four sets, so 384 000 points are written
    // although most already had the right value.
    EXPECT_EQ(Json::parse(restore.out), Json({{"serial", "SIMB"}, {"file", saved}, {"written", counted}, {"written-points", 4 * 96000},
                                              {"failed", 0}, {"failures", Json::array()}}));
    // The memory active at the backup is active again, and nothing differs.
    EXPECT_EQ(Tool("SIMB", {"get", "exec-mem-change"}).out, "SETTING          TARGET  VALUE\nexec-mem-change  -       3\n");
    const Outcome after = Tool("SIMB", {"diff", saved});
    EXPECT_EQ(after.exitCode, 0) << after.out;
    // The points are counted apart from the values, and this text appears when both agree in full.
    EXPECT_EQ(after.out, "no differences in " + std::to_string(counted) + " values and 384000 points of limit data\n");

    const std::string copied = folder_ / "simb.json";
    ASSERT_EQ(Tool("SIMB", {"backup", "--memories", "all", "--limits", copied}).exitCode, 0);
    const Json copy = Json::parse(ReadFile(copied));
    // The sections are compared one by one because "serial" differs between the two files.
    EXPECT_EQ(copy["settings"], file["settings"]);
    EXPECT_EQ(copy["memories"], file["memories"]);
    EXPECT_EQ(copy["limits"], file["limits"]);
}

// Checks the JSON form of a plain backup and restore, without other memories or limit data.
TEST_F(TwoControllers, BackupAndRestoreSayWhatTheyDidInJson) {
    const std::string saved = folder_ / "sima.json";
    const Outcome backup = Tool("SIMA", {"--json", "backup", saved});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    const std::size_t values = ValueLabels(nlohmann::ordered_json::parse(ReadFile(saved))["settings"]).size();
    // A plain backup lists the one memory it read, 0 on a fresh controller, and reports "limits"
    // as false.
    EXPECT_EQ(Json::parse(backup.out), Json({{"serial", "SIMA"}, {"file", saved}, {"memories", {0}}, {"settings", NamesBackedUp().size()},
                                             {"values", values}, {"limits", false}}));

    const Outcome restore = Tool("SIMB", {"--json", "restore", saved});
    ASSERT_EQ(restore.exitCode, 0) << restore.err;
    // A file without limit data gives a result without "written-points"; the comparison of the
    // whole object would fail if the key were there.
    EXPECT_EQ(Json::parse(restore.out), Json({{"serial", "SIMB"}, {"file", saved}, {"written", values}, {"failed", 0}, {"failures", Json::array()}}));
}

struct BadFile {
    std::string settings;  // the "settings" object, or a whole file when it does not start with '{"'
    std::string problem;
};

// Runs both commands that read a backup on each bad file, since diff must refuse the same files as
// restore. The exit code, the message and the empty output are checked per run, and the trace once
// at the end.
TEST(Restore, RefusesAnInvalidFileWholeWithoutSendingAnything) {
    // A problem names its place by the path of keys, with list entries in brackets:
    // "memories.3.out-span.1" or "limits.buffer-upper-limit1-data[0]". Several values lie just
    // past a bound, such as point 0, point 96001, 10.0 for a span and 17 for a count that ends at
    // 16.
    const BadFile cases[] = {
        {"not json at all", "is not JSON"},
        {R"([1, 2])", "the file holds no JSON object"},
        {R"({"format": "other", "version": 1, "settings": {}})", "\"format\" is not \"kvx7ctl-backup\""},
        {R"({"format": "kvx7ctl-backup", "version": 3, "settings": {}})", "\"version\" is not 1 or 2"},
        {R"({"format": "kvx7ctl-backup", "settings": {}})", "\"version\" is not 1 or 2"},
        // Version 1 files hold the active memory's settings only.
        {R"({"format": "kvx7ctl-backup", "version": 1, "settings": {}, "memories": {}})", "\"memories\" needs version 2"},
        {R"({"format": "kvx7ctl-backup", "version": 1, "settings": {}, "limits": {}})", "\"limits\" needs version 2"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "memories": {"16": {}}})", "memories.16: no setting memory '16' (0 to 15)"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "memories": {"03": {}}})", "memories.03: no setting memory '03' (0 to 15)"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "memories": {"3": []}})", "memories.3: not an object of settings"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "memories": {"3": {"out-span": {"1": 12.0}}}})",
         "memories.3.out-span.1: 12.0 is outside 0.1 to 9.999999"},
        // With memories, what the controller keeps once and what it keeps per memory each have their place.
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "memories": {"3": {"sys-rs232c-parity": 1}}})",
         "memories.3.sys-rs232c-parity: kept once, not per memory; it belongs in \"settings\""},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {"out-span": {"1": 2.0}}, "memories": {}})",
         "out-span: kept per memory; with \"memories\" it belongs in a memory"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "memories": {}, "memory": 16})", "\"memory\" is not a setting memory 0 to 15"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "limits": {"upper": []}})", "limits.upper: no such set of limit data"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "limits": {"buffer-upper-limit1-data": [[0, 5, 1.0]]}})",
         "limits.buffer-upper-limit1-data[0]: points 0 to 5 are not a range within 1 to 96000"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "limits": {"buffer-lower-limit2-data": [[1, 96001, 1.0]]}})",
         "limits.buffer-lower-limit2-data[0]: points 1 to 96001 are not a range within 1 to 96000"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "limits": {"buffer-upper-limit2-data": [[1, 5, 1000.0]]}})",
         "limits.buffer-upper-limit2-data[0]: 1000.0 is not a value within -999.999999 to 999.999999"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "limits": {"buffer-upper-limit2-data": [[1, 5]]}})",
         "limits.buffer-upper-limit2-data[0]: not [first point, last point, value]"},
        {R"({"format": "kvx7ctl-backup", "version": 1})", "\"settings\" is not an object"},
        {R"("no-such-setting": 1)", "no-such-setting: no such setting"},
        {R"("out-average-times": {"1": 17})", "out-average-times.1: 17 is outside 0 to 16"},
        {R"("out-span": {"1": 0.05})", "out-span.1: 0.05 is outside 0.1 to 9.999999"},
        {R"("head-calib-measure-value-b": {"A": -950.5})", "head-calib-measure-value-b.A: -950.5 is outside -950.0 to 950.0"},
        {R"("out-span": {"3": 1.0})", "out-span.3: no output '3'"},
        {R"("head-setup-mode": {"C": 0})", "head-setup-mode.C: no head 'C'"},
        {R"("head-setup-mode": {"a": 0})", "head-setup-mode.a: no head 'a'"},
        {R"("head-setup-mode": 0)", "head-setup-mode: not an object of heads A, B"},
        {R"("cmn-sampling-cycle": 1.5)", "cmn-sampling-cycle: 1.5 is not a whole number"},
        {R"("cmn-sampling-cycle": -1)", "cmn-sampling-cycle: -1 is not a whole number"},
        {R"("cmn-sampling-cycle": "2")", "cmn-sampling-cycle: '\"2\"' is not a number"},
        {R"("buffer-store-num": 0)", "buffer-store-num: 0 is outside 1 to 96000"},
        {R"("alarm-state": {"1": 0})", "alarm-state: not a setting that backups hold (it is read-only)"},
        {R"("exec-buffering": 1)", "exec-buffering: not a setting that backups hold (it acts on the controller)"},
        {R"("exec-mem-save": 0)", "exec-mem-save: not a setting that backups hold (it is an action)"},
        // One bad value spoils the whole file, good values before it included.
        {R"("cmn-sampling-cycle": 3, "out-span": {"1": 2.0, "2": 10.0})", "out-span.2: 10.0 is outside 0.1 to 9.999999"},
    };
    TempFolder folder;
    const std::string file = folder / "backup.json";
    const std::string trace = folder / "trace.log";
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.problem);
        // A case that begins with a quote is the inside of a "settings" object and gets wrapped
        // below. Anything else, starting with a brace, a bracket or plain text, is written to the
        // file as it stands.
        const bool whole = !c.settings.starts_with("\"");
        // The wrapper is version 1 with no "memories", where settings kept per memory may stand
        // directly in "settings". The short cases therefore reach the check they are meant for.
        WriteFile(file, whole ? c.settings : R"({"format": "kvx7ctl-backup", "version": 1, "settings": {)" + c.settings + "}}");
        for (const char* command : {"restore", "diff"}) {
            const Outcome outcome = RunTool({"--sim", command, file}, {"FTD2XX_TRACE=" + trace});
            EXPECT_EQ(outcome.exitCode, 4);
            // A substring, because the message also carries text around the problem.
            EXPECT_THAT(outcome.err, HasSubstr(c.problem));
            EXPECT_EQ(outcome.out, "");
        }
    }
    // A request in the trace would mean the tool had talked to the controller before it finished
    // checking the file.
    EXPECT_THAT(Lines(ReadFile(trace)), ::testing::Not(::testing::Contains(HasSubstr(" request "))));
}

// A file of arrays nested within each other: at most 64 levels are read (the value then refused
// as any bad value), more are refused as a bad file before anything is built from them, however
// deep (a stack overflow otherwise), and the tool's next run goes on as usual.
TEST(Restore, RefusesAFileNestedDeeperThanSixtyFourLevelsAsABadFile) {
    struct Nested {
        std::size_t levels;  // the file's own object and "settings" counted
        std::string problem;
    };
    // 64 and 65 lie on either side of the bound. At 64 the file is read and the nested arrays are
    // refused for not being a number, quoted by their first brackets; at 65 the depth itself is
    // the problem.
    const Nested cases[] = {
        {64, "cmn-sampling-cycle: '[[[["},
        {65, " nests arrays and objects deeper than 64 levels"},
        {100000, " nests arrays and objects deeper than 64 levels"},
    };
    TempFolder folder;
    const std::string file = folder / "deep.json";
    const std::string trace = folder / "trace.log";
    for (const Nested& c : cases) {
        SCOPED_TRACE(c.levels);
        // The file's object and "settings" are two of the levels, so 64 levels need 62 arrays and
        // 65 need 63.
        const std::size_t arrays = c.levels - 2;
        WriteFile(file, R"({"format": "kvx7ctl-backup", "version": 1, "settings": {"cmn-sampling-cycle": )" + std::string(arrays, '[') +
                            std::string(arrays, ']') + "}}");
        for (const char* command : {"restore", "diff"}) {
            const Outcome outcome = RunTool({"--sim", command, file}, {"FTD2XX_TRACE=" + trace});
            EXPECT_EQ(outcome.exitCode, 4) << outcome.err;
            EXPECT_THAT(outcome.err, HasSubstr(c.problem));
            for (const std::string& line : Lines(outcome.err)) {
                // The path of the temporary folder varies in length from one machine to another,
                // so it is taken off before the line is measured.
                const bool named = line.find(file) != std::string::npos;
                EXPECT_LT(line.size() - (named ? file.size() : 0), 100u) << "a value from the file is quoted short: " << line;
            }
            EXPECT_EQ(outcome.out, "");
            const Outcome json = RunTool({"--sim", "--json", command, file}, {"FTD2XX_TRACE=" + trace});
            EXPECT_EQ(json.exitCode, 4) << json.err;
            // With false as the third argument the parser does not throw on bad input but returns
            // a discarded value. That is not an object, so the next check fails and prints the
            // text.
            const Json error = Json::parse(json.err, nullptr, false);
            ASSERT_TRUE(error.is_object()) << json.err;
            EXPECT_EQ(error["exit-code"], 4);
            // A file that is no JSON says so in "detail"; the problems of a file read list in "problems".
            std::vector<std::string> said{error["detail"].get<std::string>()};
            if (error["problems"].is_array()) {
                for (const Json& problem : error["problems"]) {
                    said.push_back(problem.get<std::string>());
                }
            }
            // Searching "detail" and "problems" together lets one check serve both kinds of
            // refusal.
            EXPECT_THAT(said, ::testing::Contains(HasSubstr(c.problem)));
        }
    }
    EXPECT_THAT(Lines(ReadFile(trace)), ::testing::Not(::testing::Contains(HasSubstr(" request "))));
    const Outcome next =
        RunTool({"--sim", "restore", "-"}, {}, R"({"format": "kvx7ctl-backup", "version": 1, "settings": {"cmn-sampling-cycle": 3}})");
    EXPECT_EQ(next.exitCode, 0) << next.err;
}

// A name or value of 100 000 characters is quoted in its problem by its first few dozen.
TEST(Restore, QuotesAHugeNameOrValueShort) {
    const std::string huge(100000, 'x');
    // The long text stands in turn as a setting, a target, a value, a memory, a set of limit data
    // and a limit value, so each place that quotes from the file is tried.
    const std::string cases[] = {
        R"({"format": "kvx7ctl-backup", "version": 1, "settings": {")" + huge + R"(": 1}})",
        R"({"format": "kvx7ctl-backup", "version": 1, "settings": {"out-span": {")" + huge + R"(": 1.0}}})",
        R"({"format": "kvx7ctl-backup", "version": 1, "settings": {"cmn-sampling-cycle": ")" + huge + R"("}})",
        R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "memories": {")" + huge + R"(": {}}})",
        R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "limits": {")" + huge + R"(": []}})",
        R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}, "limits": {"buffer-upper-limit1-data": [[1, 5, ")" + huge + R"("]]}})",
    };
    TempFolder folder;
    const std::string file = folder / "huge.json";
    for (const std::string& c : cases) {
        // Just the start of the case is shown on a failure, which would otherwise print 100 000
        // characters. The same holds for the shortened error output below.
        SCOPED_TRACE(c.substr(0, 100));
        WriteFile(file, c);
        const Outcome outcome = RunTool({"--sim", "restore", file});
        EXPECT_EQ(outcome.exitCode, 4) << outcome.err.substr(0, 300);
        // Some of the text must still be there, so that a reader can recognise the entry in the
        // file.
        EXPECT_THAT(outcome.err, HasSubstr("xxxx"));
        // The message names the file, so its path is allowed for on top of the 300 characters.
        EXPECT_LT(outcome.err.size(), 300 + file.size()) << outcome.err.substr(0, 300);
    }
}

// Bytes that are not UTF-8 in a file: a bad file, reported in valid JSON with --json.
TEST(Restore, RefusesAFileThatIsNotUtf8AsABadFile) {
    TempFolder folder;
    const std::string file = folder / "latin1.json";
    // An ordinary literal, because a raw string would keep \xE9 as four characters. In UTF-8 the
    // byte 0xE9 has to be followed by two continuation bytes; here a quote follows, so the
    // sequence is invalid.
    WriteFile(file, "{\"format\": \"kvx7ctl-backup\", \"version\": 1, \"settings\": {\"\xE9\": 1}}");
    const Outcome outcome = RunTool({"--sim", "--json", "restore", file});
    EXPECT_EQ(outcome.exitCode, 4) << outcome.err;
    // The error output must itself parse, which it would not if the stray byte were copied into
    // it.
    const Json error = Json::parse(outcome.err, nullptr, false);
    ASSERT_TRUE(error.is_object()) << outcome.err;
    EXPECT_THAT(error["detail"].get<std::string>(), HasSubstr(file + " is not JSON"));
}

// A file that cannot be read or written: exit 4, the path and the system's reason.
TEST(Files, AFileThatCannotBeReadOrWrittenIsAFileErrorWithTheSystemsReason) {
    TempFolder folder;
    const std::string locked = folder / "locked.json";
    WriteFile(locked, R"({"format": "kvx7ctl-backup", "version": 1, "settings": {}})");
    // With no permissions left, even the owner cannot open the file.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const std::string lockedFolder = folder / "locked";
    std::filesystem::create_directory(lockedFolder);
    // The folder can be listed and entered but not written to, so creating a file in it fails
    // while its path still resolves.
    std::filesystem::permissions(lockedFolder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Permissions do not hold root back, and Windows has none of this kind.
#ifdef _WIN32
    const bool root = true;
#else
    // The effective user is the one the system checks permissions against.
    const bool root = ::geteuid() == 0;
#endif
    // asRoot says whether the case also holds for root. The two cases that rest on permissions
    // have it false and are skipped there, as they are on Windows.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
        bool asRoot;
    };
    // In the messages "/" binds tighter than "+", so folder / "missing.json" is joined to a path
    // first and then added to the text around it.
    const Case cases[] = {
        {{"restore", folder.path()}, "restore: " + folder.path() + ": Is a directory", true},
        {{"diff", folder.path()}, "diff: " + folder.path() + ": Is a directory", true},
        {{"restore", folder / "missing.json"}, "restore: " + folder / "missing.json" + ": No such file or directory", true},
        {{"diff", folder / "missing.json"}, "diff: " + folder / "missing.json" + ": No such file or directory", true},
        {{"restore", locked}, "restore: " + locked + ": Permission denied", false},
        {{"backup", folder.path()}, "backup: " + folder.path() + ": Is a directory", true},
        {{"backup", folder / "no-such-folder/backup.json"}, "backup: " + folder / "no-such-folder/backup.json" + ": No such file or directory", true},
        {{"backup", lockedFolder + "/backup.json"}, "backup: " + lockedFolder + "/backup.json: Permission denied", false},
    };
    for (const Case& c : cases) {
        if (root && !c.asRoot) {
            continue;
        }
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments{"--sim"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = RunTool(arguments);
        EXPECT_EQ(outcome.exitCode, 4);
        // Compared in full, so the error is one line with the command, the path and the reason,
        // and nothing after it.
        EXPECT_EQ(outcome.err, "kvx7ctl: " + c.message + "\n");
        EXPECT_EQ(outcome.out, "");
    }
    // The checks in the loop are not fatal, so this line is reached after a failed case too and
    // the folder becomes writable again before the test ends.
    std::filesystem::permissions(lockedFolder, std::filesystem::perms::owner_all);
}

// The file name "-" stands for standard input, whose text is the third argument of RunTool. The
// file names output 2 alone, so a partial file is accepted, and a count of one reads "1 value".
TEST(Restore, ReadsAFileFromStandardInput) {
    const Outcome outcome = RunTool({"--sim", "restore", "-"}, {},
                                    R"({"format": "kvx7ctl-backup", "version": 1, "settings": {"out-span": {"2": 9.5}}})");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "SIM00001: 1 value written\n");
}

// kvx7-web and the Python package write version 2 with no "memories": the active memory's
// settings. Keys a reader does not know at the top level ("note") are for people and are let be.
TEST(Restore, TakesTheFilesKvx7WebAndPythonWrite) {
    struct Case {
        std::string file;
        std::string out;
    };
    // The first file comes from another serial and names memory 3, neither of which stops the
    // restore. It writes three values, two for out-span and one for the sampling cycle. The second
    // has a single value and an unknown object, which adds nothing to the count.
    const Case cases[] = {
        {R"({"format": "kvx7ctl-backup", "version": 2, "library": "", "serial": "SIM00009", "memory": 3,
             "settings": {"out-span": {"1": 2.5, "2": 9.5}, "cmn-sampling-cycle": 4}})",
         "SIM00001: 3 values written\n"},
        {R"({"format": "kvx7ctl-backup", "version": 2, "note": {"by": "hand"}, "settings": {"head-laser-off": {"B": 1}}})",
         "SIM00001: 1 value written\n"},
    };
    for (const Case& each : cases) {
        const Outcome outcome = RunTool({"--sim", "restore", "-"}, {}, each.file);
        EXPECT_EQ(outcome.exitCode, 0) << each.file << "\n" << outcome.err;
        EXPECT_EQ(outcome.out, each.out) << each.file;
    }
}

// A refused write must not end the restore: the remaining values are still written, and each
// failure gets its own line.
TEST(Restore, ReportsEachSettingThatFailedAndExitsWithFive) {
    TempFolder folder;
    const std::string saved = folder / "fresh.json";
    ASSERT_EQ(RunTool({"--sim", "backup", saved}).exitCode, 0);
    // The labels in file order are also the order in which restore writes, so a position in this
    // list tells which exchange a value belongs to.
    const std::vector<std::string> labels = ValueLabels(nlohmann::ordered_json::parse(ReadFile(saved))["settings"]);

    // Every fourth exchange gets an error reply; the restore's writes are its only exchanges.
    const Outcome outcome = RunTool({"--sim", "--sim-options", "faults=error:every=4", "restore", saved});
    EXPECT_EQ(outcome.exitCode, 5);
    std::string expected;
    // Counting from zero, the fourth write is index 3, then come 7, 11 and so on.
    for (std::size_t i = 3; i < labels.size(); i += 4) {
        expected += "kvx7ctl: restore " + labels[i] + ": KVX7_ERR_CONTROLLER (4), controller error 0x7F (injected fault)\n";
    }
    EXPECT_EQ(outcome.err, expected);
    // Whole division matches the loop above: with 10 values, indexes 3 and 7 fail, and 10 / 4 is
    // 2.
    const std::size_t failed = labels.size() / 4;
    EXPECT_EQ(outcome.out, "SIM00001: " + std::to_string(labels.size() - failed) + " values written, " + std::to_string(failed) + " failed\n");
}

// A controller that does not answer is treated differently from one that answers with an error.
// After three failures in a row the restore stops, so a long file does not cost one timeout per
// value.
TEST(Restore, GivesUpOnASilentController) {
    // Four values in all: one head, two outputs and one for the whole controller. Three are tried
    // and fail, which leaves the one "not tried" in the last message.
    const std::string file = R"({"format": "kvx7ctl-backup", "version": 1, "settings": {
        "head-setup-mode": {"A": 1}, "out-span": {"1": 2.0, "2": 3.0}, "cmn-sampling-cycle": 4}})";
    const Outcome outcome =
        RunTool({"--sim", "--sim-options", "faults=silent:every=1:silent=1000", "--timeout", "50", "restore", "-"}, {}, file);
    // 3 and not the 5 of a restore with some failed settings, because the controller itself was
    // lost.
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_EQ(outcome.err,
              "kvx7ctl: restore head-setup-mode head A: KVX7_ERR_COMMUNICATION (6); --trace shows what the controller sent\n"
              "kvx7ctl: restore out-span OUT1: KVX7_ERR_COMMUNICATION (6); --trace shows what the controller sent\n"
              "kvx7ctl: restore out-span OUT2: KVX7_ERR_COMMUNICATION (6); --trace shows what the controller sent\n"
              "kvx7ctl: restore: SIM00001 stopped answering; 0 values written, 1 not tried\n");
}

// A backup missing some settings is of no use, so one failed read fails it as a whole. The
// existing file must not be touched until the new one is complete.
TEST(Backup, AFailedBackupLeavesTheFileItWouldReplaceAsItWas) {
    TempFolder folder;
    const std::string file = folder / "backup.json";
    // The old content is not JSON on purpose of comparison alone: backup has no need to read the
    // file it replaces, and any change to it shows.
    WriteFile(file, "the backup of yesterday\n");
    const Outcome outcome = RunTool({"--sim", "--sim-options", "faults=error:every=5", "backup", file});
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_EQ(ReadFile(file), "the backup of yesterday\n");
    // Counts the entries of the folder. Exactly one means that no half-written file was left
    // beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), std::filesystem::directory_iterator()), 1);
}

#ifndef _WIN32
// Ctrl-C in the middle of a backup of all memories ends it with the memory active again that
// was active before. The simulator paces its replies so that the backup takes seconds.
TEST(MemoriesBackup, CtrlCLeavesTheMemoryActiveThatWasActive) {
    Simulator simulator({"--pacing", "--baud", "115200"});
    ASSERT_FALSE(simulator.path().empty()) << "kvx7-sim did not start";
    const std::string port = "FTD2XX_PORTS=SIMA=" + simulator.path();
    // Memory 3 and not 0, which is active from the start, so that staying in memory 0 could not
    // pass for a return.
    ASSERT_EQ(RunTool({"--serial", "SIMA", "set", "exec-mem-change", "3"}, {port}).exitCode, 0);
    TempFolder folder;
    // Started as a process of its own so the test can act while it runs. The trace goes to the
    // error output, which is where the next step looks for the request.
    ToolProcess tool({"--serial", "SIMA", "backup", "--memories", "all", folder / "all.json"}, {port, "FTD2XX_TRACE=stderr"});
    ASSERT_TRUE(tool.started());
    // Waiting for a line of the trace ties the signal to the tool's progress and not to a fixed
    // delay, which could be too short or too long on another machine.
    ASSERT_TRUE(tool.WaitForError("request %EE#WMC"));  // the first memory is being read
    tool.Signal(SIGINT);
    const Outcome outcome = tool.Finish();
    // 130 is 128 plus the number of SIGINT, 2, the usual code for a program ended by Ctrl-C.
    EXPECT_EQ(outcome.exitCode, 130) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr("kvx7ctl: backup: interrupted; memory 3 made active again"));
    // An interrupted backup leaves no file, so a partial one cannot be mistaken for a whole one.
    EXPECT_FALSE(std::filesystem::exists(folder / "all.json"));
    // A new run asks the simulator, which is still going, so the result does not rest on what the
    // interrupted tool claimed.
    const Outcome active = RunTool({"--serial", "SIMA", "--json", "get", "exec-mem-change"}, {port});
    ASSERT_EQ(active.exitCode, 0) << active.err;
    EXPECT_EQ(Json::parse(active.out)["exec-mem-change"], 3);
}

// Ctrl-C in the middle of a restore of all memories stops it there, with the memory active
// again that was active before, and says how far it got.
TEST(MemoriesBackup, CtrlCDuringARestoreLeavesTheMemoryActiveThatWasActive) {
    TempFolder folder;
    const std::string saved = folder / "all.json";
    // The file is made with the tool's own simulation, which has no pacing options here, so that
    // preparing it does not take the time of a paced backup.
    ASSERT_EQ(RunTool({"--sim", "backup", "--memories", "all", saved}).exitCode, 0);
    Simulator simulator({"--pacing", "--baud", "115200"});
    ASSERT_FALSE(simulator.path().empty()) << "kvx7-sim did not start";
    const std::string port = "FTD2XX_PORTS=SIMA=" + simulator.path();
    // A restore that completes activates the memory the file names. An interrupted one goes back
    // to the memory found at the start, so it is set to 5 here and looked for afterwards.
    ASSERT_EQ(RunTool({"--serial", "SIMA", "set", "exec-mem-change", "5"}, {port}).exitCode, 0);
    ToolProcess tool({"--serial", "SIMA", "restore", saved}, {port, "FTD2XX_TRACE=stderr"});
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(tool.WaitForError("request %EE#WMC"));  // the first memory is being written
    tool.Signal(SIGINT);
    const Outcome outcome = tool.Finish();
    EXPECT_EQ(outcome.exitCode, 130) << outcome.err;
    // How many values were written depends on when the signal arrives, so the pattern accepts any
    // number and both "value" and "values".
    EXPECT_THAT(outcome.err, ::testing::ContainsRegex("kvx7ctl: restore: interrupted; [0-9]+ values? written; memory 5 made active again"));
    const Outcome active = RunTool({"--serial", "SIMA", "--json", "get", "exec-mem-change"}, {port});
    ASSERT_EQ(active.exitCode, 0) << active.err;
    EXPECT_EQ(Json::parse(active.out)["exec-mem-change"], 5);
}
#endif

}  // namespace
}  // namespace kvx7::cli_test
