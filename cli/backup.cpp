// backup, restore and diff: the kept settings of heads, outputs, common, system and buffering
// in a JSON file, of the active setting memory or of all 16, with the per-point limit data
// when asked.
//
// The file (version 2; restore and diff read version 1, which has "settings" only):
//   {"format": "kvx7ctl-backup", "version": 2, "library": "2.30.2.2", "serial": "SIM00001",
//    "memory": 0,
//    "settings": {"head-setup-mode": {"A": 0, "B": 0}, "out-span": {"1": 1.0, "2": 1.0},
//                 "cmn-sampling-cycle": 2, ...},
//    "memories": {"0": {"head-setup-mode": ..., ...}, ..., "15": {...}},
//    "limits": {"buffer-upper-limit1-data": [[1, 96000, 0.5]], ...}}
// A setting of a head or an output maps "A"/"B" or "1"/"2" to its value; the others hold the
// value itself. Without "memories", "settings" holds every kept setting and addresses the
// active memory. With "memories" (backup --memories all), "settings" holds those the
// controller keeps once (its system unit: sys-..., buffer-self-stop, the judge count
// thresholds) and each memory those it keeps per memory; "memory" is the memory that was
// active, and a restore makes it active again at the end. "limits" (backup --limits) holds
// each set of limit data as runs [first point, last point, value] of equal values.
// "library" and "serial" are for people; restore and diff take the settings in any number
// and order.
#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <iostream>

#include "backup_format.h"
#include "commands.h"
#include "failure.h"
#include "interrupt.h"
#include "progress.h"
#include "text_table.h"
#include "values.h"

namespace kvx7ctl {
namespace {

using kvx7front::backup::kMemories;
using kvx7front::backup::InScope;
using kvx7front::backup::LimitRun;
using kvx7front::backup::Runs;
using kvx7front::backup::RunsJson;
using kvx7front::backup::Saved;
using kvx7front::backup::Scope;
using Backup = kvx7front::backup::Contents;
constexpr uint32_t kLimitPoints = kvx7::kLimitDataPoints;
// Limit data goes in requests of this many points (11 characters each), so that progress
// shows between them.
constexpr uint32_t kLimitChunk = 1000;
// Restore gives up when this many writes in a row fail without an answer from the controller.
constexpr int kSilentWritesBeforeGivingUp = 3;

// The four sets of per-point limit data; a backup names them by their long names.
using LimitSet = kvx7::LimitDataSet;
constexpr const auto& kLimitSets = kvx7::kLimitDataSets;

// "1 value", "140 values".
std::string Count(std::size_t number, const std::string& noun) { return std::to_string(number) + " " + noun + (number == 1 ? "" : "s"); }

double FromMillionths(int64_t millionths) { return static_cast<double>(millionths) / 1e6; }

Json ReadJson(const std::string& file, std::string_view command) {
    std::string problem;
    std::optional<Json> json = kvx7front::ReadJson(ReadWholeFile(file, command), problem);
    if (!json) {
        throw OperationFailure(kExitFileError, std::string(command), file + " " + problem);
    }
    return std::move(*json);
}

// The contents of a backup file after checking every name, target and value; a file with any
// problem is refused whole, naming each problem.
Backup LoadBackup(const std::string& file, std::string_view command) {
    const Json json = ReadJson(file, command);
    std::vector<std::string> problems;
    Backup backup = kvx7front::backup::Read(json, ValueFromJson, problems);
    if (!problems.empty()) {
        std::string message = file + " is not a backup this tool can use; nothing was sent:";
        for (const std::string& problem : problems) {
            message += "\n  " + problem;
        }
        Failure failure = OperationFailure(kExitFileError, std::string(command), message);
        FailureFields fields = failure.fields();
        fields.problems = problems;
        throw Failure(kExitFileError, failure.what(), std::move(fields));
    }
    return backup;
}

// Makes memories active for a command and, whatever happens, the one that was active before
// again at the end.
class ActiveMemory {
public:
    ActiveMemory(kvx7::Controller& controller, std::string command)
        : controller_(controller),
          command_(std::move(command)),
          original_(std::get<uint32_t>(ReadSetting(controller, Row("exec-mem-change"), kvx7::kWhole, command_))),
          current_(original_),
          final_(original_) {
        // Ctrl-C between memories ends the command with the memory made active again that
        // was active before, instead of leaving another one active.
        CatchInterrupts();
    }
    ActiveMemory(const ActiveMemory&) = delete;
    ActiveMemory& operator=(const ActiveMemory&) = delete;
    ~ActiveMemory() {
        if (current_ != final_) {
            try {
                controller_.changeMemory(final_);
            } catch (const kvx7::Error&) {
                // Already failing: the failure in hand is the one to report.
            }
        }
    }

