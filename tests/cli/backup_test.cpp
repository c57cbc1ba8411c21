// backup, restore and diff: settings carried from one controller to another through a file,
// files refused whole, and restores that cannot write everything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "tool_process.h"

namespace kvx7::cli_test {
namespace {

using ::testing::HasSubstr;
using Json = nlohmann::json;

// The names the settings listing marks BACKUP yes (the golden listing, built from the
// command tables of the protocol).
std::set<std::string> NamesBackedUp() {
    // The first line of the listing is the header and each later line is one setting. at(0) throws
    // on an empty listing instead of reading past its end.
    const std::vector<std::string> lines = Lines(ReadFile(std::string(KVX7CTL_GOLDEN_DIR) + "/settings.txt"));
    const std::size_t column = lines.at(0).find("BACKUP");
    std::set<std::string> names;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // The cells are left-aligned, so the BACKUP cell starts right under the first letter of
        // its header. compare throws std::out_of_range for a row that ends before that position.
        if (lines[i].compare(column, 3, "yes") == 0) {
            names.insert(lines[i].substr(0, lines[i].find(' ')));
        }
    }
    return names;
}

// Every value of a backup's settings, in file order, as the tool labels them in its messages.
std::vector<std::string> ValueLabels(const nlohmann::ordered_json& settings) {
    // ordered_json keeps the keys in the order of the file, whereas nlohmann::json sorts them by
    // name. The test with failing writes needs the file's order to tell which value is hit.
    std::vector<std::string> labels;
    for (const auto& [name, value] : settings.items()) {
        if (!value.is_object()) {
            labels.push_back(name);
            continue;
        }
        for (const auto& [key, ignored] : value.items()) {
            // {"out-span": {"1": 1.0, "2": 1.0}} gives "out-span OUT1" and "out-span OUT2", and
            // {"head-setup-mode": {"A": 0}} gives "head-setup-mode head A". A key other than A and
            // B is taken for an output.
            labels.push_back(name + (key == "A" || key == "B" ? " head " + key : " OUT" + key));
        }
    }
    return labels;
}

// One setting moved away from its initial value on the first controller. The restore test walks
// these rows three times: to set them, to look them up in the backup, and to build the differences
// it expects.
struct Change {
    std::vector<std::string> arguments;  // after "set"
    std::string name;
    std::string target;  // JSON key, empty for the controller as a whole
    // The number from arguments again, as JSON. It must differ from fresh, or diff would have
    // nothing to report for the row.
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

// Two simulators that keep their state from one run of the tool to the next. Tool lists both in
// FTD2XX_PORTS on each run, as SIMA and SIMB, and the serial number picks the one to talk to.
class TwoControllers : public ::testing::Test {
protected:
    // An empty path means that simulator did not start. A fatal failure in SetUp makes gtest skip
    // the test body, so the tool is not run without a port.
    void SetUp() override { ASSERT_FALSE(first_.path().empty() || second_.path().empty()) << "kvx7-sim did not start"; }

    Outcome Tool(const std::string& serial, std::vector<std::string> arguments) const {
        // arguments is a copy, so the caller's vector stays as it was: {"diff", file} becomes
        // --serial SIMB diff file.
        arguments.insert(arguments.begin(), {"--serial", serial});
        return RunTool(arguments, {"FTD2XX_PORTS=SIMA=" + first_.path() + ",SIMB=" + second_.path()});
    }