    uint32_t original() const { return original_; }
    void Change(uint32_t memory) {
        if (memory == current_) {
            return;
        }
        if (Interrupted() && memory != final_) {
            throw Failure(kExitInterrupted, command_ + ": interrupted; memory " + std::to_string(final_) + " made active again");
        }
        current_ = kUnknown;
        Attempt(command_ + " exec-mem-change memory " + std::to_string(memory), [&] { controller_.changeMemory(memory); });
        current_ = memory;
    }
    // The memory to leave active, made active now; a failure is thrown.
    void Finish() {
        Change(final_);
    }

private:
    static constexpr uint32_t kUnknown = 0xFFFFFFFF;
    kvx7::Controller& controller_;
    std::string command_;
    uint32_t original_;
    uint32_t current_;
    uint32_t final_;
};

// "out-span OUT1", "memory 3 out-span OUT1".
std::string Label(std::optional<uint32_t> memory, const Saved& saved) {
    return (memory ? "memory " + std::to_string(*memory) + " " : "") + SettingLabel(*saved.entry, saved.target);
}

Json SettingsJson(kvx7::Controller& controller, Scope scope, const std::string& command, std::optional<uint32_t> memory, std::size_t& values) {
    return kvx7front::backup::WriteSettings(scope, [&](const kvx7::Entry& entry, kvx7::Target target) {
        ++values;
        return ValueToJson(ReadValue(controller, entry, target, command + " " + Label(memory, {&entry, target, {}})));
    });
}

}  // namespace

std::vector<int64_t> ReadLimitData(kvx7::Controller& controller, const kvx7::LimitDataSet& set, std::string_view name, uint32_t first,
                                   uint32_t last, const std::string& command, Progress& progress) {
    std::vector<int64_t> millionths;
    millionths.reserve(last - first + 1);
    for (uint32_t from = first; from <= last; from += kLimitChunk) {
        const uint32_t to = std::min(from + kLimitChunk - 1, last);
        const std::string operation = command + " " + std::string(name) + " points " + std::to_string(from) + " to " + std::to_string(to);
        for (const double value : Attempt(operation, [&] { return controller.readLimitData(set.which, from, to); })) {
            millionths.push_back(kvx7::ToMillionths(value));
        }
        progress.Advance(to - from + 1);
    }
    return millionths;
}

int RunBackup(const Context& context, const std::string& file, const BackupOptions& options) {
    kvx7::Controller controller = OpenController(context.selection, context.link);
    ActiveMemory active(controller, "backup");
    Json json = kvx7front::backup::NewFile(LibraryVersion(), controller.serial(), active.original());
    std::size_t values = 0;
    std::size_t settings = 0;
    Json memories = Json::array();
    if (options.allMemories) {
        json["settings"] = SettingsJson(controller, Scope::KeptOnce, "backup", std::nullopt, values);
        json["memories"] = Json::object();
        for (uint32_t memory = 0; memory < kMemories; ++memory) {
            active.Change(memory);
            json["memories"][std::to_string(memory)] = SettingsJson(controller, Scope::PerMemory, "backup", memory, values);
            memories.push_back(memory);
        }
        active.Finish();
        settings = json["settings"].size() + json["memories"]["0"].size();
    } else {
        json["settings"] = SettingsJson(controller, Scope::Any, "backup", std::nullopt, values);
        settings = json["settings"].size();
        memories.push_back(active.original());
    }
    if (options.limits) {
        json["limits"] = Json::object();
        Progress progress(ShowsProgress(context, options.progress), "backup limit data", std::size(kLimitSets) * kLimitPoints, "point");
        for (const LimitSet& set : kLimitSets) {
            json["limits"][std::string(set.name)] = RunsJson(Runs(1, ReadLimitData(controller, set, set.name, 1, kLimitPoints, "backup", progress)));
        }
    }
    WriteWholeFile(file, json.dump(2) + "\n", "backup");
    if (file == "-") {
        return kExitSuccess;
    }
    if (context.json) {
        const Json result = {{"serial", controller.serial()}, {"file", file},     {"memories", memories},
                             {"settings", settings},          {"values", values}, {"limits", options.limits}};
        std::cout << result.dump(2) << '\n';
        return kExitSuccess;
    }
    std::cout << controller.serial() << ": " << Count(values, "value") << " of " << Count(settings, "setting")
              << (options.allMemories ? " in 16 memories" : "") << (options.limits ? " and 4 sets of limit data" : "") << " saved to "
              << file << '\n';
    return kExitSuccess;
}

namespace {

// One write of a restore. A memory change opens a group: when it fails, the writes of its
// memory are not tried, as they would land in another memory.
struct Step {
    std::string label;  // "out-span OUT1", "memory 3 out-span OUT1", "exec-mem-change memory 3"
    std::function<void()> write;
    std::size_t values = 1;  // the values it writes (a memory change none)
    int group = -1;          // the memory it belongs to, -1 none
    bool opensGroup = false;
    bool limitData = false;  // its values are points of limit data
};

}  // namespace

int RunRestore(const Context& context, const std::string& file) {
    const Backup backup = LoadBackup(file, "restore");
    kvx7::Controller controller = OpenController(context.selection, context.link);
    // A file of all memories leaves the memory active that was active at its backup (else the
    // one active now); one of the active memory's settings changes none.
    // Ctrl-C between two writes stops the restore there with the memory active again that was
    // active before it.
    std::optional<uint32_t> leaveActive;
    std::optional<uint32_t> activeBefore;
    if (!backup.memories.empty()) {
        activeBefore = std::get<uint32_t>(ReadSetting(controller, Row("exec-mem-change"), kvx7::kWhole, "restore"));
        leaveActive = backup.memory.value_or(*activeBefore);
    }
    std::vector<Step> steps;
    const auto addWrites = [&](const std::vector<Saved>& saved, std::optional<uint32_t> memory) {
        for (const Saved& each : saved) {
            steps.push_back({Label(memory, each), [&controller, &each] { controller.write(*each.entry, each.target, each.value); }, 1,
                             memory ? static_cast<int>(*memory) : -1, false});
        }
    };
    const kvx7::Entry& memoryRow = Row("exec-mem-change");
    const auto addMemoryChange = [&](uint32_t memory, int group) {
        steps.push_back({"exec-mem-change memory " + std::to_string(memory),
                         [&controller, &memoryRow, memory] { controller.write(memoryRow, kvx7::kWhole, kvx7::Value{memory}); }, 0, group,
                         group >= 0});
    };
    addWrites(backup.settings, std::nullopt);
    for (const auto& [memory, saved] : backup.memories) {
        addMemoryChange(memory, static_cast<int>(memory));
        addWrites(saved, memory);
    }
    if (leaveActive) {
        addMemoryChange(*leaveActive, -1);
    }
    std::deque<std::vector<double>> limitValues;  // stays where it is while steps point at it
    for (std::size_t i = 0; i < std::size(kLimitSets); ++i) {
        if (!backup.limits[i]) {
            continue;
        }
        const LimitSet& set = kLimitSets[i];
        for (const LimitRun& run : *backup.limits[i]) {
            for (uint32_t first = run.first; first <= run.last; first += kLimitChunk) {
                const uint32_t last = std::min(first + kLimitChunk - 1, run.last);
                std::vector<double>& values = limitValues.emplace_back(last - first + 1, FromMillionths(run.millionths));
                steps.push_back({std::string(set.name) + " points " + std::to_string(first) + " to " + std::to_string(last),
                                 [&controller, &set, first, &values] { controller.writeLimitData(set.which, first, values); },
                                 values.size(), -1, false, true});
            }
        }
    }

    std::size_t written = 0;
    std::size_t writtenPoints = 0;
    std::size_t failedValues = 0;
    Json failures = Json::array();
    int silentInARow = 0;
    int skippedGroup = -1;
    bool memoryChanged = false;
    CatchInterrupts();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (Interrupted()) {
            std::string made;
            if (memoryChanged) {
                Attempt("restore exec-mem-change memory " + std::to_string(*activeBefore), [&] { controller.changeMemory(*activeBefore); });
                made = "; memory " + std::to_string(*activeBefore) + " made active again";
            }
            throw Failure(kExitInterrupted, "restore: interrupted; " + Count(written, "value") +
                                                (writtenPoints > 0 ? " and " + Count(writtenPoints, "point") + " of limit data" : "") +
                                                " written" + made);
        }
        memoryChanged = memoryChanged || step.group >= 0;
        if (step.group >= 0 && step.group == skippedGroup && !step.opensGroup) {
            failedValues += step.values;
            continue;
        }
        skippedGroup = -1;
        try {
            step.write();
            (step.limitData ? writtenPoints : written) += step.values;
            silentInARow = 0;
            continue;
        } catch (const kvx7::Error& error) {
            failedValues += step.values;
            const Failure failure = DeviceFailure(kExitRestoreIncomplete, "restore " + step.label, error);
            ReportFailure(failure);
            failures.push_back({{"operation", failure.fields().operation}, {"error", failure.what()}});
            if (step.opensGroup) {
                skippedGroup = step.group;
            }
            // An error reply is an answer; anything else may be a controller that went away.
            silentInARow = error.controllerError() ? 0 : silentInARow + 1;
        }
        if (silentInARow == kSilentWritesBeforeGivingUp) {
            std::size_t left = 0;
            for (std::size_t j = i + 1; j < steps.size(); ++j) {
                left += steps[j].values;
            }
            throw OperationFailure(kExitDeviceFailure, "restore",
                                   controller.serial() + " stopped answering; " + Count(written + writtenPoints, "value") + " written, " +
                                       std::to_string(left) + " not tried");
        }
    }
    if (context.json) {
        Json result = {{"serial", controller.serial()}, {"file", file}, {"written", written}};
        if (backup.hasLimits()) {
            result["written-points"] = writtenPoints;
        }
        result["failed"] = failedValues;
        result["failures"] = failures;
        std::cout << result.dump(2) << '\n';
    } else {
        std::cout << controller.serial() << ": " << Count(written, "value")
                  << (backup.hasLimits() ? " and " + Count(writtenPoints, "point") + " of limit data" : "") << " written";
        if (!failures.empty()) {
            std::cout << ", " << failedValues << " failed";
        }
        std::cout << '\n';
    }
    return failures.empty() ? kExitSuccess : kExitRestoreIncomplete;
}