    Simulator first_;
    Simulator second_;
    TempFolder folder_;
};

TEST_F(TwoControllers, RestoringABackupOntoASecondControllerGivesIdenticalSettings) {
    for (const Change& change : kChanges) {
        std::vector<std::string> arguments{"set"};
        arguments.insert(arguments.end(), change.arguments.begin(), change.arguments.end());
        ASSERT_EQ(Tool("SIMA", arguments).exitCode, 0) << change.name;
    }
    const std::string saved = folder_ / "sima.json";
    const Outcome backup = Tool("SIMA", {"backup", saved});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    const Json file = Json::parse(ReadFile(saved));
    EXPECT_EQ(file["format"], "kvx7ctl-backup");
    EXPECT_EQ(file["version"], 1);
    EXPECT_EQ(file["library"], "2.30.2.2");
    EXPECT_EQ(file["serial"], "SIMA");
    EXPECT_EQ(file["memory"], 0);
    std::set<std::string> names;
    for (const auto& [name, value] : file["settings"].items()) {
        names.insert(name);
        if (value.is_object()) {  // both heads or both outputs
            EXPECT_EQ(value.size(), 2u) << name;
            EXPECT_TRUE((value.contains("A") && value.contains("B")) || (value.contains("1") && value.contains("2"))) << name;
        }
    }
    // Equality of the sets works both ways: a marked setting missing from the file fails, and so
    // does a saved one that the listing does not mark.
    EXPECT_EQ(names, NamesBackedUp());
    // There are more values than settings, since out-span adds two and cmn-sampling-cycle one. The
    // file is parsed a second time because ValueLabels takes an ordered_json.
    const std::size_t values = ValueLabels(nlohmann::ordered_json::parse(ReadFile(saved))["settings"]).size();
    EXPECT_EQ(backup.out, "SIMA: " + std::to_string(values) + " values of " + std::to_string(names.size()) + " settings saved to " + saved + "\n");
    for (const Change& change : kChanges) {
        const Json& value = file["settings"][change.name];
        // With a target the value sits one level deeper, as value["B"] for head-median-filter.
        // nlohmann compares whole and floating-point numbers by value, so 10 and 10.0 would be
        // equal.
        EXPECT_EQ(change.target.empty() ? value : value[change.target], change.value) << change.name;
    }

    // Before: exactly the changed values differ, against what a fresh controller holds.
    const Outcome before = Tool("SIMB", {"--json", "diff", saved});
    // Finding differences is a success too: diff exits with 0 here just as it does below, when
    // there are none.
    ASSERT_EQ(before.exitCode, 0) << before.err;
    // "compared" counts the values of the file, equal ones included. JSON arrays compare element
    // by element in order, so kChanges has to stay in the order of the listing.
    Json expected = {{"compared", values}, {"differences", Json::array()}};
    for (const Change& change : kChanges) {
        // A default-constructed Json is null, which diff reports as the target of a setting for
        // the whole controller.
        expected["differences"].push_back({{"setting", change.name},
                                           {"target", change.target.empty() ? Json() : Json(change.target)},
                                           {"file", change.value},
                                           {"controller", change.fresh}});
    }
    EXPECT_EQ(Json::parse(before.out), expected);

    const Outcome restore = Tool("SIMB", {"restore", saved});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    // Restore writes and counts each value of the file, not just the ten that differ between the
    // two controllers.
    EXPECT_EQ(restore.out, "SIMB: " + std::to_string(values) + " values written\n");
    EXPECT_EQ(restore.err, "");

    const Outcome after = Tool("SIMB", {"diff", saved});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.out, "no differences in " + std::to_string(values) + " values\n");

    const std::string copied = folder_ / "simb.json";
    ASSERT_EQ(Tool("SIMB", {"backup", copied}).exitCode, 0);
    // The settings alone are compared, because the serial number stored beside them differs
    // between the two files.
    EXPECT_EQ(Json::parse(ReadFile(copied))["settings"], file["settings"]);
}

// Checks the plain table. FILE holds what was saved from SIMA and CONTROLLER what the untouched
// SIMB holds; a setting of the whole controller has a dash as target, and 2.5 is printed with six
// decimals.
TEST_F(TwoControllers, DiffShowsTheFilesValueBesideTheControllers) {
    ASSERT_EQ(Tool("SIMA", {"set", "out-span", "2.5", "--out", "2"}).exitCode, 0);
    ASSERT_EQ(Tool("SIMA", {"set", "cmn-off-daley", "4"}).exitCode, 0);
    const std::string saved = folder_ / "sima.json";
    ASSERT_EQ(Tool("SIMA", {"backup", saved}).exitCode, 0);
    const Outcome diff = Tool("SIMB", {"diff", saved});
    EXPECT_EQ(diff.exitCode, 0);
    EXPECT_EQ(diff.out,
              "SETTING        TARGET  FILE      CONTROLLER\n"
              "out-span       OUT2    2.500000  1.000000\n"
              "cmn-off-daley  -       4         0\n");
}

struct BadFile {
    std::string settings;  // the "settings" object, or a whole file when it does not start with '{"'
    std::string problem;
};

// Both commands that read a backup must check it to the end before their first exchange with the
// controller. The cases go from the whole file down to single values: syntax, header, names,
// ranges, targets, number types and settings that backups do not hold.
TEST(Restore, RefusesAnInvalidFileWholeWithoutSendingAnything) {
    const BadFile cases[] = {
        {"not json at all", "is not JSON"},
        {R"([1, 2])", "the file holds no JSON object"},
        {R"({"format": "other", "version": 1, "settings": {}})", "\"format\" is not \"kvx7ctl-backup\""},
        {R"({"format": "kvx7ctl-backup", "version": 2, "settings": {}})", "\"version\" is not 1"},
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
        // A text that starts with a quotation mark is the inside of a settings object and gets a
        // valid header wrapped around it. Others, such as [1, 2], are written as they stand.
        const bool whole = !c.settings.starts_with("\"");
        WriteFile(file, whole ? c.settings : R"({"format": "kvx7ctl-backup", "version": 1, "settings": {)" + c.settings + "}}");
        for (const char* command : {"restore", "diff"}) {
            const Outcome outcome = RunTool({"--sim", command, file}, {"FTD2XX_TRACE=" + trace});
            EXPECT_EQ(outcome.exitCode, 4);
            EXPECT_THAT(outcome.err, HasSubstr(c.problem));
            EXPECT_EQ(outcome.out, "");
        }
    }
    // Read once after the loop: a trace line with the word request would mean that one of the
    // refused files still led to an exchange.
    EXPECT_THAT(Lines(ReadFile(trace)), ::testing::Not(::testing::Contains(HasSubstr(" request "))));

    const Outcome missing = RunTool({"--sim", "restore", folder / "missing.json"});
    EXPECT_EQ(missing.exitCode, 4);
    // The / of TempFolder binds tighter than +, so the path is joined first and then placed in the
    // message.
    EXPECT_EQ(missing.err, "kvx7ctl: restore: cannot read " + folder / "missing.json" + "\n");
}

TEST(Restore, ReadsAFileFromStandardInput) {
    // A dash as file name means standard input, which is RunTool's third argument. The text also
    // shows that format, version and settings are enough; library, serial and memory may be
    // absent.
    const Outcome outcome = RunTool({"--sim", "restore", "-"}, {},
                                    R"({"format": "kvx7ctl-backup", "version": 1, "settings": {"out-span": {"2": 9.5}}})");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "SIM00001: 1 value written\n");
}