namespace {

// A difference between the file and the controller: a setting's value, or a run of points of
// limit data holding one value in each.
struct Difference {
    std::optional<uint32_t> memory;
    std::string setting;
    std::optional<std::string> target;   // JSON key; none for the controller as a whole
    std::string targetLabel;             // as the table shows it
    std::optional<std::pair<uint32_t, uint32_t>> points;
    Json file;
    Json controller;
    std::string fileText;
    std::string controllerText;
};

void CompareSettings(kvx7::Controller& controller, const std::vector<Saved>& saved, std::optional<uint32_t> memory,
                     std::vector<Difference>& differences) {
    for (const Saved& each : saved) {
        const kvx7::Value now = ReadValue(controller, *each.entry, each.target, "diff " + Label(memory, each));
        if (!kvx7::SameValue(now, each.value)) {
            const bool whole = each.entry->target == kvx7::TargetKind::None;
            differences.push_back({memory, std::string(each.entry->name()),
                                   whole ? std::nullopt : std::optional<std::string>(kvx7::TargetKey(each.target)),
                                   std::string(kvx7::TargetLabel(each.target)), std::nullopt, ValueToJson(each.value), ValueToJson(now),
                                   kvx7::ValueText(each.value), kvx7::ValueText(now)});
        }
    }
}

// The runs of points where the file's limit data and the controller's differ, each run holding
// one value in both.
void CompareLimits(const LimitSet& set, const std::vector<LimitRun>& runs, const std::vector<int64_t>& now, std::vector<Difference>& differences) {
    std::vector<int64_t> wanted(kLimitPoints);
    std::vector<bool> given(kLimitPoints, false);
    for (const LimitRun& run : runs) {
        for (uint32_t point = run.first; point <= run.last; ++point) {
            wanted[point - 1] = run.millionths;
            given[point - 1] = true;
        }
    }
    for (uint32_t first = 1; first <= kLimitPoints; ++first) {
        const std::size_t i = first - 1;
        if (!given[i] || wanted[i] == now[i]) {
            continue;
        }
        // The run goes on while the next point differs with the same two values.
        uint32_t last = first;
        while (last < kLimitPoints && given[last] && wanted[last] == wanted[i] && now[last] == now[i]) {
            ++last;
        }
        differences.push_back({std::nullopt, std::string(set.name), std::nullopt,
                               first == last ? "point " + std::to_string(first)
                                             : "points " + std::to_string(first) + " to " + std::to_string(last),
                               std::make_pair(first, last), FromMillionths(wanted[i]), FromMillionths(now[i]),
                               kvx7::FormatMillionths(wanted[i]), kvx7::FormatMillionths(now[i])});
        first = last;
    }
}

}  // namespace