TEST(Restore, ReportsEachSettingThatFailedAndExitsWithFive) {
    TempFolder folder;
    const std::string saved = folder / "fresh.json";
    ASSERT_EQ(RunTool({"--sim", "backup", saved}).exitCode, 0);
    const std::vector<std::string> labels = ValueLabels(nlohmann::ordered_json::parse(ReadFile(saved))["settings"]);

    // Every fourth exchange gets an error reply; the restore's writes are its only exchanges.
    const Outcome outcome = RunTool({"--sim", "--sim-options", "faults=error:every=4", "restore", saved});
    EXPECT_EQ(outcome.exitCode, 5);
    std::string expected;
    // The index starts at 0, so the fourth exchange writes labels[3] and the eighth labels[7].
    // This holds as long as restore makes one exchange per value, in file order.
    for (std::size_t i = 3; i < labels.size(); i += 4) {
        expected += "kvx7ctl: restore " + labels[i] + ": KVX7_ERR_CONTROLLER (4), controller error 0x7F\n";
    }
    EXPECT_EQ(outcome.err, expected);
    // Integer division agrees with the loop: 10 labels would give the indexes 3 and 7, and 10 / 4
    // is 2.
    const std::size_t failed = labels.size() / 4;
    EXPECT_EQ(outcome.out, "SIM00001: " + std::to_string(labels.size() - failed) + " values written, " + std::to_string(failed) + " failed\n");
}

// The file holds four values. After three without an answer restore gives up and counts the fourth
// as not tried. The exit code is 3, as for other controller failures, and not the 5 of a restore
// that went through the whole file.
TEST(Restore, GivesUpOnASilentController) {
    const std::string file = R"({"format": "kvx7ctl-backup", "version": 1, "settings": {
        "head-setup-mode": {"A": 1}, "out-span": {"1": 2.0, "2": 3.0}, "cmn-sampling-cycle": 4}})";
    const Outcome outcome =
        RunTool({"--sim", "--sim-options", "faults=silent:every=1:silent=1000", "--timeout", "50", "restore", "-"}, {}, file);
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_EQ(outcome.err,
              "kvx7ctl: restore head-setup-mode head A: KVX7_ERR_COMMUNICATION (6)\n"
              "kvx7ctl: restore out-span OUT1: KVX7_ERR_COMMUNICATION (6)\n"
              "kvx7ctl: restore out-span OUT2: KVX7_ERR_COMMUNICATION (6)\n"
              "kvx7ctl: restore: SIM00001 stopped answering; 0 values written, 1 not tried\n");
}

TEST(Backup, AFileThatCannotBeWrittenIsAFileError) {
    TempFolder folder;
    // The folder in this path does not exist, and backup reports an error instead of creating it.
    const std::string file = folder / "no-such-folder/backup.json";
    const Outcome outcome = RunTool({"--sim", "backup", file});
    EXPECT_EQ(outcome.exitCode, 4);
    EXPECT_EQ(outcome.err, "kvx7ctl: backup: cannot write " + file + "\n");
}

}  // namespace
}  // namespace kvx7::cli_test