int RunDiff(const Context& context, const std::string& file) {
    const Backup backup = LoadBackup(file, "diff");
    kvx7::Controller controller = OpenController(context.selection, context.link);
    std::vector<Difference> differences;
    CompareSettings(controller, backup.settings, std::nullopt, differences);
    if (!backup.memories.empty()) {
        ActiveMemory active(controller, "diff");
        for (const auto& [memory, saved] : backup.memories) {
            active.Change(memory);
            CompareSettings(controller, saved, memory, differences);
        }
        active.Finish();
    }
    std::size_t points = 0;
    const std::size_t sets = std::count_if(std::begin(backup.limits), std::end(backup.limits), [](const auto& runs) { return runs.has_value(); });
    Progress progress(ShowsProgress(context, false), "diff limit data", sets * kLimitPoints, "point");
    for (std::size_t i = 0; i < std::size(kLimitSets); ++i) {
        if (backup.limits[i]) {
            CompareLimits(kLimitSets[i], *backup.limits[i], ReadLimitData(controller, kLimitSets[i], kLimitSets[i].name, 1, kLimitPoints, "diff", progress), differences);
            for (const LimitRun& run : *backup.limits[i]) {
                points += run.last - run.first + 1;
            }
        }
    }
    const int exitCode = differences.empty() ? kExitSuccess : kExitDiffers;
    const bool memories = !backup.memories.empty();
    if (context.json) {
        Json json = {{"compared", backup.values()}};
        if (backup.hasLimits()) {
            json["compared-points"] = points;
        }
        json["differences"] = Json::array();
        for (const Difference& difference : differences) {
            Json row = Json::object();
            if (memories) {
                row["memory"] = difference.memory ? Json(*difference.memory) : Json();
            }
            row["setting"] = difference.setting;
            row["target"] = difference.target ? Json(*difference.target) : Json();
            if (difference.points) {
                row["points"] = {difference.points->first, difference.points->second};
            }
            row["file"] = difference.file;
            row["controller"] = difference.controller;
            json["differences"].push_back(std::move(row));
        }
        std::cout << json.dump(2) << '\n';
        return exitCode;
    }
    if (differences.empty()) {
        std::cout << "no differences in " << Count(backup.values(), "value")
                  << (backup.hasLimits() ? " and " + Count(points, "point") + " of limit data" : "") << '\n';
        return exitCode;
    }
    std::vector<std::string> header{"SETTING", "TARGET", "FILE", "CONTROLLER"};
    if (memories) {
        header.insert(header.begin(), "MEMORY");
    }
    TextTable table(header);
    for (const Difference& difference : differences) {
        std::vector<std::string> row{difference.setting, difference.targetLabel, difference.fileText, difference.controllerText};
        if (memories) {
            row.insert(row.begin(), difference.memory ? std::to_string(*difference.memory) : "-");
        }
        table.Add(std::move(row));
    }
    table.Print(std::cout);
    return exitCode;
}

}  // namespace kvx7ctl
